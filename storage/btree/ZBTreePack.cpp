// Packing and compaction.
#include "storage/btree/ZBTree.h"

#include <cstring>

#include "foundation/BitMaps.h"
#include "foundation/ZProgress.h"
#include "storage/btree/ZBTreeJournalScope.h"
#include "storage/btree/ZBTreeNodeLock.h"
#include "storage/cache/ZCache.h"

// ---------------------------------------------------------------------------
// Packing

OSErr ZBTree::PackNodes(ZProgress* progress) {
  if (fHeader.totalNodes < 2 || fDescriptor == nullptr) return noErr;
  for (SInt32 level = 0; level < fHeader.treeDepth; level++) {
    // The leftmost node of the level: the first leaf or one of its ancestors.
    BTreeNodeNumber cur = fHeader.FirstLeaf();
    if (level > 0) {
      Path path;
      if (OSErr err = FindPath(fHeader.FirstLeaf(), path)) return err;
      if (path[level - 1] == 0) break;
      cur = PositionNode(path[level - 1]);
    }
    for (UInt32 steps = 0;; steps++) {
      if (steps > 2 * fHeader.totalNodes) return kBTreeErrBadForwardLink;  // a loop in the links
      UInt8* buffer;
      if (OSErr err = ReadTreeNode(cur, &buffer)) return err;
      const UInt32 link = NodeForwardLink(buffer);
      if (link == 0) break;
      if (!IsTreeNodeNumber(link)) return kBTreeErrBadForwardLink;
      const BTreeNodeNumber right(static_cast<UInt16>(link));
      if (progress != nullptr) {
        if (OSErr err = progress->Advance(1)) return err;
      }
      const UInt32 freeBefore = fHeader.freeNodes;
      bool rightFreed = false;
      if (OSErr err = PackStep(cur, right, level == 0, &rightFreed)) {
        // The failed step was undone; what earlier steps did reaches the store.
        OSErr flushErr = Flush();
        return flushErr != noErr ? flushErr : err;
      }
      if (OSErr err = Flush()) return err;
      // Advanced by what this step freed, so that the value counts each
      // freed node once.
      if (progress != nullptr && fHeader.freeNodes > freeBefore) {
        if (OSErr err = progress->Advance(fHeader.freeNodes - freeBefore)) return err;
      }
      if (!rightFreed) {
        // The right node kept records: go on from it.
        if (OSErr err = ReadTreeNode(cur, &buffer)) return err;
        if (NodeForwardLink(buffer) == right.Value()) cur = right;
      }
    }
  }
  return noErr;
}

OSErr ZBTree::PackStep(BTreeNodeNumber cur, BTreeNodeNumber right, bool leafLevel, bool* outRightFreed) {
  *outRightFreed = false;
  const UInt32 nodeSize = GetNodeSize();
  UInt8* c;
  if (OSErr err = ReadTreeNode(cur, &c)) return err;
  const UInt16 curCount = NodeRecordCount(c);
  const UInt32 room = NodeFreeSpace(c, nodeSize);
  UInt8* r;
  {
    ZBTreeNodeLock pin(this, cur);
    if (OSErr err = ReadTreeNode(right, &r)) return err;
  }
  const UInt16 rightCount = NodeRecordCount(r);
  if (rightCount == 0) return kBTreeErrBadRecordCount;
  // The most of right's first records that fit into cur with their offsets.
  UInt16 take = rightCount;
  while (take > 0 && room < (UInt32(NodeOffset(r, nodeSize, take)) - kNodeDescriptorSize) + 2u * take) take--;
  if (take == 0) return noErr;

  JournalScope journal(this, true);
  if (OSErr err = GetNodeToChange(cur, &c)) return err;
  {
    ZBTreeNodeLock pin(this, cur);
    if (OSErr err = GetNodeToChange(right, &r)) return err;
  }
  // Append right's records 0..take-1 to cur.
  const UInt32 curFree = NodeOffset(c, nodeSize, curCount);
  const UInt32 moved = NodeOffset(r, nodeSize, take) - kNodeDescriptorSize;
  std::memcpy(c + curFree, r + kNodeDescriptorSize, moved);
  for (UInt32 e = 1; e <= take; e++)
    SetNodeOffset(c, nodeSize, curCount + e, UInt16(curFree + NodeOffset(r, nodeSize, e) - kNodeDescriptorSize));
  SetNodeRecordCount(c, UInt16(curCount + take));
  if (leafLevel) {
    MoveIterators(right, 0, cur, curCount);
    if (take < rightCount) MoveIterators(cur, UInt16(curCount + take), right, 0);
  }
  // Keep right's record 0, whose key its index record carries, and drop the
  // other moved ones; deleting record 0 then frees right or rewrites its key.
  if (take > 1) {
    const UInt32 from = NodeOffset(r, nodeSize, take);
    const UInt32 to = NodeOffset(r, nodeSize, 1);
    const UInt32 end = NodeOffset(r, nodeSize, rightCount);
    std::memmove(r + to, r + from, end - from);
    for (UInt32 e = take; e <= rightCount; e++)
      SetNodeOffset(r, nodeSize, e - take + 1, UInt16(NodeOffset(r, nodeSize, e) - (from - to)));
    SetNodeRecordCount(r, UInt16(rightCount - take + 1));
  }
  if (OSErr err = MarkNodeDirty(right)) return err;
  if (OSErr err = MarkNodeDirty(cur)) return err;
  if (OSErr err = DeleteFromNode(MakeTreePosition(right, 0))) return err;
  journal.Commit();
  *outRightFreed = take == rightCount;
  return noErr;
}

// ---------------------------------------------------------------------------
// Compaction

OSErr ZBTree::Compact(ZProgress* progress, bool onlyWhenUseful) {
  OSErr err = CompactSteps(progress, onlyWhenUseful);
  if (err == userCanceledErr) {
    OSErr flushErr = Flush();
    return flushErr != noErr ? flushErr : err;
  }
  if (err == noErr) err = Flush();
  if (err == noErr && progress != nullptr) err = progress->Finish();
  return err;
}

OSErr ZBTree::CompactSteps(ZProgress* progress, bool onlyWhenUseful) {
  if (progress != nullptr) {
    if (OSErr err = progress->SetMax(2 * (fHeader.totalNodes - fHeader.freeNodes))) return err;
  }
  if (OSErr err = PackNodes(progress)) return err;
  if (fHeader.rootNode == 0) return noErr;
  if (onlyWhenUseful && !RenumberingIsUseful()) return noErr;
  UInt16 next = 1;
  const BTreeNodeNumber oldRoot = fHeader.Root();
  BTreeNodeNumber root;
  if (OSErr err = RelocateNode(oldRoot, &next, &root)) return err;
  if (root != oldRoot) {
    fHeader.rootNode = root.Value();
    if (OSErr err = WriteHeaderFields(kHdrFieldRootNode)) return err;
    if (OSErr err = Flush()) return err;
  }
  if (progress != nullptr) {
    if (OSErr err = progress->Advance(1)) return err;
  }
  if (fHeader.treeDepth > 1) return RenumberChildren(root, UInt16(fHeader.treeDepth), &next, progress);
  return noErr;
}

// Renumbering can only help when a node number below the used count is
// free: otherwise the used nodes already take the lowest numbers.
bool ZBTree::RenumberingIsUseful() const {
  if (fNodeMap == nullptr || fHeader.freeNodes >= fHeader.totalNodes) return false;
  const UInt32 used = fHeader.totalNodes - fHeader.freeNodes;
  return FindFirstClearBit(*fNodeMap, used, 1, nullptr);
}

OSErr ZBTree::RenumberChildren(BTreeNodeNumber parent, UInt16 levels, UInt16* ioNext, ZProgress* progress) {
  if (levels > kBTreeMaxDepth) return kBTreeErrTooDeep;
  UInt8* buffer;
  if (OSErr err = ReadTreeNode(parent, &buffer)) return err;
  if (NodeKind(buffer) != kBTIndexNode) return kBTreeErrBadKind;
  const UInt16 count = NodeRecordCount(buffer);
  for (UInt16 i = 0; i < count; i++) {
    // Read again: the children moved so far may have replaced its buffer.
    if (OSErr err = ReadTreeNode(parent, &buffer)) return err;
    if (i >= NodeRecordCount(buffer)) return kBTreeErrBadIndex;
    BTreeNodeNumber child;
    if (OSErr err = IndexChild(buffer, i, &child)) return err;
    BTreeNodeNumber moved;
    {
      ZBTreeNodeLock pin(this, parent);
      if (pin.GetNode() != parent) return kCacheErrNotCached;
      if (OSErr err = RelocateNode(child, ioNext, &moved)) return err;
      if (moved != child) {
        if (OSErr err = GetNode(parent, &buffer)) return err;
        UInt8* record;
        UInt32 length;
        if (OSErr err = GetRecordInNode(buffer, i, &record, &length)) return err;
        PutBE32(record + KeySize(record), moved.Value());
        if (OSErr err = MarkNodeDirty(parent)) return err;
        if (OSErr err = Flush()) return err;
      }
    }
    if (progress != nullptr) {
      if (OSErr err = progress->Advance(1)) return err;
    }
    if (levels > 2) {
      if (OSErr err = RenumberChildren(moved, UInt16(levels - 1), ioNext, progress)) return err;
    }
  }
  return noErr;
}

OSErr ZBTree::RelocateNode(BTreeNodeNumber node, UInt16* ioNext, BTreeNodeNumber* outNode) {
  *outNode = node;
  if (node.IsNone() || node.Value() >= fHeader.totalNodes || fNodeMap == nullptr) return kBTreeErrBadNode;
  const UInt16 next = *ioNext;
  if (node.Value() < next) return noErr;
  if (node.Value() == next) {
    *ioNext = UInt16(next + 1);
    return noErr;
  }
  UInt32 bit;
  if (!FindFirstClearBit(*fNodeMap, node.Value(), next, &bit)) {
    *ioNext = UInt16(node.Value() + 1);
    return noErr;
  }
  *ioNext = UInt16(bit + 1);
  const BTreeNodeNumber target(static_cast<UInt16>(bit));

  const UInt32 nodeSize = GetNodeSize();
  UInt8* source;
  if (OSErr err = GetNode(node, &source)) return err;
  const SInt8 kind = NodeKind(source);
  const UInt8 height = NodeHeight(source);
  if (kind != kBTLeafNode && kind != kBTIndexNode) return kBTreeErrBadKind;
  if (kind == kBTLeafNode ? height != 1 : (height < 2 || SInt32(height) > fHeader.treeDepth))
    return kBTreeErrBadHeight;
  const bool leaf = kind == kBTLeafNode;
  const UInt32 forward = NodeForwardLink(source), backward = NodeBackwardLink(source);
  if (forward != 0 && !IsTreeNodeNumber(forward)) return kBTreeErrBadForwardLink;
  if (backward != 0 && !IsTreeNodeNumber(backward)) return kBTreeErrBadBackwardLink;
  {
    ZBTreeNodeLock pin(this, node);
    if (pin.GetNode() != node) return kCacheErrNotCached;
    UInt8* destination;
    if (OSErr err = GetNodeForWrite(target, &destination)) return err;
    std::memcpy(destination, source, nodeSize);
    if (OSErr err = MarkNodeDirty(target)) return err;
    std::memset(source, 0, nodeSize);
    if (OSErr err = MarkNodeDirty(node)) return err;
  }
  UInt16 mask = 0;
  if (forward != 0) {
    UInt8* q;
    if (OSErr err = GetNode(BTreeNodeNumber(UInt16(forward)), &q)) return err;
    SetNodeBackwardLink(q, target);
    if (OSErr err = MarkNodeDirty(BTreeNodeNumber(UInt16(forward)))) return err;
  } else if (leaf) {
    fHeader.lastLeafNode = target.Value();
    mask |= kHdrFieldLastLeaf;
  }
  if (backward != 0) {
    UInt8* p;
    if (OSErr err = GetNode(BTreeNodeNumber(UInt16(backward)), &p)) return err;
    SetNodeForwardLink(p, target);
    if (OSErr err = MarkNodeDirty(BTreeNodeNumber(UInt16(backward)))) return err;
  } else if (leaf) {
    fHeader.firstLeafNode = target.Value();
    mask |= kHdrFieldFirstLeaf;
  }
  if (OSErr err = WriteHeaderFields(mask)) return err;
  if (OSErr err = MarkNodeFree(node)) return err;
  if (OSErr err = MarkNodeUsed(target)) return err;
  *outNode = target;
  if (leaf) MoveIterators(node, 0, target, 0);
  return noErr;
}
