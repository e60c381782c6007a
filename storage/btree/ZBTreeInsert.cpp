// Insertion with node splits, index key rewrites and bulk insertion.
#include "storage/btree/ZBTree.h"

#include <algorithm>
#include <cstring>

#include "storage/btree/ZBTreeJournalScope.h"
#include "storage/btree/ZBTreeNodeLock.h"
#include "storage/btree/ZBTreeRecord.h"

// ---------------------------------------------------------------------------
// Insertion

OSErr ZBTree::Insert(const void* recordPtr, UInt32 length, TreePosition* outPosition) {
  // Cleared first, so a call that fails before the record is placed reports position 0.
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
      // The node was allocated but never joined the tree, so it is given back. The results of this
      // cleanup are ignored in favour of the error that caused it.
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
    // A tree of one leaf: the same node is the root and both ends of the leaf chain.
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
  // Search leaves the position of the record that the new one must follow, or 0 when it sorts
  // before all others. Found at index 3 gives index 4 of the same node, which may equal the record
  // count and then means an append.
  const TreePosition at = found != 0 ? found + 1 : MakeTreePosition(fHeader.FirstLeaf(), 0);
  TreePosition landed;
  if ((err = InsertIntoNode(at, record, length, &landed))) return err;
  fHeader.leafRecords++;
  if (outPosition) *outPosition = landed;
  return WriteHeaderFields(kHdrFieldLeafRecords);
}

OSErr ZBTree::InsertIntoNode(TreePosition position, const UInt8* record, UInt32 length,
                             TreePosition* outPosition) {
  // Serves leaf and index records alike. A split calls LinkNewNode, which calls back here to put
  // an index record in the parent, so splits climb the tree by recursion. The caller picks the
  // position; key order is not checked here.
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
  // Besides its even length, a record needs two bytes for its entry in the offset table: 40 stored
  // bytes need 42 free.
  const bool fits = NodeFreeSpace(buffer, nodeSize) >= stored + 2;
  // A record at index 0 of a node below the root changes the index keys above.
  const bool newFirstKey = i == 0 && fHeader.treeDepth > height;

  // The flag is true when more than this one node may change, through a split or through new keys
  // above. Error returns below leave without Commit.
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
    if (fAppendSplits && i == count) {
      // Appended past a full node: a fresh node of its own below.
    } else if (i <= half) {
      // Keep records 0..k-1 and the new one here; k goes down from half.
      for (SInt32 k = half; k >= SInt32(i) && !found; k--) {
        // Space left if records 0..k-1 stay: the node less k + 1 offset entries (one marks the
        // free space) less everything before record k. With 512-byte nodes, k = 4 and record 4 at
        // offset 414, room is 512 - 10 - 414 = 88, enough for 86 stored bytes. At i == 0, k may
        // reach 0: all old records then move out and the new one stays alone.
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
        // Bytes taken by records k..count-1. With count 10, k = 5 and offsets 470 and 250 that is
        // 220, and the new node also needs 6 offset entries, or 12 bytes, before the new record's
        // own entry is added.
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
        // Indexes restart at 0 in the new node: inserting at 7 with a split at 5 lands at 2.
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
      // In the middle, records from i on must leave so that the order becomes n, fresh, right. At
      // either end of the node, the old records can stay together and no split is needed.
      if (i > 0 && i < count) {
        splitAt = i;
        if (OSErr err = SplitNode(n, i, &right)) return err;
      }
      target = fresh;
      targetIndex = 0;
    }
  }

  UInt8* t;
  // The record goes in before any linking, because LinkNewNode finds a node's place by its first
  // key. A fresh node has no key until now.
  if (OSErr err = GetNodeToChange(target, &t)) return err;
  PutRecordInNode(t, nodeSize, targetIndex, record, length);
  if (OSErr err = MarkNodeDirty(target)) return err;

  // The index records above this node still carry its old first key; they
  // are rewritten before any new neighbour is linked, while the path found
  // above is still exact.
  if (target == n && targetIndex == 0 && newFirstKey) {
    if (OSErr err = UpdateIndexKeys(n, record, path, UInt32(fHeader.treeDepth - height))) return err;
  }
  // Each new node finds its own place, so with two of them the chain first reads n, right and then
  // n, fresh, right.
  if (!right.IsNone()) {
    if (OSErr err = LinkNewNode(right)) return err;
  }
  if (!fresh.IsNone()) {
    if (OSErr err = LinkNewNode(fresh)) return err;
  }

  if (height == 1) {
    // Only leaf positions are held by iterators. Those carried off by the split are moved first,
    // then those at or after the insertion point step up by one. With a split at 5 and an insert
    // at 7, old index 8 becomes 3 in the new node and then 4. When the record has a node of its
    // own, nothing shifts.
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
  // Moves records from splitIndex on into a newly allocated node. The new node is not yet
  // reachable from the index; the caller must pass it to LinkNewNode once its first key is
  // settled. Index 0 is allowed and empties the old node, while an index equal to the count is
  // refused.
  UInt8* buffer;
  if (OSErr err = ReadTreeNode(node, &buffer)) return err;
  if (splitIndex >= NodeRecordCount(buffer)) return kBTreeErrBadIndex;
  BTreeNodeNumber added;
  if (OSErr err = AllocateNode(&added)) return err;
  // The allocation may have moved buffers.
  if (OSErr err = GetNodeToChange(node, &buffer)) return err;
  UInt8* destination;
  {
    // The old node's buffer pointer is used again after the second buffer is fetched, so the node
    // is pinned for that call.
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
  // Puts a new index node on top of the tree, with one record that holds the old root's first key
  // and number. The depth limit is tested before anything is allocated. The new root has a single
  // child until LinkNewNode adds the second.
  if (fHeader.treeDepth >= SInt16(kBTreeMaxDepth)) return kBTreeErrTooDeep;
  const BTreeNodeNumber oldRoot = fHeader.Root();
  std::vector<UInt8> key;
  if (OSErr err = CopyFirstKey(oldRoot, &key)) return err;
  std::vector<UInt8> indexRecord;
  if (OSErr err = BuildIndexKey(key.data(), &indexRecord)) return err;
  const UInt32 keySize = UInt32(indexRecord.size());
  // An index record is the index key followed by the child's node number in four big-endian bytes:
  // a 12-byte key makes a 16-byte record.
  indexRecord.resize(keySize + 4);
  PutBE32(indexRecord.data() + keySize, oldRoot.Value());

  BTreeNodeNumber root;
  if (OSErr err = AllocateNode(&root)) return err;
  UInt8* buffer;
  if (OSErr err = GetFreshNode(root, &buffer)) return err;
  const UInt32 nodeSize = GetNodeSize();
  std::memset(buffer, 0, nodeSize);
  SetNodeKind(buffer, kBTIndexNode);
  // Leaves have height 1, so the root's height equals the tree depth. The depth is raised only
  // after the node is filled, hence the + 1 here.
  SetNodeHeight(buffer, UInt8(fHeader.treeDepth + 1));
  SetNodeOffset(buffer, nodeSize, 0, kNodeDescriptorSize);
  PutRecordInNode(buffer, nodeSize, 0, indexRecord.data(), UInt32(indexRecord.size()));
  if (OSErr err = MarkNodeDirty(root)) return err;
  fHeader.treeDepth++;
  fHeader.rootNode = root.Value();
  return WriteHeaderFields(kHdrFieldTreeDepth | kHdrFieldRootNode);
}

OSErr ZBTree::LinkNewNode(BTreeNodeNumber node) {
  // Joins a node that already holds its records to the tree: finds its parent by first key, sets
  // its sibling links, adds its index record and then points the neighbours at it.
  UInt8* buffer;
  if (OSErr err = ReadTreeNode(node, &buffer)) return err;
  const UInt8 height = NodeHeight(buffer);
  // The node that was split was the root, so there is no level above to hold an index record yet.
  // Splitting a lone leaf takes the depth from 1 to 2 here.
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
  // The budget bounds the descent, so child links that run in a circle end in an error rather than
  // an endless loop.
  for (UInt32 budget = kBTreeMaxDepth + 1;; budget--) {
    if (budget == 0) return kBTreeErrTooDeep;
    if (OSErr err = ReadTreeNode(BTreeNodeNumber(UInt16(current)), &buffer)) return err;
    const UInt16 count = NodeRecordCount(buffer);
    if (count == 0 || NodeKind(buffer) != kBTIndexNode) return kBTreeErrBadNode;
    stop = 0;
    while (stop < count) {
      const UInt8* recordKey;
      if (OSErr err = RecordKey(buffer, stop, &recordKey)) return err;
      // After the scan, stop is both the slot for a new record and one past the child to follow.
      // With keys 10, 20, 30 and a new key 25, stop is 2: the descent follows record 1, or at the
      // parent's level the new record goes in at 2.
      if (fDescriptor->CompareKeys(recordKey, key.data()) > 0) break;
      stop++;
    }
    if (NodeHeight(buffer) == height + 1) {
      parent = BTreeNodeNumber(UInt16(current));
      break;
    }
    BTreeNodeNumber child;
    // A key below every key in the node still goes down the leftmost child.
    if (OSErr err = IndexChild(buffer, stop == 0 ? 0 : UInt16(stop - 1), &child)) return err;
    current = child.Value();
  }

  // Neighbours on the node's level.
  BTreeNodeNumber previous, next;
  const UInt16 count = NodeRecordCount(buffer);
  // The next sibling may hang under another parent, so at the end of this one it is read from the
  // previous node's forward link. Otherwise the child at stop is the next node and its back link
  // gives the previous one, which also works at stop 0, where the previous node is under another
  // parent.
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
  // Neighbours are kept as node numbers, not buffer pointers, so they stay good through the index
  // insertion below, which may fetch and split other nodes.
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
  // May split the parent and so link a new node one level up, even growing the root. At stop 0 the
  // parent's first key changes too, and InsertIntoNode rewrites the keys above it.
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
    // Without a next leaf this one ends the chain. The header records chain ends for leaves only,
    // so on index levels the mask stays 0.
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
  // path[0] is the index record that points to the node, path[1] the one that points to path[0]'s
  // node, and so on up. A first key is repeated above only while the record holding it is at index
  // 0. With path indexes 0, 3, 0 the first two records are rewritten and the third is left alone.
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
    // A longer key can overflow its index node, so it takes the route that can split. A key no
    // longer than the old one needs no extra room.
    if (keySize > KeySize(oldKey)) return ReplaceIndexKeyWithSplit(node, indexKey, path, count);
  }
  std::vector<UInt8> indexRecord(indexKey);
  indexRecord.resize(keySize + 4);
  BTreeNodeNumber child = node;
  for (UInt32 e = 0; e < count && path[e] != 0; e++) {
    // The key is the same on each level, but the child number is that of the node just below.
    PutBE32(indexRecord.data() + keySize, child.Value());
    if (OSErr err = ReplaceRecord(path[e], indexRecord.data(), UInt32(indexRecord.size()))) return err;
    if (PositionIndex(path[e]) != 0) break;
    child = PositionNode(path[e]);
  }
  return noErr;
}

OSErr ZBTree::ReplaceIndexKeyWithSplit(BTreeNodeNumber node, const std::vector<UInt8>& indexKey, TreePosition* path,
                                       UInt32 count) {
  // Handles one index level per call and recurses upward while the rewritten record is the first
  // of its node. The path array belongs to the caller and is changed in place when a split moves
  // things.
  const UInt32 keySize = UInt32(indexKey.size());
  std::vector<UInt8> indexRecord(indexKey);
  indexRecord.resize(keySize + 4);
  PutBE32(indexRecord.data() + keySize, node.Value());
  OSErr err = ReplaceRecord(path[0], indexRecord.data(), UInt32(indexRecord.size()));
  // This error is taken to mean that the longer record does not fit; any other error is returned
  // below.
  if (err == kBTreeErrBadRecordLength) {
    // No room: split the index node in half and link its new right half.
    const BTreeNodeNumber holder = PositionNode(path[0]);
    const UInt16 index = PositionIndex(path[0]);
    UInt8* buffer;
    if ((err = ReadTreeNode(holder, &buffer))) return err;
    const UInt16 half = NodeRecordCount(buffer) / 2;
    // A node with one record cannot be divided further, so the record is simply too long.
    if (half == 0) return kBTreeErrBadRecordLength;
    const UInt8 height = NodeHeight(buffer);
    BTreeNodeNumber added;
    if ((err = SplitNode(holder, half, &added))) return err;
    // Linking happens while the old key is still in place. If the record is the first of the new
    // half, the parent therefore receives the old key, and the recursion at the end replaces it.
    if ((err = LinkNewNode(added))) return err;
    // Where the record now lies, and the path above it afresh: linking may
    // have split the nodes above or grown the tree.
    const BTreeNodeNumber now = index >= half ? added : holder;
    const UInt16 nowIndex = index >= half ? UInt16(index - half) : index;
    Path above;
    if ((err = FindPath(now, above))) return err;
    path[0] = MakeTreePosition(now, nowIndex);
    // One entry for the record itself plus one for each level above. If the tree grew to depth 4
    // and this node has height 2, that makes 3. The fresh path starts at the parent, so it is
    // copied one place further on.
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
// Bulk operations

OSErr ZBTree::InsertMany(UInt32 count, const void* recordsPtr, TreePosition* outPositions, UInt32* outCount) {
  // Only the first record is searched for; the others go directly after their predecessor without
  // a comparison. The records must therefore be in ascending key order and all fit between the
  // same two existing neighbours.
  if (outCount) *outCount = 0;
  if (count == 0) return noErr;
  if (fDescriptor == nullptr) return kBTreeErrNoDescriptor;
  const UInt32 size = fDescriptor->GetFixedRecordSize();
  if (size == 0) return kBTreeErrNotFixedSize;
  const UInt8* records = static_cast<const UInt8*>(recordsPtr);
  const UInt32 nodeSize = GetNodeSize();
  if (EvenLength(size) > nodeSize - 18) return kBTreeErrBadRecordLength;
  // All keys are checked before the first insertion, so a bad one anywhere in the batch leaves the
  // tree unchanged.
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
    // Insert has created the root and counted this record itself, so the loop below starts from
    // the second.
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
      // Landing in another node at index j means that the j records before this one lie there too.
      // With done 5 and landing index 2, outputs 4 and 3 become indexes 1 and 0 of that node. The
      // minimum keeps the correction within this batch when older records moved along.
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
  // Records placed before a failure stay in the tree, so their count is written even then. The
  // insertion error takes precedence over one from the header, and outCount tells how many went
  // in.
  if (done > before || result == noErr) {
    OSErr err = WriteHeaderFields(kHdrFieldLeafRecords);
    if (result == noErr) result = err;
  }
  if (outCount) *outCount = done;
  return result;
}

OSErr ZBTree::ReplaceRecordsInPlace(UInt32 count, const TreePosition* positions, const void* recordsPtr) {
  // Works in three passes: note the affected index records while the old keys still match the
  // index, overwrite the leaf records, then rewrite the index. Records keep their positions, so
  // the new keys must keep the leaf order.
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
      // Data may differ under an equal key; then the index already carries the right key.
      if (fDescriptor->CompareKeys(records + size_t(r) * size, current) == 0) continue;
      Path path;
      if (OSErr err = FindPath(PositionNode(positions[r]), path)) return err;
      UInt16 child = PositionNode(positions[r]).Value();
      for (UInt32 e = 0; e < kPathEntries && path[e] != 0; e++) {
        // Leaves are level 1, so path entry 0 is level 2. The walk stops after the first record
        // that is not at index 0, since keys above that do not depend on this leaf.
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
    // An identical record is skipped, so its node is not marked dirty for nothing.
    if (std::memcmp(current, replacement, size) == 0) continue;
    // The offset is kept rather than the pointer, because GetNodeToChange sets the buffer anew.
    const size_t offset = size_t(current - buffer);
    if (OSErr err = GetNodeToChange(node, &buffer)) return err;
    std::memcpy(buffer + offset, replacement, size);
    if (OSErr err = MarkNodeDirty(node)) return err;
  }

  // Lower levels come first: a level 3 record copies the first key of a level 2 node, which must
  // already have been rewritten by then.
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
