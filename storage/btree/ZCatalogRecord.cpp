#include "storage/btree/ZCatalogRecord.h"

#include <cstring>

#include "platform/text/RelString.h"

ZCatalogRecord* ZCatalogRecord::sShared = nullptr;

ZCatalogRecord* ZCatalogRecord::GetShared() {
  if (sShared != nullptr) {
    sShared->Retain();
    return sShared;
  }
  sShared = new ZCatalogRecord();
  return sShared;
}

ZCatalogRecord::ZCatalogRecord() : ZBTreeRecord(37, 0, false, false) {}

ZCatalogRecord::~ZCatalogRecord() {
  if (sShared == this) sShared = nullptr;
}

namespace {

enum : SInt8 { kFolder = 1, kFile = 2, kFolderThread = 3, kFileThread = 4 };

// The checks of the three record kinds on a padded copy; key at 0, data at
// dataOffset.
OSErr CheckFolder(const UInt8* key) { return key[6] == 0 ? OSErr(kBTreeErrBadKey) : OSErr(noErr); }

OSErr CheckForkExtents(const UInt8* extents, UInt32 physicalLength) {
  bool sawEmpty = false;
  for (int i = 0; i < 3; i++) {
    UInt16 count = GetBE16(extents + 4 * i + 2);
    if (count == 0)
      sawEmpty = true;
    else if (sawEmpty)
      return kBTreeErrExtentOrder;
  }
  bool firstEmpty = GetBE16(extents + 2) == 0;
  if (firstEmpty != (physicalLength == 0)) return kBTreeErrExtentsVsSize;
  return noErr;
}

OSErr CheckFile(const UInt8* key, const UInt8* data) {
  if (key[6] == 0) return kBTreeErrBadKey;
  const UInt32 dataLogical = GetBE32(data + 26), dataPhysical = GetBE32(data + 30);
  const UInt32 rsrcLogical = GetBE32(data + 36), rsrcPhysical = GetBE32(data + 40);
  if (dataLogical > dataPhysical || rsrcLogical > rsrcPhysical) return kBTreeErrLogicalSize;
  if (OSErr err = CheckForkExtents(data + 74, dataPhysical)) return err;
  return CheckForkExtents(data + 86, rsrcPhysical);
}

OSErr CheckThread(const UInt8* key, const UInt8* data) {
  if (key[6] != 0) return kBTreeErrBadKey;
  UInt8 nameLength = data[14];
  if (nameLength < 1 || nameLength > 31) return kBTreeErrThreadName;
  return noErr;
}

}  // namespace

OSErr ZCatalogRecord::ValidateLeafRecord(const UInt8* record, UInt16* ioLength) const {
  const PaddedRecord copy(record, *ioLength);
  const UInt8* key = copy.Bytes();
  const SInt8 keyLength = SInt8(key[0]);
  if (keyLength < 6 || keyLength > 37) return kBTreeErrBadKey;
  const int nameLength = key[6];
  if (nameLength > keyLength - 6 || nameLength < keyLength - 7) return kBTreeErrBadKey;

  const UInt32 dataOffset = UInt32(SkipSmallKey(key) - key);
  const UInt8* data = key + dataOffset;
  const int dataLength = int(*ioLength) - int(dataOffset);
  const SInt8 type = SInt8(data[0]);

  auto passesFolder = [&] { return dataLength == int(kFolderDataSize) && CheckFolder(key) == noErr; };
  auto passesFile = [&] { return dataLength == int(kFileDataSize) && CheckFile(key, data) == noErr; };
  auto passesThread = [&] { return dataLength == int(kThreadDataSize) && CheckThread(key, data) == noErr; };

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
      result = CheckThread(key, data);
      prescribed = kThreadDataSize;
      break;
    default:
      return kBTreeErrBadRecordType;
  }
  *ioLength = UInt16(dataOffset + prescribed);
  return result;
}

OSErr ZCatalogRecord::ValidateIndexKey(const UInt8* key) const {
  if (key[0] != 37 || key[6] > 31) return kBTreeErrBadKey;
  return noErr;
}

SInt32 ZCatalogRecord::CompareKeys(const UInt8* key1, const UInt8* key2) const {
  SInt32 order = CompareUnsigned(KeyField32(key1, 2), KeyField32(key2, 2));
  if (order != 0) return order;
  // The names, cut to what each key's length covers.
  Str255 name1, name2;
  auto name = [](const UInt8* key, Str255 out) {
    int room = int(key[0]) - 6;
    int length = room <= 0 ? 0 : (key[6] < room ? key[6] : room);
    out[0] = UInt8(length);
    if (length) std::memcpy(out + 1, key + 7, size_t(length));
  };
  name(key1, name1);
  name(key2, name2);
  return RelString(name1, name2, false, true);
}
