// Key descriptor of the HFS catalog tree. Key: length byte, reserved byte,
// parent folder ID (32-bit, offset 2), name as a length-prefixed string of up
// to 31 bytes (offset 6). Names sort in the HFS catalog order (not
// case-sensitive, diacritical-sensitive).
#pragma once

#include "formats/HFSFormat.h"
#include "storage/btree/ZBTreeRecord.h"

class ZCatalogRecord : public ZBTreeRecord {
 public:
  // Data sizes of the record types.
  enum : UInt32 {
    kFolderDataSize = kHFSFolderRecordSize,
    kFileDataSize = kHFSFileRecordSize,
    kThreadDataSize = kHFSThreadRecordSize,
  };

  // The live shared instance, retained, or a new one the caller owns.
  static ZCatalogRecord* GetShared();

  ZCatalogRecord();
  ~ZCatalogRecord() override;

  OSErr ValidateLeafRecord(const UInt8* key, UInt16* ioLength) const override;
  OSErr ValidateIndexKey(const UInt8* key) const override;
  SInt32 CompareKeys(const UInt8* key1, const UInt8* key2) const override;

 private:
  static ZCatalogRecord* sShared;
};
