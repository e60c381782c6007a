/*
 * Validates and orders the records of an HFS Plus extents overflow tree. Leaf and index keys must
 * have the one fixed key length and a known fork type, and leaf data must also pass the extent
 * order check shared with the catalog descriptor. GetShared hands out one instance and retains it
 * for later callers.
 */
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

ZLargeExtentsRecord::ZLargeExtentsRecord()
    : ZBTreeRecord(kHFSPlusExtentKeyLengthValue, kHFSPlusExtentKeySize + kHFSPlusExtentRecordSize, true, false) {}

ZLargeExtentsRecord::~ZLargeExtentsRecord() {
  // Lets the next GetShared build a new instance instead of retaining this one.
  if (sShared == this) sShared = nullptr;
}

namespace {
bool IsLargeForkType(UInt8 type) { return type == kDataForkType || type == kResourceForkType; }
}  // namespace

OSErr ZLargeExtentsRecord::ValidateLeafRecord(const UInt8* record, UInt16* ioLength) const {
  const PaddedRecord copy(record, *ioLength);
  const UInt8* key = copy.Bytes();
  if (GetBE16(key + kHFSPlusExtentKeyLength) != kHFSPlusExtentKeyLengthValue) return kBTreeErrBadKey;
  if (!IsLargeForkType(key[kHFSPlusExtentKeyForkType])) return kBTreeErrForkType;
  const UInt8* extents = key + kHFSPlusExtentKeySize;
  // CheckLargeExtentOrder accepts eight empty descriptors, so a record without a single run has to
  // be caught here.
  if (GetBE32(extents + kHFSPlusExtentBlockCount) == 0) return kBTreeErrExtentOrder;  // the first descriptor's count
  if (OSErr err = CheckLargeExtentOrder(extents)) return err;
  *ioLength = kHFSPlusExtentKeySize + kHFSPlusExtentRecordSize;
  return noErr;
}

OSErr ZLargeExtentsRecord::ValidateIndexKey(const UInt8* key) const {
  if (GetBE16(key + kHFSPlusExtentKeyLength) != kHFSPlusExtentKeyLengthValue) return kBTreeErrBadKey;
  if (!IsLargeForkType(key[kHFSPlusExtentKeyForkType])) return kBTreeErrForkType;
  return noErr;
}

SInt32 ZLargeExtentsRecord::CompareKeys(const UInt8* key1, const UInt8* key2) const {
  SInt32 order = CompareUnsigned(KeyField32(key1, kHFSPlusExtentKeyFileID), KeyField32(key2, kHFSPlusExtentKeyFileID));
  if (order != 0) return order;
  // Both bytes are widened before the subtraction, so 0 against 255 gives -255 and does not wrap.
  // With the start block compared last, the records of one fork are adjacent and ascending.
  order = SInt32(KeyByte(key1, kHFSPlusExtentKeyForkType)) - SInt32(KeyByte(key2, kHFSPlusExtentKeyForkType));
  if (order != 0) return order;
  return CompareUnsigned(KeyField32(key1, kHFSPlusExtentKeyStartBlock),
                         KeyField32(key2, kHFSPlusExtentKeyStartBlock));
}
