// A B-tree whose nodes live only in memory, in a memory cache that grows on
// demand: a sorted, keyed record store. When it runs out of nodes it first
// packs itself (up to the pack limit times in a row) and only then grows by
// its growth increment, never beyond 65,535 nodes. The header node has no
// storage: node n is cache block n - 1.
#pragma once

#include "storage/btree/ZBTree.h"

class ZMemoryCache;

class ZMemoryBTree : public ZBTree {
 public:
  // A descriptor is required (23003); the node size is a power of two from
  // 512 to 32768 (23002); at least 4 and at most 65,535 nodes (23001).
  // On failure *outTree is null.
  static OSErr Create(ZMemoryBTree** outTree, ZBTreeRecord* descriptor, UInt32 initialNodes, UInt32 nodeSize,
                      UInt8 cacheSizeClass, UInt16 growthIncrement, SInt16 packLimit);
  ~ZMemoryBTree() override;

  OSErr SetCacheSize(UInt8 cacheSizeClass) override;
  OSErr Insert(const void* record, UInt32 length, TreePosition* outPosition) override;
  OSErr Delete(TreePosition position) override;
  OSErr InsertMany(UInt32 count, const void* records, TreePosition* outPositions, UInt32* outCount) override;
  OSErr Extend() override;
  // Nothing to write back: the nodes are the store, never marked dirty.
  OSErr Flush() override { return noErr; }
  OSErr GetNode(BTreeNodeNumber node, UInt8** outBuffer, UInt32* outContiguous = nullptr) override;
  OSErr GetNodeForWrite(BTreeNodeNumber node, UInt8** outBuffer, UInt32* outContiguous = nullptr) override;
  OSErr MarkNodeDirty(BTreeNodeNumber node) override;
  OSErr ClearNodeDirty(BTreeNodeNumber node) override;
  OSErr LockNode(BTreeNodeNumber node) override;
  OSErr UnlockNode(BTreeNodeNumber node) override;
  OSErr DiscardNode(BTreeNodeNumber node) override;

  SInt16 GetPackLimit() const { return fPackLimit; }
  UInt16 GetPackCount() const { return fPackCount; }

 protected:
  ZMemoryBTree(ZBTreeRecord* descriptor, UInt32 initialNodes, UInt32 nodeSize, UInt8 cacheSizeClass,
               UInt16 growthIncrement, SInt16 packLimit);

 private:
  // Lets the tree grow for the length of one call.
  class GrowthAllowed {
   public:
    explicit GrowthAllowed(ZMemoryBTree* tree) : fTree(tree), fSaved(tree->fPackLimit) { tree->fPackLimit = 0; }
    ~GrowthAllowed() { fTree->fPackLimit = fSaved; }
    GrowthAllowed(const GrowthAllowed&) = delete;
    GrowthAllowed& operator=(const GrowthAllowed&) = delete;

   private:
    ZMemoryBTree* fTree;
    SInt16 fSaved;
  };

  OSErr NodeAddress(BTreeNodeNumber node, bool forWrite, UInt8** outBuffer, UInt32* outContiguous);

  SInt16 fPackLimit;
  UInt16 fPackCount;
};
