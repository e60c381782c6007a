#include "formats/HFSFormat.h"

#include <cstring>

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
  for (UInt32 i = 0; i < 8; i++) h->finderInfo[i] = GetBE32(b + kVHFinderInfo + 4 * i);
  DecodeForkData(b + kVHAllocationFile, &h->allocationFile);
  DecodeForkData(b + kVHExtentsFile, &h->extentsFile);
  DecodeForkData(b + kVHCatalogFile, &h->catalogFile);
  DecodeForkData(b + kVHAttributesFile, &h->attributesFile);
  DecodeForkData(b + kVHStartupFile, &h->startupFile);
}

void EncodeVolumeHeader(const HFSPlusVolumeHeader& h, UInt8* b) {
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

bool IsHFSWrapper(const HFSMasterDirectoryBlock& mdb) {
  return mdb.drSigWord == kHFSSigWord && mdb.drEmbedSigWord == kHFSPlusSigWord;
}

UInt64 EmbeddedVolumeStartSector(const HFSMasterDirectoryBlock& mdb) {
  return UInt64(mdb.drAlBlSt) + UInt64(mdb.drAlBlkSiz / kHFSSectorSize) * mdb.drEmbedExtent.startBlock;
}

UInt64 EmbeddedVolumeSectorCount(const HFSMasterDirectoryBlock& mdb) {
  return UInt64(mdb.drAlBlkSiz / kHFSSectorSize) * mdb.drEmbedExtent.blockCount;
}

UInt32 BuildHFSCatalogKey(UInt32 parentID, ConstStr31Param name, UInt8* key) {
  const UInt32 nameLength = name == nullptr ? 0 : (name[0] > kHFSMaxFileNameLength ? UInt32(kHFSMaxFileNameLength) : UInt32(name[0]));
  key[kHFSCatalogKeyLength] = UInt8(6 + nameLength);
  key[1] = 0;
  PutBE32(key + kHFSCatalogKeyParentID, parentID);
  key[kHFSCatalogKeyName] = UInt8(nameLength);
  if (nameLength) std::memcpy(key + kHFSCatalogKeyName + 1, name + 1, nameLength);
  UInt32 bytes = 7 + nameLength;
  if (bytes & 1) key[bytes++] = 0;
  return bytes;
}

UInt32 BuildHFSPlusCatalogKey(UInt32 parentID, const UniChar* name, UInt32 length, UInt8* key) {
  if (length > kHFSPlusMaxNameLength) length = kHFSPlusMaxNameLength;
  PutBE16(key + kHFSPlusCatalogKeyLength, UInt16(6 + 2 * length));
  PutBE32(key + kHFSPlusCatalogKeyParentID, parentID);
  PutBE16(key + kHFSPlusCatalogKeyNameLength, UInt16(length));
  for (UInt32 i = 0; i < length; i++) PutBE16(key + kHFSPlusCatalogKeyName + 2 * i, name[i]);
  return kHFSPlusCatalogKeyName + 2 * length;
}

namespace {
UInt32 Swap32(UInt32 v) { return __builtin_bswap32(v); }
UInt64 Swap64(UInt64 v) { return __builtin_bswap64(v); }
}  // namespace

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
  auto u32 = [&](UInt32 at) { return swapped ? Swap32(GetBE32(bytes + at)) : GetBE32(bytes + at); };
  auto u64 = [&](UInt32 at) { return swapped ? Swap64(GetBE64(bytes + at)) : GetBE64(bytes + at); };
  header->start = u64(kJournalHeaderStart);
  header->end = u64(kJournalHeaderEnd);
  header->size = u64(kJournalHeaderSize);
  header->blockListHeaderSize = u32(kJournalHeaderBlockListHeaderSize);
  header->headerSize = u32(kJournalHeaderHeaderSize);
  return true;
}
