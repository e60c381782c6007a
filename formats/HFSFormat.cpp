/*
 * Converts HFS and HFS Plus disk structures between big-endian bytes and host-order structs, from
 * extents and volume headers to catalog keys and records. Larger converters are built from smaller
 * ones, so an HFS Plus file record goes through the fork and extent converters. The catalog key
 * and record decoders take a byte count, check size and type before they fill the struct, and
 * answer false on a mismatch; the volume header and master directory block decoders take no count
 * and rely on the caller for enough bytes. Catalog key and record encoders answer the bytes they
 * wrote, need a buffer with that room, and cut over-long names.
 */
#include "formats/HFSFormat.h"

#include <algorithm>
#include <cstring>

// HFS keeps block numbers and counts in 16 bits, where HFS Plus uses 32. Unused descriptors are
// copied like the others; stopping at a zero count is up to the caller.
void DecodeHFSExtentRecord(const UInt8* bytes, HFSExtentDescriptor extents[kHFSExtentRecordCount]) {
  for (UInt32 i = 0; i < kHFSExtentRecordCount; i++) {
    extents[i].startBlock = GetBE16(bytes + kHFSExtentDescriptorSize * i + kHFSExtentStartBlock);
    extents[i].blockCount = GetBE16(bytes + kHFSExtentDescriptorSize * i + kHFSExtentBlockCount);
  }
}

void EncodeHFSExtentRecord(const HFSExtentDescriptor extents[kHFSExtentRecordCount], UInt8* bytes) {
  for (UInt32 i = 0; i < kHFSExtentRecordCount; i++) {
    PutBE16(bytes + kHFSExtentDescriptorSize * i + kHFSExtentStartBlock, extents[i].startBlock);
    PutBE16(bytes + kHFSExtentDescriptorSize * i + kHFSExtentBlockCount, extents[i].blockCount);
  }
}

void DecodeHFSPlusExtentRecord(const UInt8* bytes, HFSPlusExtentDescriptor extents[kHFSPlusExtentRecordCount]) {
  for (UInt32 i = 0; i < kHFSPlusExtentRecordCount; i++) {
    extents[i].startBlock = GetBE32(bytes + kHFSPlusExtentDescriptorSize * i + kHFSPlusExtentStartBlock);
    extents[i].blockCount = GetBE32(bytes + kHFSPlusExtentDescriptorSize * i + kHFSPlusExtentBlockCount);
  }
}

void EncodeHFSPlusExtentRecord(const HFSPlusExtentDescriptor extents[kHFSPlusExtentRecordCount], UInt8* bytes) {
  for (UInt32 i = 0; i < kHFSPlusExtentRecordCount; i++) {
    PutBE32(bytes + kHFSPlusExtentDescriptorSize * i + kHFSPlusExtentStartBlock, extents[i].startBlock);
    PutBE32(bytes + kHFSPlusExtentDescriptorSize * i + kHFSPlusExtentBlockCount, extents[i].blockCount);
  }
}

// The logical size counts bytes in 64 bits, the total counts blocks, and only the first extents
// are held here, so a fork in many pieces can have more blocks in total than these extents add up
// to.
void DecodeForkData(const UInt8* bytes, HFSPlusForkData* fork) {
  fork->logicalSize = GetBE64(bytes + kForkLogicalSize);
  fork->clumpSize = GetBE32(bytes + kForkClumpSize);
  fork->totalBlocks = GetBE32(bytes + kForkTotalBlocks);
  DecodeHFSPlusExtentRecord(bytes + kForkExtents, fork->extents);
}

void EncodeForkData(const HFSPlusForkData& fork, UInt8* bytes) {
  PutBE64(bytes + kForkLogicalSize, fork.logicalSize);
  PutBE32(bytes + kForkClumpSize, fork.clumpSize);
  PutBE32(bytes + kForkTotalBlocks, fork.totalBlocks);
  EncodeHFSPlusExtentRecord(fork.extents, bytes + kForkExtents);
}

// The caller must supply kVHSize bytes and look at the signature itself, since there is no result
// to report a mismatch.
void DecodeVolumeHeader(const UInt8* b, HFSPlusVolumeHeader* h) {
  h->signature = GetBE16(b + kVHSignature);
  h->version = GetBE16(b + kVHVersion);
  h->attributes = GetBE32(b + kVHAttributes);
  h->lastMountedVersion = GetBE32(b + kVHLastMountedVersion);
  h->journalInfoBlock = GetBE32(b + kVHJournalInfoBlock);
  h->createDate = GetBE32(b + kVHCreateDate);
  h->modifyDate = GetBE32(b + kVHModifyDate);
  h->backupDate = GetBE32(b + kVHBackupDate);
  h->checkedDate = GetBE32(b + kVHCheckedDate);
  h->fileCount = GetBE32(b + kVHFileCount);
  h->folderCount = GetBE32(b + kVHFolderCount);
  h->blockSize = GetBE32(b + kVHBlockSize);
  h->totalBlocks = GetBE32(b + kVHTotalBlocks);
  h->freeBlocks = GetBE32(b + kVHFreeBlocks);
  h->nextAllocation = GetBE32(b + kVHNextAllocation);
  h->rsrcClumpSize = GetBE32(b + kVHRsrcClumpSize);
  h->dataClumpSize = GetBE32(b + kVHDataClumpSize);
  h->nextCatalogID = GetBE32(b + kVHNextCatalogID);
  h->writeCount = GetBE32(b + kVHWriteCount);
  h->encodingsBitmap = GetBE64(b + kVHEncodingsBitmap);
  // The Finder words are converted as 32-bit numbers here, while the catalog records copy their
  // Finder bytes unchanged.
  for (UInt32 i = 0; i < 8; i++) h->finderInfo[i] = GetBE32(b + kVHFinderInfo + 4 * i);
  DecodeForkData(b + kVHAllocationFile, &h->allocationFile);
  DecodeForkData(b + kVHExtentsFile, &h->extentsFile);
  DecodeForkData(b + kVHCatalogFile, &h->catalogFile);
  DecodeForkData(b + kVHAttributesFile, &h->attributesFile);
  DecodeForkData(b + kVHStartupFile, &h->startupFile);
}

void EncodeVolumeHeader(const HFSPlusVolumeHeader& h, UInt8* b) {
  // Clears the block first, so bytes that no field covers don't carry over what the buffer held.
  std::memset(b, 0, kVHSize);
  PutBE16(b + kVHSignature, h.signature);
  PutBE16(b + kVHVersion, h.version);
  PutBE32(b + kVHAttributes, h.attributes);
  PutBE32(b + kVHLastMountedVersion, h.lastMountedVersion);
  PutBE32(b + kVHJournalInfoBlock, h.journalInfoBlock);
  PutBE32(b + kVHCreateDate, h.createDate);
  PutBE32(b + kVHModifyDate, h.modifyDate);
  PutBE32(b + kVHBackupDate, h.backupDate);
  PutBE32(b + kVHCheckedDate, h.checkedDate);
  PutBE32(b + kVHFileCount, h.fileCount);
  PutBE32(b + kVHFolderCount, h.folderCount);
  PutBE32(b + kVHBlockSize, h.blockSize);
  PutBE32(b + kVHTotalBlocks, h.totalBlocks);
  PutBE32(b + kVHFreeBlocks, h.freeBlocks);
  PutBE32(b + kVHNextAllocation, h.nextAllocation);
  PutBE32(b + kVHRsrcClumpSize, h.rsrcClumpSize);
  PutBE32(b + kVHDataClumpSize, h.dataClumpSize);
  PutBE32(b + kVHNextCatalogID, h.nextCatalogID);
  PutBE32(b + kVHWriteCount, h.writeCount);
  PutBE64(b + kVHEncodingsBitmap, h.encodingsBitmap);
  for (UInt32 i = 0; i < 8; i++) PutBE32(b + kVHFinderInfo + 4 * i, h.finderInfo[i]);
  EncodeForkData(h.allocationFile, b + kVHAllocationFile);
  EncodeForkData(h.extentsFile, b + kVHExtentsFile);
  EncodeForkData(h.catalogFile, b + kVHCatalogFile);
  EncodeForkData(h.attributesFile, b + kVHAttributesFile);
  EncodeForkData(h.startupFile, b + kVHStartupFile);
}

// Maps a special file's ID to the place of its fork data in the volume header, so a caller can
// reach one fork without converting the rest. 0 means the ID has no fork there; it can't be
// mistaken for an offset, because the header starts with its signature.
UInt32 SpecialForkOffset(UInt32 fileID) {
  switch (fileID) {
    case kHFSAllocationFileID: return kVHAllocationFile;
    case kHFSExtentsFileID: return kVHExtentsFile;
    case kHFSCatalogFileID: return kVHCatalogFile;
    case kHFSAttributesFileID: return kVHAttributesFile;
    case kHFSStartupFileID: return kVHStartupFile;
    default: return 0;
  }
}

void DecodeMasterDirectoryBlock(const UInt8* b, HFSMasterDirectoryBlock* m) {
  m->drSigWord = GetBE16(b + kMDBSigWord);
  m->drCrDate = GetBE32(b + kMDBCrDate);
  m->drLsMod = GetBE32(b + kMDBLsMod);
  m->drAtrb = GetBE16(b + kMDBAtrb);
  m->drNmFls = GetBE16(b + kMDBNmFls);
  m->drVBMSt = GetBE16(b + kMDBVBMSt);
  m->drAllocPtr = GetBE16(b + kMDBAllocPtr);
  m->drNmAlBlks = GetBE16(b + kMDBNmAlBlks);
  m->drAlBlkSiz = GetBE32(b + kMDBAlBlkSiz);
  m->drClpSiz = GetBE32(b + kMDBClpSiz);
  m->drAlBlSt = GetBE16(b + kMDBAlBlSt);
  m->drNxtCNID = GetBE32(b + kMDBNxtCNID);
  m->drFreeBks = GetBE16(b + kMDBFreeBks);
  // Copies the whole name field, length byte included, as stored; a length above 27 is cut only
  // when encoding.
  std::memcpy(m->drVN, b + kMDBVN, sizeof m->drVN);
  m->drVolBkUp = GetBE32(b + kMDBVolBkUp);
  m->drVSeqNum = GetBE16(b + kMDBVSeqNum);
  m->drWrCnt = GetBE32(b + kMDBWrCnt);
  m->drXTClpSiz = GetBE32(b + kMDBXTClpSiz);
  m->drCTClpSiz = GetBE32(b + kMDBCTClpSiz);
  m->drNmRtDirs = GetBE16(b + kMDBNmRtDirs);
  m->drFilCnt = GetBE32(b + kMDBFilCnt);
  m->drDirCnt = GetBE32(b + kMDBDirCnt);
  for (UInt32 i = 0; i < 8; i++) m->drFndrInfo[i] = GetBE32(b + kMDBFndrInfo + 4 * i);
  m->drEmbedSigWord = GetBE16(b + kMDBEmbedSigWord);
  m->drEmbedExtent.startBlock = GetBE16(b + kMDBEmbedExtent + kHFSExtentStartBlock);
  m->drEmbedExtent.blockCount = GetBE16(b + kMDBEmbedExtent + kHFSExtentBlockCount);
  m->drXTFlSize = GetBE32(b + kMDBXTFlSize);
  DecodeHFSExtentRecord(b + kMDBXTExtRec, m->drXTExtRec);
  m->drCTFlSize = GetBE32(b + kMDBCTFlSize);
  DecodeHFSExtentRecord(b + kMDBCTExtRec, m->drCTExtRec);
}

void EncodeMasterDirectoryBlock(const HFSMasterDirectoryBlock& m, UInt8* b) {
  // The clearing matters for the volume name: only its used bytes are written below, so the rest
  // of its field stays zero.
  std::memset(b, 0, kMDBSize);
  PutBE16(b + kMDBSigWord, m.drSigWord);
  PutBE32(b + kMDBCrDate, m.drCrDate);
  PutBE32(b + kMDBLsMod, m.drLsMod);
  PutBE16(b + kMDBAtrb, m.drAtrb);
  PutBE16(b + kMDBNmFls, m.drNmFls);
  PutBE16(b + kMDBVBMSt, m.drVBMSt);
  PutBE16(b + kMDBAllocPtr, m.drAllocPtr);
  PutBE16(b + kMDBNmAlBlks, m.drNmAlBlks);
  PutBE32(b + kMDBAlBlkSiz, m.drAlBlkSiz);
  PutBE32(b + kMDBClpSiz, m.drClpSiz);
  PutBE16(b + kMDBAlBlSt, m.drAlBlSt);
  PutBE32(b + kMDBNxtCNID, m.drNxtCNID);
  PutBE16(b + kMDBFreeBks, m.drFreeBks);
  // A length byte beyond 27 would spill into the next field.
  UInt8 nameLength = m.drVN[0] > kHFSMaxVolumeNameLength ? UInt8(kHFSMaxVolumeNameLength) : m.drVN[0];
  b[kMDBVN] = nameLength;
  // With a length byte of 40, 27 is written as the length and 27 characters follow, which fills
  // the 28-byte field exactly.
  std::memcpy(b + kMDBVN + 1, m.drVN + 1, nameLength);
  PutBE32(b + kMDBVolBkUp, m.drVolBkUp);
  PutBE16(b + kMDBVSeqNum, m.drVSeqNum);
  PutBE32(b + kMDBWrCnt, m.drWrCnt);
  PutBE32(b + kMDBXTClpSiz, m.drXTClpSiz);
  PutBE32(b + kMDBCTClpSiz, m.drCTClpSiz);
  PutBE16(b + kMDBNmRtDirs, m.drNmRtDirs);
  PutBE32(b + kMDBFilCnt, m.drFilCnt);
  PutBE32(b + kMDBDirCnt, m.drDirCnt);
  for (UInt32 i = 0; i < 8; i++) PutBE32(b + kMDBFndrInfo + 4 * i, m.drFndrInfo[i]);
  PutBE16(b + kMDBEmbedSigWord, m.drEmbedSigWord);
  PutBE16(b + kMDBEmbedExtent + kHFSExtentStartBlock, m.drEmbedExtent.startBlock);
  PutBE16(b + kMDBEmbedExtent + kHFSExtentBlockCount, m.drEmbedExtent.blockCount);
  PutBE32(b + kMDBXTFlSize, m.drXTFlSize);
  EncodeHFSExtentRecord(m.drXTExtRec, b + kMDBXTExtRec);
  PutBE32(b + kMDBCTFlSize, m.drCTFlSize);
  EncodeHFSExtentRecord(m.drCTExtRec, b + kMDBCTExtRec);
}

// Both signatures are needed: the outer one marks the HFS volume and the embedded one the HFS Plus
// volume inside it. The two functions below make sense only when this is true, as a plain HFS
// volume uses those bytes for other things.
bool IsHFSWrapper(const HFSMasterDirectoryBlock& mdb) {
  return mdb.drSigWord == kHFSSigWord && mdb.drEmbedSigWord == kHFSPlusSigWord;
}

UInt64 EmbeddedVolumeStartSector(const HFSMasterDirectoryBlock& mdb) {
  // The result counts sectors from the start of the HFS volume. With drAlBlSt 16, 4096-byte
  // allocation blocks and startBlock 10, it is 16 + 8 * 10 = 96. The casts make the sum and
  // product 64-bit, since a 32-bit product could wrap for large values.
  return UInt64(mdb.drAlBlSt) + UInt64(mdb.drAlBlkSiz / kHFSSectorSize) * mdb.drEmbedExtent.startBlock;
}

UInt64 EmbeddedVolumeSectorCount(const HFSMasterDirectoryBlock& mdb) {
  return UInt64(mdb.drAlBlkSiz / kHFSSectorSize) * mdb.drEmbedExtent.blockCount;
}

namespace {
UInt32 Swap32(UInt32 v) { return __builtin_bswap32(v); }
UInt64 Swap64(UInt64 v) { return __builtin_bswap64(v); }
}  // namespace

// Accepts either byte order, because a journal is written in the order of the machine that made
// it. Null, too few bytes or a pair of marks that disagree about the order gives false and leaves
// the header untouched.
bool DecodeJournalHeader(const UInt8* bytes, size_t length, JournalHeader* header) {
  if (bytes == nullptr || length < kJournalHeaderLength) return false;
  const UInt32 magic = GetBE32(bytes + kJournalHeaderMagicOffset);
  const UInt32 endian = GetBE32(bytes + kJournalHeaderEndianOffset);
  bool swapped;
  if (magic == kJournalHeaderMagic && endian == kJournalHeaderEndian)
    swapped = false;
  else if (Swap32(magic) == kJournalHeaderMagic && Swap32(endian) == kJournalHeaderEndian)
    swapped = true;
  else
    return false;
  // Swapping a big-endian read gives the little-endian value: bytes 01 00 00 00 read as 0x01000000
  // and turn into 1.
  auto u32 = [&](UInt32 at) { return swapped ? Swap32(GetBE32(bytes + at)) : GetBE32(bytes + at); };
  auto u64 = [&](UInt32 at) { return swapped ? Swap64(GetBE64(bytes + at)) : GetBE64(bytes + at); };
  header->start = u64(kJournalHeaderStart);
  header->end = u64(kJournalHeaderEnd);
  header->size = u64(kJournalHeaderSize);
  header->blockListHeaderSize = u32(kJournalHeaderBlockListHeaderSize);
  header->headerSize = u32(kJournalHeaderHeaderSize);
  return true;
}

// --- Catalog keys and records ------------------------------------------------

namespace {

// Length-prefixed name bytes of an HFS key or thread, the length cut to 31,
// then zeros to the end of a field of `room` bytes.
void PutHFSName(const Str31 name, UInt8* bytes, UInt32 room) {
  const UInt32 n = name[0] > kHFSMaxFileNameLength ? UInt32(kHFSMaxFileNameLength) : UInt32(name[0]);
  bytes[0] = UInt8(n);
  std::memcpy(bytes + 1, name + 1, n);
  if (room > 1 + n) std::memset(bytes + 1 + n, 0, room - 1 - n);
}

// A length-prefixed name at `at` of `length` bytes; false when it is longer
// than 31 bytes or runs past them. The rest of the output is zero.
bool TakeHFSName(const UInt8* bytes, size_t length, size_t at, Str31 name) {
  // The length byte must be inside the bytes before it can be read; the name buffer is written
  // only after both tests pass, so a refusal leaves it as it was.
  if (at + 1 > length) return false;
  const UInt32 n = bytes[at];
  // The second part counts the length byte too: a length of 5 at offset 6 needs 12 bytes in all.
  if (n > kHFSMaxFileNameLength || at + 1 + n > length) return false;
  std::memset(name, 0, sizeof(Str31));
  std::memcpy(name, bytes + at, 1 + n);
  return true;
}

// A 16-bit unit count and the units at `at`; false when more than 255 or
// past the bytes.
bool TakeUnicodeName(const UInt8* bytes, size_t length, size_t at, HFSUniStr255* name) {
  if (at + 2 > length) return false;
  const UInt32 n = GetBE16(bytes + at);
  if (n > kHFSPlusMaxNameLength || at + 2 + 2 * size_t(n) > length) return false;
  name->length = UInt16(n);
  // Units beyond the count keep their old contents, unlike in TakeHFSName, so compare names by
  // length, not by the whole struct.
  for (UInt32 i = 0; i < n; i++) name->unicode[i] = GetBE16(bytes + at + 2 + 2 * i);
  return true;
}

// A 16-bit unit count and the units, at most 255; answers the bytes.
UInt32 PutUnicodeName(const UniChar* units, UInt32 length, UInt8* bytes) {
  const UInt32 n = length > kHFSPlusMaxNameLength ? UInt32(kHFSPlusMaxNameLength) : length;
  PutBE16(bytes, UInt16(n));
  // With length 0 the units aren't touched, so a null pointer is fine then.
  for (UInt32 i = 0; i < n; i++) PutBE16(bytes + 2 + 2 * i, units[i]);
  return 2 + 2 * n;
}

// HFS Plus folder and file records keep these fields at the same offsets.
static_assert(UInt32(kHFSPlusFolderFlags) == UInt32(kHFSPlusFileFlags) &&
              UInt32(kHFSPlusFolderCreateDate) == UInt32(kHFSPlusFileCreateDate) &&
              UInt32(kHFSPlusFolderPermissions) == UInt32(kHFSPlusFilePermissions) &&
              UInt32(kHFSPlusFolderTextEncoding) == UInt32(kHFSPlusFileTextEncoding));

// The struct is a template parameter because folders and files have separate types with the same
// member names. The file offsets serve both, which holds only while the two layouts agree as
// asserted above; fields whose meaning differs are left to the callers.
template <typename Record>
void DecodeSharedFields(const UInt8* b, Record* r) {
  r->recordType = GetBE16(b + kCatalogRecordType);
  r->flags = GetBE16(b + kHFSPlusFileFlags);
  r->createDate = GetBE32(b + kHFSPlusFileCreateDate);
  r->contentModDate = GetBE32(b + kHFSPlusFileContentModDate);
  r->attributeModDate = GetBE32(b + kHFSPlusFileAttributeModDate);
  r->accessDate = GetBE32(b + kHFSPlusFileAccessDate);
  r->backupDate = GetBE32(b + kHFSPlusFileBackupDate);
  DecodeHFSPlusBSDInfo(b + kHFSPlusFilePermissions, &r->permissions);
  // These 16-byte blocks stay in disk order, so code that looks into them has to convert
  // multi-byte values itself.
  std::memcpy(r->userInfo, b + kHFSPlusFileUserInfo, 16);
  std::memcpy(r->finderInfo, b + kHFSPlusFileFinderInfo, 16);
  r->textEncoding = GetBE32(b + kHFSPlusFileTextEncoding);
}

template <typename Record>
void EncodeSharedFields(const Record& r, UInt8* b) {
  PutBE16(b + kCatalogRecordType, r.recordType);
  PutBE16(b + kHFSPlusFileFlags, r.flags);
  PutBE32(b + kHFSPlusFileCreateDate, r.createDate);
  PutBE32(b + kHFSPlusFileContentModDate, r.contentModDate);
  PutBE32(b + kHFSPlusFileAttributeModDate, r.attributeModDate);
  PutBE32(b + kHFSPlusFileAccessDate, r.accessDate);
  PutBE32(b + kHFSPlusFileBackupDate, r.backupDate);
  EncodeHFSPlusBSDInfo(r.permissions, b + kHFSPlusFilePermissions);
  std::memcpy(b + kHFSPlusFileUserInfo, r.userInfo, 16);
  std::memcpy(b + kHFSPlusFileFinderInfo, r.finderInfo, 16);
  PutBE32(b + kHFSPlusFileTextEncoding, r.textEncoding);
}

}  // namespace

// A null name counts as an empty one. The key length leaves out its own byte and any padding: a
// 4-character name gives 6 + 4 = 10, yet 12 bytes are written, the same size SmallKeySize finds
// from that length.
UInt32 BuildHFSCatalogKey(UInt32 parentID, ConstStr31Param name, UInt8* key) {
  HFSCatalogKey k;
  k.parentID = parentID;
  const UInt8 n = name == nullptr ? 0 : std::min<UInt8>(name[0], kHFSMaxFileNameLength);
  k.nodeName[0] = n;
  if (n) std::memcpy(k.nodeName + 1, name + 1, n);
  k.keyLength = UInt8(kHFSCatalogKeyMinLength + n);
  return EncodeHFSCatalogKey(k, key);
}

// The length is cut before the key length is worked out, so the two agree. Three units give a key
// length of 6 + 6 = 12 and 14 bytes written; the difference is the 2-byte length field. No padding
// is needed, as the total is even.
UInt32 BuildHFSPlusCatalogKey(UInt32 parentID, const UniChar* name, UInt32 length, UInt8* key) {
  if (length > kHFSPlusMaxNameLength) length = kHFSPlusMaxNameLength;
  PutBE16(key + kHFSPlusCatalogKeyLength, UInt16(kHFSPlusCatalogKeyMinLength + 2 * length));
  PutBE32(key + kHFSPlusCatalogKeyParentID, parentID);
  return kHFSPlusCatalogKeyNameLength + PutUnicodeName(name, length, key + kHFSPlusCatalogKeyNameLength);
}

// One function serves both formats, as the parent ID sits at offset 2 after either HFS's length
// and reserved bytes or HFS Plus's 16-bit length. Fewer than 6 bytes give 0.
UInt32 CatalogKeyParentID(const UInt8* key, size_t length) {
  static_assert(UInt32(kHFSCatalogKeyParentID) == UInt32(kHFSPlusCatalogKeyParentID));
  return length < kHFSPlusCatalogKeyParentID + 4 ? 0 : GetBE32(key + kHFSPlusCatalogKeyParentID);
}

// HFS keeps the type in one byte with a reserved byte after it, HFS Plus in 16 bits: bytes 02 00
// are type 2 here but 0x0200 in the function below. Data under 2 bytes gives 0.
UInt8 HFSCatalogRecordType(const UInt8* data, size_t length) { return length < 2 ? 0 : data[kCatalogRecordType]; }

UInt16 HFSPlusCatalogRecordType(const UInt8* data, size_t length) {
  return length < 2 ? 0 : GetBE16(data + kCatalogRecordType);
}

bool DecodeHFSCatalogKey(const UInt8* b, size_t length, HFSCatalogKey* key) {
  // These 7 bytes cover the fixed fields, so they can be read without further tests once the name
  // is accepted. The stored key length is passed on as it is and isn't compared with the name's.
  if (length < kHFSCatalogKeyName + 1) return false;
  if (!TakeHFSName(b, length, kHFSCatalogKeyName, key->nodeName)) return false;
  key->keyLength = b[kHFSCatalogKeyLength];
  key->reserved = b[kHFSCatalogKeyLength + 1];
  key->parentID = GetBE32(b + kHFSCatalogKeyParentID);
  return true;
}

UInt32 EncodeHFSCatalogKey(const HFSCatalogKey& key, UInt8* b) {
  constexpr UInt32 kRoom = kHFSCatalogKeyMaxLength + 1;  // 38
  const UInt32 named = kHFSCatalogKeyName + 1 +
                       (key.nodeName[0] > kHFSMaxFileNameLength ? UInt32(kHFSMaxFileNameLength) : key.nodeName[0]);
  // The size follows the longer of the name and the stated key length, the latter held to 38
  // bytes. Index nodes use fixed-length keys, so a key length of 37 with a 4-character name gives
  // 38 bytes, with zeros after the name; a key length of 10 gives 11, made even as 12.
  UInt32 size = std::max<UInt32>(named, std::min<UInt32>(UInt32(key.keyLength) + 1, kRoom));
  size += size & 1;
  b[kHFSCatalogKeyLength] = key.keyLength;
  b[kHFSCatalogKeyLength + 1] = key.reserved;
  PutBE32(b + kHFSCatalogKeyParentID, key.parentID);
  // The room runs to the padded end, so the padding byte is zeroed along with the rest of the
  // field.
  PutHFSName(key.nodeName, b + kHFSCatalogKeyName, size - kHFSCatalogKeyName);
  return size;
}

bool DecodeHFSPlusCatalogKey(const UInt8* b, size_t length, HFSPlusCatalogKey* key) {
  if (!TakeUnicodeName(b, length, kHFSPlusCatalogKeyNameLength, &key->nodeName)) return false;
  key->keyLength = GetBE16(b + kHFSPlusCatalogKeyLength);
  key->parentID = GetBE32(b + kHFSPlusCatalogKeyParentID);
  return true;
}

// The key length is written as given and not derived, so the caller must keep it in line with the
// name; the answer counts the bytes written. BuildHFSPlusCatalogKey sets both together.
UInt32 EncodeHFSPlusCatalogKey(const HFSPlusCatalogKey& key, UInt8* b) {
  PutBE16(b + kHFSPlusCatalogKeyLength, key.keyLength);
  PutBE32(b + kHFSPlusCatalogKeyParentID, key.parentID);
  return kHFSPlusCatalogKeyNameLength +
         PutUnicodeName(key.nodeName.unicode, key.nodeName.length, b + kHFSPlusCatalogKeyNameLength);
}

bool DecodeHFSCatalogFolder(const UInt8* b, size_t length, HFSCatalogFolder* f) {
  // A longer buffer is accepted and its extra bytes ignored. The size test must stay first, as the
  // type byte can't be read from empty data.
  if (length < kHFSFolderRecordSize || b[kCatalogRecordType] != kCatalogFolderRecord) return false;
  f->recordType = b[kCatalogRecordType];
  f->recordReserved = b[kCatalogRecordType + 1];
  f->flags = GetBE16(b + kHFSFolderFlags);
  f->valence = GetBE16(b + kHFSFolderValence);
  f->folderID = GetBE32(b + kHFSFolderID);
  f->createDate = GetBE32(b + kHFSFolderCreateDate);
  f->modifyDate = GetBE32(b + kHFSFolderModifyDate);
  f->backupDate = GetBE32(b + kHFSFolderBackupDate);
  std::memcpy(f->userInfo, b + kHFSFolderUserInfo, 16);
  std::memcpy(f->finderInfo, b + kHFSFolderFinderInfo, 16);
  for (UInt32 i = 0; i < 4; i++) f->reserved[i] = GetBE32(b + kHFSFolderReserved + 4 * i);
  return true;
}

// No clearing is needed: the fields, with the reserved ones, fill the 70 bytes. The record type is
// written as the struct has it, and the decoder refuses the result unless it is the folder type.
UInt32 EncodeHFSCatalogFolder(const HFSCatalogFolder& f, UInt8* b) {
  b[kCatalogRecordType] = f.recordType;
  b[kCatalogRecordType + 1] = f.recordReserved;
  PutBE16(b + kHFSFolderFlags, f.flags);
  PutBE16(b + kHFSFolderValence, f.valence);
  PutBE32(b + kHFSFolderID, f.folderID);
  PutBE32(b + kHFSFolderCreateDate, f.createDate);
  PutBE32(b + kHFSFolderModifyDate, f.modifyDate);
  PutBE32(b + kHFSFolderBackupDate, f.backupDate);
  std::memcpy(b + kHFSFolderUserInfo, f.userInfo, 16);
  std::memcpy(b + kHFSFolderFinderInfo, f.finderInfo, 16);
  for (UInt32 i = 0; i < 4; i++) PutBE32(b + kHFSFolderReserved + 4 * i, f.reserved[i]);
  return kHFSFolderRecordSize;
}

bool DecodeHFSCatalogFile(const UInt8* b, size_t length, HFSCatalogFile* f) {
  if (length < kHFSFileRecordSize || b[kCatalogRecordType] != kCatalogFileRecord) return false;
  f->recordType = b[kCatalogRecordType];
  f->recordReserved = b[kCatalogRecordType + 1];
  f->flags = b[kHFSFileFlags];
  f->fileType = b[kHFSFileFileType];
  std::memcpy(f->userInfo, b + kHFSFileUserInfo, 16);
  f->fileID = GetBE32(b + kHFSFileID);
  // Blocks are 16-bit and sizes 32-bit in HFS, and each fork's logical and physical size are kept
  // apart as stored, with no check against the extents.
  f->dataStartBlock = GetBE16(b + kHFSFileDataStartBlock);
  f->dataLogicalSize = GetBE32(b + kHFSFileDataLogicalSize);
  f->dataPhysicalSize = GetBE32(b + kHFSFileDataPhysicalSize);
  f->rsrcStartBlock = GetBE16(b + kHFSFileRsrcStartBlock);
  f->rsrcLogicalSize = GetBE32(b + kHFSFileRsrcLogicalSize);
  f->rsrcPhysicalSize = GetBE32(b + kHFSFileRsrcPhysicalSize);
  f->createDate = GetBE32(b + kHFSFileCreateDate);
  f->modifyDate = GetBE32(b + kHFSFileModifyDate);
  f->backupDate = GetBE32(b + kHFSFileBackupDate);
  std::memcpy(f->finderInfo, b + kHFSFileFinderInfo, 16);
  f->clumpSize = GetBE16(b + kHFSFileClumpSize);
  DecodeHFSExtentRecord(b + kHFSFileDataExtents, f->dataExtents);
  DecodeHFSExtentRecord(b + kHFSFileRsrcExtents, f->rsrcExtents);
  f->reserved = GetBE32(b + kHFSFileReserved);
  return true;
}

UInt32 EncodeHFSCatalogFile(const HFSCatalogFile& f, UInt8* b) {
  b[kCatalogRecordType] = f.recordType;
  b[kCatalogRecordType + 1] = f.recordReserved;
  b[kHFSFileFlags] = f.flags;
  b[kHFSFileFileType] = f.fileType;
  std::memcpy(b + kHFSFileUserInfo, f.userInfo, 16);
  PutBE32(b + kHFSFileID, f.fileID);
  PutBE16(b + kHFSFileDataStartBlock, f.dataStartBlock);
  PutBE32(b + kHFSFileDataLogicalSize, f.dataLogicalSize);
  PutBE32(b + kHFSFileDataPhysicalSize, f.dataPhysicalSize);
  PutBE16(b + kHFSFileRsrcStartBlock, f.rsrcStartBlock);
  PutBE32(b + kHFSFileRsrcLogicalSize, f.rsrcLogicalSize);
  PutBE32(b + kHFSFileRsrcPhysicalSize, f.rsrcPhysicalSize);
  PutBE32(b + kHFSFileCreateDate, f.createDate);
  PutBE32(b + kHFSFileModifyDate, f.modifyDate);
  PutBE32(b + kHFSFileBackupDate, f.backupDate);
  std::memcpy(b + kHFSFileFinderInfo, f.finderInfo, 16);
  PutBE16(b + kHFSFileClumpSize, f.clumpSize);
  EncodeHFSExtentRecord(f.dataExtents, b + kHFSFileDataExtents);
  EncodeHFSExtentRecord(f.rsrcExtents, b + kHFSFileRsrcExtents);
  PutBE32(b + kHFSFileReserved, f.reserved);
  return kHFSFileRecordSize;
}

bool DecodeHFSCatalogThread(const UInt8* b, size_t length, HFSCatalogThread* t) {
  if (length < kHFSThreadName + 1) return false;
  const UInt8 type = b[kCatalogRecordType];
  // Folder and file threads have the same layout, so one struct takes both and recordType keeps
  // them apart.
  if (type != kCatalogFolderThreadRecord && type != kCatalogFileThreadRecord) return false;
  // The name is the last thing that can fail; the struct is filled from here on, so a false answer
  // leaves it unchanged.
  if (!TakeHFSName(b, length, kHFSThreadName, t->nodeName)) return false;
  t->recordType = type;
  t->recordReserved = b[kCatalogRecordType + 1];
  t->reserved[0] = GetBE32(b + kHFSThreadReserved);
  t->reserved[1] = GetBE32(b + kHFSThreadReserved + 4);
  t->parentID = GetBE32(b + kHFSThreadParentID);
  return true;
}

UInt32 EncodeHFSCatalogThread(const HFSCatalogThread& t, UInt8* b) {
  b[kCatalogRecordType] = t.recordType;
  b[kCatalogRecordType + 1] = t.recordReserved;
  PutBE32(b + kHFSThreadReserved, t.reserved[0]);
  PutBE32(b + kHFSThreadReserved + 4, t.reserved[1]);
  PutBE32(b + kHFSThreadParentID, t.parentID);
  // The field has 32 bytes, 46 - 14, and gets zeros after a short name, because an HFS thread has
  // a fixed size whatever the name's length.
  PutHFSName(t.nodeName, b + kHFSThreadName, UInt32(kHFSThreadRecordSize) - UInt32(kHFSThreadName));
  return kHFSThreadRecordSize;
}

void DecodeHFSPlusBSDInfo(const UInt8* b, HFSPlusBSDInfo* p) {
  p->ownerID = GetBE32(b + kBSDOwnerID);
  p->groupID = GetBE32(b + kBSDGroupID);
  p->adminFlags = b[kBSDAdminFlags];
  p->ownerFlags = b[kBSDOwnerFlags];
  p->fileMode = GetBE16(b + kBSDFileMode);
  // This is one 32-bit field whose meaning depends on the kind of file, so it is passed through
  // uninterpreted.
  p->special = GetBE32(b + kBSDSpecial);
}

void EncodeHFSPlusBSDInfo(const HFSPlusBSDInfo& p, UInt8* b) {
  PutBE32(b + kBSDOwnerID, p.ownerID);
  PutBE32(b + kBSDGroupID, p.groupID);
  b[kBSDAdminFlags] = p.adminFlags;
  b[kBSDOwnerFlags] = p.ownerFlags;
  PutBE16(b + kBSDFileMode, p.fileMode);
  PutBE32(b + kBSDSpecial, p.special);
}

bool DecodeHFSPlusCatalogFolder(const UInt8* b, size_t length, HFSPlusCatalogFolder* f) {
  // HFS Plus compares the type as 16 bits; the HFS form of a folder type, bytes 01 00, would read
  // as 0x0100 here and be refused.
  if (length < kHFSPlusFolderRecordSize || GetBE16(b + kCatalogRecordType) != kCatalogFolderRecord) return false;
  DecodeSharedFields(b, f);
  f->valence = GetBE32(b + kHFSPlusFolderValence);
  f->folderID = GetBE32(b + kHFSPlusFolderID);
  f->folderCount = GetBE32(b + kHFSPlusFolderFolderCount);
  return true;
}

UInt32 EncodeHFSPlusCatalogFolder(const HFSPlusCatalogFolder& f, UInt8* b) {
  EncodeSharedFields(f, b);
  PutBE32(b + kHFSPlusFolderValence, f.valence);
  PutBE32(b + kHFSPlusFolderID, f.folderID);
  PutBE32(b + kHFSPlusFolderFolderCount, f.folderCount);
  return kHFSPlusFolderRecordSize;
}

bool DecodeHFSPlusCatalogFile(const UInt8* b, size_t length, HFSPlusCatalogFile* f) {
  if (length < kHFSPlusFileRecordSize || GetBE16(b + kCatalogRecordType) != kCatalogFileRecord) return false;
  DecodeSharedFields(b, f);
  f->reserved1 = GetBE32(b + kHFSPlusFileReserved1);
  f->fileID = GetBE32(b + kHFSPlusFileID);
  f->reserved2 = GetBE32(b + kHFSPlusFileReserved2);
  DecodeForkData(b + kHFSPlusFileDataFork, &f->dataFork);
  DecodeForkData(b + kHFSPlusFileResourceFork, &f->resourceFork);
  return true;
}

UInt32 EncodeHFSPlusCatalogFile(const HFSPlusCatalogFile& f, UInt8* b) {
  EncodeSharedFields(f, b);
  PutBE32(b + kHFSPlusFileReserved1, f.reserved1);
  PutBE32(b + kHFSPlusFileID, f.fileID);
  PutBE32(b + kHFSPlusFileReserved2, f.reserved2);
  EncodeForkData(f.dataFork, b + kHFSPlusFileDataFork);
  EncodeForkData(f.resourceFork, b + kHFSPlusFileResourceFork);
  return kHFSPlusFileRecordSize;
}

bool DecodeHFSPlusCatalogThread(const UInt8* b, size_t length, HFSPlusCatalogThread* t) {
  // Lets an empty name through, as only the unit count has to be there; TakeUnicodeName then
  // checks the units.
  if (length < kHFSPlusThreadName) return false;
  const UInt16 type = GetBE16(b + kCatalogRecordType);
  if (type != kCatalogFolderThreadRecord && type != kCatalogFileThreadRecord) return false;
  if (!TakeUnicodeName(b, length, kHFSPlusThreadNameLength, &t->nodeName)) return false;
  t->recordType = type;
  t->reserved = GetBE16(b + kHFSPlusThreadReserved);
  t->parentID = GetBE32(b + kHFSPlusThreadParentID);
  return true;
}

UInt32 EncodeHFSPlusCatalogThread(const HFSPlusCatalogThread& t, UInt8* b) {
  PutBE16(b + kCatalogRecordType, t.recordType);
  PutBE16(b + kHFSPlusThreadReserved, t.reserved);
  PutBE32(b + kHFSPlusThreadParentID, t.parentID);
  // Unlike an HFS thread, this one is only as long as its name: 3 units give 8 + 2 + 6 = 16 bytes,
  // so the answer has to be used as the record length.
  return kHFSPlusThreadNameLength + PutUnicodeName(t.nodeName.unicode, t.nodeName.length, b + kHFSPlusThreadNameLength);
}
