/*
 * Base behaviour of a B-tree whose nodes are reached through a block cache: opening, node access,
 * the allocation map, lookup, record access and the undo journal. A subclass fills fHeader and
 * then runs FinishOpen, which sets up the cache, the key flags and the map. Lookups walk from
 * fHeader.rootNode down through SearchNode and IndexChild, checking the bounds of what they read,
 * and answer a TreePosition, a node number and record index in one value, with 0 meaning no
 * position. Changes made between BeginJournal and EndJournal go through GetNodeToChange,
 * GetFreshNode and NoteMapBit, so that RollBack can restore nodes, map bits, header and iterators.
 */
#include "storage/btree/ZBTree.h"

#include <algorithm>
#include <cstring>

#include "foundation/BitMaps.h"
#include "foundation/MemoryUtilities.h"
#include "foundation/ZProgress.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZBTreeRecord.h"
#include "storage/cache/ZCache.h"

// ---------------------------------------------------------------------------
// Construction

ZBTree::ZBTree(ZBTreeRecord* descriptor, UInt8 cacheSizeClass, UInt16 growthIncrement)
    : fNodeCache(nullptr),
      fCacheSizeClass(cacheSizeClass),
      fDescriptor(descriptor),
      fNodeMap(nullptr),
      fGrowthIncrement(growthIncrement),
      fBigKeys(false),
      fVariableIndexKeys(false),
      fIterators(nullptr) {
  // The tree holds one reference to its descriptor from here until the destructor or
  // SetRecordDescriptor gives it up.
  if (fDescriptor != nullptr) fDescriptor->Retain();
}

// Detach has to take the iterator off fIterators, since the loop runs until that list is empty.
ZBTree::~ZBTree() {
  while (fIterators != nullptr) fIterators->Detach();
  if (fNodeMap != nullptr) DisposeHandle(fNodeMap);
  if (fNodeCache != nullptr) {
    // The subclass part of the object is already destroyed here, so whatever the cache writes
    // through must outlive it. The result is dropped, as a destructor cannot report it; a caller
    // that needs to know calls Flush first.
    fNodeCache->FlushAll();
    delete fNodeCache;
  }
  if (fDescriptor != nullptr) fDescriptor->Release();
}

// This work cannot move into the constructor: SetCacheSize is pure virtual there, and LoadNodeMap
// needs the totalNodes of a header the subclass has yet to set.
OSErr ZBTree::FinishOpen() {
  if (OSErr err = SetCacheSize(fCacheSizeClass)) return err;
  if (fDescriptor != nullptr) {
    fBigKeys = fDescriptor->HasBigKeys();
    fVariableIndexKeys = fDescriptor->HasVariableIndexKeys();
  }
  return LoadNodeMap();
}

// The new descriptor is retained before the old one is released. With a null descriptor the key
// flags keep their last values, and Search and FindPathForKey answer kBTreeErrNoDescriptor.
void ZBTree::SetRecordDescriptor(ZBTreeRecord* descriptor) {
  if (descriptor == fDescriptor) return;
  if (descriptor != nullptr) {
    descriptor->Retain();
    fBigKeys = descriptor->HasBigKeys();
    fVariableIndexKeys = descriptor->HasVariableIndexKeys();
  }
  if (fDescriptor != nullptr) fDescriptor->Release();
  fDescriptor = descriptor;
}

// ---------------------------------------------------------------------------
// Default virtual operations

OSErr ZBTree::Verify(ZProgress*) { return noErr; }

bool ZBTree::IsWritable() { return true; }

// Hook called when a node's bit in fNodeMap changes, for a subclass that keeps a second copy of
// the map. With this default the map lives in memory alone.
OSErr ZBTree::NodeMapChanged(BTreeNodeNumber, bool) { return noErr; }

OSErr ZBTree::WriteHeaderFields(UInt16) { return noErr; }

OSErr ZBTree::ReadHeader() { return noErr; }

// Without a cache there is nothing to write back, so this succeeds, whereas the node calls below
// fail with kBTreeErrBadNode.
OSErr ZBTree::Flush() { return fNodeCache != nullptr ? fNodeCache->FlushAll() : OSErr(noErr); }

// The order matters: cached blocks go first so that ReadHeader cannot be served old contents from
// them, and LoadNodeMap comes last because it sizes the map from the header just read.
OSErr ZBTree::Reload() {
  if (fNodeCache != nullptr) {
    if (OSErr err = fNodeCache->DiscardAll()) return err;
  }
  if (OSErr err = ReadHeader()) return err;
  return LoadNodeMap();
}

// AllocateNode passes this result on, so a tree that does not override Extend reports a full map
// as kBTreeErrNoFreeNode.
OSErr ZBTree::Extend() { return kBTreeErrNoFreeNode; }

OSErr ZBTree::GetNode(BTreeNodeNumber node, UInt8** outBuffer, UInt32* outContiguous) {
  if (fNodeCache == nullptr) return kBTreeErrBadNode;
  void* p;
  if (OSErr err = fNodeCache->GetBlock(node.Value(), &p)) return err;
  *outBuffer = static_cast<UInt8*>(p);
  if (outContiguous != nullptr) {
    // The run ends at the buffer's end or at the last block, whichever comes first. With 8 blocks
    // per buffer and 15 blocks in all, node 13 is sixth in its buffer: 3 are left there, but only
    // 2 exist, so the answer is 2.
    UInt64 perBuffer = UInt64(fNodeCache->GetBlocksPerBuffer());
    UInt64 inBuffer = perBuffer - node.Value() % perBuffer;
    UInt64 left = fNodeCache->GetBlockCount() - node.Value();
    *outContiguous = UInt32(std::min(inBuffer, left));
  }
  return noErr;
}

// Works like GetNode but asks the cache for a block to be overwritten. A caller that fills only
// part of the node would leave the rest undefined.
OSErr ZBTree::GetNodeForWrite(BTreeNodeNumber node, UInt8** outBuffer, UInt32* outContiguous) {
  if (fNodeCache == nullptr) return kBTreeErrBadNode;
  void* p;
  if (OSErr err = fNodeCache->GetBlockForWrite(node.Value(), &p, 1)) return err;
  *outBuffer = static_cast<UInt8*>(p);
  if (outContiguous != nullptr) {
    UInt64 perBuffer = UInt64(fNodeCache->GetBlocksPerBuffer());
    UInt64 inBuffer = perBuffer - node.Value() % perBuffer;
    UInt64 left = fNodeCache->GetBlockCount() - node.Value();
    *outContiguous = UInt32(std::min(inBuffer, left));
  }
  return noErr;
}

// This and the four calls after it hand the node number to the cache as a block number. A subclass
// that keeps its nodes without a cache has to override them, or they fail.
OSErr ZBTree::MarkNodeDirty(BTreeNodeNumber node) {
  return fNodeCache != nullptr ? fNodeCache->MarkBlockDirty(node.Value()) : OSErr(kBTreeErrBadNode);
}

OSErr ZBTree::ClearNodeDirty(BTreeNodeNumber node) {
  return fNodeCache != nullptr ? fNodeCache->ClearBlockDirty(node.Value()) : OSErr(kBTreeErrBadNode);
}

OSErr ZBTree::LockNode(BTreeNodeNumber node) {
  return fNodeCache != nullptr ? fNodeCache->LockBlock(node.Value()) : OSErr(kBTreeErrBadNode);
}

OSErr ZBTree::UnlockNode(BTreeNodeNumber node) {
  return fNodeCache != nullptr ? fNodeCache->UnlockBlock(node.Value()) : OSErr(kBTreeErrBadNode);
}

OSErr ZBTree::DiscardNode(BTreeNodeNumber node) {
  return fNodeCache != nullptr ? fNodeCache->DiscardBlock(node.Value()) : OSErr(kBTreeErrBadNode);
}

// ---------------------------------------------------------------------------
// Allocation map

OSErr ZBTree::LoadNodeMap() {
  // Node numbers are 16-bit: a header that names more nodes, or a node
  // beyond 16 bits, is refused rather than read through wrapped numbers.
  if (fHeader.totalNodes > kBTreeMaxNodes || fHeader.rootNode > 0xFFFF || fHeader.firstLeafNode > 0xFFFF ||
      fHeader.lastLeafNode > 0xFFFF)
    return kBTreeErrTooManyNodes;
  // One bit per node, rounded up to whole bytes: 9 nodes need 2 bytes. A header with no nodes
  // still gets one byte, so that bit 0 can be set below.
  Size bytes = Size((fHeader.totalNodes + 7) / 8);
  if (bytes == 0) bytes = 1;
  // A later call, such as the one from Reload, keeps the existing map and adjusts only its size;
  // starting from a cleared one would lose which nodes are in use.
  if (fNodeMap != nullptr) return ResizeHandle(fNodeMap, bytes);
  fNodeMap = NewHandleClear(bytes);
  if (fNodeMap == nullptr) return MemErrorOrFull();
  // Node 0 holds the header, so it counts as used from the start.
  SetBit(*fNodeMap, 0);
  return noErr;
}

// A number outside the tree, or a tree without a map, answers false, so false does not prove that
// the node is in use.
bool ZBTree::IsNodeFree(BTreeNodeNumber node) const {
  if (node.Value() >= fHeader.totalNodes || fNodeMap == nullptr) return false;
  return !TestBit(*fNodeMap, node.Value());
}

// The old bit is noted for the journal before it changes, and NodeMapChanged runs only when the
// bit really flips, so marking a used node again costs nothing. Unlike AllocateNode, this leaves
// fHeader.freeNodes alone; MarkNodeFree does the same.
OSErr ZBTree::MarkNodeUsed(BTreeNodeNumber node) {
  if (node.Value() >= fHeader.totalNodes || fNodeMap == nullptr) return kBTreeErrBadNode;
  NoteMapBit(node.Value());
  if (TestAndSetBit(*fNodeMap, node.Value())) return noErr;
  return NodeMapChanged(node, true);
}

OSErr ZBTree::MarkNodeFree(BTreeNodeNumber node) {
  if (node.Value() >= fHeader.totalNodes || fNodeMap == nullptr) return kBTreeErrBadNode;
  NoteMapBit(node.Value());
  if (!TestAndClearBit(*fNodeMap, node.Value())) return noErr;
  return NodeMapChanged(node, false);
}

OSErr ZBTree::AllocateNode(BTreeNodeNumber* outNode) {
  // The header's count decides whether to grow, but the map decides which node is handed out; if
  // the two disagree and no clear bit is found, the call still ends in kBTreeErrNoFreeNode.
  if (fHeader.freeNodes == 0) {
    if (OSErr err = Extend()) return err;
  }
  // The header node and the map nodes are never handed out, even when a
  // damaged map says they are free.
  UInt32 bit = 0;
  // Starting at 1 passes over the header node. If bits 5 and 9 are clear and node 5 is a map node,
  // the second round starts at 6 and settles on 9.
  for (UInt32 start = 1;; start = bit + 1) {
    if (fNodeMap == nullptr || !FindFirstClearBit(*fNodeMap, fHeader.totalNodes, start, &bit) || bit > 0xFFFF)
      return kBTreeErrNoFreeNode;
    if (std::find(fMapNodes.begin(), fMapNodes.end(), BTreeNodeNumber(UInt16(bit))) == fMapNodes.end()) break;
  }
  const BTreeNodeNumber node(static_cast<UInt16>(bit));
  // NodeMapChanged comes before the bit is set, so a failure here leaves the map in memory and the
  // free count as they were. NoteMapBit has to precede SetBit to record the old value.
  if (OSErr err = NodeMapChanged(node, true)) return err;
  NoteMapBit(bit);
  SetBit(*fNodeMap, bit);
  *outNode = node;
  // The count is unsigned; without the test, a zero would wrap to a huge number of free nodes.
  if (fHeader.freeNodes > 0) fHeader.freeNodes--;
  return WriteHeaderFields(kHdrFieldFreeNodes);
}

OSErr ZBTree::MakeEmpty() {
  fHeader.treeDepth = 0;
  fHeader.rootNode = 0;
  fHeader.leafRecords = 0;
  fHeader.firstLeafNode = 0;
  fHeader.lastLeafNode = 0;
  // Everything but the header node counts as free: 100 nodes give 99, and an empty header gives 0
  // instead of wrapping.
  fHeader.freeNodes = fHeader.totalNodes ? fHeader.totalNodes - 1 : 0;
  if (fNodeMap != nullptr) {
    ClearMemory(*fNodeMap, size_t(GetHandleSize(fNodeMap)));
    SetBit(*fNodeMap, 0);
  }
  // Positions held by iterators name leaves that no longer belong to the tree.
  ResetIterators();
  return WriteHeaderFields(kHdrFieldTreeDepth | kHdrFieldRootNode | kHdrFieldLeafRecords | kHdrFieldFirstLeaf |
                           kHdrFieldLastLeaf | kHdrFieldFreeNodes);
}

// ---------------------------------------------------------------------------
// Journal

void ZBTree::BeginJournal() {
  // Header, map node count and iterators are copied at once, being small; nodes and map bits are
  // copied only when first touched. An iterator attached after this point is not restored by
  // RollBack.
  fJournal.active = true;
  fJournal.header = fHeader;
  fJournal.mapNodes = fMapNodes.size();
  fJournal.nodes.clear();
  fJournal.iterators.clear();
  fJournal.mapBits.clear();
  for (ZBTreeIterator* it = fIterators; it != nullptr; it = it->fNext)
    fJournal.iterators.push_back({it, it->fPosition, it->fStatus, it->fAfterLast});
}

// Drops the saved state, which makes the changes final. RollBack ends here too, once it has put
// everything back.
void ZBTree::EndJournal() {
  fJournal.active = false;
  fJournal.nodes.clear();
  fJournal.iterators.clear();
  fJournal.mapBits.clear();
}

// Must run before the bit is changed. Only the first value seen is kept: a bit that is set and
// cleared again within one operation has to return to its state before the operation, not to one
// in between.
void ZBTree::NoteMapBit(UInt32 node) {
  if (!fJournal.active || fNodeMap == nullptr) return;
  for (const auto& saved : fJournal.mapBits)
    if (saved.first == node) return;
  fJournal.mapBits.push_back({node, bool(TestBit(*fNodeMap, node))});
}

OSErr ZBTree::RollBack() {
  // Recording stops first, so nothing done below can add to the lists being walked. A step that
  // fails does not end the restore; the first error is kept and the rest is still put back.
  fJournal.active = false;
  OSErr result = noErr;
  const UInt32 nodeSize = GetNodeSize();
  // Nodes: the first copy taken of each is its state before the operation.
  for (auto it = fJournal.nodes.rbegin(); it != fJournal.nodes.rend(); ++it) {
    const BTreeNodeNumber node(it->node);
    if (it->fresh) {
      ClearNodeDirty(node);  // it was free before; its new contents need not reach the store
      continue;
    }
    UInt8* buffer;
    // The saved bytes cover the whole node, so its present contents need not be read.
    OSErr err = GetNodeForWrite(node, &buffer);
    if (err == noErr) {
      std::memcpy(buffer, it->bytes.data(), nodeSize);
      err = MarkNodeDirty(node);
    }
    if (result == noErr) result = err;
  }
  // Header: everything but the size of the tree, which may have grown, and
  // the map nodes that growth added.
  const UInt32 grown = fHeader.totalNodes - fJournal.header.totalNodes;
  const UInt32 total = fHeader.totalNodes;
  const UInt32 addedMapNodes = UInt32(fMapNodes.size() > fJournal.mapNodes ? fMapNodes.size() - fJournal.mapNodes : 0);
  fHeader = fJournal.header;
  fHeader.totalNodes = total;
  // Nodes gained by growth are free except for the map nodes among them. If the tree had 100 nodes
  // and 0 free, and grew to 200 with one new map node, the result is 0 + 100 - 1 = 99 free.
  fHeader.freeNodes += grown - addedMapNodes;
  // Map: the bits as they were (nodes added meanwhile were free).
  if (fNodeMap != nullptr) {
    for (const auto& saved : fJournal.mapBits) {
      // A bit already back at its old value needs no second NodeMapChanged call.
      if (saved.first >= total || bool(TestBit(*fNodeMap, saved.first)) == saved.second) continue;
      // Growth during the operation may have turned a node that was free into a map node. Clearing
      // its bit would offer the map's own storage for allocation.
      if (std::find(fMapNodes.begin(), fMapNodes.end(), BTreeNodeNumber(UInt16(saved.first))) != fMapNodes.end())
        continue;
      if (saved.second)
        SetBit(*fNodeMap, saved.first);
      else
        ClearBit(*fNodeMap, saved.first);
      OSErr err = NodeMapChanged(BTreeNodeNumber(UInt16(saved.first)), saved.second);
      if (result == noErr) result = err;
    }
  }
  OSErr err = WriteHeaderFields(kHdrFieldTreeDepth | kHdrFieldRootNode | kHdrFieldLeafRecords |
                                kHdrFieldFirstLeaf | kHdrFieldLastLeaf | kHdrFieldFreeNodes);
  if (result == noErr) result = err;
  for (const Journal::SavedIterator& saved : fJournal.iterators) {
    // The saved pointer is compared with the live list and not followed directly, so an iterator
    // that has left the list since BeginJournal is not touched.
    for (ZBTreeIterator* it = fIterators; it != nullptr; it = it->fNext) {
      if (it != saved.iterator) continue;
      it->fPosition = saved.position;
      it->fStatus = saved.status;
      it->fAfterLast = saved.afterLast;
    }
  }
  EndJournal();
  return result;
}

// Must be called before the first byte of the node changes, because the copy is taken from the
// buffer as it stands. Outside a journal it is a plain GetNode. The caller still has to mark the
// node dirty.
OSErr ZBTree::GetNodeToChange(BTreeNodeNumber node, UInt8** outBuffer) {
  if (OSErr err = GetNode(node, outBuffer)) return err;
  if (!fJournal.active) return noErr;
  for (const Journal::SavedNode& saved : fJournal.nodes)
    if (saved.node == node.Value()) return noErr;
  fJournal.nodes.push_back({node.Value(), false, std::vector<UInt8>(*outBuffer, *outBuffer + GetNodeSize())});
  return noErr;
}

OSErr ZBTree::GetFreshNode(BTreeNodeNumber node, UInt8** outBuffer) {
  // No bytes are saved, since a fresh node was free before and has nothing worth restoring.
  if (OSErr err = GetNodeForWrite(node, outBuffer)) return err;
  if (!fJournal.active) return noErr;
  // A node that was changed, freed and handed out again in one operation is already listed with
  // its original bytes. That entry must stay, or RollBack would treat the node as one that had
  // been free.
  for (const Journal::SavedNode& saved : fJournal.nodes)
    if (saved.node == node.Value()) return noErr;
  fJournal.nodes.push_back({node.Value(), true, {}});
  return noErr;
}

// ---------------------------------------------------------------------------
// Node and key helpers

OSErr ZBTree::ReadTreeNode(BTreeNodeNumber node, UInt8** outBuffer) {
  // Checks the number, then the layout of the whole node. Search and GetRecord skip the layout
  // check and rely on RecordBounds for the single records they touch.
  if (!IsTreeNodeNumber(node.Value())) return kBTreeErrBadNode;
  if (OSErr err = GetNode(node, outBuffer)) return err;
  return CheckNodeLayout(*outBuffer, GetNodeSize());
}

OSErr ZBTree::RecordBounds(const UInt8* node, UInt16 index, UInt32* outOffset, UInt32* outLength) const {
  const UInt32 nodeSize = GetNodeSize();
  const UInt32 count = NodeRecordCount(node);
  if (index >= count) return kBTreeErrBadIndex;
  // This has to come before the range test below, where nodeSize - 2 * (count + 1) would otherwise
  // wrap for a damaged count.
  if (kNodeDescriptorSize + 2 * (count + 1) > nodeSize) return kBTreeErrBadOffsets;
  const UInt32 start = NodeOffset(node, nodeSize, index);
  // The offset table has one entry more than there are records, the last naming the start of free
  // space, so index + 1 is valid for the last record too. In a 512-byte node with 3 records the
  // table takes 8 bytes, and no record may end beyond 504.
  const UInt32 end = NodeOffset(node, nodeSize, index + 1u);
  if (start < kNodeDescriptorSize || end <= start || end > nodeSize - 2 * (count + 1)) return kBTreeErrBadOffsets;
  *outOffset = start;
  *outLength = end - start;
  return noErr;
}

OSErr ZBTree::RecordKey(const UInt8* node, UInt16 index, const UInt8** outKey) const {
  UInt32 offset, length;
  if (OSErr err = RecordBounds(node, index, &offset, &length)) return err;
  const UInt8* record = node + offset;
  // The length test comes first because KeySize may read a two-byte key length.
  if (length < 2 || KeySize(record) > length) return kBTreeErrBadKey;
  *outKey = record;
  return noErr;
}

OSErr ZBTree::IndexChild(const UInt8* node, UInt16 index, BTreeNodeNumber* outChild) const {
  UInt32 offset, length;
  if (OSErr err = RecordBounds(node, index, &offset, &length)) return err;
  const UInt8* record = node + offset;
  if (length < 2) return kBTreeErrBadRecordLength;
  const UInt32 keySize = KeySize(record);
  // The child number is 32 bits wide and follows the key directly: a 38-byte key needs a record of
  // at least 42 bytes.
  if (keySize + 4 > length) return kBTreeErrBadRecordLength;
  const UInt32 child = GetBE32(record + keySize);
  if (!IsTreeNodeNumber(child)) return kBTreeErrBadChild;
  *outChild = BTreeNodeNumber(UInt16(child));
  return noErr;
}

// Leaves the index of the last record whose key is not greater. Searching 25 among 10, 20, 30
// probes index 1 (go right), then index 2 (go left), and answers 2 - 1 = 1. Searching 5 probes 1
// and 0 and answers -1. An empty node is an error, so at least one comparison sets order and
// middle.
OSErr ZBTree::SearchNode(const UInt8* node, const UInt8* key, SInt32* outIndex, bool* outFound) const {
  if (NodeRecordCount(node) == 0) return kBTreeErrBadRecordCount;
  SInt32 low = 0, high = NodeRecordCount(node), middle = 0, order = 1;
  while (low < high) {
    middle = (low + high) / 2;
    const UInt8* recordKey;
    if (OSErr err = RecordKey(node, UInt16(middle), &recordKey)) return err;
    order = fDescriptor->CompareKeys(key, recordKey);
    if (order == 0) break;
    if (order < 0)
      high = middle;
    else
      low = middle + 1;
  }
  *outFound = order == 0;
  *outIndex = order < 0 ? middle - 1 : middle;
  return noErr;
}

// The destination needs room for KeySize(source) bytes; memmove lets the two overlap.
UInt32 ZBTree::CopyKey(const UInt8* source, UInt8* destination) const {
  UInt32 size = KeySize(source);
  std::memmove(destination, source, size);
  return size;
}

OSErr ZBTree::BuildIndexKey(const UInt8* key, std::vector<UInt8>* out) const {
  const UInt32 keyLength = fBigKeys ? GetBE16(key) : key[0];
  // Refusing longer keys here is what keeps the copy below within the buffer.
  if (keyLength > fHeader.maxKeyLength) return kBTreeErrBadKey;
  // Room for the padded maximum key and the child pointer.
  out->assign(fHeader.maxKeyLength + 8u, 0);
  std::memcpy(out->data(), key, (fBigKeys ? 2 : 1) + keyLength);
  // With fixed-size index keys the length field is raised to the maximum and the zeros from assign
  // serve as padding. A 10-byte key under a maximum of 37 keeps its bytes, gets length 37 and is
  // followed by zeros. The resize then trims the buffer to the size KeySize gives for that length.
  if (!fVariableIndexKeys) {
    if (fBigKeys)
      PutBE16(out->data(), fHeader.maxKeyLength);
    else
      (*out)[0] = UInt8(fHeader.maxKeyLength);
  }
  out->resize(KeySize(out->data()));
  return noErr;
}

OSErr ZBTree::CopyFirstKey(BTreeNodeNumber node, std::vector<UInt8>* out) {
  UInt8* buffer;
  if (OSErr err = ReadTreeNode(node, &buffer)) return err;
  if (NodeRecordCount(buffer) == 0) return kBTreeErrBadRecordCount;
  const UInt8* key;
  if (OSErr err = RecordKey(buffer, 0, &key)) return err;
  // A copy is returned because a later node access may replace the buffer the key lies in.
  out->assign(key, key + KeySize(key));
  return noErr;
}

// ---------------------------------------------------------------------------
// Search and paths

OSErr ZBTree::Search(const void* keyPtr, TreePosition* outPosition, UInt8** outRecord, UInt32* outLength) {
  // Outputs are cleared before any check, so an early return or a key before the first record
  // leaves position 0 and a null record.
  if (outPosition) *outPosition = 0;
  if (outRecord) *outRecord = nullptr;
  if (outLength) *outLength = 0;
  if (fDescriptor == nullptr) return kBTreeErrNoDescriptor;
  if (fHeader.leafRecords == 0 || fHeader.rootNode == 0) return kBTreeErrNotFound;
  const UInt8* key = static_cast<const UInt8*>(keyPtr);
  UInt32 node = fHeader.rootNode;
  bool atRoot = true;
  // The budget counts index levels, which ends the descent even if damaged child pointers form a
  // loop.
  for (UInt32 budget = kBTreeMaxDepth;;) {
    if (!IsTreeNodeNumber(node)) return atRoot ? kBTreeErrBadRoot : kBTreeErrBadChild;
    UInt8* buffer;
    OSErr err = GetNode(BTreeNodeNumber(UInt16(node)), &buffer);
    if (err == kCacheErrBeyondRange) return atRoot ? kBTreeErrBadRoot : kBTreeErrBadChild;
    if (err) return err;
    // Each record the search touches is checked on its own (RecordBounds).
    if (NodeRecordCount(buffer) == 0) return kBTreeErrBadRecordCount;
    SInt32 index;
    bool found;
    if ((err = SearchNode(buffer, key, &index, &found))) return err;
    // Can occur at any level; the position stays 0 because the key has no predecessor on this
    // descent.
    if (index < 0) return kBTreeErrNotFound;  // before every record
    if (NodeKind(buffer) != kBTLeafNode) {
      if (budget-- == 0) return kBTreeErrTooDeep;
      BTreeNodeNumber child;
      if ((err = IndexChild(buffer, UInt16(index), &child))) return err;
      node = child.Value();
      atRoot = false;
      continue;
    }
    const TreePosition position = MakeTreePosition(BTreeNodeNumber(UInt16(node)), UInt16(index));
    if (outPosition) *outPosition = position;
    if (outRecord || outLength) {
      UInt8* record;
      UInt32 length;
      // The result needs no check: the index SearchNode settles on is one it has compared, so
      // RecordBounds has already accepted it.
      GetRecordInNode(buffer, UInt16(index), &record, &length);
      if (outRecord) *outRecord = record;
      if (outLength) *outLength = length;
    }
    // When the key is missing, the outputs describe its predecessor in this leaf, which is the
    // place an insertion would follow.
    return found ? OSErr(noErr) : OSErr(kBTreeErrNotFound);
  }
}

OSErr ZBTree::FindPath(BTreeNodeNumber node, Path path) {
  path[0] = 0;
  std::vector<UInt8> key;
  if (OSErr err = CopyFirstKey(node, &key)) return err;
  UInt8* buffer;
  // The node is read again for its height, since CopyFirstKey hands back only the key.
  if (OSErr err = ReadTreeNode(node, &buffer)) return err;
  return FindPathForKey(node, NodeHeight(buffer), key.data(), path);
}

// Descends from the root with the key the node's index records carry.
OSErr ZBTree::FindPathForKey(BTreeNodeNumber node, UInt8 height, const UInt8* key, Path path) {
  path[0] = 0;
  if (fDescriptor == nullptr) return kBTreeErrNoDescriptor;
  // Counts the index levels above the node, less one. In a tree of depth 3, a leaf of height 1
  // gives 1: entry 1 is in the root, entry 0 in the parent, and path[2] ends the path. The root
  // itself gives -1 and an empty path.
  const SInt32 above = SInt32(fHeader.treeDepth) - SInt32(height) - 1;
  if (above < 0) return noErr;  // the node is the root
  if (above >= SInt32(kBTreeMaxDepth)) return kBTreeErrTooDeep;
  path[above + 1] = 0;
  UInt32 current = fHeader.rootNode;
  // Filled from the root downward, so entry 0 is written last. On failure path[0] is set to 0,
  // which makes the whole path read as empty.
  for (SInt32 entry = above; entry >= 0; entry--) {
    UInt8* buffer;
    if (OSErr err = ReadTreeNode(BTreeNodeNumber(UInt16(current)), &buffer)) {
      path[0] = 0;
      return err == kBTreeErrBadNode ? OSErr(kBTreeErrNotFound) : err;
    }
    SInt32 index;
    bool found;
    OSErr err = SearchNode(buffer, key, &index, &found);
    BTreeNodeNumber child;
    if (err == noErr && (index < 0 || NodeKind(buffer) != kBTIndexNode)) err = kBTreeErrNotFound;
    if (err == noErr) err = IndexChild(buffer, UInt16(index), &child);
    if (err) {
      path[0] = 0;
      return err;
    }
    path[entry] = MakeTreePosition(BTreeNodeNumber(UInt16(current)), UInt16(index));
    current = child.Value();
  }
  // The key may lead to a different node of the same height, for example when the index does not
  // match the leaves. Such a path must not be used to change index records.
  if (current != node.Value()) {
    path[0] = 0;
    return kBTreeErrNotFound;
  }
  return noErr;
}

// ---------------------------------------------------------------------------
// Record access

OSErr ZBTree::GetRecordInNode(UInt8* node, UInt16 index, UInt8** outRecord, UInt32* outLength) const {
  UInt32 offset, length;
  if (OSErr err = RecordBounds(node, index, &offset, &length)) return err;
  if (outRecord) *outRecord = node + offset;
  if (outLength) *outLength = length;
  return noErr;
}

OSErr ZBTree::GetRecord(TreePosition position, UInt8** outRecord, UInt32* outLength, bool reload) {
  const BTreeNodeNumber node = PositionNode(position);
  if (!IsTreeNodeNumber(node.Value())) return kBTreeErrBadNode;
  // Dropping the cached block first makes the GetNode below fetch the node again.
  if (reload) {
    if (OSErr err = DiscardNode(node)) return err;
  }
  UInt8* buffer;
  OSErr err = GetNode(node, &buffer);
  if (err == eofErr) return kBTreeErrBadNode;
  if (err) return err;
  return GetRecordInNode(buffer, PositionIndex(position), outRecord, outLength);
}

OSErr ZBTree::MarkRecordDirty(TreePosition position) { return MarkNodeDirty(PositionNode(position)); }

OSErr ZBTree::ReplaceRecord(TreePosition position, const void* recordPtr, UInt32 length) {
  const UInt8* record = static_cast<const UInt8*>(recordPtr);
  // A record must hold at least one byte beyond its key. The test for 2 comes first because
  // KeySize may read two bytes.
  if (length < 2 || length <= KeySize(record)) return kBTreeErrBadRecordLength;
  const BTreeNodeNumber node = PositionNode(position);
  const UInt16 index = PositionIndex(position);
  if (!IsTreeNodeNumber(node.Value())) return kBTreeErrBadNode;
  UInt8* buffer;
  OSErr err = GetNodeToChange(node, &buffer);
  if (err == eofErr) return kBTreeErrBadNode;
  if (err) return err;
  const UInt32 nodeSize = GetNodeSize();
  if ((err = CheckNodeLayout(buffer, nodeSize))) return err;
  const UInt16 count = NodeRecordCount(buffer);
  if (index >= count) return kBTreeErrBadIndex;
  const UInt32 stored = EvenLength(length);
  if (stored > nodeSize - 18) return kBTreeErrBadRecordLength;
  const UInt32 at = NodeOffset(buffer, nodeSize, index);
  const UInt32 next = NodeOffset(buffer, nodeSize, index + 1u);
  // Positive when later records must move up, negative when they close a gap. Replacing a 20-byte
  // record with one of 23 bytes stores 24, so growth is 4: the bytes from the next record up to
  // free space move by 4, as do the offsets from index + 1 through count, the last being the start
  // of free space.
  const SInt32 growth = SInt32(at + stored) - SInt32(next);
  if (growth > 0 && SInt32(NodeFreeSpace(buffer, nodeSize)) < growth) return kBTreeErrBadRecordLength;
  if (growth != 0) {
    const UInt32 freeOffset = NodeOffset(buffer, nodeSize, count);
    std::memmove(buffer + next + growth, buffer + next, freeOffset - next);
    for (UInt32 e = index + 1u; e <= count; e++)
      SetNodeOffset(buffer, nodeSize, e, UInt16(SInt32(NodeOffset(buffer, nodeSize, e)) + growth));
  }
  std::memcpy(buffer + at, record, length);
  // The filler byte of an odd-length record is zeroed so that no old byte stays behind.
  if (stored != length) buffer[at + length] = 0;
  return MarkNodeDirty(node);
}

OSErr ZBTree::DeliverRecord(TreePosition position, UInt8** outRecord, UInt32* outLength) {
  // With neither output wanted the node is not read at all, so a caller asking for a position
  // alone gets no check of the record.
  if (outRecord == nullptr && outLength == nullptr) return noErr;
  UInt8* record;
  UInt32 length;
  if (OSErr err = GetRecord(position, &record, &length, false)) return err;
  if (outRecord) *outRecord = record;
  if (outLength) *outLength = length;
  return noErr;
}

OSErr ZBTree::FirstLeafRecord(TreePosition* outPosition, UInt8** outRecord, UInt32* outLength, bool reload) {
  if (outPosition) *outPosition = 0;
  if (reload) {
    if (OSErr err = ReadHeader()) return err;
    const UInt32 perBuffer = fNodeCache ? UInt32(fNodeCache->GetBlocksPerBuffer()) : 0;
    // A leaf numbered below perBuffer shares the cache's first buffer with header node 0 and is
    // not discarded on its own; LastLeafRecord follows the same rule.
    if (fHeader.firstLeafNode >= perBuffer && IsTreeNodeNumber(fHeader.firstLeafNode)) {
      if (OSErr err = DiscardNode(fHeader.FirstLeaf())) return err;
    }
  }
  if (fHeader.firstLeafNode == 0) return kBTreeErrNotFound;
  const TreePosition position = MakeTreePosition(fHeader.FirstLeaf(), 0);
  if (OSErr err = DeliverRecord(position, outRecord, outLength)) return err;
  if (outPosition) *outPosition = position;
  return noErr;
}

OSErr ZBTree::LastLeafRecord(TreePosition* outPosition, UInt8** outRecord, UInt32* outLength, bool reload) {
  if (outPosition) *outPosition = 0;
  if (reload) {
    if (OSErr err = ReadHeader()) return err;
    const UInt32 perBuffer = fNodeCache ? UInt32(fNodeCache->GetBlocksPerBuffer()) : 0;
    if (fHeader.lastLeafNode >= perBuffer && IsTreeNodeNumber(fHeader.lastLeafNode)) {
      if (OSErr err = DiscardNode(fHeader.LastLeaf())) return err;
    }
  }
  if (fHeader.lastLeafNode == 0) return kBTreeErrNotFound;
  UInt8* buffer;
  // The position depends on the record count, so unlike FirstLeafRecord this reads the node even
  // when only the position is wanted.
  if (OSErr err = ReadTreeNode(fHeader.LastLeaf(), &buffer)) return err;
  const UInt16 count = NodeRecordCount(buffer);
  if (count == 0) return kBTreeErrBadRecordCount;
  const TreePosition position = MakeTreePosition(fHeader.LastLeaf(), UInt16(count - 1));
  if (OSErr err = DeliverRecord(position, outRecord, outLength)) return err;
  if (outPosition) *outPosition = position;
  return noErr;
}

OSErr ZBTree::NextRecord(TreePosition* ioPosition, UInt8** outRecord, UInt32* outLength) {
  // Position 0 is free to mean none because node 0 is the header and holds no tree records.
  if (ioPosition == nullptr || *ioPosition == 0) return kBTreeErrNotFound;
  // A node's whole layout is checked when the walk enters it (its first
  // record, or the node a forward link names), not again for every record
  // of it: that made a walk cost its records times their nodes' sizes.
  // GetRecord checks the bounds of each record it hands out.
  UInt8* buffer;
  if (PositionIndex(*ioPosition) == 0) {
    if (OSErr err = ReadTreeNode(PositionNode(*ioPosition), &buffer)) return err;
  } else {
    if (!IsTreeNodeNumber(PositionNode(*ioPosition).Value())) return kBTreeErrBadNode;
    if (OSErr err = GetNode(PositionNode(*ioPosition), &buffer)) return err;
  }
  TreePosition next;
  if (UInt32(PositionIndex(*ioPosition)) + 1 < NodeRecordCount(buffer)) {
    // The record index is the low part of a position, so adding 1 gives the next record in the
    // same node; the test above keeps it from running past the last one.
    next = *ioPosition + 1;
  } else {
    const UInt32 link = NodeForwardLink(buffer);
    if (link == 0) {
      *ioPosition = 0;
      // Running off the end zeroes the position, so a further call also answers kBTreeErrNotFound.
      // Other failures leave the position unchanged.
      return kBTreeErrNotFound;
    }
    if (!IsTreeNodeNumber(link)) return kBTreeErrBadNode;
    next = MakeTreePosition(BTreeNodeNumber(UInt16(link)), 0);
    if (OSErr err = ReadTreeNode(BTreeNodeNumber(UInt16(link)), &buffer)) return err;
  }
  if (OSErr err = GetRecord(next, outRecord, outLength, false)) return err;
  *ioPosition = next;
  return noErr;
}

OSErr ZBTree::PreviousRecord(TreePosition* ioPosition, UInt8** outRecord, UInt32* outLength) {
  if (ioPosition == nullptr || *ioPosition == 0) return kBTreeErrNotFound;
  TreePosition previous;
  if (PositionIndex(*ioPosition) > 0) {
    previous = *ioPosition - 1;
  } else {
    UInt8* buffer;
    // Only a step into another leaf checks whole nodes, here the one being left for its backward
    // link and then the one entered. Steps within a leaf rely on the bounds check in GetRecord.
    if (OSErr err = ReadTreeNode(PositionNode(*ioPosition), &buffer)) return err;
    const UInt32 link = NodeBackwardLink(buffer);
    if (link == 0) {
      *ioPosition = 0;
      return kBTreeErrNotFound;
    }
    if (!IsTreeNodeNumber(link)) return kBTreeErrBadNode;
    if (OSErr err = ReadTreeNode(BTreeNodeNumber(UInt16(link)), &buffer)) return err;
    if (NodeRecordCount(buffer) == 0) return kBTreeErrBadRecordCount;
    previous = MakeTreePosition(BTreeNodeNumber(UInt16(link)), UInt16(NodeRecordCount(buffer) - 1));
  }
  if (OSErr err = GetRecord(previous, outRecord, outLength, false)) return err;
  *ioPosition = previous;
  return noErr;
}

// ---------------------------------------------------------------------------
// Iterators

void ZBTree::MoveIterators(BTreeNodeNumber node, UInt16 fromIndex, BTreeNodeNumber toNode, UInt16 toIndex) {
  for (ZBTreeIterator* it = fIterators; it != nullptr; it = it->fNext) {
    if (it->fPosition == 0 || PositionNode(it->fPosition) != node) continue;
    const UInt16 index = PositionIndex(it->fPosition);
    if (index < fromIndex) continue;
    // The difference may be negative: from 3 to 2 lowers each affected index by one.
    it->fPosition = MakeTreePosition(toNode, UInt16(index + (toIndex - fromIndex)));
  }
}

void ZBTree::ResetIterators() {
  for (ZBTreeIterator* it = fIterators; it != nullptr; it = it->fNext) it->SetBeforeFirst();
}

void ZBTree::IteratorsAfterDelete(BTreeNodeNumber node, UInt16 index, BTreeNodeNumber backLink, UInt16 oldCount) {
  // An iterator on the deleted record falls back to its predecessor, and those behind it keep
  // their record under an index one lower.
  if (index > 0) {
    MoveIterators(node, index, node, UInt16(index - 1));
    return;
  }
  // Without a previous leaf the deleted record had no predecessor, so its iterators return to
  // before the first record while the rest move down by one.
  if (backLink.IsNone()) {
    for (ZBTreeIterator* it = fIterators; it != nullptr; it = it->fNext)
      if (it->fPosition == MakeTreePosition(node, 0)) it->SetBeforeFirst();
    MoveIterators(node, 1, node, 0);
    return;
  }
  // The deleted first record's iterators go to the previous leaf's last
  // record; the others move down by one.
  UInt8* buffer;
  if (GetNode(backLink, &buffer) != noErr) return;
  const UInt16 backCount = NodeRecordCount(buffer);
  // MoveIterators shifts everything from an index upward, so this takes two passes. If the
  // previous leaf has 5 records, iterators at 0, 1 and 3 first go to its indexes 4, 5 and 7. The
  // second pass takes those from 5 upward back to this node at 0 and 2, leaving the first on
  // record 4.
  MoveIterators(node, 0, backLink, UInt16(backCount - 1));
  if (oldCount > 1) MoveIterators(backLink, backCount, node, 0);
}
