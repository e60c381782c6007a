/*
 * Stores the nodes of a B-tree as blocks of a memory cache and decides when the tree packs and
 * when it grows. A nonzero fPackLimit makes Extend refuse with kBTreeErrNoFreeNode, which Insert
 * and InsertMany take as the signal to pack the nodes and try again. GrowthAllowed sets the limit
 * to zero for the length of a call, so that Extend may enlarge the cache, the header counts and
 * the node map together. Node access turns a node number into an address inside the cache, so
 * marking, locking and discarding have nothing to do.
 */
#include "storage/btree/ZMemoryBTree.h"

#include <algorithm>
#include <new>

#include "foundation/BitMaps.h"
#include "foundation/MemoryUtilities.h"
#include "storage/btree/ZBTreeRecord.h"
#include "storage/cache/ZMemoryCache.h"

namespace {
const SInt32 kBlocksPerBuffer = 64;
}

ZMemoryBTree::ZMemoryBTree(ZBTreeRecord* descriptor, UInt32 initialNodes, UInt32 nodeSize, UInt8 cacheSizeClass,
                           UInt16 growthIncrement, SInt16 packLimit)
    : ZBTree(descriptor, cacheSizeClass, growthIncrement), fPackLimit(packLimit), fPackCount(0) {
  fHeader.nodeSize = UInt16(nodeSize);
  // A smaller request is raised, not refused: asking for 1 node gives 4.
  fHeader.totalNodes = std::max<UInt32>(initialNodes, 4);
}

ZMemoryBTree::~ZMemoryBTree() {}

OSErr ZMemoryBTree::Create(ZMemoryBTree** outTree, ZBTreeRecord* descriptor, UInt32 initialNodes, UInt32 nodeSize,
                           UInt8 cacheSizeClass, UInt16 growthIncrement, SInt16 packLimit) {
  *outTree = nullptr;
  if (descriptor == nullptr) return kBTreeErrNoDescriptor;
  if (!IsValidNodeSize(nodeSize)) return kBTreeErrBadNodeSize;
  if (initialNodes > kBTreeMaxNodes) return kBTreeErrTooManyNodes;
  ZMemoryBTree* tree;
  try {
    tree = new ZMemoryBTree(descriptor, initialNodes, nodeSize, cacheSizeClass, growthIncrement, packLimit);
  } catch (const std::bad_alloc&) {
    return MemErrorOrFull();
  }
  // Opening can fail after construction, so the half-made tree is deleted here and *outTree stays
  // null.
  if (OSErr err = tree->FinishOpen()) {
    delete tree;
    return err;
  }
  *outTree = tree;
  return noErr;
}

OSErr ZMemoryBTree::SetCacheSize(UInt8) {
  // The cache holds the only copy of the nodes. Building it again would lose them and reset the
  // header of a filled tree.
  if (fNodeCache != nullptr) return noErr;
  ZMemoryCache* cache;
  // One block fewer than there are nodes, because the header node has none: 16 nodes take 15
  // blocks.
  if (OSErr err = ZMemoryCache::Create(&cache, fHeader.nodeSize, fHeader.totalNodes - 1, kBlocksPerBuffer))
    return err;
  fNodeCache = cache;
  fHeader.treeDepth = 0;
  fHeader.rootNode = 0;
  fHeader.leafRecords = 0;
  fHeader.firstLeafNode = 0;
  fHeader.lastLeafNode = 0;
  fHeader.maxKeyLength = fDescriptor->GetMaxKeyLength();
  fHeader.freeNodes = fHeader.totalNodes - 1;
  return noErr;
}

OSErr ZMemoryBTree::Extend() {
  if (fPackLimit != 0 || fGrowthIncrement == 0) return kBTreeErrNoFreeNode;
  const UInt32 oldBlocks = (fHeader.totalNodes - 1) & 0xFFFF;
  // Never beyond 65,535 nodes: the tree keeps its size instead.
  if (oldBlocks + fGrowthIncrement + 1 > kBTreeMaxNodes) return kBTreeErrNoFreeNode;
  // With 16 nodes and an increment of 16, oldBlocks is 15 and 31 blocks are asked for, which makes
  // 32 nodes.
  OSErr err = fNodeCache->SetRange(oldBlocks + fGrowthIncrement);
  if (err == memFullErr) return kBTreeErrNoFreeNode;
  if (err) return err;
  // Read back from the cache, so that the header counts follow what it holds and not what was
  // asked for.
  const UInt32 newBlocks = UInt32(fNodeCache->GetBlockCount()) & 0xFFFF;
  if (newBlocks <= oldBlocks || newBlocks + 1 > kBTreeMaxNodes) {
    fNodeCache->SetRange(oldBlocks);
    return kBTreeErrNoFreeNode;
  }
  fHeader.totalNodes = newBlocks + 1;
  fHeader.freeNodes += newBlocks - oldBlocks;
  if ((err = LoadNodeMap())) return err;
  // Bit n stands for node n, so the first new bit is the old node total. Growing from 16 to 32
  // nodes clears bits 16 to 31, which marks those nodes free.
  ClearBitRange(*fNodeMap, oldBlocks + 1, newBlocks - oldBlocks);
  return noErr;
}

OSErr ZMemoryBTree::Insert(const void* record, UInt32 length, TreePosition* outPosition) {
  // fPackCount counts packs in a row. With a limit of 2, two inserts that run out of nodes may
  // each pack; the next insert skips packing, may grow at once and sets the count back to 0. A
  // limit of 0 takes the growing path each time.
  if (SInt32(fPackCount) < SInt32(fPackLimit)) {
    OSErr err = ZBTree::Insert(record, length, outPosition);
    if (err != kBTreeErrNoFreeNode || fPackLimit == 0) return err;
    fPackCount++;
    err = PackNodes();
    // Running out of nodes while packing is not final, since the retry below is allowed to grow.
    if (err != noErr && err != kBTreeErrNoFreeNode) return err;
    GrowthAllowed grow(this);
    return ZBTree::Insert(record, length, outPosition);
  }
  GrowthAllowed grow(this);
  OSErr err = ZBTree::Insert(record, length, outPosition);
  fPackCount = 0;
  return err;
}

OSErr ZMemoryBTree::InsertMany(UInt32 count, const void* records, TreePosition* outPositions, UInt32* outCount) {
  if (outPositions != nullptr) {
    // Packing would move records whose positions are being reported.
    GrowthAllowed grow(this);
    return ZBTree::InsertMany(count, records, outPositions, outCount);
  }
  UInt32 done = 0;
  OSErr err = ZBTree::InsertMany(count, records, nullptr, &done);
  // Set before any return below, so the caller knows how many records went in even when packing
  // fails.
  if (outCount) *outCount = done;
  if (err != kBTreeErrNoFreeNode || fPackLimit == 0) return err;
  fPackCount++;
  if ((err = PackNodes())) return err;
  GrowthAllowed grow(this);
  UInt32 more = 0;
  // Records lie back to back at the fixed size, so the second pass resumes after those already
  // inserted: 3 done at 76 bytes each puts `rest` at byte 228.
  const UInt8* rest = static_cast<const UInt8*>(records) + size_t(done) * fDescriptor->GetFixedRecordSize();
  err = ZBTree::InsertMany(count - done, rest, nullptr, &more);
  if (outCount) *outCount = done + more;
  return err;
}

OSErr ZMemoryBTree::Delete(TreePosition position) {
  // An index key rewrite may need a node.
  GrowthAllowed grow(this);
  return ZBTree::Delete(position);
}

OSErr ZMemoryBTree::NodeAddress(BTreeNodeNumber node, bool forWrite, UInt8** outBuffer, UInt32* outContiguous) {
  if (node.IsNone() || fNodeCache == nullptr) return kBTreeErrBadNode;
  const UInt64 block = node.Value() - 1u;
  void* p;
  // Every block of a memory cache is always present: reading it is writing it.
  (void)forWrite;
  if (OSErr err = fNodeCache->GetBlock(block, &p)) return err;
  *outBuffer = static_cast<UInt8*>(p);
  if (outContiguous != nullptr) {
    // Blocks are adjacent only within one buffer. With 64 blocks per buffer and 100 in the cache,
    // block 70 has 58 left in its buffer but only 30 left in the cache, so 30 is reported.
    const UInt64 perBuffer = UInt64(fNodeCache->GetBlocksPerBuffer());
    *outContiguous = UInt32(std::min(perBuffer - block % perBuffer, fNodeCache->GetBlockCount() - block));
  }
  return noErr;
}

OSErr ZMemoryBTree::GetNode(BTreeNodeNumber node, UInt8** outBuffer, UInt32* outContiguous) {
  return NodeAddress(node, false, outBuffer, outContiguous);
}

OSErr ZMemoryBTree::GetNodeForWrite(BTreeNodeNumber node, UInt8** outBuffer, UInt32* outContiguous) {
  return NodeAddress(node, true, outBuffer, outContiguous);
}

OSErr ZMemoryBTree::MarkNodeDirty(BTreeNodeNumber) { return noErr; }
OSErr ZMemoryBTree::ClearNodeDirty(BTreeNodeNumber) { return noErr; }
OSErr ZMemoryBTree::LockNode(BTreeNodeNumber) { return noErr; }
OSErr ZMemoryBTree::UnlockNode(BTreeNodeNumber) { return noErr; }
OSErr ZMemoryBTree::DiscardNode(BTreeNodeNumber) { return noErr; }
