/*
 * Turns a catalog leaf record of HFS or HFS Plus, big-endian as on disk, into a QXCatalogHit. Each
 * fill first checks that the record reaches past the last field it reads, then has HFSName or
 * HFSPlusName take the name from the key into a local buffer, and writes to the hit only after
 * both have succeeded. The record's own type is not tested, so the caller must pick the fill that
 * matches it. The hit's vRefNum is left to the caller.
 */
#include "blockeditor/base/QXCatalogHit.h"

#include <cstring>

#include "foundation/UnicodeNames.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"

namespace {

// Both key formats: the key length (1 or 2 bytes), then the parent ID at 2
// and the name at 6.
constexpr size_t kKeyParentID = 2;
// An HFS name has a one-byte length here and its text at 7; an HFS Plus name has a two-byte count
// of units here and its text at 8.
constexpr size_t kKeyName = 6;
// Finder information: type, creator, flags, location (v, h), folder.
constexpr size_t kFInfoType = 0;
constexpr size_t kFInfoCreator = 4;
constexpr size_t kFInfoFlags = 8;
constexpr size_t kFInfoLocation = 10;
constexpr size_t kFInfoFolder = 14;

// Reads 16 bytes from info (the last field is 2 bytes at 14) and has no length to check, so the
// caller's record test must cover them.
void FillFinderInfo(QXCatalogHit* hit, const UInt8* info) {
  hit->fileType = GetBE32(info + kFInfoType);
  hit->creator = GetBE32(info + kFInfoCreator);
  hit->finderFlags = GetBE16(info + kFInfoFlags);
  hit->locationV = GetBES16(info + kFInfoLocation);
  hit->locationH = GetBES16(info + kFInfoLocation + 2);
  hit->folder = GetBES16(info + kFInfoFolder);
}

// The HFS key's name, as stored.
bool HFSName(const UInt8* key, size_t keyLength, Str63 name) {
  if (keyLength < kKeyName + 1) return false;
  const size_t length = key[kKeyName];
  // The limit of 31 also keeps the copy inside a Str63. Key lengths count from the key's first
  // byte: a 5-character name needs 6 + 1 + 5 = 12 bytes.
  if (length > 31 || kKeyName + 1 + length > keyLength) return false;
  name[0] = UInt8(length);
  std::memcpy(name + 1, key + kKeyName + 1, length);
  return true;
}

// The HFS Plus key's name, converted as a short name for the item's ID.
bool HFSPlusName(const UInt8* key, size_t keyLength, UInt32 encoding, UInt32 itemID, Str63 name) {
  if (keyLength < kKeyName + 2) return false;
  const size_t units = GetBE16(key + kKeyName);
  // An HFSUniStr255 holds 255 units, so the loop below stays inside its array. A name of 3 units
  // needs 6 + 2 + 6 = 14 key bytes.
  if (units > 255 || kKeyName + 2 + 2 * units > keyLength) return false;
  HFSUniStr255 unicode{};
  unicode.length = UInt16(units);
  for (size_t i = 0; i < units; ++i) unicode.unicode[i] = GetBE16(key + kKeyName + 2 + 2 * i);
  Str255 converted = {0};
  // A name that cannot be converted becomes empty and the answer is still true, so the fill goes
  // on without it.
  if (UnicodeToPascalName(&unicode, converted, encoding, true, itemID) != noErr) converted[0] = 0;
  const UInt8 length = converted[0] > 63 ? 63 : converted[0];
  name[0] = length;
  std::memcpy(name + 1, converted + 1, length);
  return true;
}

}  // namespace

Boolean FillCatalogHitFromHFSFile(QXCatalogHit* hit, const UInt8* key, size_t keyLength, const UInt8* record,
                                  size_t recordLength) {
  Str63 name;
  if (recordLength < kHFSFileBackupDate + 4 || !HFSName(key, keyLength, name)) return false;
  hit->parentID = GetBE32(key + kKeyParentID);
  std::memcpy(hit->name, name, size_t(name[0]) + 1);
  hit->kind = 0;
  hit->recordFlags = GetBE16(record + kHFSFileFlags);
  hit->itemID = GetBE32(record + kHFSFileID);
  // Dates are taken as stored: HFS keeps local time and HFS Plus GMT, so hits of the two formats
  // do not compare directly.
  hit->createDate = GetBE32(record + kHFSFileCreateDate);
  hit->modifyDate = GetBE32(record + kHFSFileModifyDate);
  hit->backupDate = GetBE32(record + kHFSFileBackupDate);
  hit->dataForkSize = GetBE32(record + kHFSFileDataLogicalSize);
  hit->resourceForkSize = GetBE32(record + kHFSFileRsrcLogicalSize);
  FillFinderInfo(hit, record + kHFSFileUserInfo);
  return true;
}

// A hit used before for a file keeps that file's fork sizes and Finder fields here, so look at
// kind before reading them.
Boolean FillCatalogHitFromHFSFolder(QXCatalogHit* hit, const UInt8* key, size_t keyLength, const UInt8* record,
                                    size_t recordLength) {
  Str63 name;
  if (recordLength < kHFSFolderBackupDate + 4 || !HFSName(key, keyLength, name)) return false;
  hit->parentID = GetBE32(key + kKeyParentID);
  std::memcpy(hit->name, name, size_t(name[0]) + 1);
  hit->kind = 1;
  hit->recordFlags = GetBE16(record + kHFSFolderFlags);
  hit->itemID = GetBE32(record + kHFSFolderID);
  hit->createDate = GetBE32(record + kHFSFolderCreateDate);
  hit->modifyDate = GetBE32(record + kHFSFolderModifyDate);
  hit->backupDate = GetBE32(record + kHFSFolderBackupDate);
  return true;
}

Boolean FillCatalogHitFromHFSPlusFile(QXCatalogHit* hit, const UInt8* key, size_t keyLength, const UInt8* record,
                                      size_t recordLength) {
  Str63 name;
  // The 8 bytes are the resource fork's 64-bit logical size, the last field read. The test has to
  // come before the item ID and text encoding are read for the name.
  if (recordLength < kHFSPlusFileResourceFork + 8) return false;
  const UInt32 itemID = GetBE32(record + kHFSPlusFileID);
  if (!HFSPlusName(key, keyLength, GetBE32(record + kHFSPlusFileTextEncoding), itemID, name)) return false;
  hit->parentID = GetBE32(key + kKeyParentID);
  std::memcpy(hit->name, name, size_t(name[0]) + 1);
  hit->kind = 0;
  hit->recordFlags = GetBE16(record + kHFSPlusFileFlags);
  hit->itemID = itemID;
  hit->createDate = GetBE32(record + kHFSPlusFileCreateDate);
  hit->modifyDate = GetBE32(record + kHFSPlusFileContentModDate);
  hit->backupDate = GetBE32(record + kHFSPlusFileBackupDate);
  hit->dataForkSize = GetBE64(record + kHFSPlusFileDataFork + kForkLogicalSize);
  hit->resourceForkSize = GetBE64(record + kHFSPlusFileResourceFork + kForkLogicalSize);
  FillFinderInfo(hit, record + kHFSPlusFileUserInfo);
  return true;
}

Boolean FillCatalogHitFromHFSPlusFolder(QXCatalogHit* hit, const UInt8* key, size_t keyLength,
                                        const UInt8* record, size_t recordLength) {
  Str63 name;
  if (recordLength < kHFSPlusFolderTextEncoding + 4) return false;
  const UInt32 itemID = GetBE32(record + kHFSPlusFolderID);
  if (!HFSPlusName(key, keyLength, GetBE32(record + kHFSPlusFolderTextEncoding), itemID, name)) return false;
  hit->parentID = GetBE32(key + kKeyParentID);
  std::memcpy(hit->name, name, size_t(name[0]) + 1);
  hit->kind = 1;
  hit->recordFlags = GetBE16(record + kHFSPlusFolderFlags);
  hit->itemID = itemID;
  hit->createDate = GetBE32(record + kHFSPlusFolderCreateDate);
  hit->modifyDate = GetBE32(record + kHFSPlusFolderContentModDate);
  hit->backupDate = GetBE32(record + kHFSPlusFolderBackupDate);
  return true;
}
