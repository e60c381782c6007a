// Scoped pin of one node of a tree: the node's buffer stays in the cache
// until the lock goes. Node 0 pins nothing; a node that cannot be pinned
// leaves the lock empty, so that nothing is unpinned that was never pinned.
#pragma once

#include "storage/btree/ZBTree.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZBTreeManual.h"

class ZBTreeNodeLock {
 public:
  ZBTreeNodeLock(ZBTree* tree, BTreeNodeNumber node) : fTree(tree), fNode(node) {
    if (!fNode.IsNone() && fTree->LockNode(fNode) != noErr) fNode = BTreeNodeNumber();
  }
  // The iterator's current node; nothing when it is unpositioned.
  explicit ZBTreeNodeLock(const ZBTreeIterator& iterator)
      : ZBTreeNodeLock(iterator.GetTree(), iterator.GetTree() != nullptr ? PositionNode(iterator.GetPosition())
                                                                          : BTreeNodeNumber()) {}
  // Through the manual object's checked node access.
  ZBTreeNodeLock(ZBTreeManual* manual, BTreeNodeNumber node) : fTree(manual->GetTree()), fNode(node) {
    if (!fNode.IsNone() && manual->LockNode(fNode) != noErr) fNode = BTreeNodeNumber();
  }
  ~ZBTreeNodeLock() {
    if (!fNode.IsNone()) fTree->UnlockNode(fNode);
  }
  ZBTreeNodeLock(const ZBTreeNodeLock&) = delete;
  ZBTreeNodeLock& operator=(const ZBTreeNodeLock&) = delete;

  BTreeNodeNumber GetNode() const { return fNode; }

 private:
  ZBTree* fTree;
  BTreeNodeNumber fNode;
};
