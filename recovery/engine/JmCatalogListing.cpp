/*
 * Counts a volume's catalog records by walking its B-tree from the root with an explicit stack
 * instead of recursion. ListVolumeCatalog pushes the root with the header's depth and passes each
 * popped entry to ReadNode, which accepts it only at the height its parent implied. Index records
 * push children and leaf records are counted. A rejected node adds to unreadableNodes and the walk
 * goes on, so the counts may be partial.
 */
#include "recovery/engine/JmCatalogListing.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/io/ZIO.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

struct Pending {
  UInt32 node;
  UInt32 height;
};

// The node's records when it is one of the walk's at that height.
bool ReadNode(ZIOBTree& tree, const Pending& at, UInt8** out) {
  const BTreeHeaderRecord& header = tree.GetHeader();
  // Node 0 is the header node, never part of the walk. Numbers above 0xFFFF are refused because
  // the UInt16 cast would turn 0x10001 into node 1.
  if (at.node == 0 || at.node >= header.totalNodes || at.node > 0xFFFF || at.height == 0) return false;
  UInt8* node = nullptr;
  if (tree.GetNode(BTreeNodeNumber(UInt16(at.node)), &node) != noErr || node == nullptr) return false;
  if (CheckNodeLayout(node, tree.GetNodeSize()) != noErr || NodeRecordCount(node) == 0) return false;
  if (NodeHeight(node) != at.height) return false;
  if (NodeKind(node) != (at.height == 1 ? kBTLeafNode : kBTIndexNode)) return false;
  *out = node;
  return true;
}

}  // namespace

JmCatalogListing ListVolumeCatalog(ZMacFsVolume& volume) {
  JmCatalogListing listing;
  const bool plus = volume.IsHFSPlus();
  ZIO* file = nullptr;
  ZIOBTree* opened = nullptr;
  if (volume.OpenCatalogFile(&file, false) == noErr) {
    ZIORef held(file, false);
    ZBTreeRecord* keys = plus ? static_cast<ZBTreeRecord*>(ZLargeCatalogRecord::GetShared())
                              : static_cast<ZBTreeRecord*>(ZCatalogRecord::GetShared());
    if (ZIOBTree::Create(&opened, file, keys, 0, 0) != noErr) opened = nullptr;
  }
  if (opened == nullptr) {
    listing.unreadableNodes = 1;
    return listing;
  }
  std::unique_ptr<ZIOBTree> tree(opened);
  listing.headerRead = true;
  const BTreeHeaderRecord& header = tree->GetHeader();
  if (header.treeDepth <= 0) return listing;  // an empty tree lists nothing, rightly

  std::vector<bool> visited(std::min<UInt32>(header.totalNodes, 0x10000), false);
  std::vector<Pending> pending{{header.rootNode, UInt32(header.treeDepth)}};
  while (!pending.empty()) {
    const Pending at = pending.back();
    pending.pop_back();
    if (at.node < visited.size() && visited[at.node]) continue;  // a second way to a node read once
    // Marked before the read, so a bad node is counted once and a cycle of child numbers ends.
    if (at.node < visited.size()) visited[at.node] = true;
    UInt8* node = nullptr;
    if (!ReadNode(*tree, at, &node)) {
      listing.unreadableNodes++;
      continue;
    }
    const UInt16 count = NodeRecordCount(node);
    for (UInt16 i = 0; i < count; ++i) {
      UInt8* record = nullptr;
      UInt32 length = 0;
      if (tree->GetRecordInNode(node, i, &record, &length) != noErr || length < 2) continue;
      const UInt32 keySize = tree->KeySize(record);
      // A key longer than the record would make the data length wrap.
      if (keySize > length) continue;
      const UInt8* data = record + keySize;
      const size_t dataLength = length - keySize;
      if (at.height > 1) {
        // Expected heights fall by one per level: at depth 3 the root's children must be at 2 and
        // the leaves at 1.
        if (dataLength >= 4) pending.push_back({GetBE32(data), at.height - 1});
        continue;
      }
      // Thread records match neither type below and are passed over.
      const UInt16 type = plus ? HFSPlusCatalogRecordType(data, dataLength) : HFSCatalogRecordType(data, dataLength);
      if (type == kCatalogFileRecord) listing.files++;
      else if (type == kCatalogFolderRecord && CatalogKeyParentID(record, keySize) != kHFSRootParentID)
        listing.folders++;
    }
  }
  return listing;
}
