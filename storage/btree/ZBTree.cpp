#include "storage/btree/ZBTree.h"

#include <algorithm>
#include <cstring>

#include "foundation/BitMaps.h"
#include "foundation/MemoryUtilities.h"
#include "foundation/ZProgress.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZBTreeNodeLock.h"
#include "storage/btree/ZBTreeRecord.h"
#include "storage/cache/ZCache.h"

namespace {

UInt32 EvenLength(UInt32 length) { return (length + 1) & ~UInt32(1); }

}  // namespace

// Arms the journal for an operation unless an enclosing one already did;
// the operation that armed it rolls everything back unless it commits.
class ZBTree::JournalScope {
 public:
  JournalScope(ZBTree* tree, bool arm) : fTree(tree), fOwner(false) {
    if (arm) Arm();
  }
  ~JournalScope() {
    if (fOwner) fTree->RollBack();
  }
  JournalScope(const JournalScope&) = delete;
  JournalScope& operator=(const JournalScope&) = delete;

  void Arm() {
    if (fOwner || fTree->fJournal.active) return;
    fTree->BeginJournal();
    fOwner = true;
  }
  void Commit() {
    if (fOwner) fTree->EndJournal();
    fOwner = false;
  }

 private:
  ZBTree* fTree;
  bool fOwner;
};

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
  if (fDescriptor != nullptr) fDescriptor->Retain();
}

ZBTree::~ZBTree() {
  while (fIterators != nullptr) fIterators->Detach();
  if (fNodeMap != nullptr) DisposeHandle(fNodeMap);
  if (fNodeCache != nullptr) {
    fNodeCache->FlushAll();
    delete fNodeCache;
  }
  if (fDescriptor != nullptr) fDescriptor->Release();
}

OSErr ZBTree::FinishOpen() {
  if (OSErr err = SetCacheSize(fCacheSizeClass)) return err;
  if (fDescriptor != nullptr) {
    fBigKeys = fDescriptor->HasBigKeys();
    fVariableIndexKeys = fDescriptor->HasVariableIndexKeys();
  }
  return LoadNodeMap();
}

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

OSErr ZBTree::NodeMapChanged(BTreeNodeNumber, bool) { return noErr; }

OSErr ZBTree::WriteHeaderFields(UInt16) { return noErr; }

OSErr ZBTree::ReadHeader() { return noErr; }

OSErr ZBTree::Flush() { return fNodeCache != nullptr ? fNodeCache->FlushAll() : OSErr(noErr); }

OSErr ZBTree::Reload() {
  if (fNodeCache != nullptr) {
    if (OSErr err = fNodeCache->DiscardAll()) return err;
  }
  if (OSErr err = ReadHeader()) return err;
  return LoadNodeMap();
}

OSErr ZBTree::Extend() { return kBTreeErrNoFreeNode; }

OSErr ZBTree::GetNode(BTreeNodeNumber node, UInt8** outBuffer, UInt32* outContiguous) {
  if (fNodeCache == nullptr) return kBTreeErrBadNode;
  void* p;
  if (OSErr err = fNodeCache->GetBlock(node.Value(), &p)) return err;
  *outBuffer = static_cast<UInt8*>(p);
  if (outContiguous != nullptr) {
    UInt64 perBuffer = UInt64(fNodeCache->GetBlocksPerBuffer());
    UInt64 inBuffer = perBuffer - node.Value() % perBuffer;
    UInt64 left = fNodeCache->GetBlockCount() - node.Value();
    *outContiguous = UInt32(std::min(inBuffer, left));
  }
  return noErr;
}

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
  Size bytes = Size((fHeader.totalNodes + 7) / 8);
  if (bytes == 0) bytes = 1;
  if (fNodeMap != nullptr) return ResizeHandle(fNodeMap, bytes);
  fNodeMap = NewHandleClear(bytes);
  if (fNodeMap == nullptr) return MemErrorOrFull();
  SetBit(*fNodeMap, 0);
  return noErr;
}

bool ZBTree::IsNodeFree(BTreeNodeNumber node) const {
  if (node.Value() >= fHeader.totalNodes || fNodeMap == nullptr) return false;
  return !TestBit(*fNodeMap, node.Value());
}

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
  if (fHeader.freeNodes == 0) {
    if (OSErr err = Extend()) return err;
  }
  // The header node and the map nodes are never handed out, even when a
  // damaged map says they are free.
  UInt32 bit = 0;
  for (UInt32 start = 1;; start = bit + 1) {
    if (fNodeMap == nullptr || !FindFirstClearBit(*fNodeMap, fHeader.totalNodes, start, &bit) || bit > 0xFFFF)
      return kBTreeErrNoFreeNode;
    if (std::find(fMapNodes.begin(), fMapNodes.end(), BTreeNodeNumber(UInt16(bit))) == fMapNodes.end()) break;
  }
  const BTreeNodeNumber node(static_cast<UInt16>(bit));
  if (OSErr err = NodeMapChanged(node, true)) return err;
  NoteMapBit(bit);
  SetBit(*fNodeMap, bit);
  *outNode = node;
  if (fHeader.freeNodes > 0) fHeader.freeNodes--;
  return WriteHeaderFields(kHdrFieldFreeNodes);
}

OSErr ZBTree::MakeEmpty() {
  fHeader.treeDepth = 0;
  fHeader.rootNode = 0;
  fHeader.leafRecords = 0;
  fHeader.firstLeafNode = 0;
  fHeader.lastLeafNode = 0;
  fHeader.freeNodes = fHeader.totalNodes ? fHeader.totalNodes - 1 : 0;
  if (fNodeMap != nullptr) {
    ClearMemory(*fNodeMap, size_t(GetHandleSize(fNodeMap)));
    SetBit(*fNodeMap, 0);
  }
  ResetIterators();
  return WriteHeaderFields(kHdrFieldTreeDepth | kHdrFieldRootNode | kHdrFieldLeafRecords | kHdrFieldFirstLeaf |
                           kHdrFieldLastLeaf | kHdrFieldFreeNodes);
}

// ---------------------------------------------------------------------------
// Journal

void ZBTree::BeginJournal() {
  fJournal.active = true;
  fJournal.header = fHeader;
  fJournal.mapNodes = fMapNodes.size();
  fJournal.nodes.clear();
  fJournal.iterators.clear();
  fJournal.mapBits.clear();
  for (ZBTreeIterator* it = fIterators; it != nullptr; it = it->fNext)
    fJournal.iterators.push_back({it, it->fPosition, it->fStatus, it->fAfterLast});
}

void ZBTree::EndJournal() {
  fJournal.active = false;
  fJournal.nodes.clear();
  fJournal.iterators.clear();
  fJournal.mapBits.clear();
}

void ZBTree::NoteMapBit(UInt32 node) {
  if (!fJournal.active || fNodeMap == nullptr) return;
  for (const auto& saved : fJournal.mapBits)
    if (saved.first == node) return;
  fJournal.mapBits.push_back({node, bool(TestBit(*fNodeMap, node))});
}

OSErr ZBTree::RollBack() {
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
  fHeader.freeNodes += grown - addedMapNodes;
  // Map: the bits as they were (nodes added meanwhile were free).
  if (fNodeMap != nullptr) {
    for (const auto& saved : fJournal.mapBits) {
      if (saved.first >= total || bool(TestBit(*fNodeMap, saved.first)) == saved.second) continue;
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

OSErr ZBTree::GetNodeToChange(BTreeNodeNumber node, UInt8** outBuffer) {
  if (OSErr err = GetNode(node, outBuffer)) return err;
  if (!fJournal.active) return noErr;
  for (const Journal::SavedNode& saved : fJournal.nodes)
    if (saved.node == node.Value()) return noErr;
  fJournal.nodes.push_back({node.Value(), false, std::vector<UInt8>(*outBuffer, *outBuffer + GetNodeSize())});
  return noErr;
}

OSErr ZBTree::GetFreshNode(BTreeNodeNumber node, UInt8** outBuffer) {
  if (OSErr err = GetNodeForWrite(node, outBuffer)) return err;
  if (!fJournal.active) return noErr;
  for (const Journal::SavedNode& saved : fJournal.nodes)
    if (saved.node == node.Value()) return noErr;
  fJournal.nodes.push_back({node.Value(), true, {}});
  return noErr;
}

// ---------------------------------------------------------------------------
// Node and key helpers

OSErr ZBTree::ReadTreeNode(BTreeNodeNumber node, UInt8** outBuffer) {
  if (!IsTreeNodeNumber(node.Value())) return kBTreeErrBadNode;
  if (OSErr err = GetNode(node, outBuffer)) return err;
  return CheckNodeLayout(*outBuffer, GetNodeSize());
}

OSErr ZBTree::RecordBounds(const UInt8* node, UInt16 index, UInt32* outOffset, UInt32* outLength) const {
  const UInt32 nodeSize = GetNodeSize();
  const UInt32 count = NodeRecordCount(node);
  if (index >= count) return kBTreeErrBadIndex;
  if (kNodeDescriptorSize + 2 * (count + 1) > nodeSize) return kBTreeErrBadOffsets;
  const UInt32 start = NodeOffset(node, nodeSize, index);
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
  if (keySize + 4 > length) return kBTreeErrBadRecordLength;
  const UInt32 child = GetBE32(record + keySize);
  if (!IsTreeNodeNumber(child)) return kBTreeErrBadChild;
  *outChild = BTreeNodeNumber(UInt16(child));
  return noErr;
}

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

UInt32 ZBTree::CopyKey(const UInt8* source, UInt8* destination) const {
  UInt32 size = KeySize(source);
  std::memmove(destination, source, size);
  return size;
}

OSErr ZBTree::BuildIndexKey(const UInt8* key, std::vector<UInt8>* out) const {
  const UInt32 keyLength = fBigKeys ? GetBE16(key) : key[0];
  if (keyLength > fHeader.maxKeyLength) return kBTreeErrBadKey;
  // Room for the padded maximum key and the child pointer.
  out->assign(fHeader.maxKeyLength + 8u, 0);
  std::memcpy(out->data(), key, (fBigKeys ? 2 : 1) + keyLength);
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
  out->assign(key, key + KeySize(key));
  return noErr;
}

// ---------------------------------------------------------------------------
// Search and paths

OSErr ZBTree::Search(const void* keyPtr, TreePosition* outPosition, UInt8** outRecord, UInt32* outLength) {
  if (outPosition) *outPosition = 0;
  if (outRecord) *outRecord = nullptr;
  if (outLength) *outLength = 0;
  if (fDescriptor == nullptr) return kBTreeErrNoDescriptor;
  if (fHeader.leafRecords == 0 || fHeader.rootNode == 0) return kBTreeErrNotFound;
  const UInt8* key = static_cast<const UInt8*>(keyPtr);
  UInt32 node = fHeader.rootNode;
  bool atRoot = true;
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
      GetRecordInNode(buffer, UInt16(index), &record, &length);
      if (outRecord) *outRecord = record;
      if (outLength) *outLength = length;
    }
    return found ? OSErr(noErr) : OSErr(kBTreeErrNotFound);
  }
}

OSErr ZBTree::FindPath(BTreeNodeNumber node, Path path) {
  path[0] = 0;
  std::vector<UInt8> key;
  if (OSErr err = CopyFirstKey(node, &key)) return err;
  UInt8* buffer;
  if (OSErr err = ReadTreeNode(node, &buffer)) return err;
  return FindPathForKey(node, NodeHeight(buffer), key.data(), path);
}

// Descends from the root with the key the node's index records carry.
OSErr ZBTree::FindPathForKey(BTreeNodeNumber node, UInt8 height, const UInt8* key, Path path) {
  path[0] = 0;
  if (fDescriptor == nullptr) return kBTreeErrNoDescriptor;
  const SInt32 above = SInt32(fHeader.treeDepth) - SInt32(height) - 1;
  if (above < 0) return noErr;  // the node is the root
  if (above >= SInt32(kBTreeMaxDepth)) return kBTreeErrTooDeep;
  path[above + 1] = 0;
  UInt32 current = fHeader.rootNode;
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
  const SInt32 growth = SInt32(at + stored) - SInt32(next);
  if (growth > 0 && SInt32(NodeFreeSpace(buffer, nodeSize)) < growth) return kBTreeErrBadRecordLength;
  if (growth != 0) {
    const UInt32 freeOffset = NodeOffset(buffer, nodeSize, count);
    std::memmove(buffer + next + growth, buffer + next, freeOffset - next);
    for (UInt32 e = index + 1u; e <= count; e++)
      SetNodeOffset(buffer, nodeSize, e, UInt16(SInt32(NodeOffset(buffer, nodeSize, e)) + growth));
  }
  std::memcpy(buffer + at, record, length);
  if (stored != length) buffer[at + length] = 0;
  return MarkNodeDirty(node);
}

OSErr ZBTree::DeliverRecord(TreePosition position, UInt8** outRecord, UInt32* outLength) {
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
  if (OSErr err = ReadTreeNode(fHeader.LastLeaf(), &buffer)) return err;
  const UInt16 count = NodeRecordCount(buffer);
  if (count == 0) return kBTreeErrBadRecordCount;
  const TreePosition position = MakeTreePosition(fHeader.LastLeaf(), UInt16(count - 1));
  if (OSErr err = DeliverRecord(position, outRecord, outLength)) return err;
  if (outPosition) *outPosition = position;
  return noErr;
}

OSErr ZBTree::NextRecord(TreePosition* ioPosition, UInt8** outRecord, UInt32* outLength) {
  if (ioPosition == nullptr || *ioPosition == 0) return kBTreeErrNotFound;
  UInt8* buffer;
  if (OSErr err = ReadTreeNode(PositionNode(*ioPosition), &buffer)) return err;
  TreePosition next;
  if (UInt32(PositionIndex(*ioPosition)) + 1 < NodeRecordCount(buffer)) {
    next = *ioPosition + 1;
  } else {
    const UInt32 link = NodeForwardLink(buffer);
    if (link == 0) {
      *ioPosition = 0;
      return kBTreeErrNotFound;
    }
    if (!IsTreeNodeNumber(link)) return kBTreeErrBadNode;
    next = MakeTreePosition(BTreeNodeNumber(UInt16(link)), 0);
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
// Insertion

OSErr ZBTree::Insert(const void* recordPtr, UInt32 length, TreePosition* outPosition) {
  if (outPosition) *outPosition = 0;
  if (fDescriptor == nullptr) return kBTreeErrNoDescriptor;
  const UInt8* record = static_cast<const UInt8*>(recordPtr);
  // The record must hold its whole key, and the key must fit an index record.
  if (length < 2 || KeySize(record) > length) return kBTreeErrBadRecordLength;
  if ((fBigKeys ? GetBE16(record) : record[0]) > fHeader.maxKeyLength) return kBTreeErrBadKey;
  const UInt32 nodeSize = GetNodeSize();
  const UInt32 stored = EvenLength(length);

  if (fHeader.rootNode == 0) {
    if (stored > nodeSize - 18) return kBTreeErrBadRecordLength;
    BTreeNodeNumber node;
    if (OSErr err = AllocateNode(&node)) return err;
    UInt8* buffer;
    if (OSErr err = GetFreshNode(node, &buffer)) {
      MarkNodeFree(node);
      fHeader.freeNodes++;
      WriteHeaderFields(kHdrFieldFreeNodes);
      return err;
    }
    std::memset(buffer, 0, nodeSize);
    SetNodeKind(buffer, kBTLeafNode);
    SetNodeHeight(buffer, 1);
    SetNodeOffset(buffer, nodeSize, 0, kNodeDescriptorSize);
    PutRecordInNode(buffer, nodeSize, 0, record, length);
    fHeader.treeDepth = 1;
    fHeader.rootNode = fHeader.firstLeafNode = fHeader.lastLeafNode = node.Value();
    fHeader.leafRecords = 1;
    if (outPosition) *outPosition = MakeTreePosition(node, 0);
    return WriteHeaderFields(kHdrFieldTreeDepth | kHdrFieldRootNode | kHdrFieldLeafRecords | kHdrFieldFirstLeaf |
                             kHdrFieldLastLeaf);
  }

  TreePosition found;
  OSErr err = Search(record, &found, nullptr, nullptr);
  if (err == noErr) return kBTreeErrDuplicateKey;
  if (err != kBTreeErrNotFound) return err;
  const TreePosition at = found != 0 ? found + 1 : MakeTreePosition(fHeader.FirstLeaf(), 0);
  TreePosition landed;
  if ((err = InsertIntoNode(at, record, length, &landed))) return err;
  fHeader.leafRecords++;
  if (outPosition) *outPosition = landed;
  return WriteHeaderFields(kHdrFieldLeafRecords);
}

OSErr ZBTree::InsertIntoNode(TreePosition position, const UInt8* record, UInt32 length,
                             TreePosition* outPosition) {
  const UInt32 nodeSize = GetNodeSize();
  const UInt32 stored = EvenLength(length);
  if (stored == 0 || stored > nodeSize - 18) return kBTreeErrBadRecordLength;
  const BTreeNodeNumber n = PositionNode(position);
  const UInt16 i = PositionIndex(position);

  UInt8* buffer;
  if (OSErr err = ReadTreeNode(n, &buffer)) return err;
  const SInt8 kind = NodeKind(buffer);
  const UInt8 height = NodeHeight(buffer);
  const UInt16 count = NodeRecordCount(buffer);
  if (count == 0) return kBTreeErrBadRecordCount;
  if (i > count) return kBTreeErrBadIndex;
  const bool fits = NodeFreeSpace(buffer, nodeSize) >= stored + 2;
  // A record at index 0 of a node below the root changes the index keys above.
  const bool newFirstKey = i == 0 && fHeader.treeDepth > height;

  JournalScope journal(this, !fits || newFirstKey);
  Path path;
  path[0] = 0;
  if (newFirstKey) {
    if (OSErr err = FindPath(n, path)) return err;
  }

  BTreeNodeNumber right, fresh, target = n;
  UInt16 splitAt = 0, targetIndex = i;
  if (!fits) {
    if (OSErr err = ReadTreeNode(n, &buffer)) return err;
    const UInt16 half = count / 2;
    bool found = false;
    if (i <= half) {
      // Keep records 0..k-1 and the new one here; k goes down from half.
      for (SInt32 k = half; k >= SInt32(i) && !found; k--) {
        SInt32 room = SInt32(nodeSize) - 2 * (k + 1) - SInt32(NodeOffset(buffer, nodeSize, UInt32(k)));
        if (room >= SInt32(stored) + 2) {
          splitAt = UInt16(k);
          found = true;
        }
      }
      if (found) {
        if (OSErr err = SplitNode(n, splitAt, &right)) return err;
      }
    } else {
      // Move records k.. and the new one to a new node; k goes up from half.
      for (SInt32 k = half; k <= SInt32(i) && k < SInt32(count) && !found; k++) {
        SInt32 moved = SInt32(NodeOffset(buffer, nodeSize, count)) - SInt32(NodeOffset(buffer, nodeSize, UInt32(k)));
        SInt32 room = SInt32(nodeSize) - SInt32(kNodeDescriptorSize) - moved - 2 * (SInt32(count) - k + 1);
        if (room >= SInt32(stored) + 2) {
          splitAt = UInt16(k);
          found = true;
        }
      }
      if (found) {
        if (OSErr err = SplitNode(n, splitAt, &right)) return err;
        target = right;
        targetIndex = UInt16(i - splitAt);
      }
    }
    if (!found) {
      // Neither half takes it: the record gets a node of its own.
      if (OSErr err = AllocateNode(&fresh)) return err;
      UInt8* e;
      if (OSErr err = GetFreshNode(fresh, &e)) return err;
      std::memset(e, 0, nodeSize);
      SetNodeKind(e, kind);
      SetNodeHeight(e, height);
      SetNodeOffset(e, nodeSize, 0, kNodeDescriptorSize);
      if (OSErr err = MarkNodeDirty(fresh)) return err;
      if (i > 0 && i < count) {
        splitAt = i;
        if (OSErr err = SplitNode(n, i, &right)) return err;
      }
      target = fresh;
      targetIndex = 0;
    }
  }

  UInt8* t;
  if (OSErr err = GetNodeToChange(target, &t)) return err;
  PutRecordInNode(t, nodeSize, targetIndex, record, length);
  if (OSErr err = MarkNodeDirty(target)) return err;

  // The index records above this node still carry its old first key; they
  // are rewritten before any new neighbour is linked, while the path found
  // above is still exact.
  if (target == n && targetIndex == 0 && newFirstKey) {
    if (OSErr err = UpdateIndexKeys(n, record, path, UInt32(fHeader.treeDepth - height))) return err;
  }
  if (!right.IsNone()) {
    if (OSErr err = LinkNewNode(right)) return err;
  }
  if (!fresh.IsNone()) {
    if (OSErr err = LinkNewNode(fresh)) return err;
  }

  if (height == 1) {
    if (!right.IsNone()) {
      MoveIterators(n, splitAt, right, 0);
      if (fresh.IsNone()) MoveIterators(target, targetIndex, target, UInt16(targetIndex + 1));
    } else if (fresh.IsNone()) {
      MoveIterators(n, i, n, UInt16(i + 1));
    }
  }
  journal.Commit();
  if (outPosition) *outPosition = MakeTreePosition(target, targetIndex);
  return noErr;
}

OSErr ZBTree::SplitNode(BTreeNodeNumber node, UInt16 splitIndex, BTreeNodeNumber* outNewNode) {
  UInt8* buffer;
  if (OSErr err = ReadTreeNode(node, &buffer)) return err;
  if (splitIndex >= NodeRecordCount(buffer)) return kBTreeErrBadIndex;
  BTreeNodeNumber added;
  if (OSErr err = AllocateNode(&added)) return err;
  // The allocation may have moved buffers.
  if (OSErr err = GetNodeToChange(node, &buffer)) return err;
  UInt8* destination;
  {
    ZBTreeNodeLock pin(this, node);
    if (OSErr err = GetFreshNode(added, &destination)) return err;
  }
  MoveTailRecords(buffer, GetNodeSize(), splitIndex, destination);
  if (OSErr err = MarkNodeDirty(node)) return err;
  if (OSErr err = MarkNodeDirty(added)) return err;
  *outNewNode = added;
  return noErr;
}

OSErr ZBTree::GrowRoot() {
  if (fHeader.treeDepth >= SInt16(kBTreeMaxDepth)) return kBTreeErrTooDeep;
  const BTreeNodeNumber oldRoot = fHeader.Root();
  std::vector<UInt8> key;
  if (OSErr err = CopyFirstKey(oldRoot, &key)) return err;
  std::vector<UInt8> indexRecord;
  if (OSErr err = BuildIndexKey(key.data(), &indexRecord)) return err;
  const UInt32 keySize = UInt32(indexRecord.size());
  indexRecord.resize(keySize + 4);
  PutBE32(indexRecord.data() + keySize, oldRoot.Value());

  BTreeNodeNumber root;
  if (OSErr err = AllocateNode(&root)) return err;
  UInt8* buffer;
  if (OSErr err = GetFreshNode(root, &buffer)) return err;
  const UInt32 nodeSize = GetNodeSize();
  std::memset(buffer, 0, nodeSize);
  SetNodeKind(buffer, kBTIndexNode);
  SetNodeHeight(buffer, UInt8(fHeader.treeDepth + 1));
  SetNodeOffset(buffer, nodeSize, 0, kNodeDescriptorSize);
  PutRecordInNode(buffer, nodeSize, 0, indexRecord.data(), UInt32(indexRecord.size()));
  if (OSErr err = MarkNodeDirty(root)) return err;
  fHeader.treeDepth++;
  fHeader.rootNode = root.Value();
  return WriteHeaderFields(kHdrFieldTreeDepth | kHdrFieldRootNode);
}

OSErr ZBTree::LinkNewNode(BTreeNodeNumber node) {
  UInt8* buffer;
  if (OSErr err = ReadTreeNode(node, &buffer)) return err;
  const UInt8 height = NodeHeight(buffer);
  if (height >= fHeader.treeDepth) {
    if (OSErr err = GrowRoot()) return err;
  }
  std::vector<UInt8> key;
  if (OSErr err = CopyFirstKey(node, &key)) return err;

  // Down from the root to the level above the node, scanning each node for
  // the first record whose key sorts after the node's first key.
  UInt32 current = fHeader.rootNode;
  UInt16 stop = 0;
  BTreeNodeNumber parent;
  for (UInt32 budget = kBTreeMaxDepth + 1;; budget--) {
    if (budget == 0) return kBTreeErrTooDeep;
    if (OSErr err = ReadTreeNode(BTreeNodeNumber(UInt16(current)), &buffer)) return err;
    const UInt16 count = NodeRecordCount(buffer);
    if (count == 0 || NodeKind(buffer) != kBTIndexNode) return kBTreeErrBadNode;
    stop = 0;
    while (stop < count) {
      const UInt8* recordKey;
      if (OSErr err = RecordKey(buffer, stop, &recordKey)) return err;
      if (fDescriptor->CompareKeys(recordKey, key.data()) > 0) break;
      stop++;
    }
    if (NodeHeight(buffer) == height + 1) {
      parent = BTreeNodeNumber(UInt16(current));
      break;
    }
    BTreeNodeNumber child;
    if (OSErr err = IndexChild(buffer, stop == 0 ? 0 : UInt16(stop - 1), &child)) return err;
    current = child.Value();
  }

  // Neighbours on the node's level.
  BTreeNodeNumber previous, next;
  const UInt16 count = NodeRecordCount(buffer);
  if (stop == count) {
    if (OSErr err = IndexChild(buffer, UInt16(count - 1), &previous)) return err;
    UInt8* p;
    if (OSErr err = ReadTreeNode(previous, &p)) return err;
    const UInt32 link = NodeForwardLink(p);
    if (link != 0 && !IsTreeNodeNumber(link)) return kBTreeErrBadForwardLink;
    next = BTreeNodeNumber(UInt16(link));
  } else {
    if (OSErr err = IndexChild(buffer, stop, &next)) return err;
    UInt8* q;
    if (OSErr err = ReadTreeNode(next, &q)) return err;
    const UInt32 link = NodeBackwardLink(q);
    if (link != 0 && !IsTreeNodeNumber(link)) return kBTreeErrBadBackwardLink;
    previous = BTreeNodeNumber(UInt16(link));
  }
  UInt8* m;
  if (OSErr err = GetNodeToChange(node, &m)) return err;
  SetNodeForwardLink(m, next);
  SetNodeBackwardLink(m, previous);
  if (OSErr err = MarkNodeDirty(node)) return err;

  std::vector<UInt8> indexRecord;
  if (OSErr err = BuildIndexKey(key.data(), &indexRecord)) return err;
  const UInt32 keySize = UInt32(indexRecord.size());
  indexRecord.resize(keySize + 4);
  PutBE32(indexRecord.data() + keySize, node.Value());
  TreePosition ignored;
  if (OSErr err = InsertIntoNode(MakeTreePosition(parent, stop), indexRecord.data(), UInt32(indexRecord.size()),
                                 &ignored))
    return err;

  UInt16 mask = 0;
  if (!next.IsNone()) {
    UInt8* q;
    if (OSErr err = GetNodeToChange(next, &q)) return err;
    SetNodeBackwardLink(q, node);
    if (OSErr err = MarkNodeDirty(next)) return err;
  } else if (height == 1) {
    fHeader.lastLeafNode = node.Value();
    mask |= kHdrFieldLastLeaf;
  }
  if (!previous.IsNone()) {
    UInt8* p;
    if (OSErr err = GetNodeToChange(previous, &p)) return err;
    SetNodeForwardLink(p, node);
    if (OSErr err = MarkNodeDirty(previous)) return err;
  } else if (height == 1) {
    fHeader.firstLeafNode = node.Value();
    mask |= kHdrFieldFirstLeaf;
  }
  return WriteHeaderFields(mask);
}

// ---------------------------------------------------------------------------
// Index keys

OSErr ZBTree::UpdateIndexKeys(BTreeNodeNumber node, const UInt8* key, TreePosition* path, UInt32 count) {
  if (count == 0 || path[0] == 0) return noErr;
  std::vector<UInt8> indexKey;
  if (OSErr err = BuildIndexKey(key, &indexKey)) return err;
  const UInt32 keySize = UInt32(indexKey.size());
  if (fVariableIndexKeys) {
    UInt8* buffer;
    if (OSErr err = ReadTreeNode(PositionNode(path[0]), &buffer)) return err;
    if (PositionIndex(path[0]) >= NodeRecordCount(buffer)) return kBTreeErrBadIndex;
    const UInt8* oldKey;
    if (OSErr err = RecordKey(buffer, PositionIndex(path[0]), &oldKey)) return err;
    if (keySize > KeySize(oldKey)) return ReplaceIndexKeyWithSplit(node, indexKey, path, count);
  }
  std::vector<UInt8> indexRecord(indexKey);
  indexRecord.resize(keySize + 4);
  BTreeNodeNumber child = node;
  for (UInt32 e = 0; e < count && path[e] != 0; e++) {
    PutBE32(indexRecord.data() + keySize, child.Value());
    if (OSErr err = ReplaceRecord(path[e], indexRecord.data(), UInt32(indexRecord.size()))) return err;
    if (PositionIndex(path[e]) != 0) break;
    child = PositionNode(path[e]);
  }
  return noErr;
}

OSErr ZBTree::ReplaceIndexKeyWithSplit(BTreeNodeNumber node, const std::vector<UInt8>& indexKey, TreePosition* path,
                                       UInt32 count) {
  const UInt32 keySize = UInt32(indexKey.size());
  std::vector<UInt8> indexRecord(indexKey);
  indexRecord.resize(keySize + 4);
  PutBE32(indexRecord.data() + keySize, node.Value());
  OSErr err = ReplaceRecord(path[0], indexRecord.data(), UInt32(indexRecord.size()));
  if (err == kBTreeErrBadRecordLength) {
    // No room: split the index node in half and link its new right half.
    const BTreeNodeNumber holder = PositionNode(path[0]);
    const UInt16 index = PositionIndex(path[0]);
    UInt8* buffer;
    if ((err = ReadTreeNode(holder, &buffer))) return err;
    const UInt16 half = NodeRecordCount(buffer) / 2;
    if (half == 0) return kBTreeErrBadRecordLength;
    const UInt8 height = NodeHeight(buffer);
    BTreeNodeNumber added;
    if ((err = SplitNode(holder, half, &added))) return err;
    if ((err = LinkNewNode(added))) return err;
    // Where the record now lies, and the path above it afresh: linking may
    // have split the nodes above or grown the tree.
    const BTreeNodeNumber now = index >= half ? added : holder;
    const UInt16 nowIndex = index >= half ? UInt16(index - half) : index;
    Path above;
    if ((err = FindPath(now, above))) return err;
    path[0] = MakeTreePosition(now, nowIndex);
    count = UInt32(fHeader.treeDepth - height) + 1;
    for (UInt32 e = 1; e < count && e < kPathEntries; e++) path[e] = above[e - 1];
    if (count < kPathEntries) path[count] = 0;
    err = ReplaceRecord(path[0], indexRecord.data(), UInt32(indexRecord.size()));
  }
  if (err) return err;
  if (count > 1 && PositionIndex(path[0]) == 0 && path[1] != 0)
    return ReplaceIndexKeyWithSplit(PositionNode(path[0]), indexKey, path + 1, count - 1);
  return noErr;
}

// ---------------------------------------------------------------------------
// Deletion

OSErr ZBTree::Delete(TreePosition position) {
  const BTreeNodeNumber node = PositionNode(position);
  const UInt16 index = PositionIndex(position);
  if (index == 0 && fDescriptor == nullptr) return kBTreeErrNoDescriptor;
  UInt8* buffer;
  if (OSErr err = ReadTreeNode(node, &buffer)) return err;
  if (NodeKind(buffer) != kBTLeafNode) return kBTreeErrBadNode;
  const UInt16 count = NodeRecordCount(buffer);
  if (index >= count) return kBTreeErrBadIndex;
  const UInt32 backLink = NodeBackwardLink(buffer);
  if (OSErr err = DeleteFromNode(position)) return err;
  if (fHeader.leafRecords > 0) fHeader.leafRecords--;
  const OSErr result = WriteHeaderFields(kHdrFieldLeafRecords);
  IteratorsAfterDelete(node, index, BTreeNodeNumber(UInt16(backLink)), count);
  return result;
}

OSErr ZBTree::FreeNode(BTreeNodeNumber node, bool leaf) {
  UInt8* buffer;
  if (OSErr err = GetNodeToChange(node, &buffer)) return err;
  const UInt32 forward = NodeForwardLink(buffer), backward = NodeBackwardLink(buffer);
  const UInt32 nodeSize = GetNodeSize();
  if (leaf) {
    // The records stay for whoever scans free nodes later.
    std::memset(buffer, 0, kNodeDescriptorSize);
    SetNodeKind(buffer, kBTEmptiedLeafNode);
    PutBE16(buffer + nodeSize - 2, 0);
  } else {
    std::memset(buffer, 0, nodeSize);
  }
  if (OSErr err = MarkNodeDirty(node)) return err;
  if (OSErr err = MarkNodeFree(node)) return err;
  UInt16 mask = kHdrFieldFreeNodes;
  if (forward != 0) {
    if (!IsTreeNodeNumber(forward)) return kBTreeErrBadForwardLink;
    UInt8* q;
    if (OSErr err = GetNodeToChange(BTreeNodeNumber(UInt16(forward)), &q)) return err;
    PutBE32(q + kNodeBackwardLink, backward);
    if (OSErr err = MarkNodeDirty(BTreeNodeNumber(UInt16(forward)))) return err;
  } else if (leaf) {
    fHeader.lastLeafNode = backward;
    mask |= kHdrFieldLastLeaf;
  }
  if (backward != 0) {
    if (!IsTreeNodeNumber(backward)) return kBTreeErrBadBackwardLink;
    UInt8* p;
    if (OSErr err = GetNodeToChange(BTreeNodeNumber(UInt16(backward)), &p)) return err;
    PutBE32(p + kNodeForwardLink, forward);
    if (OSErr err = MarkNodeDirty(BTreeNodeNumber(UInt16(backward)))) return err;
  } else if (leaf) {
    fHeader.firstLeafNode = forward;
    mask |= kHdrFieldFirstLeaf;
  }
  fHeader.freeNodes++;
  return WriteHeaderFields(mask);
}

OSErr ZBTree::DeleteFromNode(TreePosition position) {
  const BTreeNodeNumber n = PositionNode(position);
  const UInt16 i = PositionIndex(position);
  UInt8* buffer;
  if (OSErr err = ReadTreeNode(n, &buffer)) return err;
  const UInt8 height = NodeHeight(buffer);
  if (height == 0) return kBTreeErrBadHeight;
  if (i >= NodeRecordCount(buffer)) return kBTreeErrBadIndex;

  // chain[0] is the record itself, chain[1] its node's index record, ...
  TreePosition chain[kPathEntries + 1];
  chain[0] = position;
  chain[1] = 0;
  if (i == 0) {
    if (OSErr err = FindPath(n, chain + 1)) return err;
  }
  JournalScope journal(this, i == 0);

  UInt32 level = 0;
  bool stopped = false;
  for (; level <= kPathEntries && chain[level] != 0; level++) {
    const BTreeNodeNumber node = PositionNode(chain[level]);
    const UInt16 index = PositionIndex(chain[level]);
    if (OSErr err = ReadTreeNode(node, &buffer)) return err;
    const UInt16 count = NodeRecordCount(buffer);
    if (index >= count) return kBTreeErrBadIndex;
    if (count == 1) {
      if (OSErr err = FreeNode(node, level == 0 && height == 1)) return err;
      continue;
    }
    if (OSErr err = GetNodeToChange(node, &buffer)) return err;
    RemoveRecordFromNode(buffer, GetNodeSize(), index);
    if (OSErr err = MarkNodeDirty(node)) return err;
    stopped = true;
    break;
  }
  if (i != 0) {
    journal.Commit();
    return noErr;
  }

  if (!stopped) {
    // Every level emptied, the root too.
    fHeader.treeDepth = 0;
    fHeader.rootNode = 0;
    if (OSErr err = WriteHeaderFields(kHdrFieldTreeDepth | kHdrFieldRootNode)) return err;
  } else if (PositionNode(chain[level]).Value() == fHeader.rootNode) {
    // A root left with one child gives way to it.
    while (fHeader.treeDepth > 1) {
      const BTreeNodeNumber root = fHeader.Root();
      UInt8* r;
      if (OSErr err = ReadTreeNode(root, &r)) return err;
      if (NodeRecordCount(r) != 1 || NodeHeight(r) < height) break;
      BTreeNodeNumber child;
      if (OSErr err = IndexChild(r, 0, &child)) return err;
      fHeader.rootNode = child.Value();
      fHeader.treeDepth--;
      if (OSErr err = WriteHeaderFields(kHdrFieldTreeDepth | kHdrFieldRootNode)) return err;
      if (OSErr err = GetNodeToChange(root, &r)) return err;
      std::memset(r, 0, GetNodeSize());
      if (OSErr err = MarkNodeDirty(root)) return err;
      if (OSErr err = MarkNodeFree(root)) return err;
      fHeader.freeNodes++;
      if (OSErr err = WriteHeaderFields(kHdrFieldFreeNodes)) return err;
    }
  } else if (PositionIndex(chain[level]) == 0) {
    // The stopping node's first key changed: rewrite the keys above it.
    const BTreeNodeNumber node = PositionNode(chain[level]);
    std::vector<UInt8> key;
    if (OSErr err = CopyFirstKey(node, &key)) return err;
    UInt8* s;
    if (OSErr err = ReadTreeNode(node, &s)) return err;
    const UInt32 above = UInt32(fHeader.treeDepth - NodeHeight(s));
    if (OSErr err = UpdateIndexKeys(node, key.data(), chain + level + 1, above)) return err;
  }
  journal.Commit();
  return noErr;
}

// ---------------------------------------------------------------------------
// Bulk operations

OSErr ZBTree::InsertMany(UInt32 count, const void* recordsPtr, TreePosition* outPositions, UInt32* outCount) {
  if (outCount) *outCount = 0;
  if (count == 0) return noErr;
  if (fDescriptor == nullptr) return kBTreeErrNoDescriptor;
  const UInt32 size = fDescriptor->GetFixedRecordSize();
  if (size == 0) return kBTreeErrNotFixedSize;
  const UInt8* records = static_cast<const UInt8*>(recordsPtr);
  const UInt32 nodeSize = GetNodeSize();
  if (EvenLength(size) > nodeSize - 18) return kBTreeErrBadRecordLength;
  for (UInt32 r = 0; r < count; r++) {
    const UInt8* record = records + size_t(r) * size;
    if (KeySize(record) > size || (fBigKeys ? GetBE16(record) : record[0]) > fHeader.maxKeyLength)
      return kBTreeErrBadKey;
  }

  UInt32 done = 0;
  TreePosition running;
  if (fHeader.rootNode == 0) {
    TreePosition first;
    if (OSErr err = Insert(records, size, &first)) return err;
    if (outPositions) outPositions[0] = first;
    done = 1;
    running = first + 1;
  } else {
    TreePosition found;
    OSErr err = Search(records, &found, nullptr, nullptr);
    if (err == noErr) return kBTreeErrDuplicateKey;
    if (err != kBTreeErrNotFound) return err;
    running = found != 0 ? found + 1 : MakeTreePosition(fHeader.FirstLeaf(), 0);
  }

  OSErr result = noErr;
  const UInt32 before = done;
  TreePosition previous = done ? running - 1 : 0;
  for (; done < count; done++) {
    TreePosition landed;
    if ((result = InsertIntoNode(running, records + size_t(done) * size, size, &landed))) break;
    if (outPositions) {
      // A split may have carried the records placed just before this one
      // into the node this one landed in.
      const UInt16 j = PositionIndex(landed);
      if (done > 0 && PositionNode(landed) != PositionNode(previous) && j > 0) {
        const UInt32 moved = std::min<UInt32>(j, done);
        for (UInt32 k = 1; k <= moved; k++)
          outPositions[done - k] = MakeTreePosition(PositionNode(landed), UInt16(j - k));
      }
      outPositions[done] = landed;
    }
    previous = landed;
    fHeader.leafRecords++;
    running = landed + 1;
  }
  if (done > before || result == noErr) {
    OSErr err = WriteHeaderFields(kHdrFieldLeafRecords);
    if (result == noErr) result = err;
  }
  if (outCount) *outCount = done;
  return result;
}

OSErr ZBTree::ReplaceRecordsInPlace(UInt32 count, const TreePosition* positions, const void* recordsPtr) {
  if (count == 0) return noErr;
  if (fDescriptor == nullptr) return kBTreeErrNoDescriptor;
  const UInt32 size = fDescriptor->GetFixedRecordSize();
  if (size == 0) return kBTreeErrNotFixedSize;
  const UInt8* records = static_cast<const UInt8*>(recordsPtr);

  // Index records to rewrite: above every record 0 whose key changes.
  struct IndexRef {
    UInt16 level;
    UInt16 parent;
    UInt16 index;
    UInt16 child;
  };
  std::vector<IndexRef> refs;
  if (fHeader.treeDepth >= 2) {
    for (UInt32 r = 0; r < count; r++) {
      if (PositionIndex(positions[r]) != 0) continue;
      UInt8* current;
      UInt32 length;
      if (OSErr err = GetRecord(positions[r], &current, &length, false)) return err;
      if (KeySize(current) > length) return kBTreeErrBadKey;
      if (fDescriptor->CompareKeys(records + size_t(r) * size, current) == 0) continue;
      Path path;
      if (OSErr err = FindPath(PositionNode(positions[r]), path)) return err;
      UInt16 child = PositionNode(positions[r]).Value();
      for (UInt32 e = 0; e < kPathEntries && path[e] != 0; e++) {
        refs.push_back({UInt16(e + 2), PositionNode(path[e]).Value(), PositionIndex(path[e]), child});
        if (PositionIndex(path[e]) != 0) break;
        child = PositionNode(path[e]).Value();
      }
    }
  }

  for (UInt32 r = 0; r < count; r++) {
    const BTreeNodeNumber node = PositionNode(positions[r]);
    UInt8* buffer;
    if (OSErr err = ReadTreeNode(node, &buffer)) return err;
    UInt8* current;
    UInt32 length;
    if (OSErr err = GetRecordInNode(buffer, PositionIndex(positions[r]), &current, &length)) return err;
    if (length != EvenLength(size)) return kBTreeErrBadRecordLength;
    const UInt8* replacement = records + size_t(r) * size;
    if (std::memcmp(current, replacement, size) == 0) continue;
    const size_t offset = size_t(current - buffer);
    if (OSErr err = GetNodeToChange(node, &buffer)) return err;
    std::memcpy(buffer + offset, replacement, size);
    if (OSErr err = MarkNodeDirty(node)) return err;
  }

  std::sort(refs.begin(), refs.end(), [](const IndexRef& a, const IndexRef& b) {
    return a.level != b.level ? a.level < b.level : a.parent < b.parent;
  });
  for (const IndexRef& ref : refs) {
    std::vector<UInt8> key, indexRecord;
    if (OSErr err = CopyFirstKey(BTreeNodeNumber(ref.child), &key)) return err;
    if (OSErr err = BuildIndexKey(key.data(), &indexRecord)) return err;
    const UInt32 keySize = UInt32(indexRecord.size());
    indexRecord.resize(keySize + 4);
    PutBE32(indexRecord.data() + keySize, ref.child);
    if (OSErr err = ReplaceRecord(MakeTreePosition(BTreeNodeNumber(ref.parent), ref.index), indexRecord.data(),
                                  UInt32(indexRecord.size())))
      return err;
  }
  return noErr;
}

// ---------------------------------------------------------------------------
// Packing

OSErr ZBTree::PackNodes(ZProgress* progress) {
  if (fHeader.totalNodes < 2 || fDescriptor == nullptr) return noErr;
  for (SInt32 level = 0; level < fHeader.treeDepth; level++) {
    // The leftmost node of the level: the first leaf or one of its ancestors.
    BTreeNodeNumber cur = fHeader.FirstLeaf();
    if (level > 0) {
      Path path;
      if (OSErr err = FindPath(fHeader.FirstLeaf(), path)) return err;
      if (path[level - 1] == 0) break;
      cur = PositionNode(path[level - 1]);
    }
    for (UInt32 steps = 0;; steps++) {
      if (steps > 2 * fHeader.totalNodes) return kBTreeErrBadForwardLink;  // a loop in the links
      UInt8* buffer;
      if (OSErr err = ReadTreeNode(cur, &buffer)) return err;
      const UInt32 link = NodeForwardLink(buffer);
      if (link == 0) break;
      if (!IsTreeNodeNumber(link)) return kBTreeErrBadForwardLink;
      const BTreeNodeNumber right(static_cast<UInt16>(link));
      if (progress != nullptr) {
        if (OSErr err = progress->Advance(1)) return err;
      }
      const UInt32 freeBefore = fHeader.freeNodes;
      bool rightFreed = false;
      if (OSErr err = PackStep(cur, right, level == 0, &rightFreed)) {
        // The failed step was undone; what earlier steps did reaches the store.
        OSErr flushErr = Flush();
        return flushErr != noErr ? flushErr : err;
      }
      if (OSErr err = Flush()) return err;
      // Advanced by what this step freed, so that the value counts each
      // freed node once.
      if (progress != nullptr && fHeader.freeNodes > freeBefore) {
        if (OSErr err = progress->Advance(fHeader.freeNodes - freeBefore)) return err;
      }
      if (!rightFreed) {
        // The right node kept records: go on from it.
        if (OSErr err = ReadTreeNode(cur, &buffer)) return err;
        if (NodeForwardLink(buffer) == right.Value()) cur = right;
      }
    }
  }
  return noErr;
}

OSErr ZBTree::PackStep(BTreeNodeNumber cur, BTreeNodeNumber right, bool leafLevel, bool* outRightFreed) {
  *outRightFreed = false;
  const UInt32 nodeSize = GetNodeSize();
  UInt8* c;
  if (OSErr err = ReadTreeNode(cur, &c)) return err;
  const UInt16 curCount = NodeRecordCount(c);
  const UInt32 room = NodeFreeSpace(c, nodeSize);
  UInt8* r;
  {
    ZBTreeNodeLock pin(this, cur);
    if (OSErr err = ReadTreeNode(right, &r)) return err;
  }
  const UInt16 rightCount = NodeRecordCount(r);
  if (rightCount == 0) return kBTreeErrBadRecordCount;
  // The most of right's first records that fit into cur with their offsets.
  UInt16 take = rightCount;
  while (take > 0 && room < (UInt32(NodeOffset(r, nodeSize, take)) - kNodeDescriptorSize) + 2u * take) take--;
  if (take == 0) return noErr;

  JournalScope journal(this, true);
  if (OSErr err = GetNodeToChange(cur, &c)) return err;
  {
    ZBTreeNodeLock pin(this, cur);
    if (OSErr err = GetNodeToChange(right, &r)) return err;
  }
  // Append right's records 0..take-1 to cur.
  const UInt32 curFree = NodeOffset(c, nodeSize, curCount);
  const UInt32 moved = NodeOffset(r, nodeSize, take) - kNodeDescriptorSize;
  std::memcpy(c + curFree, r + kNodeDescriptorSize, moved);
  for (UInt32 e = 1; e <= take; e++)
    SetNodeOffset(c, nodeSize, curCount + e, UInt16(curFree + NodeOffset(r, nodeSize, e) - kNodeDescriptorSize));
  SetNodeRecordCount(c, UInt16(curCount + take));
  if (leafLevel) {
    MoveIterators(right, 0, cur, curCount);
    if (take < rightCount) MoveIterators(cur, UInt16(curCount + take), right, 0);
  }
  // Keep right's record 0, whose key its index record carries, and drop the
  // other moved ones; deleting record 0 then frees right or rewrites its key.
  if (take > 1) {
    const UInt32 from = NodeOffset(r, nodeSize, take);
    const UInt32 to = NodeOffset(r, nodeSize, 1);
    const UInt32 end = NodeOffset(r, nodeSize, rightCount);
    std::memmove(r + to, r + from, end - from);
    for (UInt32 e = take; e <= rightCount; e++)
      SetNodeOffset(r, nodeSize, e - take + 1, UInt16(NodeOffset(r, nodeSize, e) - (from - to)));
    SetNodeRecordCount(r, UInt16(rightCount - take + 1));
  }
  if (OSErr err = MarkNodeDirty(right)) return err;
  if (OSErr err = MarkNodeDirty(cur)) return err;
  if (OSErr err = DeleteFromNode(MakeTreePosition(right, 0))) return err;
  journal.Commit();
  *outRightFreed = take == rightCount;
  return noErr;
}

// ---------------------------------------------------------------------------
// Compaction

OSErr ZBTree::Compact(ZProgress* progress, bool onlyWhenUseful) {
  OSErr err = CompactSteps(progress, onlyWhenUseful);
  if (err == userCanceledErr) {
    OSErr flushErr = Flush();
    return flushErr != noErr ? flushErr : err;
  }
  if (err == noErr) err = Flush();
  if (err == noErr && progress != nullptr) err = progress->Finish();
  return err;
}

OSErr ZBTree::CompactSteps(ZProgress* progress, bool onlyWhenUseful) {
  if (progress != nullptr) {
    if (OSErr err = progress->SetMax(2 * (fHeader.totalNodes - fHeader.freeNodes))) return err;
  }
  if (OSErr err = PackNodes(progress)) return err;
  if (fHeader.rootNode == 0) return noErr;
  if (onlyWhenUseful && !RenumberingIsUseful()) return noErr;
  UInt16 next = 1;
  const BTreeNodeNumber oldRoot = fHeader.Root();
  BTreeNodeNumber root;
  if (OSErr err = RelocateNode(oldRoot, &next, &root)) return err;
  if (root != oldRoot) {
    fHeader.rootNode = root.Value();
    if (OSErr err = WriteHeaderFields(kHdrFieldRootNode)) return err;
    if (OSErr err = Flush()) return err;
  }
  if (progress != nullptr) {
    if (OSErr err = progress->Advance(1)) return err;
  }
  if (fHeader.treeDepth > 1) return RenumberChildren(root, UInt16(fHeader.treeDepth), &next, progress);
  return noErr;
}

// Renumbering can only help when a node number below the used count is
// free: otherwise the used nodes already take the lowest numbers.
bool ZBTree::RenumberingIsUseful() const {
  if (fNodeMap == nullptr || fHeader.freeNodes >= fHeader.totalNodes) return false;
  const UInt32 used = fHeader.totalNodes - fHeader.freeNodes;
  return FindFirstClearBit(*fNodeMap, used, 1, nullptr);
}

OSErr ZBTree::RenumberChildren(BTreeNodeNumber parent, UInt16 levels, UInt16* ioNext, ZProgress* progress) {
  if (levels > kBTreeMaxDepth) return kBTreeErrTooDeep;
  UInt8* buffer;
  if (OSErr err = ReadTreeNode(parent, &buffer)) return err;
  if (NodeKind(buffer) != kBTIndexNode) return kBTreeErrBadKind;
  const UInt16 count = NodeRecordCount(buffer);
  for (UInt16 i = 0; i < count; i++) {
    // Read again: the children moved so far may have replaced its buffer.
    if (OSErr err = ReadTreeNode(parent, &buffer)) return err;
    if (i >= NodeRecordCount(buffer)) return kBTreeErrBadIndex;
    BTreeNodeNumber child;
    if (OSErr err = IndexChild(buffer, i, &child)) return err;
    BTreeNodeNumber moved;
    {
      ZBTreeNodeLock pin(this, parent);
      if (pin.GetNode() != parent) return kCacheErrNotCached;
      if (OSErr err = RelocateNode(child, ioNext, &moved)) return err;
      if (moved != child) {
        if (OSErr err = GetNode(parent, &buffer)) return err;
        UInt8* record;
        UInt32 length;
        if (OSErr err = GetRecordInNode(buffer, i, &record, &length)) return err;
        PutBE32(record + KeySize(record), moved.Value());
        if (OSErr err = MarkNodeDirty(parent)) return err;
        if (OSErr err = Flush()) return err;
      }
    }
    if (progress != nullptr) {
      if (OSErr err = progress->Advance(1)) return err;
    }
    if (levels > 2) {
      if (OSErr err = RenumberChildren(moved, UInt16(levels - 1), ioNext, progress)) return err;
    }
  }
  return noErr;
}

OSErr ZBTree::RelocateNode(BTreeNodeNumber node, UInt16* ioNext, BTreeNodeNumber* outNode) {
  *outNode = node;
  if (node.IsNone() || node.Value() >= fHeader.totalNodes || fNodeMap == nullptr) return kBTreeErrBadNode;
  const UInt16 next = *ioNext;
  if (node.Value() < next) return noErr;
  if (node.Value() == next) {
    *ioNext = UInt16(next + 1);
    return noErr;
  }
  UInt32 bit;
  if (!FindFirstClearBit(*fNodeMap, node.Value(), next, &bit)) {
    *ioNext = UInt16(node.Value() + 1);
    return noErr;
  }
  *ioNext = UInt16(bit + 1);
  const BTreeNodeNumber target(static_cast<UInt16>(bit));

  const UInt32 nodeSize = GetNodeSize();
  UInt8* source;
  if (OSErr err = GetNode(node, &source)) return err;
  const SInt8 kind = NodeKind(source);
  const UInt8 height = NodeHeight(source);
  if (kind != kBTLeafNode && kind != kBTIndexNode) return kBTreeErrBadKind;
  if (kind == kBTLeafNode ? height != 1 : (height < 2 || SInt32(height) > fHeader.treeDepth))
    return kBTreeErrBadHeight;
  const bool leaf = kind == kBTLeafNode;
  const UInt32 forward = NodeForwardLink(source), backward = NodeBackwardLink(source);
  if (forward != 0 && !IsTreeNodeNumber(forward)) return kBTreeErrBadForwardLink;
  if (backward != 0 && !IsTreeNodeNumber(backward)) return kBTreeErrBadBackwardLink;
  {
    ZBTreeNodeLock pin(this, node);
    if (pin.GetNode() != node) return kCacheErrNotCached;
    UInt8* destination;
    if (OSErr err = GetNodeForWrite(target, &destination)) return err;
    std::memcpy(destination, source, nodeSize);
    if (OSErr err = MarkNodeDirty(target)) return err;
    std::memset(source, 0, nodeSize);
    if (OSErr err = MarkNodeDirty(node)) return err;
  }
  UInt16 mask = 0;
  if (forward != 0) {
    UInt8* q;
    if (OSErr err = GetNode(BTreeNodeNumber(UInt16(forward)), &q)) return err;
    SetNodeBackwardLink(q, target);
    if (OSErr err = MarkNodeDirty(BTreeNodeNumber(UInt16(forward)))) return err;
  } else if (leaf) {
    fHeader.lastLeafNode = target.Value();
    mask |= kHdrFieldLastLeaf;
  }
  if (backward != 0) {
    UInt8* p;
    if (OSErr err = GetNode(BTreeNodeNumber(UInt16(backward)), &p)) return err;
    SetNodeForwardLink(p, target);
    if (OSErr err = MarkNodeDirty(BTreeNodeNumber(UInt16(backward)))) return err;
  } else if (leaf) {
    fHeader.firstLeafNode = target.Value();
    mask |= kHdrFieldFirstLeaf;
  }
  if (OSErr err = WriteHeaderFields(mask)) return err;
  if (OSErr err = MarkNodeFree(node)) return err;
  if (OSErr err = MarkNodeUsed(target)) return err;
  *outNode = target;
  if (leaf) MoveIterators(node, 0, target, 0);
  return noErr;
}

// ---------------------------------------------------------------------------
// Iterators

void ZBTree::MoveIterators(BTreeNodeNumber node, UInt16 fromIndex, BTreeNodeNumber toNode, UInt16 toIndex) {
  for (ZBTreeIterator* it = fIterators; it != nullptr; it = it->fNext) {
    if (it->fPosition == 0 || PositionNode(it->fPosition) != node) continue;
    const UInt16 index = PositionIndex(it->fPosition);
    if (index < fromIndex) continue;
    it->fPosition = MakeTreePosition(toNode, UInt16(index + (toIndex - fromIndex)));
  }
}

void ZBTree::ResetIterators() {
  for (ZBTreeIterator* it = fIterators; it != nullptr; it = it->fNext) it->SetBeforeFirst();
}

void ZBTree::IteratorsAfterDelete(BTreeNodeNumber node, UInt16 index, BTreeNodeNumber backLink, UInt16 oldCount) {
  if (index > 0) {
    MoveIterators(node, index, node, UInt16(index - 1));
    return;
  }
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
  MoveIterators(node, 0, backLink, UInt16(backCount - 1));
  if (oldCount > 1) MoveIterators(backLink, backCount, node, 0);
}
