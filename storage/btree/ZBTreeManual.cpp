#include "storage/btree/ZBTreeManual.h"

#include <cstring>
#include <new>

#include "foundation/MemoryUtilities.h"

ZBTreeManual::ZBTreeManual(ZBTree* tree) : fTree(tree), fNodeSize(tree->GetNodeSize()) {}

ZBTreeManual::~ZBTreeManual() {}

OSErr ZBTreeManual::Create(ZBTreeManual** outManual, ZBTree* tree) {
  *outManual = nullptr;
  if (tree == nullptr) return paramErr;
  ZBTreeManual* manual = new (std::nothrow) ZBTreeManual(tree);
  if (manual == nullptr) return MemErrorOrFull();
  *outManual = manual;
  return noErr;
}

OSErr ZBTreeManual::CheckNode(BTreeNodeNumber node) const {
  return node.Value() >= fTree->GetHeader().totalNodes ? OSErr(kBTreeErrBadNode) : OSErr(noErr);
}

OSErr ZBTreeManual::GetParentNode(BTreeNodeNumber node, TreePosition* outPosition) {
  UInt8* buffer;
  if (OSErr err = GetNode(node, &buffer, true, nullptr)) return err;
  const SInt8 kind = NodeKind(buffer);
  if (kind != kBTLeafNode && kind != kBTIndexNode) return kBTreeErrBadKind;
  const SInt32 height = NodeHeight(buffer);
  const SInt32 depth = fTree->GetHeader().treeDepth;
  if (height < 1 || height > depth) return kBTreeErrNotFound;
  if (height == depth) {
    *outPosition = 0;
    return kBTreeErrIsRoot;
  }
  ZBTree::Path path;
  if (OSErr err = fTree->FindPath(node, path)) return err;
  *outPosition = path[0];
  return noErr;
}

OSErr ZBTreeManual::GetChildNode(TreePosition position, BTreeNodeNumber* outChild) {
  UInt8* buffer;
  if (OSErr err = GetNode(PositionNode(position), &buffer, true, nullptr)) return err;
  if (NodeKind(buffer) != kBTIndexNode) return kBTreeErrBadKind;
  if (PositionIndex(position) >= NodeRecordCount(buffer)) return kBTreeErrBadIndex;
  UInt8* record;
  UInt32 length;
  if (OSErr err = fTree->GetRecordInNode(buffer, PositionIndex(position), &record, &length)) return err;
  // The child pointer must lie inside the record.
  if (length < 2 || fTree->KeySize(record) + 4 > length) return kBTreeErrBadRecordLength;
  *outChild = BTreeNodeNumber(UInt16(GetBE32(record + fTree->KeySize(record))));
  return noErr;
}

OSErr ZBTreeManual::GetNode(BTreeNodeNumber node, UInt8** outBuffer, bool forRead, UInt32* outContiguous) {
  if (OSErr err = CheckNode(node)) return err;
  return forRead ? fTree->GetNode(node, outBuffer, outContiguous)
                 : fTree->GetNodeForWrite(node, outBuffer, outContiguous);
}

OSErr ZBTreeManual::MarkNodeDirty(BTreeNodeNumber node) {
  if (OSErr err = CheckNode(node)) return err;
  return fTree->MarkNodeDirty(node);
}

OSErr ZBTreeManual::LockNode(BTreeNodeNumber node) {
  if (OSErr err = CheckNode(node)) return err;
  return fTree->LockNode(node);
}

OSErr ZBTreeManual::UnlockNode(BTreeNodeNumber node) {
  if (OSErr err = CheckNode(node)) return err;
  return fTree->UnlockNode(node);
}

OSErr ZBTreeManual::ReadNode(BTreeNodeNumber node, void* destination) {
  UInt8* buffer;
  if (OSErr err = GetNode(node, &buffer, true, nullptr)) return err;
  std::memcpy(destination, buffer, fNodeSize);
  return noErr;
}

OSErr ZBTreeManual::WriteNode(BTreeNodeNumber node, const void* source) {
  UInt8* buffer;
  if (OSErr err = GetNode(node, &buffer, false, nullptr)) return err;
  std::memcpy(buffer, source, fNodeSize);
  return fTree->MarkNodeDirty(node);
}

OSErr ZBTreeManual::Flush() { return fTree->Flush(); }

OSErr ZBTreeManual::Extend() { return fTree->Extend(); }
