// Node-level access to an open tree for code that works on nodes rather
// than records (wipers, structure views, recovery): header fields, parent
// and child navigation, node buffers, pins, map bits, flushing and growth.
// Every node number is checked against the tree's total; everything else
// goes through the tree's own operations. The tree is not retained and must
// outlive this object.
#pragma once

#include "storage/btree/ZBTree.h"

class ZBTreeManual {
 public:
  // Allocates and constructs; the creator deletes it.
  static OSErr Create(ZBTreeManual** outManual, ZBTree* tree);
  explicit ZBTreeManual(ZBTree* tree);
  virtual ~ZBTreeManual();
  ZBTreeManual(const ZBTreeManual&) = delete;
  ZBTreeManual& operator=(const ZBTreeManual&) = delete;

  // The position of the index record that points to the node: 23012 for a
  // header or map node, 23004 for a height outside the tree, 23038 (and
  // position 0) for the root.
  virtual OSErr GetParentNode(BTreeNodeNumber node, TreePosition* outPosition);
  // The child named by an index record: 23012 when the position's node is
  // not an index node, 23008 for an index past its records.
  virtual OSErr GetChildNode(TreePosition position, BTreeNodeNumber* outChild);
  // forRead false: the node's stored contents are not read, the node is
  // dirty and the caller fills all of it. outContiguous may be null.
  virtual OSErr GetNode(BTreeNodeNumber node, UInt8** outBuffer, bool forRead, UInt32* outContiguous);
  virtual OSErr MarkNodeDirty(BTreeNodeNumber node);
  virtual OSErr LockNode(BTreeNodeNumber node);
  virtual OSErr UnlockNode(BTreeNodeNumber node);
  // Node-size copies out of and into the tree's cache.
  virtual OSErr ReadNode(BTreeNodeNumber node, void* destination);
  virtual OSErr WriteNode(BTreeNodeNumber node, const void* source);
  virtual OSErr Flush();
  virtual OSErr Extend();

  // Header fields, node numbers and counts as their low 16 bits.
  SInt16 GetTreeDepth() const { return fTree->GetHeader().treeDepth; }
  BTreeNodeNumber GetRootNode() const { return fTree->GetHeader().Root(); }
  BTreeNodeNumber GetFirstLeafNode() const { return fTree->GetHeader().FirstLeaf(); }
  BTreeNodeNumber GetLastLeafNode() const { return fTree->GetHeader().LastLeaf(); }
  UInt16 GetTotalNodes() const { return UInt16(fTree->GetHeader().totalNodes); }
  UInt16 GetFreeNodes() const { return UInt16(fTree->GetHeader().freeNodes); }
  Handle GetNodeMap() const { return fTree->GetNodeMap(); }
  // The offset table entry of record i in a node buffer of this tree.
  UInt8* GetOffsetSlot(UInt8* node, UInt16 index) const { return node + fNodeSize - 2 * (UInt32(index) + 1); }
  UInt32 GetKeySize(const UInt8* key) const { return fTree->KeySize(key); }
  OSErr MarkNodeUsed(BTreeNodeNumber node) { return fTree->MarkNodeUsed(node); }
  OSErr MarkNodeFree(BTreeNodeNumber node) { return fTree->MarkNodeFree(node); }

  ZBTree* GetTree() const { return fTree; }
  UInt32 GetNodeSize() const { return fNodeSize; }

 private:
  OSErr CheckNode(BTreeNodeNumber node) const;

  ZBTree* fTree;
  UInt32 fNodeSize;
};
