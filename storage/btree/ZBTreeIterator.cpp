#include "storage/btree/ZBTreeIterator.h"

#include "storage/btree/ZBTree.h"

ZBTreeIterator::ZBTreeIterator(ZBTree* tree, bool afterLast)
    : fNext(nullptr), fTree(nullptr), fPosition(0), fStatus(0), fAfterLast(false) {
  Attach(tree);
  fAfterLast = afterLast;
}

ZBTreeIterator::ZBTreeIterator(ZBTree* tree, TreePosition position, Mode mode)
    : fNext(nullptr), fTree(nullptr), fPosition(0), fStatus(0), fAfterLast(false) {
  Attach(tree);
  // A position that cannot be taken leaves the iterator unpositioned, with
  // the error as its status; stepping from there would start at an end.
  if (SetPosition(position) != noErr) return;
  if (mode == kBefore)
    Previous(nullptr, nullptr);
  else if (mode == kAfter)
    Next(nullptr, nullptr);
}

ZBTreeIterator::ZBTreeIterator(ZBTree* tree, const void* key, Mode mode)
    : fNext(nullptr), fTree(nullptr), fPosition(0), fStatus(0), fAfterLast(false) {
  Attach(tree);
  const OSErr err = SeekKey(key);
  if (err != noErr && err != kBTreeErrNotFound) return;
  if (mode == kBefore && err == noErr)
    Previous(nullptr, nullptr);
  else if (mode == kAfter)
    Next(nullptr, nullptr);
}

ZBTreeIterator::ZBTreeIterator(const ZBTreeIterator& other)
    : fNext(nullptr), fTree(nullptr), fPosition(0), fStatus(0), fAfterLast(false) {
  Attach(other.fTree);
  fPosition = other.fPosition;
  fStatus = other.fStatus;
  fAfterLast = other.fAfterLast;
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

OSErr ZBTreeIterator::SeekKey(const void* key) {
  if (fTree == nullptr) return fStatus = kBTreeErrNotFound;
  TreePosition position;
  const OSErr err = fTree->Search(key, &position, nullptr, nullptr);
  if (err == noErr || err == kBTreeErrNotFound) {
    fPosition = position;
    fAfterLast = false;
  }
  return fStatus = err;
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

bool ZBTreeIterator::Stepped(OSErr err, TreePosition position, bool atEndAfterLast, UInt8** outRecord,
                             UInt32* outLength) {
  if (err == noErr) {
    fPosition = position;
    fAfterLast = false;
    fStatus = noErr;
    return true;
  }
  if (outRecord) *outRecord = nullptr;
  if (outLength) *outLength = 0;
  if (err == kBTreeErrNotFound) {
    if (atEndAfterLast)
      SetAfterLast();
    else
      SetBeforeFirst();
    return false;
  }
  Detach();
  fStatus = err;
  return false;
}

bool ZBTreeIterator::Next(UInt8** outRecord, UInt32* outLength) {
  if (IsAfterLast()) {
    if (outRecord) *outRecord = nullptr;
    if (outLength) *outLength = 0;
    return false;
  }
  TreePosition position = fPosition;
  OSErr err = position != 0 ? fTree->NextRecord(&position, outRecord, outLength)
                            : fTree->FirstLeafRecord(&position, outRecord, outLength, false);
  return Stepped(err, position, true, outRecord, outLength);
}

bool ZBTreeIterator::Previous(UInt8** outRecord, UInt32* outLength) {
  if (IsBeforeFirst()) {
    if (outRecord) *outRecord = nullptr;
    if (outLength) *outLength = 0;
    return false;
  }
  TreePosition position = fPosition;
  OSErr err = position != 0 ? fTree->PreviousRecord(&position, outRecord, outLength)
                            : fTree->LastLeafRecord(&position, outRecord, outLength, false);
  return Stepped(err, position, false, outRecord, outLength);
}

OSErr ZBTreeIterator::GetRecord(UInt8** outRecord, UInt32* outLength) const {
  if (fTree == nullptr || fPosition == 0) return kBTreeErrNotFound;
  return fTree->GetRecord(fPosition, outRecord, outLength, false);
}
