// Key descriptor of the HFS Plus attributes tree. Key: 16-bit length, pad,
// file ID (32-bit, offset 4), start block (32-bit, offset 8), name unit count
// (offset 12) and big-endian UTF-16 units (offset 14). Keys sort by file ID,
// then name (HFS Plus order), then start block.
#pragma once

#include "ZBTreeRecord.h"

class ZAttributesRecord : public ZBTreeRecord {
 public:
  enum : UInt32 { kInlineData = 0x10, kForkData = 0x20, kExtents = 0x30 };

  static ZAttributesRecord* GetShared();

  ZAttributesRecord();
  ~ZAttributesRecord() override;

  OSErr ValidateLeafRecord(const UInt8* key, UInt16* ioLength) const override;
  OSErr ValidateIndexKey(const UInt8* key) const override;
  SInt32 CompareKeys(const UInt8* key1, const UInt8* key2) const override;

 private:
  static ZAttributesRecord* sShared;
};
