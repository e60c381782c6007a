// The abstract B-tree: an in-memory copy of the header record, the node
// allocation map and a key descriptor, with search, insertion with node
// splits, deletion that frees emptied nodes, record replacement, bulk
// insertion, packing and leaf navigation over nodes of the published format.
// Where the nodes live is up to the subclass (memory, a byte store).
//
// Node buffers handed out by GetNode stay valid only until the next node
// access that may replace a cache buffer; code that needs two nodes at once
// pins the first with LockNode. Record addresses answered by Search and the
// navigation calls point into node buffers and follow the same rule.
//
// Operations that change several nodes (splits, index key rewrites, freeing
// nodes, a packing step) either complete or leave the tree as it was.
#pragma once

#include <utility>
#include <vector>

#include "formats/BTreeFormat.h"
#include "platform/toolbox/ToolboxTypes.h"

class ZBTreeRecord;
class ZBTreeIterator;
class ZCache;
class ZProgress;

class ZBTree {
 public:
  // A path: entry 0 is the index record in a node's parent that points to
  // the node, entry 1 the one in the grandparent, and so on to the root; a 0
  // entry ends it.
  enum : UInt32 { kPathEntries = kBTreeMaxDepth + 2 };
  typedef TreePosition Path[kPathEntries];

  virtual ~ZBTree();

  // Virtual operations, in the order of the tree's virtual table.
  virtual OSErr Verify(ZProgress* progress);
  virtual bool IsWritable();
  virtual OSErr SetCacheSize(UInt8 cacheSizeClass) = 0;
  virtual OSErr LoadNodeMap();
  virtual OSErr NodeMapChanged(BTreeNodeNumber node, bool inUse);
  virtual OSErr AllocateNode(BTreeNodeNumber* outNode);
  // 0 when found; kBTreeErrNotFound with the predecessor's position (0 when
  // the key sorts before every record). Outputs may be null.
  virtual OSErr Search(const void* key, TreePosition* outPosition, UInt8** outRecord, UInt32* outLength);
  // record = key followed by data; it goes right after its predecessor.
  virtual OSErr Insert(const void* record, UInt32 length, TreePosition* outPosition);
  virtual OSErr Delete(TreePosition position);
  // Records of the descriptor's fixed size, ascending, all falling between
  // the same two neighbours of the tree (the caller's promise).
  virtual OSErr InsertMany(UInt32 count, const void* records, TreePosition* outPositions, UInt32* outCount);
  virtual OSErr MakeEmpty();
  // Header field mask: the fields an operation changed. Trees without a
  // store ignore it.
  virtual OSErr WriteHeaderFields(UInt16 mask);
  virtual OSErr ReadHeader();
  virtual OSErr Flush();
  virtual OSErr Reload();
  // Adds nodes when none is free; a plain tree cannot grow.
  virtual OSErr Extend();
  // outContiguous (may be null): nodes from this one on in the same buffer.
  virtual OSErr GetNode(BTreeNodeNumber node, UInt8** outBuffer, UInt32* outContiguous = nullptr);
  // The node's stored contents are not read; the caller fills all of it.
  virtual OSErr GetNodeForWrite(BTreeNodeNumber node, UInt8** outBuffer, UInt32* outContiguous = nullptr);
  virtual OSErr MarkNodeDirty(BTreeNodeNumber node);
  virtual OSErr ClearNodeDirty(BTreeNodeNumber node);
  virtual OSErr LockNode(BTreeNodeNumber node);
  virtual OSErr UnlockNode(BTreeNodeNumber node);
  virtual OSErr DiscardNode(BTreeNodeNumber node);

  // Descriptor.
  void SetRecordDescriptor(ZBTreeRecord* descriptor);
  ZBTreeRecord* GetRecordDescriptor() const { return fDescriptor; }

  // Records. Positions name leaf records unless said otherwise.
  OSErr GetRecord(TreePosition position, UInt8** outRecord, UInt32* outLength, bool reload);
  // Any node kind; the buffer is a node of this tree.
  OSErr GetRecordInNode(UInt8* node, UInt16 index, UInt8** outRecord, UInt32* outLength) const;
  OSErr MarkRecordDirty(TreePosition position);
  // The record keeps its key (not checked); its length may change when the
  // node has room.
  OSErr ReplaceRecord(TreePosition position, const void* record, UInt32 length);
  // Overwrites records of the fixed record size in place and rewrites the
  // index keys above records 0 whose keys changed.
  OSErr ReplaceRecordsInPlace(UInt32 count, const TreePosition* positions, const void* records);
  OSErr FirstLeafRecord(TreePosition* outPosition, UInt8** outRecord, UInt32* outLength, bool reload);
  OSErr LastLeafRecord(TreePosition* outPosition, UInt8** outRecord, UInt32* outLength, bool reload);
  OSErr NextRecord(TreePosition* ioPosition, UInt8** outRecord, UInt32* outLength);
  OSErr PreviousRecord(TreePosition* ioPosition, UInt8** outRecord, UInt32* outLength);
  UInt32 GetLeafRecordCount() const { return fHeader.leafRecords; }
  // The path to a node, found by searching its first key from the root.
  OSErr FindPath(BTreeNodeNumber node, Path path);

  // Keys in the tree's key form.
  UInt32 KeySize(const UInt8* key) const { return fBigKeys ? LargeKeySize(key) : SmallKeySize(key); }
  UInt32 CopyKey(const UInt8* source, UInt8* destination) const;

  // Allocation map.
  bool IsNodeFree(BTreeNodeNumber node) const;
  OSErr MarkNodeUsed(BTreeNodeNumber node);
  OSErr MarkNodeFree(BTreeNodeNumber node);
  // Moves records leftward into their neighbours while they fit, level by
  // level, freeing the nodes that empty. The cache is flushed after every
  // step. A progress object (may be null) is advanced by one for each node
  // looked at and by the nodes each step frees; its non-zero answer (-128
  // when cancelled) ends the packing with that result.
  OSErr PackNodes(ZProgress* progress = nullptr);
  // Packs, then moves the used nodes toward the lowest node numbers, depth
  // first, each parent before its children. With onlyWhenUseful the
  // renumbering is skipped when no free node lies below the used count.
  OSErr Compact(ZProgress* progress, bool onlyWhenUseful);
  // Moves every child of an index node (and, above two levels, their
  // children) to the lowest free numbers from *ioNext on.
  OSErr RenumberChildren(BTreeNodeNumber parent, UInt16 levels, UInt16* ioNext, ZProgress* progress);
  // Moves a leaf or index node to the first free number from *ioNext below
  // it, relinking its neighbours and the leaf ends; the caller rewrites the
  // parent's child pointer. *outNode is the node's number afterwards.
  OSErr RelocateNode(BTreeNodeNumber node, UInt16* ioNext, BTreeNodeNumber* outNode);

  // State.
  const BTreeHeaderRecord& GetHeader() const { return fHeader; }
  UInt32 GetNodeSize() const { return fHeader.nodeSize; }
  Handle GetNodeMap() const { return fNodeMap; }
  // Map nodes of a tree kept in a store (none for other trees).
  const std::vector<BTreeNodeNumber>& GetMapNodes() const { return fMapNodes; }
  bool HasBigKeys() const { return fBigKeys; }
  bool HasVariableIndexKeys() const { return fVariableIndexKeys; }
  UInt16 GetGrowthIncrement() const { return fGrowthIncrement; }
  UInt8 GetCacheSizeClass() const { return fCacheSizeClass; }
  ZCache* GetCache() const { return fNodeCache; }

 protected:
  ZBTree(ZBTreeRecord* descriptor, UInt8 cacheSizeClass, UInt16 growthIncrement);

  // Run by a subclass once its header copy is set: cache, key flags from
  // the descriptor, allocation map.
  OSErr FinishOpen();

  // Every live iterator on the node at an index >= fromIndex moves to the
  // other node, its index shifted by toIndex - fromIndex (16-bit).
  void MoveIterators(BTreeNodeNumber node, UInt16 fromIndex, BTreeNodeNumber toNode, UInt16 toIndex);
  // Every iterator before its first record, status 0.
  void ResetIterators();

  ZCache* fNodeCache;
  UInt8 fCacheSizeClass;
  BTreeHeaderRecord fHeader;
  ZBTreeRecord* fDescriptor;
  Handle fNodeMap;
  std::vector<BTreeNodeNumber> fMapNodes;
  UInt16 fGrowthIncrement;
  bool fBigKeys;
  bool fVariableIndexKeys;
  ZBTreeIterator* fIterators;
  // A record that does not fit at the very end of a full node starts a new
  // node of its own instead of taking half the full one with it: a tree
  // filled mostly in key order then holds full nodes, not half-empty ones.
  // Off by default: it changes only where records land, never the order.
  bool fAppendSplits = false;

 private:
  friend class ZBTreeIterator;
  class JournalScope;

  // Original state of what an operation in progress changed, so that a
  // failure can put it all back.
  struct Journal {
    struct SavedNode {
      UInt16 node;
      bool fresh;  // handed out for writing without its old contents
      std::vector<UInt8> bytes;
    };
    struct SavedIterator {
      ZBTreeIterator* iterator;
      TreePosition position;
      SInt32 status;
      bool afterLast;
    };
    bool active = false;
    BTreeHeaderRecord header;
    size_t mapNodes = 0;  // map nodes a growth adds stay in use
    std::vector<std::pair<UInt32, bool>> mapBits;  // first change of each bit
    std::vector<SavedNode> nodes;
    std::vector<SavedIterator> iterators;
  };

  void BeginJournal();
  void EndJournal();
  OSErr RollBack();
  void NoteMapBit(UInt32 node);
  // Node access for changes: remembers the node's bytes while a journal runs.
  OSErr GetNodeToChange(BTreeNodeNumber node, UInt8** outBuffer);
  OSErr GetFreshNode(BTreeNodeNumber node, UInt8** outBuffer);

  // A node of the tree with a sound offset table.
  OSErr ReadTreeNode(BTreeNodeNumber node, UInt8** outBuffer);
  bool IsTreeNodeNumber(UInt32 raw) const { return raw != 0 && raw < fHeader.totalNodes && raw <= 0xFFFF; }
  // Where record i lies, checked to lie between the descriptor and the
  // offset table.
  OSErr RecordBounds(const UInt8* node, UInt16 index, UInt32* outOffset, UInt32* outLength) const;
  // The key of record i, checked to lie within the record.
  OSErr RecordKey(const UInt8* node, UInt16 index, const UInt8** outKey) const;
  // The child pointer of index record i.
  OSErr IndexChild(const UInt8* node, UInt16 index, BTreeNodeNumber* outChild) const;
  // Binary search of the key among the node's records: the last record
  // whose key is not greater (-1 when the key sorts before all).
  OSErr SearchNode(const UInt8* node, const UInt8* key, SInt32* outIndex, bool* outFound) const;
  // The index key for a key: padded to the maximum length without variable
  // index keys. Answers the key's size in the index record.
  OSErr BuildIndexKey(const UInt8* key, std::vector<UInt8>* out) const;
  OSErr CopyFirstKey(BTreeNodeNumber node, std::vector<UInt8>* out);
  OSErr FindPathForKey(BTreeNodeNumber node, UInt8 height, const UInt8* key, Path path);

  OSErr InsertIntoNode(TreePosition position, const UInt8* record, UInt32 length, TreePosition* outPosition);
  OSErr SplitNode(BTreeNodeNumber node, UInt16 splitIndex, BTreeNodeNumber* outNewNode);
  OSErr LinkNewNode(BTreeNodeNumber node);
  OSErr GrowRoot();
  OSErr DeleteFromNode(TreePosition position);
  OSErr UpdateIndexKeys(BTreeNodeNumber node, const UInt8* key, TreePosition* path, UInt32 count);
  OSErr ReplaceIndexKeyWithSplit(BTreeNodeNumber node, const std::vector<UInt8>& indexKey, TreePosition* path,
                                 UInt32 count);
  OSErr FreeNode(BTreeNodeNumber node, bool leaf);
  OSErr PackStep(BTreeNodeNumber cur, BTreeNodeNumber right, bool leafLevel, bool* outRightFreed);
  OSErr CompactSteps(ZProgress* progress, bool onlyWhenUseful);
  bool RenumberingIsUseful() const;
  void IteratorsAfterDelete(BTreeNodeNumber node, UInt16 index, BTreeNodeNumber backLink, UInt16 oldCount);

  OSErr DeliverRecord(TreePosition position, UInt8** outRecord, UInt32* outLength);

  // Records are stored at even lengths.
  static UInt32 EvenLength(UInt32 length) { return (length + 1) & ~UInt32(1); }

  Journal fJournal;
};
