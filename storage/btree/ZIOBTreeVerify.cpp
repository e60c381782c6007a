// The consistency check of a tree kept in a store. It only reads: every
// node is fetched through the cache, every length, count and offset read
// from a node is checked against the node before anything is read through
// it, and every walk is bounded (ten levels, each node once per level, a
// fixed number of re-checks per node), so a damaged file gives problem
// reports, never a crash or a hang.
#include <algorithm>
#include <memory>
#include <new>

#include "foundation/BitMaps.h"
#include "foundation/MemoryUtilities.h"
#include "foundation/ZCompactStringList.h"
#include "foundation/ZGenericArray.h"
#include "foundation/ZProgress.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ZBTreeNodeLock.h"
#include "storage/btree/ZBTreeRecord.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZChunkedIO.h"

namespace {

// Problem codes the descriptors answer; the ones below 23034 leave a record
// that cannot be trusted.
bool IsProblemCode(OSErr code) { return code >= 23001 && code <= 23498; }

// The first entry of the offset table that breaks the rules: record 0 not
// at 14, or an entry not above the one before it or beyond its own place in
// the table. -1 when all are sound. *outUsable: the records whose two ends
// passed. Entry i is read only once entry i - 1 passed, which keeps every
// read inside the node (see the comment in the loop).
SInt32 FirstBadOffset(const UInt8* node, UInt32 nodeSize, UInt16 count, UInt16* outUsable) {
  *outUsable = 0;
  UInt32 previous = NodeOffset(node, nodeSize, 0);
  if (previous != kNodeDescriptorSize) return 0;
  for (UInt32 i = 1; i <= count; i++) {
    // Entry i - 1 lies at or above 14 + (i - 1) and at or below its place,
    // nodeSize - 2i, so entry i's place is above 11 + i.
    const UInt32 offset = NodeOffset(node, nodeSize, i);
    if (offset <= previous || offset > nodeSize - 2 * (i + 1)) {
      *outUsable = UInt16(i - 1);
      return SInt32(i);
    }
    previous = offset;
  }
  *outUsable = count;
  return -1;
}

// Where record i lies, when its two offsets still bound it inside the node:
// a sink may change a node while the walk is on it, so the table is read
// afresh and checked again for every record.
bool RecordRange(const UInt8* node, UInt32 nodeSize, UInt16 i, UInt32* outStart, UInt32* outLength) {
  if (2 * (UInt32(i) + 2) + kNodeDescriptorSize > nodeSize) return false;
  const UInt32 start = NodeOffset(node, nodeSize, i);
  const UInt32 end = NodeOffset(node, nodeSize, i + 1u);
  if (start < kNodeDescriptorSize || end <= start || end > nodeSize - 2 * (UInt32(i) + 2)) return false;
  *outStart = start;
  *outLength = end - start;
  return true;
}

// The node's number as the walk handles it.
BTreeNodeNumber Node(UInt32 n) { return BTreeNodeNumber(UInt16(n)); }

}  // namespace

// The nodes of one level and their first keys.
struct ZIOBTree::LevelLists {
  ZGenericArray<NodeKeyArrayRec> nodes;
  ZCompactStringList keys;

  OSErr Init(bool bigKeys) {
    if (OSErr err = nodes.Init(sizeof(NodeKeyArrayRec), 64, 0)) return err;
    return keys.Init(1024, bigKeys ? kCompactLongStrings : kCompactPascalStrings, 0);
  }
  void Clear() {
    nodes.RemoveAll();
    keys.RemoveAllStrings();
  }
};

// The previous leaf record, carried across node boundaries as a copy of its
// key, so that no node stays pinned between nodes.
struct ZIOBTree::LeafState {
  std::vector<UInt8> previousKey;
  bool havePrevious = false;
};

// ---------------------------------------------------------------------------
// Driver

OSErr ZIOBTree::Verify(ZProgress* progress) {
  if (OSErr err = CheckHeader(progress)) return err;
  const UInt32 total = fHeader.totalNodes;
  if (progress != nullptr) {
    const SInt64 used = SInt64(total) - SInt64(fHeader.freeNodes);
    const SInt64 steps = std::max<SInt64>(0, SInt64(fHeader.treeDepth) + used + 2);
    if (OSErr err = progress->SetMax(UInt32(std::min<SInt64>(steps, 0xFFFFFFFF)))) return err;
  }
  Handle reached = NewHandleClear(Size(std::max<UInt32>(1, (total + 7) / 8)));
  if (reached == nullptr) return MemErrorOrFull();
  UInt32 leafRecords = 0;
  OSErr result = VerifyTree(reached, progress, &leafRecords);
  if (result == noErr) result = CheckNodeMap(reached, progress);
  if (result == noErr) result = CheckCounts(reached, progress, leafRecords);
  DisposeHandle(reached);
  if (progress != nullptr) {
    const OSErr finished = progress->Finish();
    if (result == noErr) result = finished;
  }
  return result;
}

OSErr ZIOBTree::VerifyLeafChain(ZProgress* progress) {
  if (OSErr err = CheckHeader(progress)) return err;
  const BTreeHeaderRecord header = fHeader;
  if (header.treeDepth == 0 || header.firstLeafNode == 0 || header.firstLeafNode >= header.totalNodes)
    return ReportProblem(kBTreeErrBadFirstLeaf, 0, 0, kProblemInTree);
  Handle reached = NewHandleClear(Size(std::max<UInt32>(1, (header.totalNodes + 7) / 8)));
  if (reached == nullptr) return MemErrorOrFull();
  std::unique_ptr<LevelLists> below(new (std::nothrow) LevelLists);
  std::unique_ptr<LevelLists> here(new (std::nothrow) LevelLists);
  OSErr result = below && here ? OSErr(noErr) : MemErrorOrFull();
  if (result == noErr) result = below->Init(fBigKeys);
  if (result == noErr) result = here->Init(fBigKeys);
  UInt32 leafRecords = 0;
  if (result == noErr) {
    fCheckLevel = 1;
    fJudgeRecords = false;
    result = WalkLevel(1, UInt16(header.firstLeafNode), header.treeDepth == 1, reached, progress, below.get(),
                       here.get(), &leafRecords);
    fJudgeRecords = true;
    fCheckLevel = 0;
  }
  DisposeHandle(reached);
  if (result == noErr && leafRecords != header.leafRecords)
    result = ReportProblem(kBTreeErrBadLeafCount, 0, 0, kProblemInTree);
  return result;
}

OSErr ZIOBTree::ReportProblem(OSErr code, UInt16, UInt16, SInt16) {
  return code == kBTreeErrReservedField || code == kBTreeErrLongThread ? OSErr(noErr) : code;
}

bool ZIOBTree::IsExpectedNodeSize(UInt16 size) { return size == fHeader.nodeSize; }

// ---------------------------------------------------------------------------
// Header

OSErr ZIOBTree::CheckHeader(ZProgress*) {
  UInt8* node;
  if (OSErr err = GetNode(BTreeNodeNumber(), &node)) return err;
  const UInt32 nodeSize = GetNodeSize();
  // Copies of what is checked: the sink may fetch other nodes.
  const SInt8 kind = NodeKind(node);
  const UInt8 height = NodeHeight(node);
  const UInt16 count = NodeRecordCount(node);
  const UInt16 reserved = GetBE16(node + kNodeReserved);
  UInt16 offsets[4];
  for (UInt32 i = 0; i < 4; i++) offsets[i] = NodeOffset(node, nodeSize, i);
  BTreeHeaderRecord header;
  ReadHeaderCopy(node + kHeaderRecordOffset, &header);
  const UInt32 attributes = GetBE32(node + kHeaderRecordOffset + kHdrAttributes);

  auto check = [this](bool sound, OSErr code, UInt16 index) -> OSErr {
    return sound ? OSErr(noErr) : ReportProblem(code, 0, index, kProblemInTree);
  };
  if (OSErr a = check(kind == kBTHeaderNode, kBTreeErrBadKind, 0)) return a;
  if (OSErr a = check(height == 0, kBTreeErrBadHeight, 0)) return a;
  if (OSErr a = check(count == 3, kBTreeErrBadRecordCount, 0)) return a;
  const UInt32 expected[4] = {kHeaderRecordOffset, kUserRecordOffset, kHeaderMapOffset, nodeSize - 8};
  for (UInt16 i = 0; i < 4; i++) {
    if (offsets[i] != expected[i]) {
      if (OSErr a = ReportProblem(kBTreeErrBadOffsets, 0, i, kProblemInTree)) return a;
      break;
    }
  }
  if (OSErr a = check(IsExpectedNodeSize(header.nodeSize), kBTreeErrBadNodeSize, 0)) return a;
  if (OSErr a = check(header.totalNodes == fNodeView->GetChunkCount(), kBTreeErrBadTotalNodes, 0)) return a;
  const bool keyLengthSound = fDescriptor != nullptr
                                  ? header.maxKeyLength == fDescriptor->GetMaxKeyLength()
                                  : header.maxKeyLength >= 1 && (fBigKeys || header.maxKeyLength <= 255);
  if (!keyLengthSound) {
    // The walk locates fixed-size index keys' pointers with this length.
    fHeader.maxKeyLength = fDescriptor != nullptr ? fDescriptor->GetMaxKeyLength() : UInt16(255);
    if (OSErr a = ReportProblem(kBTreeErrBadMaxKeyLength, 0, 0, kProblemInTree)) return a;
  }
  const bool depthSound = header.treeDepth >= 0 && header.treeDepth <= SInt16(kBTreeMaxDepth) &&
                          UInt32(header.treeDepth) + 1 <= header.totalNodes;
  if (OSErr a = check(depthSound, kBTreeErrBadDepth, 0)) return a;
  if (fDescriptor != nullptr) {
    const bool flagsSound = ((attributes & kBTBigKeysMask) != 0) == fDescriptor->HasBigKeys() &&
                            ((attributes & kBTVariableIndexKeysMask) != 0) == fDescriptor->HasVariableIndexKeys();
    if (OSErr a = check(flagsSound, kBTreeErrBadAttributes, 0)) return a;
  }
  return check(reserved == 0, kBTreeErrReservedField, 0);
}

// ---------------------------------------------------------------------------
// The walk

OSErr ZIOBTree::VerifyTree(Handle reached, ZProgress* progress, UInt32* outLeafRecords) {
  *outLeafRecords = 0;
  const BTreeHeaderRecord header = fHeader;
  if (header.treeDepth == 0) {
    const int set = (header.rootNode != 0) + (header.firstLeafNode != 0) + (header.lastLeafNode != 0) +
                    (header.leafRecords != 0);
    if (set >= 2)
      return ReportProblem(header.rootNode != 0 ? kBTreeErrBadDepth : kBTreeErrBadRoot, 0, 0, kProblemInTree);
    if (header.rootNode != 0) return ReportProblem(kBTreeErrBadRoot, 0, 0, kProblemInTree);
    if (header.firstLeafNode != 0) return ReportProblem(kBTreeErrBadFirstLeaf, 0, 0, kProblemInTree);
    if (header.lastLeafNode != 0) return ReportProblem(kBTreeErrBadLastLeaf, 0, 0, kProblemInTree);
    return noErr;
  }

  std::vector<UInt16> path;
  if (OSErr err = DescendLeftmostPath(progress, &path)) return err;
  if (SInt32(path.size()) != header.treeDepth) {
    if (OSErr a = ReportProblem(kBTreeErrBadDepth, 0, 0, kProblemInTree)) return a;
  }
  if (!path.empty() && path.back() != header.firstLeafNode) {
    if (OSErr a = ReportProblem(kBTreeErrBadFirstLeaf, 0, 0, kProblemInTree)) return a;
  }

  std::unique_ptr<LevelLists> below(new (std::nothrow) LevelLists);
  std::unique_ptr<LevelLists> here(new (std::nothrow) LevelLists);
  if (below == nullptr || here == nullptr) return MemErrorOrFull();
  if (OSErr err = below->Init(fBigKeys)) return err;
  if (OSErr err = here->Init(fBigKeys)) return err;

  OSErr result = noErr;
  for (UInt16 level = 1; level <= path.size() && result == noErr; level++) {
    std::swap(below, here);
    here->Clear();
    fCheckLevel = level;
    result = WalkLevel(level, path[path.size() - level], level == path.size(), reached, progress, below.get(),
                       here.get(), outLeafRecords);
  }
  fCheckLevel = 0;
  return result;
}

OSErr ZIOBTree::DescendLeftmostPath(ZProgress* progress, std::vector<UInt16>* path) {
  const UInt32 nodeSize = GetNodeSize();
  const UInt32 total = fHeader.totalNodes;
  UInt32 node = fHeader.rootNode;
  if (node == 0 || node >= total) return ReportProblem(kBTreeErrBadRoot, 0, 0, kProblemInTree);
  UInt32 parent = 0;
  for (;;) {
    UInt8* buffer;
    if (OSErr err = GetNode(Node(node), &buffer)) return err;
    if (progress != nullptr) {
      if (OSErr err = progress->Advance(1)) return err;
    }
    // Room for record 0's key: above the descriptor, below the table's
    // first two entries.
    const UInt32 room = nodeSize - 4 - kNodeDescriptorSize;
    const UInt8* firstKey = buffer + kNodeDescriptorSize;
    auto firstKeyFits = [&]() { return NodeRecordCount(buffer) > 0 && KeyFits(firstKey, room); };
    int score = 0;
    if (NodeKind(buffer) == kBTLeafNode || NodeKind(buffer) == kBTIndexNode) score++;
    if (NodeHeight(buffer) >= 1 && NodeHeight(buffer) <= 9) score++;
    if (NodeRecordCount(buffer) >= 2 && NodeRecordCount(buffer) <= 499) score++;
    if (NodeOffset(buffer, nodeSize, 0) == kNodeDescriptorSize) score++;
    if (TestBit(*fNodeMap, node)) score++;
    if (score < 3) {
      OSErr answer;
      if (parent == 0) {
        answer = ReportProblem(kBTreeErrBadRoot, UInt16(node), 0, kProblemInTree);
      } else {
        OSErr code = kBTreeErrBadChild;
        if (fDescriptor != nullptr && firstKeyFits()) {
          if (OSErr e = fDescriptor->ValidateIndexKey(firstKey)) code = e;
        }
        answer = ReportProblem(code, UInt16(parent), 0, kProblemInIndex);
      }
      if (answer != noErr) return answer;
      if (OSErr err = GetNode(Node(node), &buffer)) return err;
      firstKey = buffer + kNodeDescriptorSize;
    }
    if (path->size() == kBTreeMaxDepth) return ReportProblem(kBTreeErrTooDeep, 0, 0, kProblemInTree);
    path->push_back(UInt16(node));
    if (NodeKind(buffer) == kBTLeafNode) return noErr;

    // An index node: its first record leads to the next level.
    if (!firstKeyFits()) return ReportProblem(kBTreeErrBadKey, UInt16(node), 0, kProblemInIndex);
    if (fDescriptor != nullptr) {
      if (OSErr e = fDescriptor->ValidateIndexKey(firstKey)) {
        if (OSErr a = ReportProblem(e, UInt16(node), 0, kProblemInIndex)) return a;
        if (OSErr err = GetNode(Node(node), &buffer)) return err;
        firstKey = buffer + kNodeDescriptorSize;
        if (!firstKeyFits()) return noErr;
      }
    }
    UInt32 keySize;
    if (fVariableIndexKeys) {
      keySize = KeySize(firstKey);
    } else {
      const UInt32 maximum = fDescriptor != nullptr ? fDescriptor->GetMaxKeyLength() : fHeader.maxKeyLength;
      keySize = fBigKeys ? (maximum + 3) & ~UInt32(1) : (maximum + 2) & ~UInt32(1);
    }
    const UInt32 pointerAt = kNodeDescriptorSize + keySize;
    const UInt32 child = pointerAt + 4 <= nodeSize - 4 ? GetBE32(buffer + pointerAt) : 0;
    if (child == 0 || child >= total) return ReportProblem(kBTreeErrBadChild, UInt16(node), 0, kProblemInIndex);
    parent = node;
    node = child;
  }
}

bool ZIOBTree::KeyFits(const UInt8* key, UInt32 room) const {
  const UInt32 field = fBigKeys ? 2 : 1;
  if (room < field) return false;
  const UInt32 bytes = field + (fBigKeys ? UInt32(GetBE16(key)) : UInt32(key[0]));
  return bytes <= room;
}

OSErr ZIOBTree::WalkLevel(UInt16 level, UInt16 start, bool top, Handle reached, ZProgress* progress,
                          LevelLists* below, LevelLists* here, UInt32* ioLeafRecords) {
  const UInt32 nodeSize = GetNodeSize();
  const UInt32 total = fHeader.totalNodes;
  const bool leaves = level == 1;
  const SInt16 kind = leaves ? kProblemInLeaf : kProblemInIndex;
  const UInt8 emptyKey[2] = {0, 0};
  LeafState leafState;
  UInt32 nextChild = 0;
  UInt16 previous = 0, last = 0, lastCount = 0;
  UInt32 n = start;
  while (n != 0) {
    UInt8* node;
    if (OSErr err = GetNode(Node(n), &node)) return err;
    // Pinned while the sink runs, which may fetch other nodes.
    ZBTreeNodeLock lock(this, Node(n));
    if (progress != nullptr) {
      if (OSErr err = progress->Advance(1)) return err;
    }
    // Each of these ends the level; a 0 answer goes on with the next one.
    if (NodeHeight(node) != level) return ReportProblem(kBTreeErrBadHeight, UInt16(n), 0, kind);
    if (NodeKind(node) != (leaves ? kBTLeafNode : kBTIndexNode))
      return ReportProblem(kBTreeErrBadKind, UInt16(n), 0, kind);
    if (previous != 0 && TestBit(*reached, n)) return ReportProblem(kBTreeErrBadForwardLink, previous, 0, kind);
    if (NodeBackwardLink(node) != previous) {
      const OSErr answer = ReportProblem(kBTreeErrBadBackwardLink, UInt16(n), 0, kind);
      if (answer != kBTreeGoOnAfterBackLink) return answer;
    }
    const UInt32 forward = NodeForwardLink(node);
    if (forward >= total) return ReportProblem(kBTreeErrBadForwardLink, UInt16(n), 0, kind);
    // The root is alone on its level: records beside it are out of the
    // searches' reach.
    if (top && previous == 0 && forward != 0) {
      if (OSErr a = ReportProblem(kBTreeErrBadRoot, UInt16(n), 0, kind)) return a;
    }

    const UInt16 count = NodeRecordCount(node);
    if (count == 0) {
      if (OSErr a = ReportProblem(kBTreeErrBadRecordCount, UInt16(n), 0, kind)) return a;
    }
    UInt16 usable;
    const SInt32 bad = FirstBadOffset(node, nodeSize, count, &usable);
    if (bad >= 0) {
      if (OSErr a = ReportProblem(kBTreeErrBadOffsets, UInt16(n), UInt16(bad), kind)) return a;
    }
    if (GetBE16(node + kNodeReserved) != 0) {
      if (OSErr a = ReportProblem(kBTreeErrReservedField, UInt16(n), 0, kind)) return a;
    }
    if (!leaves) {
      if (OSErr a = CheckIndexRecords(UInt16(n), usable, below, &nextChild)) return a;
    } else {
      if (fDescriptor != nullptr) {
        if (OSErr a = CheckLeafRecords(UInt16(n), count, usable, &leafState)) return a;
      }
      *ioLeafRecords += count;
    }

    // The sink may have changed the node: take its first key as it is now.
    if (OSErr err = GetNode(Node(n), &node)) return err;
    UInt32 keyOffset = 0;
    if (fDescriptor != nullptr) {
      UInt16 firstUsable;
      FirstBadOffset(node, nodeSize, NodeRecordCount(node), &firstUsable);
      const UInt8* key = node + kNodeDescriptorSize;
      const bool fits = firstUsable > 0 && KeyFits(key, NodeOffset(node, nodeSize, 1) - kNodeDescriptorSize);
      if (OSErr err = here->keys.AppendString(fits ? key : emptyKey, &keyOffset)) return err;
    }
    const NodeKeyArrayRec entry = {UInt16(n), keyOffset};
    if (OSErr err = here->nodes.Append(&entry)) return err;
    SetBit(*reached, n);
    last = UInt16(n);
    lastCount = count;
    previous = UInt16(n);
    n = forward;
  }
  if (!leaves) {
    if (nextChild < below->nodes.GetCount()) return ReportProblem(kBTreeErrBadChild, last, lastCount, kind);
  } else if (last != fHeader.lastLeafNode) {
    return ReportProblem(kBTreeErrBadLastLeaf, last, 0, kind);
  }
  return noErr;
}

OSErr ZIOBTree::CheckIndexRecords(UInt16 n, UInt16 usable, LevelLists* below, UInt32* ioNextChild) {
  const UInt32 nodeSize = GetNodeSize();
  UInt8* node;
  if (OSErr err = GetNode(Node(n), &node)) return err;
  for (UInt16 k = 0; k < usable; k++) {
    // Fetched again each time: the sink may have fetched other nodes.
    if (k > 0) {
      if (OSErr err = GetNode(Node(n), &node)) return err;
    }
    UInt32 start, length;
    if (!RecordRange(node, nodeSize, k, &start, &length)) break;
    const UInt8* key = node + start;
    if (*ioNextChild >= below->nodes.GetCount()) {
      if (OSErr a = ReportProblem(kBTreeErrBadChild, n, k, kProblemInIndex)) return a;
      continue;
    }
    const NodeKeyArrayRec child = *below->nodes.ItemPtr((*ioNextChild)++);
    if (!KeyFits(key, length)) {
      if (OSErr a = ReportProblem(kBTreeErrBadKey, n, k, kProblemInIndex)) return a;
      continue;
    }
    const UInt32 keySize = KeySize(key);
    const bool pointerFits = keySize + 4 <= length;
    const UInt32 pointer = pointerFits ? GetBE32(key + keySize) : 0;
    // Compared before any report, while the key is sure to be in place.
    const bool sameKey = fDescriptor == nullptr ||
                         fDescriptor->CompareKeys(key, below->keys.PtrAtOffset(child.keyOffset)) == 0;
    const OSErr keyCode = fDescriptor != nullptr ? fDescriptor->ValidateIndexKey(key) : OSErr(noErr);
    if (keyCode != noErr) {
      if (OSErr a = ReportProblem(keyCode, n, k, kProblemInIndex)) return a;
    }
    if (keySize + 4 != length) {
      if (OSErr a = ReportProblem(kBTreeErrBadRecordLength, n, k, kProblemInIndex)) return a;
    }
    if (pointerFits && pointer != child.node) {
      if (OSErr a = ReportProblem(kBTreeErrBadChild, n, k, kProblemInIndex)) return a;
    }
    if (!sameKey) {
      if (OSErr a = ReportProblem(kBTreeErrBadKey, n, k, kProblemInIndex)) return a;
    }
  }
  return noErr;
}

OSErr ZIOBTree::CheckLeafRecords(UInt16 n, UInt16 count, UInt16 usable, LeafState* state) {
  const UInt32 nodeSize = GetNodeSize();
  const UInt16 fixedSize = fDescriptor->GetFixedRecordSize();
  const UInt32 recheckLimit = 4 * UInt32(count);
  UInt32 rechecks = 0;
  UInt8* node;
  if (OSErr err = GetNode(Node(n), &node)) return err;
  const UInt8* previous = state->havePrevious ? state->previousKey.data() : nullptr;

  // After the sink accepted a problem in a record that is to be checked
  // again: the node as the sink left it.
  auto reread = [&]() -> OSErr {
    if (++rechecks > recheckLimit) return kBTreeErrTooManyRechecks;
    if (OSErr err = GetNode(Node(n), &node)) return err;
    FirstBadOffset(node, nodeSize, std::min(count, NodeRecordCount(node)), &usable);
    return noErr;
  };

  UInt16 v = 0;
  while (v < usable) {
    UInt32 start, length;
    if (!RecordRange(node, nodeSize, v, &start, &length)) break;
    const UInt8* key = node + start;
    bool fits = KeyFits(key, length);
    bool problem = false, lengthFailed = false;
    if (!fits) {
      // Neither the descriptor nor the key order may read such a key.
      if (OSErr a = ReportProblem(kBTreeErrBadKey, n, v, kProblemInLeaf)) return a;
      problem = true;
    } else if (fJudgeRecords) {
      bool trusted = true, waived = false;
      if (fixedSize != 0 && length != fixedSize) {
        if (OSErr a = ReportProblem(kBTreeErrBadRecordLength, n, v, kProblemInLeaf)) return a;
        problem = true;
      }
      UInt16 prescribed = UInt16(length);
      const OSErr code = fDescriptor->ValidateLeafRecord(key, &prescribed);
      if (IsProblemCode(code)) {
        trusted = code >= 23034;
        waived = code == kBTreeErrLongThread;
        if (OSErr a = ReportProblem(code, n, v, kProblemInLeaf)) return a;
        problem = true;
      } else if (code != noErr) {
        return code;
      }
      if ((trusted || fRecheck) && !waived && ((UInt32(prescribed) + 1) & ~UInt32(1)) != length) {
        // Checked again only when the sink changed the record: the same
        // bytes can only fail the same way, and a sink that merely lets the
        // problem pass wants the walk to go on.
        const std::vector<UInt8> before(key, key + length);
        if (OSErr a = ReportProblem(kBTreeErrBadRecordLength, n, v, kProblemInLeaf)) return a;
        problem = true;
        if (OSErr err = GetNode(Node(n), &node)) return err;
        lengthFailed = NodeOffset(node, nodeSize, v) != start || NodeOffset(node, nodeSize, v + 1u) != start + length ||
                       !std::equal(before.begin(), before.end(), node + start);
      }
    }
    if (problem && (fRecheck || lengthFailed)) {
      if (OSErr err = reread()) return err;
      continue;
    }
    if (problem) {
      // The sink may have fetched other nodes, or changed this one.
      if (OSErr err = GetNode(Node(n), &node)) return err;
      if (!RecordRange(node, nodeSize, v, &start, &length)) break;
      key = node + start;
      fits = fits && KeyFits(key, length);
    }
    // A sink may also have changed the previous key of this node.
    if (previous != nullptr && previous != state->previousKey.data() &&
        !KeyFits(previous, UInt32(node + nodeSize - previous)))
      previous = nullptr;
    if (fits) {
      if (previous != nullptr) {
        const SInt32 order = fDescriptor->CompareKeys(previous, key);
        if (order >= 0) {
          if (OSErr a = ReportProblem(order == 0 ? kBTreeErrEqualKeys : kBTreeErrKeyOrder, n, v, kProblemInLeaf))
            return a;
          if (OSErr err = GetNode(Node(n), &node)) return err;
          if (!RecordRange(node, nodeSize, v, &start, &length) || !KeyFits(node + start, length)) break;
          key = node + start;
          if (fRecheck) {
            // From record 1 again, with record 0 as the previous record.
            if (OSErr err = reread()) return err;
            const UInt8* first = node + kNodeDescriptorSize;
            previous = usable > 0 && KeyFits(first, NodeOffset(node, nodeSize, 1) - kNodeDescriptorSize) ? first
                                                                                                        : nullptr;
            v = 1;
            continue;
          }
        }
      }
      previous = key;
    }
    v++;
  }
  // The last key goes on to the next node as a copy.
  if (previous != nullptr && previous != state->previousKey.data() &&
      KeyFits(previous, UInt32(node + nodeSize - previous))) {
    const UInt32 bytes = (fBigKeys ? 2 : 1) + (fBigKeys ? UInt32(GetBE16(previous)) : UInt32(previous[0]));
    state->previousKey.assign(previous, previous + bytes);
    state->havePrevious = true;
  }
  return noErr;
}

// ---------------------------------------------------------------------------
// Map and counts

OSErr ZIOBTree::CheckNodeMap(Handle reached, ZProgress* progress) {
  if (progress != nullptr) {
    if (OSErr err = progress->Advance(1)) return err;
  }
  const UInt32 nodeSize = GetNodeSize();
  const UInt32 total = fHeader.totalNodes;
  SetBit(*reached, 0);
  for (BTreeNodeNumber m : fMapNodes)
    if (m.Value() < total) SetBit(*reached, m.Value());
  // Bits past the total in the last byte mean nothing.
  for (UInt32 byte = 0; byte < (total + 7) / 8; byte++) {
    const UInt8* a = reinterpret_cast<const UInt8*>(*reached) + byte;
    const UInt8* b = reinterpret_cast<const UInt8*>(*fNodeMap) + byte;
    if (*a == *b) continue;
    UInt32 differing = byte * 8;
    while (differing < total && TestBit(*reached, differing) == TestBit(*fNodeMap, differing)) differing++;
    if (differing < total) {
      if (OSErr a = ReportProblem(kBTreeErrBadMap, UInt16(differing), 0, kProblemInTree)) return a;
      break;
    }
  }

  UInt8* node;
  if (OSErr err = GetNode(BTreeNodeNumber(), &node)) return err;
  const UInt32 headerForward = NodeForwardLink(node);
  const UInt32 headerBackward = NodeBackwardLink(node);
  const UInt32 firstMapNode = fMapNodes.empty() ? 0 : fMapNodes.front().Value();
  if (headerForward != firstMapNode) {
    if (OSErr a = ReportProblem(kBTreeErrBadForwardLink, 0, 0, kProblemInTree)) return a;
  }
  if (headerBackward != 0) {
    if (OSErr a = ReportProblem(kBTreeErrBadBackwardLink, 0, 0, kProblemInTree)) return a;
  }

  for (size_t i = 0; i < fMapNodes.size(); i++) {
    const UInt16 m = fMapNodes[i].Value();
    if (OSErr err = GetNode(fMapNodes[i], &node)) return err;
    const UInt32 forward = NodeForwardLink(node);
    const SInt8 kind = NodeKind(node);
    const UInt8 height = NodeHeight(node);
    const UInt16 count = NodeRecordCount(node);
    const UInt16 reserved = GetBE16(node + kNodeReserved);
    const UInt32 recordOffset = NodeOffset(node, nodeSize, 0);
    const UInt32 freeOffset = NodeOffset(node, nodeSize, 1);
    const UInt32 next = i + 1 < fMapNodes.size() ? fMapNodes[i + 1].Value() : 0;
    if (forward != next) {
      if (OSErr a = ReportProblem(kBTreeErrBadForwardLink, m, 0, kProblemInTree)) return a;
    }
    if (kind != kBTMapNode) {
      if (OSErr a = ReportProblem(kBTreeErrBadKind, m, 0, kProblemInMapNode)) return a;
    }
    if (height != 0) {
      if (OSErr a = ReportProblem(kBTreeErrBadHeight, m, 0, kProblemInMapNode)) return a;
    }
    if (count != 1) {
      if (OSErr a = ReportProblem(kBTreeErrBadRecordCount, m, 0, kProblemInMapNode)) return a;
    }
    if (recordOffset != kMapNodeMapOffset) {
      if (OSErr a = ReportProblem(kBTreeErrBadOffsets, m, 0, kProblemInMapNode)) return a;
    }
    if (freeOffset != nodeSize - 6 && freeOffset != nodeSize - 4) {
      if (OSErr a = ReportProblem(kBTreeErrBadOffsets, m, 1, kProblemInMapNode)) return a;
    }
    if (reserved != 0) {
      if (OSErr a = ReportProblem(kBTreeErrReservedField, 0, 0, kProblemInTree)) return a;
    }
  }
  return noErr;
}

OSErr ZIOBTree::CheckCounts(Handle reached, ZProgress* progress, UInt32 leafRecords) {
  if (progress != nullptr) {
    if (OSErr err = progress->Advance(1)) return err;
  }
  const UInt32 total = fHeader.totalNodes;
  const UInt64 used = CountSetBits(*reached, 0, total);
  if (used + fHeader.freeNodes != total) {
    if (OSErr a = ReportProblem(kBTreeErrBadUsedCount, 0, 0, kProblemInTree)) return a;
  }
  if (fHeader.leafRecords != leafRecords) return ReportProblem(kBTreeErrBadLeafCount, 0, 0, kProblemInTree);
  return noErr;
}
