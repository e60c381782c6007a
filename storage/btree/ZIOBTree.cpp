/*
 * Keeps a B-tree in a file, reached through a view that divides the file into node-sized chunks
 * and a node cache on top of that view. Opening reads the header straight from the file, because
 * the view cannot be built before the node size is known. The allocation map exists twice: in
 * memory as fNodeMap, and as bits in the header node and the chained map nodes, whose numbers
 * fMapNodes keeps in chain order. Code that changes the map has to keep both in step, and growing
 * the tree may add map nodes to the chain.
 */
#include "storage/btree/ZIOBTree.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/BitMaps.h"
#include "foundation/MemoryUtilities.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/cache/ZIOCache.h"
#include "storage/io/ZChunkedIO.h"
#include "storage/io/ZIO.h"

namespace {

// Cache sizes in units of 512 bytes, indexed by size class; WantedCacheBlocks converts them to
// nodes.
const UInt32 kCacheUnits[ZIOBTree::kCacheSizeClasses] = {256, 8, 32, 4096, 65536};

// The first 512 bytes of a tree file hold everything the open needs.
const UInt32 kHeaderReadSize = 512;

// How much a node found on the map chain looks like a map node.
int MapNodeScore(const UInt8* node, UInt32 nodeSize, bool first, UInt32 number, UInt32 previous) {
  // The best score is 10 and LoadNodeMap asks for 7. A node whose only flaw is its kind scores 8
  // and is accepted; if its record count is wrong too, it scores 6 and is refused.
  int score = 0;
  if (NodeKind(node) == kBTMapNode) score += 2;
  if (NodeBackwardLink(node) == 0) score += 1;
  if (NodeHeight(node) == 0) score += 1;
  if (NodeRecordCount(node) == 1) score += 2;
  // The second entry of the offset table at the node's end tells where free space starts. In a
  // 512-byte node, 508 and 506 are accepted; AddMapNodes writes the latter.
  const UInt32 freeOffset = GetBE16(node + nodeSize - 4);
  if (freeOffset == nodeSize - 4 || freeOffset == nodeSize - 6) score += 3;
  if (first || number > previous) score += 1;
  return score;
}

}  // namespace

ZIOBTree::ZIOBTree(ZIO* file, ZBTreeRecord* descriptor, UInt8 cacheSizeClass, UInt16 growthIncrement)
    : ZBTree(descriptor, cacheSizeClass, growthIncrement),
      fFile(file),
      fNodeView(nullptr),
      fFlushAttachment(nullptr),
      fRecheck(false),
      fCheckLevel(0) {
  if (fFile != nullptr) fFile->Retain();
}

ZIOBTree::~ZIOBTree() {
  // The cache goes first because it was built on the node view and the flush attachment released
  // below. Clearing the pointer keeps a dangling one from the base destructor, which runs
  // afterwards.
  if (fNodeCache != nullptr) {
    fNodeCache->FlushAll();
    delete fNodeCache;
    fNodeCache = nullptr;
  }
  if (fFlushAttachment != nullptr) fFlushAttachment->Release();
  if (fNodeView != nullptr) fNodeView->Release();
  if (fFile != nullptr) fFile->Release();
}

OSErr ZIOBTree::Create(ZIOBTree** outTree, ZIO* file, ZBTreeRecord* descriptor, UInt8 cacheSizeClass,
                       UInt16 growthIncrement) {
  *outTree = nullptr;
  if (file == nullptr) return paramErr;
  ZIOBTree* tree = new (std::nothrow) ZIOBTree(file, descriptor, cacheSizeClass, growthIncrement);
  if (tree == nullptr) return MemErrorOrFull();
  // A failed open deletes the half-built tree, whose destructor copes with members that are still
  // null, and *outTree stays null.
  if (OSErr err = tree->Open()) {
    delete tree;
    return err;
  }
  *outTree = tree;
  return noErr;
}

OSErr ZIOBTree::Open() {
  if (OSErr err = ReadHeaderNode()) return err;
  fNodeView = new (std::nothrow) ZChunkedIO(fFile, fHeader.nodeSize);
  if (fNodeView == nullptr) return MemErrorOrFull();
  return FinishOpen();
}

// The cast holds because SetCacheSize installs only a ZIOCache in fNodeCache.
ZIOCache* ZIOBTree::IOCache() const { return static_cast<ZIOCache*>(fNodeCache); }

OSErr ZIOBTree::ReadHeaderNode() {
  UInt8 bytes[kHeaderReadSize];
  UInt32 got = 0;
  if (OSErr err = fFile->ReadAt(bytes, 0, kHeaderReadSize, &got)) return err;
  if (got < kHeaderReadSize) return eofErr;
  ReadHeaderCopy(bytes + kHeaderRecordOffset, &fHeader);
  const UInt32 attributes = GetBE32(bytes + kHeaderRecordOffset + kHdrAttributes);
  fBigKeys = (attributes & kBTBigKeysMask) != 0;
  fVariableIndexKeys = (attributes & kBTVariableIndexKeysMask) != 0;
  if (!IsValidNodeSize(fHeader.nodeSize)) {
    // Zeroing the size keeps a refused value from being taken for a usable node size later.
    fHeader.nodeSize = 0;
    return kBTreeErrBadNodeSize;
  }
  return noErr;
}

// ---------------------------------------------------------------------------
// Store and cache

bool ZIOBTree::IsWritable() { return fFile != nullptr && fFile->IsWritable(); }

OSErr ZIOBTree::SetFile(ZIO* file) {
  if (file == nullptr) return paramErr;
  if (file != fFile) {
    // The new file's header is checked before anything is switched, so a short file or a different
    // node size leaves the tree on its old file. Passing the current file again skips this and
    // only hands the view to the cache once more.
    UInt8 bytes[kHeaderReadSize];
    UInt32 got = 0;
    if (OSErr err = file->ReadAt(bytes, 0, kHeaderReadSize, &got)) return err;
    if (got < kHeaderReadSize) return eofErr;
    if (GetBE16(bytes + kHeaderRecordOffset + kHdrNodeSize) != fHeader.nodeSize) return kBTreeErrBadNodeSize;
    fNodeView->SetProxy(file);
    fNodeView->SetWritable(file->IsWritable());
    file->Retain();
    fFile->Release();
    fFile = file;
  }
  return fNodeCache != nullptr ? IOCache()->SetIO(fNodeView) : OSErr(noErr);
}

void ZIOBTree::SetCacheFlushAttachment(ZCacheFlushAttachment* attachment) {
  if (attachment == fFlushAttachment) return;
  // The tree keeps its own reference, because SetCacheSize passes the attachment to each cache it
  // creates later.
  if (attachment != nullptr) attachment->Retain();
  if (fFlushAttachment != nullptr) fFlushAttachment->Release();
  fFlushAttachment = attachment;
  if (fNodeCache != nullptr) IOCache()->SetFlushAttachment(attachment);
}

// Converts the class's size to nodes, at least 4 but never more than the tree has. Class 3 with
// 4,096-byte nodes gives 4096 / 8 = 512; class 1 gives 8 / 8 = 1, raised to 4, and a 3-node file
// lowers that to 3. An unknown class counts as class 0.
UInt64 ZIOBTree::WantedCacheBlocks(UInt8 cacheSizeClass, UInt32 nodeSize, UInt64 nodeCount) {
  UInt64 wanted = kCacheUnits[cacheSizeClass < kCacheSizeClasses ? cacheSizeClass : 0];
  const UInt32 perNode = nodeSize / 512;
  if (perNode > 1) wanted /= perNode;
  if (wanted < 4) wanted = 4;
  if (wanted > nodeCount) wanted = nodeCount;
  return wanted;
}

OSErr ZIOBTree::SetCacheSize(UInt8 cacheSizeClass) {
  if (cacheSizeClass >= kCacheSizeClasses) return paramErr;
  const UInt64 wanted = WantedCacheBlocks(cacheSizeClass, fNodeView->GetChunkSize(), fNodeView->GetChunkCount());
  fCacheSizeClass = cacheSizeClass;
  if (fNodeCache != nullptr) {
    const UInt64 capacity = UInt64(fNodeCache->GetBlocksPerBuffer()) * fNodeCache->GetBufferCount();
    // A cache within an eighth of the wanted size is kept: for 512 wanted nodes, a capacity from
    // 448 to 576 will do.
    if (capacity <= wanted + wanted / 8 && wanted <= capacity + wanted / 8) return noErr;
    // The old cache goes only once its changes are on disk and a new one
    // exists: a tree is never left without a cache.
    if (OSErr err = fNodeCache->FlushAll()) return err;
  }
  ZIOCache* cache;
  if (OSErr err = ZIOCache::Create(&cache, fNodeView, wanted, fFlushAttachment)) return err;
  delete fNodeCache;
  fNodeCache = cache;
  return noErr;
}

// ---------------------------------------------------------------------------
// Allocation map

OSErr ZIOBTree::LoadNodeMap() {
  // Rebuilds fMapNodes and fills fNodeMap from the tree's nodes: first the header's map record,
  // then the map nodes in the order of their forward links, until the bits cover totalNodes.
  fMapNodes.clear();
  if (OSErr err = ZBTree::LoadNodeMap()) return err;
  const UInt32 nodeSize = GetNodeSize();
  const UInt32 headerBytes = HeaderMapBits(nodeSize) / 8;
  const UInt32 mapNodeBytes = MapNodeBits(nodeSize) / 8;
  const UInt32 total = fHeader.totalNodes;
  const UInt32 mapBytes = UInt32(GetHandleSize(fNodeMap));

  UInt8* node;
  if (OSErr err = GetNode(BTreeNodeNumber(), &node)) return err;
  UInt32 copied = std::min(mapBytes, headerBytes);
  std::memcpy(*fNodeMap, node + kHeaderMapOffset, copied);
  UInt32 link = NodeForwardLink(node);
  UInt32 previous = 0;
  while (UInt64(copied) * 8 < total) {
    // Refusing repeated links, besides 0 and numbers past the end, keeps a chain that loops back
    // on itself from being walked forever.
    const bool repeated =
        std::find(fMapNodes.begin(), fMapNodes.end(), BTreeNodeNumber(UInt16(link))) != fMapNodes.end();
    if (link == 0 || link >= total || repeated) return kBTreeErrBadForwardLink;
    const BTreeNodeNumber number(static_cast<UInt16>(link));
    if (OSErr err = GetNode(number, &node)) return err;
    const bool textbook = NodeKind(node) == kBTMapNode && NodeHeight(node) == 0 && NodeRecordCount(node) == 1;
    // A node that is not quite regular may still pass on its score, so slightly deviant map nodes
    // do not keep the tree from opening.
    if (!textbook && MapNodeScore(node, nodeSize, fMapNodes.empty(), link, previous) < 7)
      return kBTreeErrBadForwardLink;
    fMapNodes.push_back(number);
    const UInt32 take = std::min(mapBytes - copied, mapNodeBytes);
    std::memcpy(*fNodeMap + copied, node + kMapNodeMapOffset, take);
    copied += take;
    previous = link;
    link = NodeForwardLink(node);
  }
  return noErr;
}

// Records one node's state in the map on disk, through the cache; fNodeMap is the caller's
// business. If the header held 2,048 bits and a map node 3,936, node 7000 would give j = 4952 /
// 3936 = 1 and bit 7000 - 2048 - 3936 = 1016 of the second map node. An empty holder stands for
// node 0, the header.
OSErr ZIOBTree::NodeMapChanged(BTreeNodeNumber node, bool inUse) {
  const UInt32 nodeSize = GetNodeSize();
  const UInt32 headerBits = HeaderMapBits(nodeSize);
  const UInt32 mapNodeBits = MapNodeBits(nodeSize);
  BTreeNodeNumber holder;
  UInt32 offset = kHeaderMapOffset, bit = node.Value();
  if (bit >= headerBits) {
    const UInt32 j = (bit - headerBits) / mapNodeBits;
    // A bit that no map node on disk holds would silently go unrecorded.
    if (j >= fMapNodes.size() || fMapNodes[j].IsNone()) return kBTreeErrBadForwardLink;
    holder = fMapNodes[j];
    offset = kMapNodeMapOffset;
    bit -= headerBits + j * mapNodeBits;
  }
  UInt8* buffer;
  if (OSErr err = GetNode(holder, &buffer)) return err;
  if (inUse)
    SetBit(buffer + offset, bit);
  else
    ClearBit(buffer + offset, bit);
  return MarkNodeDirty(holder);
}

// ---------------------------------------------------------------------------
// Header

OSErr ZIOBTree::WriteHeaderFields(UInt16 mask) {
  mask &= kHdrFieldAll;
  if (mask == 0) return noErr;
  UInt8* node;
  if (OSErr err = GetNode(BTreeNodeNumber(), &node)) return err;
  UInt8* record = node + kHeaderRecordOffset;
  // The loop relies on the plain fields' mask bits being adjacent, from tree depth up to free
  // nodes. The two key flags share the attributes word and are handled below.
  for (UInt16 bit = kHdrFieldTreeDepth; bit <= kHdrFieldFreeNodes; bit <<= 1)
    if (mask & bit) WriteHeaderField(fHeader, bit, record);
  if (mask & (kHdrFieldBigKeys | kHdrFieldVariableIndexKeys)) {
    // Reading the word first preserves the attribute bits that this class does not manage.
    UInt32 attributes = GetBE32(record + kHdrAttributes);
    if (mask & kHdrFieldBigKeys)
      attributes = fBigKeys ? attributes | kBTBigKeysMask : attributes & ~UInt32(kBTBigKeysMask);
    if (mask & kHdrFieldVariableIndexKeys)
      attributes = fVariableIndexKeys ? attributes | kBTVariableIndexKeysMask
                                      : attributes & ~UInt32(kBTVariableIndexKeysMask);
    PutBE32(record + kHdrAttributes, attributes);
  }
  return MarkNodeDirty(BTreeNodeNumber());
}

OSErr ZIOBTree::ReadHeader() {
  UInt8* node;
  if (OSErr err = GetNode(BTreeNodeNumber(), &node)) return err;
  // Decoding into a local keeps fHeader intact if the node size turns out to differ.
  BTreeHeaderRecord header;
  ReadHeaderCopy(node + kHeaderRecordOffset, &header);
  // The nodes are laid out in the size the tree was opened with.
  if (header.nodeSize != fHeader.nodeSize) return kBTreeErrBadNodeSize;
  fHeader = header;
  // Another writer may have grown the file meanwhile.
  if (fNodeCache != nullptr && fHeader.totalNodes > fNodeCache->GetBlockCount()) return IOCache()->SetIO(fNodeView);
  return noErr;
}

// ---------------------------------------------------------------------------
// Growing and emptying

OSErr ZIOBTree::Extend() {
  if (fGrowthIncrement == 0 || fNodeCache == nullptr || fNodeMap == nullptr) return kBTreeErrNoFreeNode;
  const UInt32 oldTotal = fHeader.totalNodes;
  // Node numbers are 16-bit: beyond 65,535 nodes the map would wrap and
  // hand out nodes in use.
  const UInt32 wantedTotal = oldTotal + fGrowthIncrement;
  if (wantedTotal > kBTreeMaxNodes) return kBTreeErrNoFreeNode;
  if (OSErr err = Flush()) return err;
  IOInfo settable = 0;
  if (OSErr err = fNodeView->GetInfo(kIOInfoLengthSettable, &settable)) return err;
  if (settable == 0) return kBTreeErrNoFreeNode;
  OSErr err = fNodeView->SetChunkCount(wantedTotal);
  if (err == kIOErrFixedLength) return kBTreeErrNoFreeNode;
  if (err) return err;
  const UInt64 chunks = fNodeView->GetChunkCount();
  if (chunks <= oldTotal) return kBTreeErrNoFreeNode;
  // Every node the store gave belongs to the tree (a volume grows its files
  // in whole allocation blocks), so that the header's count matches the
  // file; node numbers still stop at 16 bits.
  const UInt32 newTotal = UInt32(std::min<UInt64>(chunks, kBTreeMaxNodes));
  // The cache must learn the new length before AddMapNodes asks it for nodes past the old end.
  if ((err = IOCache()->SetIO(fNodeView))) return err;
  if ((err = ResizeHandle(fNodeMap, Size((newTotal + 7) / 8)))) return err;
  // The new nodes must read as free before AddMapNodes searches the map. Growing from 100 nodes to
  // 112 needs (112 + 7) / 8 = 14 bytes, clears bits 100 to 111 and adds 12 to the free count.
  ClearBitRange(*fNodeMap, oldTotal, newTotal - oldTotal);
  fHeader.freeNodes += newTotal - oldTotal;
  fHeader.totalNodes = newTotal;
  if ((err = WriteHeaderFields(kHdrFieldTotalNodes | kHdrFieldFreeNodes))) return err;
  if ((err = AddMapNodes(oldTotal, newTotal))) return err;
  return Flush();
}

// Lengthens the chain of map nodes until it has a bit for each of newTotal nodes. The map nodes
// are taken from the tree's own free nodes, so Extend must already have resized fNodeMap and
// raised the free count.
OSErr ZIOBTree::AddMapNodes(UInt32, UInt32 newTotal) {
  const UInt32 nodeSize = GetNodeSize();
  const UInt32 mapNodeBits = MapNodeBits(nodeSize);
  // What the map on disk holds now: the header's record and every map node
  // of the chain, whether or not the nodes it covers exist yet.
  const UInt64 capacity = UInt64(HeaderMapBits(nodeSize)) + UInt64(fMapNodes.size()) * mapNodeBits;
  if (newTotal <= capacity) return noErr;
  UInt64 needed = newTotal - capacity;
  // With no map nodes yet, the chain starts at the header: the first new node gets backward link
  // 0, and the header's forward link is set to it.
  BTreeNodeNumber last = fMapNodes.empty() ? BTreeNodeNumber() : fMapNodes.back();
  std::vector<BTreeNodeNumber> added;
  while (needed > 0) {
    UInt32 bit;
    if (!FindFirstClearBit(*fNodeMap, newTotal, 1, &bit)) return kBTreeErrNoFreeNode;
    const BTreeNodeNumber number(static_cast<UInt16>(bit));
    SetBit(*fNodeMap, bit);
    fHeader.freeNodes--;
    UInt8* node;
    if (OSErr err = GetNodeForWrite(number, &node)) return err;
    std::memset(node, 0, nodeSize);
    SetNodeBackwardLink(node, last);
    SetNodeKind(node, kBTMapNode);
    SetNodeRecordCount(node, 1);
    // Record 0 is the map itself; the second offset marks where free space starts, 6 bytes before
    // the node's end.
    SetNodeOffset(node, nodeSize, 0, kMapNodeMapOffset);
    SetNodeOffset(node, nodeSize, 1, UInt16(nodeSize - 6));
    if (OSErr err = MarkNodeDirty(number)) return err;
    if (OSErr err = GetNode(last, &node)) return err;
    SetNodeForwardLink(node, number);
    if (OSErr err = MarkNodeDirty(last)) return err;
    fMapNodes.push_back(number);
    added.push_back(number);
    last = number;
    // Taking the smaller value keeps the unsigned count from wrapping: with 3,936 bits per map
    // node, 5,000 missing bits go to 1,064 and then to 0.
    needed -= std::min<UInt64>(needed, mapNodeBits);
  }
  WriteHeaderFields(kHdrFieldFreeNodes);
  // These bits wait until the new nodes are in fMapNodes, since a map node's own bit may lie in
  // itself. If a header map of 2,048 bits is full, the first free node is 2048, whose bit is the
  // first one of the new map node.
  for (BTreeNodeNumber number : added) {
    if (OSErr err = NodeMapChanged(number, true)) return err;
  }
  return noErr;
}

// Empties the tree but keeps its map nodes, so the space they cover need not be mapped again.
// After the base class has done its part, the map on disk is cleared and the header and map nodes
// are marked in use again.
OSErr ZIOBTree::MakeEmpty() {
  if (OSErr err = ZBTree::MakeEmpty()) return err;
  const UInt32 nodeSize = GetNodeSize();
  SetBit(*fNodeMap, 0);
  UInt8* node;
  OSErr result = GetNode(BTreeNodeNumber(), &node);
  if (result == noErr) {
    std::memset(node + kHeaderMapOffset, 0, HeaderMapBits(nodeSize) / 8);
    // The top bit of the first byte is node 0, the header node, matching the bit set in fNodeMap
    // above.
    node[kHeaderMapOffset] = 0x80;
    result = MarkNodeDirty(BTreeNodeNumber());
  }
  for (size_t i = 0; i < fMapNodes.size() && result == noErr; i++) {
    result = GetNode(fMapNodes[i], &node);
    if (result != noErr) break;
    std::memset(node + kMapNodeMapOffset, 0, MapNodeBits(nodeSize) / 8);
    result = MarkNodeDirty(fMapNodes[i]);
  }
  // The map nodes stay in use.
  bool marked = false;
  // A separate pass is needed because one map node's bit may lie in another, which clearing in the
  // same loop could wipe out again.
  for (size_t i = 0; i < fMapNodes.size() && result == noErr; i++) {
    SetBit(*fNodeMap, fMapNodes[i].Value());
    if (fHeader.freeNodes > 0) fHeader.freeNodes--;
    marked = true;
    result = NodeMapChanged(fMapNodes[i], true);
  }
  if (marked) {
    // The free count is written even if marking stopped early, as it has been lowered by then; the
    // first error is the one kept.
    OSErr err = WriteHeaderFields(kHdrFieldFreeNodes);
    if (result == noErr) result = err;
  }
  // The flush runs even after a failure, and its own error is returned only if nothing failed
  // before.
  OSErr err = Flush();
  return result != noErr ? result : err;
}
