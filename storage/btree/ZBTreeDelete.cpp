// Deletion and the freeing of emptied nodes.
#include "storage/btree/ZBTree.h"

#include <cstring>

#include "storage/btree/ZBTreeJournalScope.h"

// ---------------------------------------------------------------------------
// Deletion

OSErr ZBTree::Delete(TreePosition position) {
  // Removes one leaf record, then brings the header count and the open iterators into line with
  // the tree. The checks here come before any change, so a bad node or index leaves the tree as it
  // was.
  const BTreeNodeNumber node = PositionNode(position);
  const UInt16 index = PositionIndex(position);
  if (index == 0 && fDescriptor == nullptr) return kBTreeErrNoDescriptor;
  UInt8* buffer;
  if (OSErr err = ReadTreeNode(node, &buffer)) return err;
  if (NodeKind(buffer) != kBTLeafNode) return kBTreeErrBadNode;
  const UInt16 count = NodeRecordCount(buffer);
  if (index >= count) return kBTreeErrBadIndex;
  // The back link and the old count are taken before the delete, because a leaf that loses its
  // only record is freed and its descriptor zeroed.
  const UInt32 backLink = NodeBackwardLink(buffer);
  if (OSErr err = DeleteFromNode(position)) return err;
  if (fHeader.leafRecords > 0) fHeader.leafRecords--;
  // The result is kept rather than returned at once, so the iterators are adjusted even when the
  // header write fails; the record is gone by then.
  const OSErr result = WriteHeaderFields(kHdrFieldLeafRecords);
  IteratorsAfterDelete(node, index, BTreeNodeNumber(UInt16(backLink)), count);
  return result;
}

OSErr ZBTree::FreeNode(BTreeNodeNumber node, bool leaf) {
  UInt8* buffer;
  if (OSErr err = GetNodeToChange(node, &buffer)) return err;
  // Both links must be read before the wipe below, since they live in the descriptor. With a chain
  // 4, 7, 9, freeing 7 gives 9 the back link 4 and 4 the forward link 9.
  const UInt32 forward = NodeForwardLink(buffer), backward = NodeBackwardLink(buffer);
  const UInt32 nodeSize = GetNodeSize();
  if (leaf) {
    // The records stay for whoever scans free nodes later.
    std::memset(buffer, 0, kNodeDescriptorSize);
    SetNodeKind(buffer, kBTEmptiedLeafNode);
    PutBE16(buffer + nodeSize - 2, 0);
  } else {
    std::memset(buffer, 0, nodeSize);
  }
  if (OSErr err = MarkNodeDirty(node)) return err;
  if (OSErr err = MarkNodeFree(node)) return err;
  UInt16 mask = kHdrFieldFreeNodes;
  if (forward != 0) {
    if (!IsTreeNodeNumber(forward)) return kBTreeErrBadForwardLink;
    UInt8* q;
    if (OSErr err = GetNodeToChange(BTreeNodeNumber(UInt16(forward)), &q)) return err;
    PutBE32(q + kNodeBackwardLink, backward);
    if (OSErr err = MarkNodeDirty(BTreeNodeNumber(UInt16(forward)))) return err;
  } else if (leaf) {
    // No node follows, so the one before becomes the last leaf. A leaf with neither neighbour sets
    // both header ends to 0. Index nodes have no such header fields.
    fHeader.lastLeafNode = backward;
    mask |= kHdrFieldLastLeaf;
  }
  if (backward != 0) {
    if (!IsTreeNodeNumber(backward)) return kBTreeErrBadBackwardLink;
    UInt8* p;
    if (OSErr err = GetNodeToChange(BTreeNodeNumber(UInt16(backward)), &p)) return err;
    PutBE32(p + kNodeForwardLink, forward);
    if (OSErr err = MarkNodeDirty(BTreeNodeNumber(UInt16(backward)))) return err;
  } else if (leaf) {
    fHeader.firstLeafNode = forward;
    mask |= kHdrFieldFirstLeaf;
  }
  fHeader.freeNodes++;
  return WriteHeaderFields(mask);
}

OSErr ZBTree::DeleteFromNode(TreePosition position) {
  // Works upward from the record. A node that loses its only record is freed, so its own index
  // record one level up must go too, until a node with more than one record is met.
  const BTreeNodeNumber n = PositionNode(position);
  const UInt16 i = PositionIndex(position);
  UInt8* buffer;
  if (OSErr err = ReadTreeNode(n, &buffer)) return err;
  const UInt8 height = NodeHeight(buffer);
  if (height == 0) return kBTreeErrBadHeight;
  if (i >= NodeRecordCount(buffer)) return kBTreeErrBadIndex;

  // chain[0] is the record itself, chain[1] its node's index record, ...
  TreePosition chain[kPathEntries + 1];
  chain[0] = position;
  chain[1] = 0;
  // Only removing record 0 can empty a node or change its first key, so only then is the path to
  // the root needed. Otherwise chain[1] stays 0 and the loop ends after one node.
  if (i == 0) {
    if (OSErr err = FindPath(n, chain + 1)) return err;
  }
  JournalScope journal(this, i == 0);

  UInt32 level = 0;
  bool stopped = false;
  for (; level <= kPathEntries && chain[level] != 0; level++) {
    const BTreeNodeNumber node = PositionNode(chain[level]);
    const UInt16 index = PositionIndex(chain[level]);
    if (OSErr err = ReadTreeNode(node, &buffer)) return err;
    const UInt16 count = NodeRecordCount(buffer);
    if (index >= count) return kBTreeErrBadIndex;
    // For example, a leaf with one record whose index record is number 2 of 5 is freed at level 0;
    // level 1 then removes record 2, keeps four and stops.
    if (count == 1) {
      if (OSErr err = FreeNode(node, level == 0 && height == 1)) return err;
      continue;
    }
    if (OSErr err = GetNodeToChange(node, &buffer)) return err;
    RemoveRecordFromNode(buffer, GetNodeSize(), index);
    if (OSErr err = MarkNodeDirty(node)) return err;
    stopped = true;
    break;
  }
  // The node kept its first key and at least one record, so nothing above it changes.
  if (i != 0) {
    journal.Commit();
    return noErr;
  }

  if (!stopped) {
    // Every level emptied, the root too.
    fHeader.treeDepth = 0;
    fHeader.rootNode = 0;
    if (OSErr err = WriteHeaderFields(kHdrFieldTreeDepth | kHdrFieldRootNode)) return err;
  } else if (PositionNode(chain[level]).Value() == fHeader.rootNode) {
    // A root left with one child gives way to it.
    while (fHeader.treeDepth > 1) {
      const BTreeNodeNumber root = fHeader.Root();
      UInt8* r;
      if (OSErr err = ReadTreeNode(root, &r)) return err;
      // Each pass drops one level: a root of height 3 with one child hands over to that child,
      // which is tested in turn. The loop ends at depth 1, so a root leaf with a single record
      // stays.
      if (NodeRecordCount(r) != 1 || NodeHeight(r) < height) break;
      BTreeNodeNumber child;
      if (OSErr err = IndexChild(r, 0, &child)) return err;
      fHeader.rootNode = child.Value();
      fHeader.treeDepth--;
      if (OSErr err = WriteHeaderFields(kHdrFieldTreeDepth | kHdrFieldRootNode)) return err;
      if (OSErr err = GetNodeToChange(root, &r)) return err;
      std::memset(r, 0, GetNodeSize());
      if (OSErr err = MarkNodeDirty(root)) return err;
      if (OSErr err = MarkNodeFree(root)) return err;
      fHeader.freeNodes++;
      if (OSErr err = WriteHeaderFields(kHdrFieldFreeNodes)) return err;
    }
  } else if (PositionIndex(chain[level]) == 0) {
    // The stopping node's first key changed: rewrite the keys above it.
    const BTreeNodeNumber node = PositionNode(chain[level]);
    std::vector<UInt8> key;
    if (OSErr err = CopyFirstKey(node, &key)) return err;
    UInt8* s;
    if (OSErr err = ReadTreeNode(node, &s)) return err;
    // The number of index levels above the stopping node. At depth 3 a leaf of height 1 has two,
    // starting at chain[level + 1].
    const UInt32 above = UInt32(fHeader.treeDepth - NodeHeight(s));
    if (OSErr err = UpdateIndexKeys(node, key.data(), chain + level + 1, above)) return err;
  }
  journal.Commit();
  return noErr;
}
