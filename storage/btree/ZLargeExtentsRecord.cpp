#include "storage/btree/ZLargeExtentsRecord.h"

#include "storage/btree/ZLargeCatalogRecord.h"

ZLargeExtentsRecord* ZLargeExtentsRecord::sShared = nullptr;

ZLargeExtentsRecord* ZLargeExtentsRecord::GetShared() {
  if (sShared != nullptr) {
    sShared->Retain();
    return sShared;
  }
  sShared = new ZLargeExtentsRecord();
  return sShared;
}

ZLargeExtentsRecord::ZLargeExtentsRecord() : ZBTreeRecord(10, 76, true, false) {}

ZLargeExtentsRecord::~ZLargeExtentsRecord() {
  if (sShared == this) sShared = nullptr;
}

namespace {
bool IsForkType(UInt8 type) { return type == 0x00 || type == 0xFF; }
}  // namespace

OSErr ZLargeExtentsRecord::ValidateLeafRecord(const UInt8* record, UInt16* ioLength) const {
  const PaddedRecord copy(record, *ioLength);
  const UInt8* key = copy.Bytes();
  if (GetBE16(key) != 10) return kBTreeErrBadKey;
  if (!IsForkType(key[2])) return kBTreeErrForkType;
  if (GetBE32(key + 16) == 0) return kBTreeErrExtentOrder;  // the first descriptor's count
  if (OSErr err = CheckLargeExtentOrder(key + 12)) return err;
  *ioLength = 76;
  return noErr;
}

OSErr ZLargeExtentsRecord::ValidateIndexKey(const UInt8* key) const {
  if (GetBE16(key) != 10) return kBTreeErrBadKey;
  if (!IsForkType(key[2])) return kBTreeErrForkType;
  return noErr;
}

SInt32 ZLargeExtentsRecord::CompareKeys(const UInt8* key1, const UInt8* key2) const {
  SInt32 order = CompareUnsigned(KeyField32(key1, 4), KeyField32(key2, 4));
  if (order != 0) return order;
  order = SInt32(KeyByte(key1, 2)) - SInt32(KeyByte(key2, 2));
  if (order != 0) return order;
  return CompareUnsigned(KeyField32(key1, 8), KeyField32(key2, 8));
}
