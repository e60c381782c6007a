// A tree over a node store that is as strict as the rules of node access
// allow: every node access other than a hit replaces every unpinned buffer
// (poisoned afterwards, so a stale pointer reads garbage, or trips the
// address sanitizer), nodes handed out for writing start as garbage, and a
// buffer changed without being marked dirty is counted as a violation when
// it leaves. A node store behind a real cache is never stricter than this,
// so tree code that passes here holds its pointers correctly.
//
// Like a tree kept in a store it has a header node: header fields and map
// bits are written there (each write a node access like any other), so a
// test can check that every change of the header copy was announced with
// its mask bit and every map change mirrored.
//
// It also fails node allocations on request, to test that a failed
// operation leaves the tree as it was.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "foundation/BitMaps.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ZBTree.h"
#include "storage/btree/ZBTreeRecord.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define STRICT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define STRICT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define STRICT_POISON(p, n) ((void)(p), (void)(n))
#define STRICT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace btreetest {

class StrictNodeTree : public ZBTree {
 public:
  static StrictNodeTree* Create(ZBTreeRecord* descriptor, UInt32 nodes, UInt32 nodeSize, UInt16 growth) {
    StrictNodeTree* tree = new StrictNodeTree(descriptor, nodes, nodeSize, growth);
    if (tree->FinishOpen() != noErr) {
      delete tree;
      return nullptr;
    }
    return tree;
  }
  ~StrictNodeTree() override {
    for (auto& slot : fSlots) Retire(std::move(slot.second.bytes));
    for (auto& g : fGraveyard) STRICT_UNPOISON(g.get(), fNodeSize);
  }

  OSErr SetCacheSize(UInt8) override {
    fBacking.assign(fHeader.totalNodes, std::vector<UInt8>(fNodeSize, 0));
    fHeader.maxKeyLength = fDescriptor->GetMaxKeyLength();
    fHeader.freeNodes = fHeader.totalNodes - 1;
    BuildHeaderNode(fBacking[0].data(), fNodeSize, fHeader.totalNodes, fHeader.maxKeyLength,
                    fDescriptor->HasBigKeys(), fDescriptor->HasVariableIndexKeys());
    return noErr;
  }
  OSErr WriteHeaderFields(UInt16 mask) override {
    if ((mask & kHdrFieldAll) == 0) return noErr;
    UInt8* header;
    if (OSErr err = Access(BTreeNodeNumber(), false, &header, nullptr)) return err;
    for (UInt16 bit = 1; bit <= kHdrFieldFreeNodes; bit <<= 1)
      if (mask & bit) WriteHeaderField(fHeader, bit, header + kHeaderRecordOffset);
    return MarkNodeDirty(BTreeNodeNumber());
  }
  OSErr NodeMapChanged(BTreeNodeNumber node, bool inUse) override {
    if (node.Value() >= HeaderMapBits(fNodeSize)) return noErr;  // no map nodes here
    UInt8* header;
    if (OSErr err = Access(BTreeNodeNumber(), false, &header, nullptr)) return err;
    if (inUse)
      SetBit(header + kHeaderMapOffset, node.Value());
    else
      ClearBit(header + kHeaderMapOffset, node.Value());
    return MarkNodeDirty(BTreeNodeNumber());
  }
  OSErr Extend() override {
    if (!fCanGrow || fGrowthIncrement == 0) return kBTreeErrNoFreeNode;
    const UInt32 total = fHeader.totalNodes + fGrowthIncrement;
    if (total > kBTreeMaxNodes) return kBTreeErrNoFreeNode;
    fBacking.resize(total, std::vector<UInt8>(fNodeSize, 0));
    const UInt32 old = fHeader.totalNodes;
    fHeader.totalNodes = total;
    fHeader.freeNodes += total - old;
    if (OSErr err = LoadNodeMap()) return err;
    ClearBitRange(*fNodeMap, old, total - old);
    return WriteHeaderFields(kHdrFieldTotalNodes | kHdrFieldFreeNodes);
  }
  OSErr AllocateNode(BTreeNodeNumber* outNode) override {
    if (fFailAllocationIn > 0 && --fFailAllocationIn == 0) return kBTreeErrNoFreeNode;
    return ZBTree::AllocateNode(outNode);
  }
  OSErr GetNode(BTreeNodeNumber node, UInt8** outBuffer, UInt32* outContiguous = nullptr) override {
    return Access(node, false, outBuffer, outContiguous);
  }
  OSErr GetNodeForWrite(BTreeNodeNumber node, UInt8** outBuffer, UInt32* outContiguous = nullptr) override {
    return Access(node, true, outBuffer, outContiguous);
  }
  OSErr MarkNodeDirty(BTreeNodeNumber node) override {
    auto it = fSlots.find(node.Value());
    if (it == fSlots.end()) {
      fViolations++;
      return 23703;
    }
    it->second.dirty = true;
    return noErr;
  }
  OSErr ClearNodeDirty(BTreeNodeNumber node) override {
    auto it = fSlots.find(node.Value());
    if (it == fSlots.end()) return 23703;
    it->second.dirty = false;
    it->second.dropped = true;
    return noErr;
  }
  OSErr LockNode(BTreeNodeNumber node) override {
    auto it = fSlots.find(node.Value());
    if (it == fSlots.end()) {
      fViolations++;
      return 23703;
    }
    it->second.locks++;
    return noErr;
  }
  OSErr UnlockNode(BTreeNodeNumber node) override {
    auto it = fSlots.find(node.Value());
    if (it == fSlots.end() || it->second.locks == 0) {
      fViolations++;
      return 23703;
    }
    it->second.locks--;
    return noErr;
  }
  OSErr DiscardNode(BTreeNodeNumber node) override {
    auto it = fSlots.find(node.Value());
    if (it != fSlots.end() && it->second.locks == 0) {
      Retire(std::move(it->second.bytes));
      fSlots.erase(it);
    }
    return noErr;
  }
  OSErr Flush() override {
    for (auto& slot : fSlots) {
      if (slot.second.dirty) std::memcpy(fBacking[slot.first].data(), slot.second.bytes.get(), fNodeSize);
      slot.second.dirty = false;
      slot.second.dropped = false;
    }
    return noErr;
  }

  // Test controls and state.
  void SetCanGrow(bool canGrow) { fCanGrow = canGrow; }
  // The n-th following node allocation fails with 23009 (0: none fails).
  void FailAllocationIn(int n) { fFailAllocationIn = n; }
  int Violations() const { return fViolations; }
  int PinnedNodes() const {
    int pinned = 0;
    for (const auto& slot : fSlots) pinned += slot.second.locks;
    return pinned;
  }
  // The stored bytes of every node after a flush.
  std::vector<std::vector<UInt8>> Snapshot() {
    Flush();
    return fBacking;
  }
  UInt32 BackingNodes() const { return UInt32(fBacking.size()); }
  // The stored header node says what the header copy and the map say.
  ::testing::AssertionResult HeaderNodeMatches() {
    Flush();
    BTreeHeaderRecord stored;
    ReadHeaderCopy(fBacking[0].data() + kHeaderRecordOffset, &stored);
    const BTreeHeaderRecord& h = fHeader;
    if (stored.treeDepth != h.treeDepth || stored.rootNode != h.rootNode || stored.leafRecords != h.leafRecords ||
        stored.firstLeafNode != h.firstLeafNode || stored.lastLeafNode != h.lastLeafNode ||
        stored.totalNodes != h.totalNodes || stored.freeNodes != h.freeNodes)
      return ::testing::AssertionFailure() << "stored header: depth " << stored.treeDepth << " root "
                                           << stored.rootNode << " leaves " << stored.leafRecords << " first "
                                           << stored.firstLeafNode << " last " << stored.lastLeafNode << " total "
                                           << stored.totalNodes << " free " << stored.freeNodes
                                           << "; in memory: depth " << h.treeDepth << " root " << h.rootNode
                                           << " leaves " << h.leafRecords << " first " << h.firstLeafNode
                                           << " last " << h.lastLeafNode << " total " << h.totalNodes << " free "
                                           << h.freeNodes;
    const UInt32 bits = std::min<UInt32>(h.totalNodes, HeaderMapBits(fNodeSize));
    for (UInt32 n = 0; n < bits; n++)
      if (bool(TestBit(fBacking[0].data() + kHeaderMapOffset, n)) != bool(TestBit(*fNodeMap, n)))
        return ::testing::AssertionFailure() << "stored map bit " << n << " differs";
    return ::testing::AssertionSuccess();
  }

 private:
  struct Slot {
    std::unique_ptr<UInt8[]> bytes;
    int locks = 0;
    bool dirty = false;
    bool dropped = false;  // changes deliberately abandoned
  };

  StrictNodeTree(ZBTreeRecord* descriptor, UInt32 nodes, UInt32 nodeSize, UInt16 growth)
      : ZBTree(descriptor, 0, growth), fNodeSize(nodeSize) {
    fHeader.nodeSize = UInt16(nodeSize);
    fHeader.totalNodes = nodes;
  }

  OSErr Access(BTreeNodeNumber node, bool forWrite, UInt8** outBuffer, UInt32* outContiguous) {
    if (node.Value() >= fBacking.size()) return 23701;
    if (outContiguous) *outContiguous = 1;
    auto it = fSlots.find(node.Value());
    if (it != fSlots.end()) {
      if (forWrite) it->second.dirty = true;
      *outBuffer = it->second.bytes.get();
      return noErr;
    }
    // A miss may replace every buffer that is not pinned.
    for (auto s = fSlots.begin(); s != fSlots.end();) {
      if (s->second.locks != 0) {
        ++s;
        continue;
      }
      Evict(s->first, s->second);
      s = fSlots.erase(s);
    }
    Slot slot;
    slot.bytes.reset(new UInt8[fNodeSize]);
    if (forWrite) {
      std::memset(slot.bytes.get(), 0xCD, fNodeSize);
      slot.dirty = true;
    } else {
      std::memcpy(slot.bytes.get(), fBacking[node.Value()].data(), fNodeSize);
    }
    *outBuffer = slot.bytes.get();
    fSlots.emplace(node.Value(), std::move(slot));
    return noErr;
  }

  void Evict(UInt16 node, Slot& slot) {
    if (slot.dirty)
      std::memcpy(fBacking[node].data(), slot.bytes.get(), fNodeSize);
    else if (!slot.dropped && std::memcmp(fBacking[node].data(), slot.bytes.get(), fNodeSize) != 0)
      fViolations++;  // changed but never marked dirty: a real cache would lose it
    Retire(std::move(slot.bytes));
  }

  void Retire(std::unique_ptr<UInt8[]> bytes) {
    std::memset(bytes.get(), 0xDB, fNodeSize);
    STRICT_POISON(bytes.get(), fNodeSize);
    fGraveyard.push_back(std::move(bytes));
    if (fGraveyard.size() > 64) {
      STRICT_UNPOISON(fGraveyard.front().get(), fNodeSize);
      fGraveyard.pop_front();
    }
  }

  const UInt32 fNodeSize;
  std::vector<std::vector<UInt8>> fBacking;
  std::map<UInt16, Slot> fSlots;
  std::deque<std::unique_ptr<UInt8[]>> fGraveyard;
  bool fCanGrow = true;
  int fFailAllocationIn = 0;
  int fViolations = 0;
};

}  // namespace btreetest
