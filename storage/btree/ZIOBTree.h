// A B-tree whose nodes live in a byte store: a tree file of a volume, a
// file of the private file system, a scratch file. Node n lies at byte
// n x node size; every node is reached through a block cache over a chunked
// view of the store whose chunk is one node. The header node is read and
// checked on open, the allocation map is loaded from the header's map
// record and the chain of map nodes, and every change of the map and of the
// header fields is mirrored into the nodes on disk. When the tree runs out
// of nodes the store grows by the growth increment, with map nodes added as
// the map needs them (any number of them), never beyond 65,535 nodes.
//
// Verify checks the whole file without changing it: the header node, every
// level of the tree node by node, every leaf record against the key
// descriptor, the order of all keys, the allocation map with its map nodes
// and the header's counts. Each problem goes to ReportProblem, whose answer
// decides whether the check goes on.
#pragma once

#include "storage/btree/ZBTree.h"

class ZCacheFlushAttachment;
class ZChunkedIO;
class ZIO;
class ZIOCache;
class ZProgress;

// Kinds of node named in the checker's problem reports.
enum : SInt16 {
  kProblemInLeaf = -1,
  kProblemInIndex = 0,
  kProblemInMapNode = 2,
  kProblemInTree = -2,  // the header or the tree as a whole
};

// A sink's answer to a bad backward link (23032): go on with the node.
enum : OSErr { kBTreeGoOnAfterBackLink = 23101 };

// One node of a level the checker walked: its number and where its first
// key lies in the level's key list.
struct NodeKeyArrayRec {
  UInt16 node;
  UInt32 keyOffset;
};

class ZIOBTree : public ZBTree {
 public:
  // Cache sizes by class, in 512-byte units: 256, 8, 32, 4096, 65536.
  enum : UInt8 { kCacheSizeClasses = 5 };

  // Opens the tree kept in the file (retained). Failures: the file's read
  // error, 23002 for a node size that is not a power of two from 512 to
  // 32768, 23001 for more than 65,535 nodes, 23031 for a broken map node
  // chain, memory errors. On failure *outTree is null.
  static OSErr Create(ZIOBTree** outTree, ZIO* file, ZBTreeRecord* descriptor, UInt8 cacheSizeClass,
                      UInt16 growthIncrement);
  ~ZIOBTree() override;

  // Puts another store with the same node size under the open tree (23002
  // otherwise; nothing changes on failure). The cache keeps its contents.
  OSErr SetFile(ZIO* file);
  ZIO* GetFile() const { return fFile; }
  ZChunkedIO* GetNodeView() const { return fNodeView; }
  ZCacheFlushAttachment* GetCacheFlushAttachment() const { return fFlushAttachment; }
  // Retains the new attachment and releases the old one.
  void SetCacheFlushAttachment(ZCacheFlushAttachment* attachment);

  bool IsWritable() override;
  // Keeps the cache when its capacity is within an eighth of the wanted
  // size. A cache that cannot be flushed or replaced stays in place.
  OSErr SetCacheSize(UInt8 cacheSizeClass) override;
  OSErr LoadNodeMap() override;
  // A node whose map bit has no place on disk fails with 23031.
  OSErr NodeMapChanged(BTreeNodeNumber node, bool inUse) override;
  OSErr MakeEmpty() override;
  OSErr WriteHeaderFields(UInt16 mask) override;
  OSErr ReadHeader() override;
  // 23009 when the tree cannot grow: no growth increment, a store whose
  // length is fixed, or more than 65,535 nodes afterwards.
  OSErr Extend() override;
  // The whole check: 0 when the tree is sound or the sink let every
  // problem pass, else the first non-zero answer or error (-128 when the
  // progress object, which may be null, cancels).
  OSErr Verify(ZProgress* progress) override;
  // The leaf level alone, as Verify walks it: the header checked, then from
  // the header's first leaf along the forward links each node once, a leaf
  // whose keys continue the order of the ones before, the last one the
  // header's last leaf, and as many records as the header counts. The
  // records' contents are not judged. Results as Verify's.
  OSErr VerifyLeafChain(ZProgress* progress);
  // The steps of Verify, in the order it runs them. The reached map has one
  // bit per node (most significant bit first) for every node reached.
  virtual OSErr CheckHeader(ZProgress* progress);
  virtual bool IsExpectedNodeSize(UInt16 size);
  virtual OSErr CheckNodeMap(Handle reached, ZProgress* progress);
  virtual OSErr VerifyTree(Handle reached, ZProgress* progress, UInt32* outLeafRecords);
  virtual OSErr CheckCounts(Handle reached, ZProgress* progress, UInt32 leafRecords);
  // The problem sink: 0 lets the check go on, anything else ends it with
  // that result (but see kBTreeGoOnAfterBackLink). This one lets the two
  // warnings pass (23035, 23036) and stops at every other problem. kind is
  // one of the kProblemIn... values.
  virtual OSErr ReportProblem(OSErr code, UInt16 node, UInt16 index, SInt16 kind);
  // The first 512 bytes of the store: the header copy and the key flags.
  virtual OSErr ReadHeaderNode();

  // The level the checker is walking (1 = leaves), 0 outside a walk.
  UInt16 GetCheckLevel() const { return fCheckLevel; }
  // With the flag on, a record is checked again after the sink accepted a
  // problem in it (a sink that repairs sets it). Off by default.
  bool GetRecheck() const { return fRecheck; }
  void SetRecheck(bool recheck) { fRecheck = recheck; }

  // Blocks of the cache a class asks for with this node size and count.
  static UInt64 WantedCacheBlocks(UInt8 cacheSizeClass, UInt32 nodeSize, UInt64 nodeCount);

 protected:
  ZIOBTree(ZIO* file, ZBTreeRecord* descriptor, UInt8 cacheSizeClass, UInt16 growthIncrement);
  OSErr Open();

 private:
  ZIOCache* IOCache() const;
  OSErr AddMapNodes(UInt32 oldTotal, UInt32 newTotal);

  // The checker's walk, in ZIOBTreeVerify.cpp.
  struct LevelLists;
  struct LeafState;
  OSErr DescendLeftmostPath(ZProgress* progress, std::vector<UInt16>* path);
  OSErr WalkLevel(UInt16 level, UInt16 start, bool top, Handle reached, ZProgress* progress, LevelLists* below,
                  LevelLists* here, UInt32* ioLeafRecords);
  OSErr CheckIndexRecords(UInt16 node, UInt16 usable, LevelLists* below, UInt32* ioNextChild);
  OSErr CheckLeafRecords(UInt16 node, UInt16 count, UInt16 usable, LeafState* state);
  // The key's length field and the bytes it counts lie within `room` bytes.
  bool KeyFits(const UInt8* key, UInt32 room) const;

  ZIO* fFile;
  ZChunkedIO* fNodeView;
  ZCacheFlushAttachment* fFlushAttachment;
  bool fRecheck;
  bool fJudgeRecords = true;  // off while only the leaf chain is checked
  UInt16 fCheckLevel;
};
