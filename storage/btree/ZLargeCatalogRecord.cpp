#include "storage/btree/ZLargeCatalogRecord.h"

#include "platform/text/HFSPlusUnicodeCompare.h"

ZLargeCatalogRecord* ZLargeCatalogRecord::sShared = nullptr;

ZLargeCatalogRecord* ZLargeCatalogRecord::GetShared() {
  if (sShared != nullptr) {
    sShared->Retain();
    return sShared;
  }
  sShared = new ZLargeCatalogRecord();
  return sShared;
}

ZLargeCatalogRecord::ZLargeCatalogRecord() : ZBTreeRecord(516, 0, true, true) {}

ZLargeCatalogRecord::~ZLargeCatalogRecord() {
  if (sShared == this) sShared = nullptr;
}

OSErr CheckLargeExtentOrder(const UInt8* extents) {
  bool sawEmpty = false;
  for (int i = 0; i < 8; i++) {
    if (GetBE32(extents + 8 * i + 4) == 0)
      sawEmpty = true;
    else if (sawEmpty)
      return kBTreeErrExtentOrder;
  }
  return noErr;
}

OSErr CheckLargeForkData(const UInt8* fork) {
  const UInt64 logicalSize = GetBE64(fork);
  const UInt32 totalBlocks = GetBE32(fork + 12);
  const UInt8* extents = fork + 16;
  if (logicalSize != 0 && totalBlocks == 0) return kBTreeErrLogicalSize;
  if ((GetBE32(extents + 4) == 0) != (totalBlocks == 0)) return kBTreeErrExtentsVsSize;
  return CheckLargeExtentOrder(extents);
}

size_t ReadLargeKeyName(const UInt8* name, SInt32 room, UniChar* units) {
  if (room < 2) return 0;
  size_t count = GetBE16(name);
  size_t fits = size_t(room - 2) / 2;
  if (count > fits) count = fits;
  if (count > 255) count = 255;
  for (size_t i = 0; i < count; i++) units[i] = GetBE16(name + 2 + 2 * i);
  return count;
}

namespace {

enum : SInt16 { kFolder = 1, kFile = 2, kFolderThread = 3, kFileThread = 4 };

OSErr CheckFolder(const UInt8* key) { return GetBE16(key + 6) == 0 ? OSErr(kBTreeErrBadKey) : OSErr(noErr); }

OSErr CheckFile(const UInt8* key, const UInt8* data) {
  if (GetBE16(key + 6) == 0) return kBTreeErrBadKey;
  if (OSErr err = CheckLargeForkData(data + 88)) return err;
  return CheckLargeForkData(data + 168);
}

OSErr CheckThread(const UInt8* key, const UInt8* data, int dataLength) {
  if (GetBE16(key + 6) != 0) return kBTreeErrBadKey;
  const int units = GetBE16(data + 8);
  if (units < 1 || units > 255) return kBTreeErrThreadName;
  if (dataLength <= 520 && dataLength > 10 + 2 * units) return kBTreeErrLongThread;
  return noErr;
}

}  // namespace

OSErr ZLargeCatalogRecord::ValidateLeafRecord(const UInt8* record, UInt16* ioLength) const {
  const PaddedRecord copy(record, *ioLength);
  const UInt8* key = copy.Bytes();
  const UInt32 keyLength = GetBE16(key);
  if (keyLength < 6 || keyLength > 516 || keyLength != 6 + 2 * UInt32(GetBE16(key + 6))) return kBTreeErrBadKey;

  const UInt32 dataOffset = LargeKeySize(key);
  const UInt8* data = key + dataOffset;
  const int dataLength = int(*ioLength) - int(dataOffset);
  const SInt16 type = GetBES16(data);

  const bool folderSized = dataLength == int(kFolderDataSize);
  const bool fileSized = dataLength == int(kFileDataSize);
  auto passesFolder = [&] { return folderSized && CheckFolder(key) == noErr; };
  auto passesFile = [&] { return fileSized && CheckFile(key, data) == noErr; };
  auto passesThread = [&] { return !folderSized && !fileSized && CheckThread(key, data, dataLength) == noErr; };

  OSErr result;
  UInt32 prescribed;
  switch (type) {
    case kFolder:
      if (passesFile() || passesThread()) return kBTreeErrBadRecordType;
      result = CheckFolder(key);
      prescribed = kFolderDataSize;
      break;
    case kFile:
      if (passesFolder() || passesThread()) return kBTreeErrBadRecordType;
      result = CheckFile(key, data);
      prescribed = kFileDataSize;
      break;
    case kFolderThread:
    case kFileThread:
      if (passesFolder() || passesFile()) return kBTreeErrBadRecordType;
      result = CheckThread(key, data, dataLength);
      prescribed = 10 + 2 * UInt32(GetBE16(data + 8));
      break;
    default:
      return kBTreeErrBadRecordType;
  }
  // A prescribed length beyond 16 bits can match no stored record.
  const UInt32 total = dataOffset + prescribed;
  *ioLength = total > 0xFFFF ? 0xFFFF : UInt16(total);
  return result;
}

OSErr ZLargeCatalogRecord::ValidateIndexKey(const UInt8* key) const {
  const UInt32 keyLength = GetBE16(key);
  if (keyLength < 6 || keyLength > 516 || keyLength != 6 + 2 * UInt32(GetBE16(key + 6))) return kBTreeErrBadKey;
  return noErr;
}

SInt32 ZLargeCatalogRecord::CompareKeys(const UInt8* key1, const UInt8* key2) const {
  SInt32 order = CompareUnsigned(KeyField32(key1, 2), KeyField32(key2, 2));
  if (order != 0) return order;
  UniChar units1[255], units2[255];
  // The name's count field sits at key offset 6; `room` is the key's bytes from there.
  size_t n1 = ReadLargeKeyName(key1 + 6, SInt32(KeyBytes(key1)) - 6, units1);
  size_t n2 = ReadLargeKeyName(key2 + 6, SInt32(KeyBytes(key2)) - 6, units2);
  return FastUnicodeCompare(units1, n1, units2, n2);
}
