// Key descriptor of the HFS extents overflow tree. Key (7 bytes after the
// length byte): fork type (offset 1), file ID (32-bit, offset 2), start
// allocation block (16-bit, offset 6). Data: three extent descriptors of
// 16-bit start and 16-bit count; every record is 20 bytes.
#pragma once

#include "formats/HFSFormat.h"
#include "storage/btree/ZBTreeRecord.h"

class ZExtentsRecord : public ZBTreeRecord {
 public:
  enum : UInt8 { kDataFork = kDataForkType, kResourceFork = kResourceForkType };

  static ZExtentsRecord* GetShared();

  ZExtentsRecord();
  ~ZExtentsRecord() override;

  OSErr ValidateLeafRecord(const UInt8* key, UInt16* ioLength) const override;
  OSErr ValidateIndexKey(const UInt8* key) const override;
  SInt32 CompareKeys(const UInt8* key1, const UInt8* key2) const override;

 private:
  static ZExtentsRecord* sShared;
};
