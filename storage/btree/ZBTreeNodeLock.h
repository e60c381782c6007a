// Scoped pin of one node of a tree: the node's buffer stays in the cache
// until the lock goes. Node 0 pins nothing; a node that cannot be pinned
// leaves the lock empty.
#pragma once

#include "ZBTree.h"

class ZBTreeNodeLock {
 public:
  ZBTreeNodeLock(ZBTree* tree, BTreeNodeNumber node) : fTree(tree), fNode(node) {
    if (!fNode.IsNone() && fTree->LockNode(fNode) != noErr) fNode = BTreeNodeNumber();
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
