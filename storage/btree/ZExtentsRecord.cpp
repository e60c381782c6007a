#include "storage/btree/ZExtentsRecord.h"

ZExtentsRecord* ZExtentsRecord::sShared = nullptr;

ZExtentsRecord* ZExtentsRecord::GetShared() {
  if (sShared != nullptr) {
    sShared->Retain();
    return sShared;
  }
  sShared = new ZExtentsRecord();
  return sShared;
}

ZExtentsRecord::ZExtentsRecord() : ZBTreeRecord(7, 20, false, false) {}

ZExtentsRecord::~ZExtentsRecord() {
  if (sShared == this) sShared = nullptr;
}

namespace {
bool IsForkType(UInt8 type) { return type == ZExtentsRecord::kDataFork || type == ZExtentsRecord::kResourceFork; }
}  // namespace

OSErr ZExtentsRecord::ValidateLeafRecord(const UInt8* record, UInt16* ioLength) const {
  const PaddedRecord copy(record, *ioLength);
  const UInt8* key = copy.Bytes();
  if (key[0] != 7) return kBTreeErrBadKey;
  if (!IsForkType(key[1])) return kBTreeErrForkType;
  // Counts of the three descriptors at key offsets 10, 14 and 18.
  if (GetBE16(key + 10) == 0) return kBTreeErrExtentOrder;
  if (GetBE16(key + 14) == 0 && GetBE16(key + 18) != 0) return kBTreeErrExtentOrder;
  *ioLength = 20;
  return noErr;
}

OSErr ZExtentsRecord::ValidateIndexKey(const UInt8* key) const {
  if (key[0] != 7) return kBTreeErrBadKey;
  if (!IsForkType(key[1])) return kBTreeErrForkType;
  return noErr;
}

SInt32 ZExtentsRecord::CompareKeys(const UInt8* key1, const UInt8* key2) const {
  SInt32 order = CompareUnsigned(KeyField32(key1, 2), KeyField32(key2, 2));
  if (order != 0) return order;
  order = SInt32(KeyByte(key1, 1)) - SInt32(KeyByte(key2, 1));
  if (order != 0) return order;
  return SInt32(KeyField16(key1, 6)) - SInt32(KeyField16(key2, 6));
}
