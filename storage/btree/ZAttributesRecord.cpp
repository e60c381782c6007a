#include "storage/btree/ZAttributesRecord.h"

#include "platform/text/HFSPlusUnicodeCompare.h"
#include "storage/btree/ZLargeCatalogRecord.h"

ZAttributesRecord* ZAttributesRecord::sShared[2] = {nullptr, nullptr};

ZAttributesRecord* ZAttributesRecord::GetShared(Layout layout) {
  const int slot = layout == kEarlyLayout ? 0 : 1;
  if (sShared[slot] != nullptr) {
    sShared[slot]->Retain();
    return sShared[slot];
  }
  sShared[slot] = new ZAttributesRecord(slot == 0 ? kEarlyLayout : kLaterLayout);
  return sShared[slot];
}

ZAttributesRecord::ZAttributesRecord(Layout layout)
    : ZBTreeRecord(layout == kEarlyLayout ? kEarlyMaxKeyLength : kLaterMaxKeyLength, 0, true, true),
      fLayout(layout == kEarlyLayout ? kEarlyLayout : kLaterLayout) {}

ZAttributesRecord::~ZAttributesRecord() {
  for (ZAttributesRecord*& shared : sShared)
    if (shared == this) shared = nullptr;
}

namespace {
OSErr CheckKey(const UInt8* key, UInt32 maxKeyLength) {
  const UInt32 keyLength = GetBE16(key + kHFSPlusAttrKeyLength);
  const UInt32 units = GetBE16(key + kHFSPlusAttrKeyNameLength);
  if (keyLength < kHFSPlusAttrKeyMinLength || keyLength > maxKeyLength || units == 0 ||
      keyLength != kHFSPlusAttrKeyMinLength + 2 * units)
    return kBTreeErrBadKey;
  return noErr;
}

SInt32 CompareUnits(const UniChar* a, size_t aLength, const UniChar* b, size_t bLength) {
  for (size_t i = 0; i < aLength && i < bLength; i++)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return CompareUnsigned(aLength, bLength);
}
}  // namespace

bool ZAttributesRecord::NamesEqual(const UniChar* a, size_t aLength, const UniChar* b, size_t bLength) const {
  if (fLayout == kEarlyLayout) return FastUnicodeCompare(a, aLength, b, bLength) == 0;
  return CompareUnits(a, aLength, b, bLength) == 0;
}

OSErr ZAttributesRecord::ValidateLeafRecord(const UInt8* record, UInt16* ioLength) const {
  const PaddedRecord copy(record, *ioLength);
  const UInt8* key = copy.Bytes();
  if (OSErr err = CheckKey(key, fMaxKeyLength)) return err;
  const UInt32 dataOffset = LargeKeySize(key);
  const UInt8* data = key + dataOffset;
  const UInt32 startBlock = GetBE32(key + kHFSPlusAttrKeyStartBlock);
  UInt32 prescribed;
  switch (GetBE32(data + kHFSPlusAttrRecordType)) {
    case kInlineData: {
      if (startBlock != 0) return kBTreeErrBadKey;
      UInt64 size = GetBE32(data + InlineSizeOffset());
      UInt64 total = dataOffset + InlineBytesOffset() + ((size + 1) & ~UInt64(1));
      // A prescribed length beyond 16 bits can match no stored record.
      prescribed = total > 0xFFFF ? 0xFFFF - dataOffset : UInt32(total - dataOffset);
      break;
    }
    case kForkData:
      if (startBlock != 0) return kBTreeErrBadKey;
      if (OSErr err = CheckLargeForkData(data + kHFSPlusAttrForkDataFork)) return err;
      prescribed = kHFSPlusAttrForkDataSize;
      break;
    case kExtents:
      if (startBlock == 0) return kBTreeErrBadKey;
      if (OSErr err = CheckLargeExtentOrder(data + kHFSPlusAttrExtentsRecord)) return err;
      prescribed = kHFSPlusAttrExtentsSize;
      break;
    default:
      return kBTreeErrBadRecordType;
  }
  *ioLength = UInt16(dataOffset + prescribed);
  return noErr;
}

OSErr ZAttributesRecord::ValidateIndexKey(const UInt8* key) const { return CheckKey(key, fMaxKeyLength); }

SInt32 ZAttributesRecord::CompareKeys(const UInt8* key1, const UInt8* key2) const {
  SInt32 order = CompareUnsigned(KeyField32(key1, kHFSPlusAttrKeyFileID), KeyField32(key2, kHFSPlusAttrKeyFileID));
  if (order != 0) return order;
  UniChar units1[kHFSPlusMaxNameLength], units2[kHFSPlusMaxNameLength];
  const SInt32 at = kHFSPlusAttrKeyNameLength;
  size_t n1 = ReadLargeKeyName(key1 + at, SInt32(KeyBytes(key1)) - at, units1);
  size_t n2 = ReadLargeKeyName(key2 + at, SInt32(KeyBytes(key2)) - at, units2);
  order = fLayout == kEarlyLayout ? FastUnicodeCompare(units1, n1, units2, n2) : CompareUnits(units1, n1, units2, n2);
  if (order != 0) return order;
  return CompareUnsigned(KeyField32(key1, kHFSPlusAttrKeyStartBlock), KeyField32(key2, kHFSPlusAttrKeyStartBlock));
}
