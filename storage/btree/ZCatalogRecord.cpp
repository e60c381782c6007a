/*
 * Checks and orders the records of the HFS catalog tree. A leaf check copies the record into a
 * padded buffer, tests the key's lengths, then runs the check for the record's type and hands back
 * the length that type prescribes. Keys compare by parent ID first and by name second, so the
 * entries of one folder lie together. One instance is shared through a static pointer that its
 * destructor clears.
 */
#include "storage/btree/ZCatalogRecord.h"

#include <cstring>

#include "platform/text/RelString.h"

ZCatalogRecord* ZCatalogRecord::sShared = nullptr;

ZCatalogRecord* ZCatalogRecord::GetShared() {
  // The static pointer holds no reference of its own: the first caller gets the one from
  // construction, and later callers add theirs with Retain.
  if (sShared != nullptr) {
    sShared->Retain();
    return sShared;
  }
  sShared = new ZCatalogRecord();
  return sShared;
}

ZCatalogRecord::ZCatalogRecord() : ZBTreeRecord(kHFSCatalogKeyMaxLength, 0, false, false) {}

ZCatalogRecord::~ZCatalogRecord() {
  // The test matters because the constructor is public: a separately built descriptor must not
  // clear the pointer to the shared one. Without the reset, GetShared would retain a deleted
  // object.
  if (sShared == this) sShared = nullptr;
}

namespace {

// The checks of the three record kinds on a padded copy; key at 0, data at
// dataOffset.
OSErr CheckFolder(const UInt8* key) { return key[kHFSCatalogKeyName] == 0 ? OSErr(kBTreeErrBadKey) : OSErr(noErr); }

// Used descriptors must come first: block counts 5, 3, 0 pass, while 5, 0, 3 give
// kBTreeErrExtentOrder. The first count must be 0 exactly when the fork's physical length is 0.
OSErr CheckForkExtents(const UInt8* extents, UInt32 physicalLength) {
  bool sawEmpty = false;
  for (UInt32 i = 0; i < kHFSExtentRecordCount; i++) {
    UInt16 count = GetBE16(extents + kHFSExtentDescriptorSize * i + kHFSExtentBlockCount);
    if (count == 0)
      sawEmpty = true;
    else if (sawEmpty)
      return kBTreeErrExtentOrder;
  }
  bool firstEmpty = GetBE16(extents + kHFSExtentBlockCount) == 0;
  if (firstEmpty != (physicalLength == 0)) return kBTreeErrExtentsVsSize;
  return noErr;
}

OSErr CheckFile(const UInt8* key, const UInt8* data) {
  if (key[kHFSCatalogKeyName] == 0) return kBTreeErrBadKey;
  const UInt32 dataLogical = GetBE32(data + kHFSFileDataLogicalSize);
  const UInt32 dataPhysical = GetBE32(data + kHFSFileDataPhysicalSize);
  const UInt32 rsrcLogical = GetBE32(data + kHFSFileRsrcLogicalSize);
  const UInt32 rsrcPhysical = GetBE32(data + kHFSFileRsrcPhysicalSize);
  if (dataLogical > dataPhysical || rsrcLogical > rsrcPhysical) return kBTreeErrLogicalSize;
  if (OSErr err = CheckForkExtents(data + kHFSFileDataExtents, dataPhysical)) return err;
  return CheckForkExtents(data + kHFSFileRsrcExtents, rsrcPhysical);
}

OSErr CheckThread(const UInt8* key, const UInt8* data) {
  if (key[kHFSCatalogKeyName] != 0) return kBTreeErrBadKey;
  UInt8 nameLength = data[kHFSThreadName];
  if (nameLength < 1 || nameLength > kHFSMaxFileNameLength) return kBTreeErrThreadName;
  return noErr;
}

}  // namespace

OSErr ZCatalogRecord::ValidateLeafRecord(const UInt8* record, UInt16* ioLength) const {
  const PaddedRecord copy(record, *ioLength);
  const UInt8* key = copy.Bytes();
  // Read as signed, a length byte of 128 or more turns negative and fails the minimum test.
  const SInt8 keyLength = SInt8(key[kHFSCatalogKeyLength]);
  const int minLength = int(kHFSCatalogKeyMinLength);
  if (keyLength < minLength || keyLength > int(kHFSCatalogKeyMaxLength)) return kBTreeErrBadKey;
  // The name fills the key, but for one pad byte at most.
  const int nameLength = key[kHFSCatalogKeyName];
  // Reserved byte, parent ID and name length take 6 bytes, so a key length of 10 leaves 4: a name
  // length of 4 passes, and so does 3 with a pad byte.
  if (nameLength > keyLength - minLength || nameLength < keyLength - minLength - 1) return kBTreeErrBadKey;

  const UInt32 dataOffset = UInt32(SkipSmallKey(key) - key);
  const UInt8* data = key + dataOffset;
  const int dataLength = int(*ioLength) - int(dataOffset);
  const SInt8 type = SInt8(data[kCatalogRecordType]);

  // These three demand the exact data size as well as sound content, because they ask whether the
  // record would pass as a kind other than the one it claims.
  auto passesFolder = [&] { return dataLength == int(kFolderDataSize) && CheckFolder(key) == noErr; };
  auto passesFile = [&] { return dataLength == int(kFileDataSize) && CheckFile(key, data) == noErr; };
  auto passesThread = [&] { return dataLength == int(kThreadDataSize) && CheckThread(key, data) == noErr; };

  OSErr result;
  UInt32 prescribed;
  switch (type) {
    case kCatalogFolderRecord:
      // A record that fully passes as another kind is refused before its own kind's check is even
      // run.
      if (passesFile() || passesThread()) return kBTreeErrBadRecordType;
      result = CheckFolder(key);
      prescribed = kFolderDataSize;
      break;
    case kCatalogFileRecord:
      if (passesFolder() || passesThread()) return kBTreeErrBadRecordType;
      result = CheckFile(key, data);
      prescribed = kFileDataSize;
      break;
    case kCatalogFolderThreadRecord:
    case kCatalogFileThreadRecord:
      if (passesFolder() || passesFile()) return kBTreeErrBadRecordType;
      result = CheckThread(key, data);
      prescribed = kThreadDataSize;
      break;
    default:
      return kBTreeErrBadRecordType;
  }
  *ioLength = UInt16(dataOffset + prescribed);
  // An error from the kind's own check comes back with *ioLength already set; the earlier returns
  // leave it untouched.
  return result;
}

OSErr ZCatalogRecord::ValidateIndexKey(const UInt8* key) const {
  // Index keys have one fixed size, so the length byte must be the maximum however short the name
  // is.
  if (key[kHFSCatalogKeyLength] != kHFSCatalogKeyMaxLength || key[kHFSCatalogKeyName] > kHFSMaxFileNameLength)
    return kBTreeErrBadKey;
  return noErr;
}

SInt32 ZCatalogRecord::CompareKeys(const UInt8* key1, const UInt8* key2) const {
  SInt32 order = CompareUnsigned(KeyField32(key1, kHFSCatalogKeyParentID), KeyField32(key2, kHFSCatalogKeyParentID));
  if (order != 0) return order;
  // The names, cut to what each key's length covers.
  Str255 name1, name2;
  auto name = [](const UInt8* key, Str255 out) {
    // A key length of 9 leaves room for 3 name bytes, so a stored name length of 5 is cut to 3.
    // Without room the name is empty and its length byte is not read.
    int room = int(key[kHFSCatalogKeyLength]) - int(kHFSCatalogKeyMinLength);
    int length = room <= 0 ? 0 : (key[kHFSCatalogKeyName] < room ? key[kHFSCatalogKeyName] : room);
    out[0] = UInt8(length);
    if (length) std::memcpy(out + 1, key + kHFSCatalogKeyName + 1, size_t(length));
  };
  name(key1, name1);
  name(key2, name2);
  return RelString(name1, name2, false, true);
}
