// Key descriptor of the HFS Plus catalog tree. Key: 16-bit length, parent
// folder ID (32-bit, offset 2), name as a 16-bit unit count and up to 255
// big-endian UTF-16 units (offset 6). Names sort in the HFS Plus order.
#pragma once

#include "formats/HFSFormat.h"
#include "storage/btree/ZBTreeRecord.h"

class ZLargeCatalogRecord : public ZBTreeRecord {
 public:
  enum : UInt32 { kFolderDataSize = kHFSPlusFolderRecordSize, kFileDataSize = kHFSPlusFileRecordSize };

  static ZLargeCatalogRecord* GetShared();

  ZLargeCatalogRecord();
  ~ZLargeCatalogRecord() override;

  OSErr ValidateLeafRecord(const UInt8* key, UInt16* ioLength) const override;
  OSErr ValidateIndexKey(const UInt8* key) const override;
  SInt32 CompareKeys(const UInt8* key1, const UInt8* key2) const override;

 private:
  static ZLargeCatalogRecord* sShared;
};

// Checks of an HFS Plus fork data structure (logical size, clump size, total
// blocks, eight extent descriptors of 32-bit start and count): a logical
// size without blocks (23042), a first extent that disagrees with the blocks
// (23041), a used extent after an empty one (23040). Shared with the
// attributes tree.
OSErr CheckLargeForkData(const UInt8* forkData);
// Eight 32-bit descriptors: a used one after an empty one gives 23040.
OSErr CheckLargeExtentOrder(const UInt8* extents);
// The name (count at `name`, units after it) in host order, cut to `room`
// bytes of the key; answers the unit count.
size_t ReadLargeKeyName(const UInt8* name, SInt32 room, UniChar* units);
