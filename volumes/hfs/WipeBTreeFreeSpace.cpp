/*
 * Clears the unused bytes of a B-tree, node by node, and flushes the tree at the end. The
 * allocation map decides for each node whether all of it is filled or only the gap before its
 * offset table. A node whose table makes no sense is passed over and remembered, and the final
 * code reports it once the other nodes are done.
 */
#include "volumes/hfs/WipeBTreeFreeSpace.h"

#include <cstring>

#include "foundation/BitMaps.h"
#include "foundation/ZProgress.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ZBTree.h"
#include "storage/btree/ZBTreeManual.h"

namespace {

void Fill(UInt8* destination, const void* pattern, UInt32 length) {
  if (pattern != nullptr)
    std::memcpy(destination, pattern, length);
  else
    std::memset(destination, 0, length);
}

}  // namespace

OSErr WipeBTreeFreeSpace(ZBTree* tree, ZProgress* progress, const void* pattern, UInt32,
                         std::vector<BTreeNodeNumber>* outSkipped) {
  if (outSkipped != nullptr) outSkipped->clear();
  if (tree == nullptr) return paramErr;
  ZBTreeManual manual(tree);
  Handle map = manual.GetNodeMap();
  const UInt32 nodeSize = manual.GetNodeSize();
  const UInt32 total = tree->GetHeader().totalNodes;
  // The map must hold a bit for each node before TestBit may look at it: 1000 nodes need a handle
  // of at least 125 bytes.
  if (map == nullptr || UInt64(GetHandleSize(map)) * 8 < total) return paramErr;
  bool skipped = false;
  // Starts at 1 because node 0 is the header node.
  for (UInt32 n = 1; n < total; n++) {
    const BTreeNodeNumber number(static_cast<UInt16>(n));
    UInt8* node;
    if (TestBit(*map, n)) {
      if (OSErr err = manual.GetNode(number, &node, true, nullptr)) return err;
      // The gap runs from the free-space offset up to that offset's own
      // entry of the table. A damaged count or offset would put it outside
      // the node: such a node is left alone.
      const UInt32 table = 2 * (UInt32(NodeRecordCount(node)) + 1);
      // In a 512-byte node with 3 records the table has 4 entries, 8 bytes, and starts at 504. A
      // free offset of 200 then gives a gap of 304 bytes, from 200 up to 503.
      const UInt32 tableStart = nodeSize - table;
      // The table's size is tested before the slot is read, because a huge record count would
      // place the slot outside the node. The 0 used instead fails the next test.
      const UInt32 freeOffset =
          table < nodeSize - kNodeDescriptorSize ? GetBE16(manual.GetOffsetSlot(node, NodeRecordCount(node))) : 0;
      if (table >= nodeSize - kNodeDescriptorSize || freeOffset < kNodeDescriptorSize || freeOffset > tableStart) {
        skipped = true;
        if (outSkipped != nullptr) outSkipped->push_back(number);
      } else if (tableStart - freeOffset > 2) {
        Fill(node + freeOffset, pattern, tableStart - freeOffset);
        if (OSErr err = manual.MarkNodeDirty(number)) return err;
      }
    } else {
      if (OSErr err = manual.GetNode(number, &node, false, nullptr)) return err;
      Fill(node, pattern, nodeSize);
      // A free node must not pass for a leaf.
      if (node[kNodeKind] == 0xFF) node[kNodeKind] = 0;
      if (OSErr err = manual.MarkNodeDirty(number)) return err;
    }
    if (progress != nullptr) {
      if (OSErr err = progress->Advance(1)) return err;
    }
  }
  if (OSErr err = manual.Flush()) return err;
  return skipped ? OSErr(kBTreeErrBadOffsets) : OSErr(noErr);
}
