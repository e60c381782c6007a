#include "ZBTreeIterator.h"

#include "ZBTree.h"

ZBTreeIterator::ZBTreeIterator(ZBTree* tree, bool afterLast)
    : fNext(nullptr), fTree(nullptr), fPosition(0), fStatus(0), fAfterLast(false) {
  Attach(tree);
  fAfterLast = afterLast;
}

ZBTreeIterator::~ZBTreeIterator() { Detach(); }

void ZBTreeIterator::Attach(ZBTree* tree) {
  Detach();
  fTree = tree;
  fStatus = 0;
  fAfterLast = false;
  fPosition = 0;
  if (fTree != nullptr) {
    fNext = fTree->fIterators;
    fTree->fIterators = this;
  }
}

void ZBTreeIterator::Detach() {
  if (fTree != nullptr) {
    for (ZBTreeIterator** link = &fTree->fIterators; *link != nullptr; link = &(*link)->fNext) {
      if (*link == this) {
        *link = fNext;
        break;
      }
    }
  }
  fNext = nullptr;
  fTree = nullptr;
  fPosition = 0;
}

OSErr ZBTreeIterator::SetPosition(TreePosition position) {
  if (fTree == nullptr) return fStatus = kBTreeErrNotFound;
  const BTreeNodeNumber node = PositionNode(position);
  if (node.IsNone() || node.Value() >= fTree->GetHeader().totalNodes || fTree->IsNodeFree(node))
    return fStatus = kBTreeErrBadNode;
  UInt8* buffer;
  if (OSErr err = fTree->GetNode(node, &buffer)) return fStatus = err;
  if (NodeKind(buffer) != kBTLeafNode) return fStatus = kBTreeErrBadNode;
  if (PositionIndex(position) >= NodeRecordCount(buffer)) return fStatus = kBTreeErrBadIndex;
  fPosition = position;
  fAfterLast = false;
  return fStatus = noErr;
}

void ZBTreeIterator::SetBeforeFirst() {
  fPosition = 0;
  fStatus = 0;
  fAfterLast = false;
}

void ZBTreeIterator::SetAfterLast() {
  fPosition = 0;
  fStatus = 0;
  fAfterLast = true;
}
