// Key descriptor of the desktop database tree (kept for completeness; the
// suite's programs create none). Key: length byte, kind byte (offset 1),
// then fields that depend on the kind.
#pragma once

#include "storage/btree/ZBTreeRecord.h"

class ZDesktopDBRecord : public ZBTreeRecord {
 public:
  ZDesktopDBRecord();
  ~ZDesktopDBRecord() override;

  OSErr ValidateLeafRecord(const UInt8* key, UInt16* ioLength) const override;
  OSErr ValidateIndexKey(const UInt8* key) const override;
  SInt32 CompareKeys(const UInt8* key1, const UInt8* key2) const override;
};
