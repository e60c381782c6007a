/*
 * Checks and orders the records of the HFS extents overflow tree. A leaf check works on a padded
 * copy and, on success, sets the length to the one fixed size; index keys get the same key tests
 * without the extents. Keys sort by file, fork and start block, so the records of one fork follow
 * each other in file order.
 */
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

ZExtentsRecord::ZExtentsRecord()
    : ZBTreeRecord(kHFSExtentKeyLengthValue, kHFSExtentKeySize + kHFSExtentRecordSize, false, false) {}

ZExtentsRecord::~ZExtentsRecord() {
  if (sShared == this) sShared = nullptr;
}

namespace {
bool IsForkType(UInt8 type) { return type == ZExtentsRecord::kDataFork || type == ZExtentsRecord::kResourceFork; }
}  // namespace

OSErr ZExtentsRecord::ValidateLeafRecord(const UInt8* record, UInt16* ioLength) const {
  const PaddedRecord copy(record, *ioLength);
  const UInt8* key = copy.Bytes();
  if (key[kHFSExtentKeyLength] != kHFSExtentKeyLengthValue) return kBTreeErrBadKey;
  if (!IsForkType(key[kHFSExtentKeyForkType])) return kBTreeErrForkType;
  // Counts of the three descriptors after the key.
  HFSExtentDescriptor extents[kHFSExtentRecordCount];
  DecodeHFSExtentRecord(key + kHFSExtentKeySize, extents);
  // At least one extent must be in use, and used ones come first: block counts 4, 0, 0 pass, while
  // 4, 0, 2 fail.
  if (extents[0].blockCount == 0) return kBTreeErrExtentOrder;
  if (extents[1].blockCount == 0 && extents[2].blockCount != 0) return kBTreeErrExtentOrder;
  *ioLength = kHFSExtentKeySize + kHFSExtentRecordSize;
  return noErr;
}

OSErr ZExtentsRecord::ValidateIndexKey(const UInt8* key) const {
  if (key[kHFSExtentKeyLength] != kHFSExtentKeyLengthValue) return kBTreeErrBadKey;
  if (!IsForkType(key[kHFSExtentKeyForkType])) return kBTreeErrForkType;
  return noErr;
}

SInt32 ZExtentsRecord::CompareKeys(const UInt8* key1, const UInt8* key2) const {
  // The file ID outranks the fork type although it lies behind it in the key. IDs are compared
  // rather than subtracted because a 32-bit difference may not fit SInt32; the narrower fields
  // below cannot overflow.
  SInt32 order = CompareUnsigned(KeyField32(key1, kHFSExtentKeyFileID), KeyField32(key2, kHFSExtentKeyFileID));
  if (order != 0) return order;
  order = SInt32(KeyByte(key1, kHFSExtentKeyForkType)) - SInt32(KeyByte(key2, kHFSExtentKeyForkType));
  if (order != 0) return order;
  return SInt32(KeyField16(key1, kHFSExtentKeyStartBlock)) - SInt32(KeyField16(key2, kHFSExtentKeyStartBlock));
}
