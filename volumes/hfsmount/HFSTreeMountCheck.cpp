/*
 * Decides whether a B-tree is sound enough to be written, and words the first finding for the
 * user. The checks run from cheap to costly: the header's fields, its free count against the node
 * map, then a walk along the leaves, stopping at the first failure.
 */
#include "volumes/hfsmount/HFSTreeMountCheck.h"

#include "formats/BTreeFormat.h"
#include "foundation/BitMaps.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ZIOBTree.h"

namespace {

const char* MountTreeFinding(OSErr code) {
  switch (code) {
    case kBTreeErrBadForwardLink:
      return "its leaf chain loops or leaves the tree";
    case kBTreeErrBadUsedCount:
      return "its free node count disagrees with its node map";
    case kBTreeErrBadTotalNodes:
      return "its node count disagrees with its file's length";
    case kBTreeErrBadLeafCount:
      return "its leaves hold another number of records than its header counts";
    case kBTreeErrBadFirstLeaf:
    case kBTreeErrBadLastLeaf:
      return "its header names the wrong first or last leaf";
    case kBTreeErrBadDepth:
      return "its header's depth and root disagree";
    case kBTreeErrBadRoot:
      return "its root node is not alone on its level";
    case kBTreeErrKeyOrder:
    case kBTreeErrEqualKeys:
      return "the keys along its leaf chain are out of order";
    default:
      return "it fails its checks";
  }
}

// Nodes the map marks in use, of the first `total` (a map shorter than the
// tree counts only what it holds).
UInt32 MountTreeNodesInUse(Handle map, UInt32 total) {
  // No map counts as no nodes in use, which then disagrees with a header that claims some.
  if (map == nullptr) return 0;
  const UInt64 bits = UInt64(GetHandleSize(map)) * 8;
  return CountSetBits(*map, 0, UInt32(bits < total ? bits : total));
}

OSErr CheckMountTree(ZIOBTree& tree) {
  if (OSErr err = tree.CheckHeader(nullptr)) return err;
  const BTreeHeaderRecord& header = tree.GetHeader();
  // The first test must come first: the subtraction is unsigned and would wrap if more nodes were
  // free than exist. With 100 nodes and 30 free, the map must mark exactly 70.
  if (header.freeNodes > header.totalNodes ||
      MountTreeNodesInUse(tree.GetNodeMap(), header.totalNodes) != header.totalNodes - header.freeNodes)
    return kBTreeErrBadUsedCount;
  // A tree without levels has no leaf chain to walk, so its header alone is judged: links must be
  // zero, and so must the record count.
  if (header.treeDepth == 0) {
    // An empty tree: no root, no leaves, no records.
    if (header.rootNode != 0 || header.firstLeafNode != 0 || header.lastLeafNode != 0) return kBTreeErrBadDepth;
    return header.leafRecords == 0 ? OSErr(noErr) : OSErr(kBTreeErrBadLeafCount);
  }
  return tree.VerifyLeafChain(nullptr);
}

}  // namespace

std::string HFSTreeProblem(ZIOBTree& tree, const char* name) {
  const OSErr err = CheckMountTree(tree);
  if (err == noErr) return std::string();
  return std::string("the ") + name + " B-tree is damaged: " + MountTreeFinding(err) + " (error " +
         std::to_string(err) + ")";
}
