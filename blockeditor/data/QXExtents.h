// Extent lists of one fork (the storage stack's list handles, HFS form or
// HFS Plus form) and what the editor asks of them: whether a volume
// allocation block belongs to the fork, how many blocks the fork has, and
// which volume block holds a given fork block.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// A list handle as the storage stack builds it (storage/btree/ExtentLists.h);
// its owner disposes it.
typedef Handle QXExtentList;

// The pairs a list holds: its count, cut to what the block has room for
// (0 for a missing or empty block).
UInt32 QXExtentPairCount(QXExtentList list, bool isHFS);

// Whether the block lies in a descriptor of an on-disk extent record (three
// big-endian HFS descriptors or eight HFS Plus ones). A descriptor whose
// start block is 0 ends the record.
bool HFSExtentRecordContains(UInt32 block, const UInt8* record);
bool HFSPlusExtentRecordContains(UInt32 block, const UInt8* record);
// Whether any pair of the list holds the block; a start of 0 is an
// ordinary block here.
bool HFSExtentListContains(UInt32 block, QXExtentList list);
bool HFSPlusExtentListContains(UInt32 block, QXExtentList list);
// The sum of the block counts (64-bit: a damaged list may sum past 32 bits).
UInt64 ExtentListBlockCount(QXExtentList list, bool isHFS);
// The volume allocation block holding fork block n; false when n lies past
// the list's last pair (a map cut short), and *outBlock is then left alone.
bool MapForkBlockToVolumeBlock(QXExtentList list, UInt64 forkBlock, bool isHFS, UInt32* outBlock);
// New lists with the same contents; throw 'nilP' when memory is short.
QXExtentList CopyHFSPlusExtentList(QXExtentList list);
QXExtentList CopyHFSExtentList(QXExtentList list);

// The mixin that says which form a structure is in: bit 7 set for HFS.
class QXFileSystemDetector {
 public:
  explicit QXFileSystemDetector(bool isHFS = false) : fFlags(isHFS ? 0x80 : 0) {}
  bool IsHFS() const { return (fFlags & 0x80) != 0; }
  void SetHFS(bool isHFS) { fFlags = isHFS ? 0x80 : 0; }

 private:
  UInt8 fFlags;
};

// The extent map of one fork: a copy of its list, owned.
class QXExtentSet : public QXFileSystemDetector {
 public:
  virtual ~QXExtentSet();
  QXExtentSet(const QXExtentSet&) = delete;
  QXExtentSet& operator=(const QXExtentSet&) = delete;

  // False past the map (see MapForkBlockToVolumeBlock).
  virtual bool MapBlock(UInt64 forkBlock, UInt32* outBlock);
  virtual bool Contains(UInt32 volumeBlock);
  virtual UInt64 GetBlockCount();
  QXExtentList GetList() const { return fList; }

 protected:
  QXExtentSet(QXExtentList ownedCopy, bool isHFS);
  QXExtentList fList;
};

class QXLargeExtentSet : public QXExtentSet {
 public:
  explicit QXLargeExtentSet(QXExtentList list);
};

class QXSmallExtentSet : public QXExtentSet {
 public:
  explicit QXSmallExtentSet(QXExtentList list);
};
