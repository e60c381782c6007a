// A B-tree whose nodes live in a byte store: a tree file of a volume, a
// file of the private file system, a scratch file. Node n lies at byte
// n x node size; every node is reached through a block cache over a chunked
// view of the store whose chunk is one node. The header node is read and
// checked on open, the allocation map is loaded from the header's map
// record and the chain of map nodes, and every change of the map and of the
// header fields is mirrored into the nodes on disk. When the tree runs out
// of nodes the store grows by the growth increment, with map nodes added as
// the map needs them (any number of them), never beyond 65,535 nodes.
#pragma once

#include "ZBTree.h"

class ZCacheFlushAttachment;
class ZChunkedIO;
class ZIO;
class ZIOCache;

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
  // The first 512 bytes of the store: the header copy and the key flags.
  virtual OSErr ReadHeaderNode();

  // Blocks of the cache a class asks for with this node size and count.
  static UInt64 WantedCacheBlocks(UInt8 cacheSizeClass, UInt32 nodeSize, UInt64 nodeCount);

 protected:
  ZIOBTree(ZIO* file, ZBTreeRecord* descriptor, UInt8 cacheSizeClass, UInt16 growthIncrement);
  OSErr Open();

 private:
  ZIOCache* IOCache() const;
  OSErr AddMapNodes(UInt32 oldTotal, UInt32 newTotal);

  ZIO* fFile;
  ZChunkedIO* fNodeView;
  ZCacheFlushAttachment* fFlushAttachment;
};
