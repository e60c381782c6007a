// Key descriptor of the HFS Plus extents overflow tree. Key (10 bytes after
// the 16-bit length): fork type (offset 2), pad, file ID (32-bit, offset 4),
// start block (32-bit, offset 8). Data: eight extent descriptors of 32-bit
// start and count; every record is 76 bytes.
#pragma once

#include "formats/HFSFormat.h"
#include "storage/btree/ZBTreeRecord.h"

class ZLargeExtentsRecord : public ZBTreeRecord {
 public:
  static ZLargeExtentsRecord* GetShared();

  ZLargeExtentsRecord();
  ~ZLargeExtentsRecord() override;

  OSErr ValidateLeafRecord(const UInt8* key, UInt16* ioLength) const override;
  OSErr ValidateIndexKey(const UInt8* key) const override;
  SInt32 CompareKeys(const UInt8* key1, const UInt8* key2) const override;

 private:
  static ZLargeExtentsRecord* sShared;
};
