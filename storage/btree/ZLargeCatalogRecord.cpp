/*
 * Validates and orders the records of an HFS Plus catalog tree. ValidateLeafRecord copies the
 * record, checks its key, then uses the type field to pick a folder, file or thread check and
 * works out the length that type calls for. The fork and extent checks are plain functions, and
 * the extents descriptor uses the extent check too. CompareKeys sorts by parent ID and then by
 * name, with ReadLargeKeyName keeping the name inside its key. One instance is shared through
 * GetShared, which retains it for later callers.
 */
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

ZLargeCatalogRecord::ZLargeCatalogRecord() : ZBTreeRecord(kHFSPlusCatalogKeyMaxLength, 0, true, true) {}

ZLargeCatalogRecord::~ZLargeCatalogRecord() {
  // Without this the next GetShared would retain a deleted object. The comparison matters because
  // the constructor is public: an instance built directly must leave the shared pointer alone.
  if (sShared == this) sShared = nullptr;
}

OSErr CheckLargeExtentOrder(const UInt8* extents) {
  bool sawEmpty = false;
  for (UInt32 i = 0; i < kHFSPlusExtentRecordCount; i++) {
    // Only counts are looked at, not start blocks. Counts 3, 2, 0, 0 and on pass, 3, 0, 2 fails at
    // the third descriptor, and eight empty descriptors pass.
    if (GetBE32(extents + kHFSPlusExtentDescriptorSize * i + kHFSPlusExtentBlockCount) == 0)
      sawEmpty = true;
    else if (sawEmpty)
      return kBTreeErrExtentOrder;
  }
  return noErr;
}

OSErr CheckLargeForkData(const UInt8* fork) {
  const UInt64 logicalSize = GetBE64(fork + kForkLogicalSize);
  const UInt32 totalBlocks = GetBE32(fork + kForkTotalBlocks);
  const UInt8* extents = fork + kForkExtents;
  if (logicalSize != 0 && totalBlocks == 0) return kBTreeErrLogicalSize;
  // The two must be empty together: 10 blocks with an empty first extent fails, and so does no
  // blocks with a used one. Blocks under a logical size of zero pass.
  if ((GetBE32(extents + kHFSPlusExtentBlockCount) == 0) != (totalBlocks == 0)) return kBTreeErrExtentsVsSize;
  return CheckLargeExtentOrder(extents);
}

size_t ReadLargeKeyName(const UInt8* name, SInt32 room, UniChar* units) {
  // `room` is signed because a short key can make it negative. Returning here keeps the
  // subtraction below from wrapping to a huge size.
  if (room < 2) return 0;
  size_t count = GetBE16(name);
  // A room of 7 leaves 5 bytes after the count, so 2 whole units fit and the odd byte is ignored.
  size_t fits = size_t(room - 2) / 2;
  if (count > fits) count = fits;
  // Callers' buffers hold kHFSPlusMaxNameLength units, so a larger stored count must not get
  // through.
  if (count > kHFSPlusMaxNameLength) count = kHFSPlusMaxNameLength;
  for (size_t i = 0; i < count; i++) units[i] = GetBE16(name + 2 + 2 * i);
  return count;
}

namespace {

UInt32 KeyNameLength(const UInt8* key) { return GetBE16(key + kHFSPlusCatalogKeyNameLength); }

OSErr CheckLargeFolder(const UInt8* key) { return KeyNameLength(key) == 0 ? OSErr(kBTreeErrBadKey) : OSErr(noErr); }

OSErr CheckLargeFile(const UInt8* key, const UInt8* data) {
  if (KeyNameLength(key) == 0) return kBTreeErrBadKey;
  if (OSErr err = CheckLargeForkData(data + kHFSPlusFileDataFork)) return err;
  return CheckLargeForkData(data + kHFSPlusFileResourceFork);
}

OSErr CheckLargeThread(const UInt8* key, const UInt8* data, int dataLength) {
  if (KeyNameLength(key) != 0) return kBTreeErrBadKey;
  const int units = GetBE16(data + kHFSPlusThreadNameLength);
  if (units < 1 || units > int(kHFSPlusMaxNameLength)) return kBTreeErrThreadName;
  // Spare bytes after the name are refused: the data may not be longer than its own unit count
  // needs.
  if (dataLength <= int(HFSPlusThreadRecordSize(kHFSPlusMaxNameLength)) &&
      dataLength > int(HFSPlusThreadRecordSize(UInt32(units))))
    return kBTreeErrLongThread;
  return noErr;
}

// A key length that covers exactly the parent and the name.
bool KeyLengthFits(const UInt8* key) {
  const UInt32 keyLength = GetBE16(key + kHFSPlusCatalogKeyLength);
  // A name of 3 units needs a key length of 6 + 2 * 3 = 12; both 11 and 13 are refused.
  return keyLength >= kHFSPlusCatalogKeyMinLength && keyLength <= kHFSPlusCatalogKeyMaxLength &&
         keyLength == kHFSPlusCatalogKeyMinLength + 2 * KeyNameLength(key);
}

}  // namespace

OSErr ZLargeCatalogRecord::ValidateLeafRecord(const UInt8* record, UInt16* ioLength) const {
  const PaddedRecord copy(record, *ioLength);
  const UInt8* key = copy.Bytes();
  if (!KeyLengthFits(key)) return kBTreeErrBadKey;

  const UInt32 dataOffset = LargeKeySize(key);
  const UInt8* data = key + dataOffset;
  const int dataLength = int(*ioLength) - int(dataOffset);
  const SInt16 type = GetBES16(data + kCatalogRecordType);

  const bool folderSized = dataLength == int(kFolderDataSize);
  const bool fileSized = dataLength == int(kFileDataSize);
  // These three ask whether the record would pass as another type. If it does, the type field is
  // taken to be what is wrong, and the caller gets kBTreeErrBadRecordType with *ioLength
  // unchanged.
  auto passesFolder = [&] { return folderSized && CheckLargeFolder(key) == noErr; };
  auto passesFile = [&] { return fileSized && CheckLargeFile(key, data) == noErr; };
  auto passesThread = [&] { return !folderSized && !fileSized && CheckLargeThread(key, data, dataLength) == noErr; };

  OSErr result;
  UInt32 prescribed;
  switch (type) {
    case kCatalogFolderRecord:
      if (passesFile() || passesThread()) return kBTreeErrBadRecordType;
      result = CheckLargeFolder(key);
      prescribed = kFolderDataSize;
      break;
    case kCatalogFileRecord:
      if (passesFolder() || passesThread()) return kBTreeErrBadRecordType;
      result = CheckLargeFile(key, data);
      prescribed = kFileDataSize;
      break;
    case kCatalogFolderThreadRecord:
    case kCatalogFileThreadRecord:
      if (passesFolder() || passesFile()) return kBTreeErrBadRecordType;
      result = CheckLargeThread(key, data, dataLength);
      // The stored unit count is used even when CheckLargeThread has just refused it, so this can
      // exceed 16 bits: 65,535 units alone take 131,070 bytes.
      prescribed = HFSPlusThreadRecordSize(GetBE16(data + kHFSPlusThreadNameLength));
      break;
    default:
      return kBTreeErrBadRecordType;
  }
  // A prescribed length beyond 16 bits can match no stored record.
  const UInt32 total = dataOffset + prescribed;
  *ioLength = total > 0xFFFF ? 0xFFFF : UInt16(total);
  // May be an error even though *ioLength has been set, so a caller can learn the prescribed
  // length of a bad record.
  return result;
}

OSErr ZLargeCatalogRecord::ValidateIndexKey(const UInt8* key) const {
  return KeyLengthFits(key) ? OSErr(noErr) : OSErr(kBTreeErrBadKey);
}

SInt32 ZLargeCatalogRecord::CompareKeys(const UInt8* key1, const UInt8* key2) const {
  // Parent first, so that the entries of one folder lie next to each other in the tree.
  SInt32 order =
      CompareUnsigned(KeyField32(key1, kHFSPlusCatalogKeyParentID), KeyField32(key2, kHFSPlusCatalogKeyParentID));
  if (order != 0) return order;
  UniChar units1[kHFSPlusMaxNameLength], units2[kHFSPlusMaxNameLength];
  // `room` is the key's bytes from the name's count field on.
  const SInt32 at = kHFSPlusCatalogKeyNameLength;
  size_t n1 = ReadLargeKeyName(key1 + at, SInt32(KeyBytes(key1)) - at, units1);
  size_t n2 = ReadLargeKeyName(key2 + at, SInt32(KeyBytes(key2)) - at, units2);
  return FastUnicodeCompare(units1, n1, units2, n2);
}
