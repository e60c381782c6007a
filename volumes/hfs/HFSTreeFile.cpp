/*
 * Turns a list of leaf records into the bytes of a complete B-tree file. BuildUsedNodes does the
 * shared work: it inserts the records into an in-memory tree, then lays out a header node and the
 * used nodes in one buffer. Build pads that buffer with zeros to full size, while WriteTo sends it
 * to a store and zeroes the rest in pieces. Neither call changes the records or settings.
 */
#include "volumes/hfs/HFSTreeFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "formats/BTreeFormat.h"
#include "foundation/BitMaps.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ZBTreeRecord.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/io/ZIO.h"

namespace {
// Nodes the working tree starts with and grows by.
constexpr UInt32 kWorkingNodes = 16;
constexpr UInt32 kZeroChunk = 1u << 20;
}  // namespace

OSErr HFSTreeFile::BuildUsedNodes(std::vector<UInt8>* nodes) const {
  const Settings& s = fSettings;
  if (s.descriptor == nullptr) return kBTreeErrNoDescriptor;
  if (!IsValidNodeSize(s.nodeSize) || s.totalNodes < 2 || s.totalNodes > kBTreeMaxNodes ||
      s.totalNodes > HeaderMapBits(s.nodeSize))
    return paramErr;

  ZMemoryBTree* raw = nullptr;
  // A file smaller than the working size starts the tree at its own node count.
  const UInt32 working = std::min<UInt32>(s.totalNodes, kWorkingNodes);
  if (OSErr err = ZMemoryBTree::Create(&raw, s.descriptor, working, s.nodeSize, 0, kWorkingNodes, 0)) return err;
  std::unique_ptr<ZMemoryBTree> tree(raw);

  for (const std::vector<UInt8>& record : fRecords) {
    // The descriptor's own check, so that a fault in a builder shows here
    // and not as a damaged volume.
    UInt16 length = UInt16(record.size());
    // The 16-bit length above wraps for large records: 65,546 bytes would pass as 10. Testing the
    // real size first keeps the descriptor from judging a truncated length.
    if (record.size() > 0xFFFF) return kBTreeErrBadRecordLength;
    if (OSErr err = s.descriptor->ValidateLeafRecord(record.data(), &length)) return err;
    // The descriptor gets the length by pointer and may change it, so a record it would shorten or
    // extend is refused too.
    if (length != record.size()) return kBTreeErrBadRecordLength;
    TreePosition position;
    OSErr err = tree->Insert(record.data(), UInt32(record.size()), &position);
    if (err == kBTreeErrNoFreeNode) return dskFulErr;
    if (err) return err;
  }

  const BTreeHeaderRecord& treeHeader = tree->GetHeader();
  Handle map = tree->GetNodeMap();
  UInt32 highest = 0, used = 0;
  for (UInt32 n = 0; n < treeHeader.totalNodes; n++) {
    if (TestBit(*map, n)) {
      highest = n;
      used++;
    }
  }
  // The tree grows in steps of 16 nodes and can pass the file's size. With 20 nodes in the file, a
  // tree using node 20 does not fit, since the last valid number is 19.
  if (highest >= s.totalNodes) return dskFulErr;

  nodes->assign(size_t(highest + 1) * s.nodeSize, 0);
  UInt8* header = nodes->data();
  const UInt16 maxKeyLength = s.maxKeyLength ? s.maxKeyLength : s.descriptor->GetMaxKeyLength();
  BuildHeaderNode(header, s.nodeSize, s.totalNodes, maxKeyLength, s.descriptor->HasBigKeys(),
                  s.descriptor->HasVariableIndexKeys());
  // The tree's own header values are kept, except those that depend on the file's size and
  // settings rather than on the working tree.
  BTreeHeaderRecord h = treeHeader;
  h.nodeSize = UInt16(s.nodeSize);
  h.maxKeyLength = maxKeyLength;
  h.totalNodes = s.totalNodes;
  h.freeNodes = s.totalNodes - used;
  WriteHeaderCopy(h, header + kHeaderRecordOffset);
  // These fields go straight into the header bytes, after the header record has been written over
  // the same area.
  PutBE32(header + kHeaderRecordOffset + kHdrClumpSize, s.clumpSize);
  header[UInt32(kHeaderRecordOffset) + kHdrBTreeType] = s.btreeType;
  header[UInt32(kHeaderRecordOffset) + kHdrKeyCompareType] = s.keyCompareType;

  for (UInt32 n = 1; n <= highest; n++) {
    // Unused nodes below the highest one keep the zeros from the assign above.
    if (!TestBit(*map, n)) continue;
    SetBit(header + kHeaderMapOffset, n);
    UInt8* node;
    if (OSErr err = tree->GetNode(BTreeNodeNumber(UInt16(n)), &node)) return err;
    std::memcpy(nodes->data() + size_t(n) * s.nodeSize, node, s.nodeSize);
  }
  return noErr;
}

OSErr HFSTreeFile::Build(std::vector<UInt8>* file) const {
  if (OSErr err = BuildUsedNodes(file)) return err;
  file->resize(size_t(fSettings.totalNodes) * fSettings.nodeSize, 0);
  return noErr;
}

OSErr HFSTreeFile::WriteTo(ZIO* store, UInt64 offset) const {
  std::vector<UInt8> nodes;
  if (OSErr err = BuildUsedNodes(&nodes)) return err;
  UInt32 moved = 0;
  if (OSErr err = store->WriteAt(nodes.data(), offset, UInt32(nodes.size()), &moved)) return err;
  if (moved != nodes.size()) return ioErr;
  const UInt64 fileBytes = UInt64(fSettings.totalNodes) * fSettings.nodeSize;
  const std::vector<UInt8> zeros(std::min<UInt64>(kZeroChunk, fileBytes), 0);
  // Zeroing starts right after the used nodes. For 1,000 nodes of 4,096 bytes with node 2 the
  // highest, 12,288 bytes are already written, then come three chunks of 1 MiB and one of 937,984
  // bytes.
  for (UInt64 at = nodes.size(); at < fileBytes;) {
    const UInt32 count = UInt32(std::min<UInt64>(zeros.size(), fileBytes - at));
    if (OSErr err = store->WriteAt(zeros.data(), offset + at, count, &moved)) return err;
    if (moved != count) return ioErr;
    at += count;
  }
  return noErr;
}
