#include "volumes/hfsmount/HFSStandardVolumeFormat.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/files/SpecNames.h"
#include "platform/toolbox/Clock.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZSmallExtentListRef.h"
#include "storage/io/ZIO.h"
#include "volumes/hfsmount/HFSMountedTree.h"

namespace {

constexpr UInt32 kCatalogCacheClass = 3;

void ToForkInfo(UInt32 logical, UInt32 physical, const UInt8* record, UInt32 blockSize, HFSForkInfo* info) {
  info->logicalSize = logical;
  info->totalBlocks = blockSize ? physical / blockSize : 0;
  info->clumpSize = 0;
  info->extents.clear();
  HFSExtentDescriptor extents[kHFSExtentRecordCount];
  DecodeHFSExtentRecord(record, extents);
  for (const HFSExtentDescriptor& e : extents)
    if (e.blockCount != 0) info->extents.push_back({e.startBlock, e.blockCount});
}

bool FromForkInfo(const HFSForkInfo& info, HFSExtentDescriptor extents[kHFSExtentRecordCount]) {
  if (info.extents.size() > kHFSExtentRecordCount) return false;
  for (UInt32 i = 0; i < kHFSExtentRecordCount; ++i) {
    extents[i] = HFSExtentDescriptor{};
    if (i < info.extents.size()) {
      if (info.extents[i].start > 0xFFFF || info.extents[i].count > 0xFFFF) return false;
      extents[i] = HFSExtentDescriptor{UInt16(info.extents[i].start), UInt16(info.extents[i].count)};
    }
  }
  return true;
}

bool KeyName(const UInt8* record, UInt32 length, UInt32* parentID, std::u16string* name) {
  if (length < kHFSCatalogKeyName + 1) return false;
  UInt32 keyLength = record[kHFSCatalogKeyLength];
  UInt32 n = record[kHFSCatalogKeyName];
  if (n > kHFSMaxFileNameLength || keyLength < 6 + n || kHFSCatalogKeyName + 1 + n > length) return false;
  *parentID = GetBE32(record + kHFSCatalogKeyParentID);
  *name = SpecNameToCatalogName(record + kHFSCatalogKeyName + 1, n);
  return true;
}

// The Mac OS Roman form of a name: 1 to 31 bytes without ':'.
OSErr RomanName(std::u16string_view name, Str31 out) {
  std::string roman;
  if (name.empty() || !CatalogNameToMacRoman(name, &roman) || roman.empty()) return bdNamErr;
  if (roman.size() > kHFSMaxFileNameLength) return bdNamErr;
  if (roman.find(':') != std::string::npos) return bdNamErr;
  out[0] = UInt8(roman.size());
  std::memcpy(out + 1, roman.data(), roman.size());
  return noErr;
}

}  // namespace

// --- Header -------------------------------------------------------------------

OSErr HFSStandardVolumeFormat::ReadHeader(ZIO* volume) {
  UInt8 bytes[kHFSHeaderSize];
  UInt32 moved = 0;
  fReadProblem = "the master directory block cannot be read";
  if (OSErr err = volume->ReadAt(bytes, kHFSHeaderOffset, sizeof bytes, &moved)) return err;
  if (moved != sizeof bytes) return eofErr;
  HFSMasterDirectoryBlock m;
  DecodeMasterDirectoryBlock(bytes, &m);
  if (m.drSigWord != kHFSSigWord) return Refuse("the master directory block has no HFS signature");
  const UInt64 bitmapBytes = (UInt64(m.drNmAlBlks) + 7) / 8;
  if (m.drAlBlkSiz == 0 || m.drAlBlkSiz % 512 != 0)
    return Refuse("the master directory block's allocation block size (" + std::to_string(m.drAlBlkSiz) +
                  ") is impossible");
  if (m.drNmAlBlks == 0) return Refuse("the master directory block counts no allocation blocks");
  if (m.drVBMSt < 3 || UInt64(m.drVBMSt) * 512 + bitmapBytes > UInt64(m.drAlBlSt) * 512)
    return Refuse("the volume bitmap does not lie between the header and the first allocation block");
  const UInt64 end = UInt64(m.drAlBlSt) * 512 + UInt64(m.drNmAlBlks) * m.drAlBlkSiz;
  if (end > volume->GetLength())
    return Refuse("the volume (" + std::to_string(end) + " bytes) is larger than its disk or partition (" +
                  std::to_string(volume->GetLength()) + " bytes): the image may be truncated");
  if (m.drFreeBks > m.drNmAlBlks) return Refuse("the master directory block counts more free blocks than blocks");
  fMDB = m;
  fReadProblem.clear();
  std::memcpy(fSector, bytes, sizeof fSector);
  return noErr;
}

OSErr HFSStandardVolumeFormat::WriteHeader(ZIO* volume, bool alternate) {
  EncodeMasterDirectoryBlock(fMDB, fSector);
  UInt32 moved = 0;
  if (OSErr err = volume->WriteAt(fSector, kHFSHeaderOffset, sizeof fSector, &moved)) return err;
  if (moved != sizeof fSector) return ioErr;
  if (!alternate) return noErr;
  UInt64 length = volume->GetLength();
  if (length < 2048) return noErr;
  if (OSErr err = volume->WriteAt(fSector, AlternateHeaderOffset(length), sizeof fSector, &moved)) return err;
  return moved == sizeof fSector ? OSErr(noErr) : OSErr(ioErr);
}

void HFSStandardVolumeFormat::NoteChange() {
  fMDB.drLsMod = LocalNow1904();
  ++fMDB.drWrCnt;
}

bool HFSStandardVolumeFormat::GetSpecialFork(UInt32 fileID, HFSForkInfo* fork) const {
  UInt8 record[kHFSExtentRecordSize];
  if (fileID == kHFSExtentsFileID) {
    EncodeHFSExtentRecord(fMDB.drXTExtRec, record);
    ToForkInfo(fMDB.drXTFlSize, fMDB.drXTFlSize, record, fMDB.drAlBlkSiz, fork);
    fork->clumpSize = fMDB.drXTClpSiz;
    return true;
  }
  if (fileID == kHFSCatalogFileID) {
    EncodeHFSExtentRecord(fMDB.drCTExtRec, record);
    ToForkInfo(fMDB.drCTFlSize, fMDB.drCTFlSize, record, fMDB.drAlBlkSiz, fork);
    fork->clumpSize = fMDB.drCTClpSiz;
    return true;
  }
  return false;
}

void HFSStandardVolumeFormat::SetSpecialFork(UInt32 fileID, const HFSForkInfo& fork) {
  UInt32 size = UInt32(UInt64(fork.totalBlocks) * fMDB.drAlBlkSiz);
  if (fileID == kHFSExtentsFileID) {
    fMDB.drXTFlSize = size;
    FromForkInfo(fork, fMDB.drXTExtRec);
  } else if (fileID == kHFSCatalogFileID) {
    fMDB.drCTFlSize = size;
    FromForkInfo(fork, fMDB.drCTExtRec);
  }
}

void HFSStandardVolumeFormat::SetVolumeName(ConstStr31Param name) {
  std::memset(fMDB.drVN, 0, sizeof fMDB.drVN);
  std::memcpy(fMDB.drVN, name, std::min<size_t>(size_t(name[0]), kHFSMaxVolumeNameLength) + 1);
  fMDB.drVN[0] = UInt8(std::min<size_t>(name[0], kHFSMaxVolumeNameLength));
}

void HFSStandardVolumeFormat::CountItem(bool folder, UInt32 parentID, int delta) {
  auto adjust32 = [delta](UInt32& v) { v = delta < 0 && v < UInt32(-delta) ? 0 : UInt32(SInt64(v) + delta); };
  auto adjust16 = [delta](UInt16& v) { v = delta < 0 && v < UInt16(-delta) ? 0 : UInt16(SInt32(v) + delta); };
  adjust32(folder ? fMDB.drDirCnt : fMDB.drFilCnt);
  if (parentID == kHFSRootFolderID) adjust16(folder ? fMDB.drNmRtDirs : fMDB.drNmFls);
}

void HFSStandardVolumeFormat::FillVolumeInfo(FSVolumeInfo* info) const {
  info->createDate = UTCDateTime{0, fMDB.drCrDate, 0};
  info->modifyDate = UTCDateTime{0, fMDB.drLsMod, 0};
  info->backupDate = UTCDateTime{0, fMDB.drVolBkUp, 0};
  info->checkedDate = UTCDateTime{};
  info->fileCount = fMDB.drFilCnt;
  info->folderCount = fMDB.drDirCnt;
  info->blockSize = fMDB.drAlBlkSiz;
  info->totalBlocks = fMDB.drNmAlBlks;
  info->freeBlocks = fMDB.drFreeBks;
  info->totalBytes = UInt64(fMDB.drNmAlBlks) * fMDB.drAlBlkSiz;
  info->freeBytes = UInt64(fMDB.drFreeBks) * fMDB.drAlBlkSiz;
  info->nextAllocation = fMDB.drAllocPtr;
  info->rsrcClumpSize = info->dataClumpSize = fMDB.drClpSiz;
  info->nextCatalogID = fMDB.drNxtCNID;
  for (UInt32 i = 0; i < 8; ++i) PutBE32(info->finderInfo + 4 * i, fMDB.drFndrInfo[i]);
  info->filesystemID = 0;
  info->signature = kHFSSigWord;
}

// --- Catalog --------------------------------------------------------------------

OSErr HFSStandardVolumeFormat::OpenCatalogTree(ZIOBTree** outTree, ZIO* file) const {
  return HFSMountedTree::Open(
      outTree, file, []() -> ZBTreeRecord* { return ZCatalogRecord::GetShared(); }, kCatalogCacheClass,
      kVolumeTreeGrowth);
}

OSErr HFSStandardVolumeFormat::OpenExtentsTree(ZIOBTree** outTree, ZIO* file) const {
  return HFSMountedTree::Open(
      outTree, file, []() -> ZBTreeRecord* { return ZExtentsRecord::GetShared(); }, 0, kVolumeTreeGrowth);
}

OSErr HFSStandardVolumeFormat::MakeKey(UInt32 parentID, std::u16string_view name, std::vector<UInt8>* key) const {
  Str31 roman = {0};
  if (name == u"." || name == u"..") return bdNamErr;  // never reached by a path
  if (!name.empty())
    if (OSErr err = RomanName(name, roman)) return err;
  key->assign(kHFSCatalogKeyMaxLength + 1, 0);
  key->resize(BuildHFSCatalogKey(parentID, roman, key->data()));
  return noErr;
}

HFSVolumeFormat::RecordKind HFSStandardVolumeFormat::KindOf(const UInt8* record, UInt32 length) const {
  const UInt8* data = nullptr;
  UInt32 dataLength = 0;
  if (SmallCatalogRecordData(record, length, &data, &dataLength) != noErr || dataLength < 2) return RecordKind::kOther;
  switch (data[kCatalogRecordType]) {
    case kCatalogFolderRecord:
      return RecordKind::kFolder;
    case kCatalogFileRecord:
      return RecordKind::kFile;
    case kCatalogFolderThreadRecord:
      return RecordKind::kFolderThread;
    case kCatalogFileThreadRecord:
      return RecordKind::kFileThread;
    default:
      return RecordKind::kOther;
  }
}

OSErr HFSStandardVolumeFormat::DecodeEntry(const UInt8* record, UInt32 length, HFSCatalogEntry* e) const {
  const UInt8* data = nullptr;
  UInt32 dataLength = 0;
  if (SmallCatalogRecordData(record, length, &data, &dataLength) != noErr || dataLength < 2) return badMDBErr;
  if (!KeyName(record, length, &e->parentID, &e->name)) return badMDBErr;
  std::memset(e->bsdInfo, 0, sizeof e->bsdInfo);
  e->attributeModDate = e->accessDate = 0;
  e->textEncoding = 0;
  e->folderCount = 0;
  if (data[kCatalogRecordType] == kCatalogFolderRecord) {
    if (dataLength < ZCatalogRecord::kFolderDataSize) return badMDBErr;
    e->folder = true;
    e->flags = GetBE16(data + kHFSFolderFlags);
    e->valence = GetBE16(data + kHFSFolderValence);
    e->nodeID = GetBE32(data + kHFSFolderID);
    e->createDate = GetBE32(data + kHFSFolderCreateDate);
    e->modifyDate = GetBE32(data + kHFSFolderModifyDate);
    e->backupDate = GetBE32(data + kHFSFolderBackupDate);
    std::memcpy(e->finderInfo, data + kHFSFolderUserInfo, 16);
    std::memcpy(e->extFinderInfo, data + kHFSFolderFinderInfo, 16);
  } else if (data[kCatalogRecordType] == kCatalogFileRecord) {
    if (dataLength < ZCatalogRecord::kFileDataSize) return badMDBErr;
    e->folder = false;
    e->flags = data[kHFSFileFlags];
    e->valence = 0;
    e->nodeID = GetBE32(data + kHFSFileID);
    e->createDate = GetBE32(data + kHFSFileCreateDate);
    e->modifyDate = GetBE32(data + kHFSFileModifyDate);
    e->backupDate = GetBE32(data + kHFSFileBackupDate);
    std::memcpy(e->finderInfo, data + kHFSFileUserInfo, 16);
    std::memcpy(e->extFinderInfo, data + kHFSFileFinderInfo, 16);
    ToForkInfo(GetBE32(data + kHFSFileDataLogicalSize), GetBE32(data + kHFSFileDataPhysicalSize),
               data + kHFSFileDataExtents, fMDB.drAlBlkSiz, &e->forks[kHFSDataForkIndex]);
    ToForkInfo(GetBE32(data + kHFSFileRsrcLogicalSize), GetBE32(data + kHFSFileRsrcPhysicalSize),
               data + kHFSFileRsrcExtents, fMDB.drAlBlkSiz, &e->forks[kHFSResourceForkIndex]);
  } else {
    return badMDBErr;
  }
  e->key.assign(record, data);
  e->data.assign(data, data + dataLength);
  return noErr;
}

OSErr HFSStandardVolumeFormat::EncodeEntry(const HFSCatalogEntry& e, std::vector<UInt8>* record) const {
  std::vector<UInt8> key = e.key;
  if (key.empty())
    if (OSErr err = MakeKey(e.parentID, e.name, &key)) return err;
  std::vector<UInt8> data = e.data;
  const UInt32 size = e.folder ? ZCatalogRecord::kFolderDataSize : ZCatalogRecord::kFileDataSize;
  if (data.size() < size) data.resize(size, 0);
  UInt8* d = data.data();
  d[kCatalogRecordType] = e.folder ? kCatalogFolderRecord : kCatalogFileRecord;
  if (e.folder) {
    PutBE16(d + kHFSFolderFlags, e.flags);
    PutBE16(d + kHFSFolderValence, UInt16(e.valence > 0xFFFF ? 0xFFFF : e.valence));
    PutBE32(d + kHFSFolderID, e.nodeID);
    PutBE32(d + kHFSFolderCreateDate, e.createDate);
    PutBE32(d + kHFSFolderModifyDate, e.modifyDate);
    PutBE32(d + kHFSFolderBackupDate, e.backupDate);
    std::memcpy(d + kHFSFolderUserInfo, e.finderInfo, 16);
    std::memcpy(d + kHFSFolderFinderInfo, e.extFinderInfo, 16);
  } else {
    d[kHFSFileFlags] = UInt8(e.flags);
    PutBE32(d + kHFSFileID, e.nodeID);
    PutBE32(d + kHFSFileCreateDate, e.createDate);
    PutBE32(d + kHFSFileModifyDate, e.modifyDate);
    PutBE32(d + kHFSFileBackupDate, e.backupDate);
    std::memcpy(d + kHFSFileUserInfo, e.finderInfo, 16);
    std::memcpy(d + kHFSFileFinderInfo, e.extFinderInfo, 16);
    struct Place {
      UInt32 start, logical, physical, extents;
    };
    const Place places[2] = {
        {kHFSFileDataStartBlock, kHFSFileDataLogicalSize, kHFSFileDataPhysicalSize, kHFSFileDataExtents},
        {kHFSFileRsrcStartBlock, kHFSFileRsrcLogicalSize, kHFSFileRsrcPhysicalSize, kHFSFileRsrcExtents}};
    for (size_t f = 0; f < 2; ++f) {
      const HFSForkInfo& fork = e.forks[f];
      HFSExtentDescriptor extents[kHFSExtentRecordCount];
      if (fork.logicalSize > 0x7FFFFFFF || !FromForkInfo(fork, extents)) return paramErr;
      PutBE16(d + places[f].start, extents[0].startBlock);
      PutBE32(d + places[f].logical, UInt32(fork.logicalSize));
      PutBE32(d + places[f].physical, UInt32(UInt64(fork.totalBlocks) * fMDB.drAlBlkSiz));
      EncodeHFSExtentRecord(extents, d + places[f].extents);
    }
  }
  record->assign(key.begin(), key.end());
  record->insert(record->end(), data.begin(), data.end());
  return noErr;
}

void HFSStandardVolumeFormat::InitEntry(HFSCatalogEntry* e) const {
  e->data.assign(e->folder ? ZCatalogRecord::kFolderDataSize : ZCatalogRecord::kFileDataSize, 0);
  UInt32 now = Now();
  e->createDate = e->modifyDate = now;
  e->attributeModDate = e->accessDate = e->backupDate = 0;
  e->flags = e->folder ? 0 : UInt16(kCatalogThreadExistsMask | kHFSFileRecordUsedMask);
  e->valence = 0;
  e->folderCount = 0;
  e->textEncoding = 0;
  for (HFSForkInfo& f : e->forks) f = HFSForkInfo();
}

OSErr HFSStandardVolumeFormat::DecodeThread(const UInt8* record, UInt32 length, UInt32* parentID,
                                            std::u16string* name) const {
  const UInt8* data = nullptr;
  UInt32 dataLength = 0;
  if (SmallCatalogRecordData(record, length, &data, &dataLength) != noErr || dataLength < kHFSThreadName + 1)
    return badMDBErr;
  if (data[kCatalogRecordType] != kCatalogFolderThreadRecord && data[kCatalogRecordType] != kCatalogFileThreadRecord)
    return badMDBErr;
  UInt32 n = data[kHFSThreadName];
  if (n > kHFSMaxFileNameLength || kHFSThreadName + 1 + n > dataLength) return badMDBErr;
  *parentID = GetBE32(data + kHFSThreadParentID);
  *name = SpecNameToCatalogName(data + kHFSThreadName + 1, n);
  return noErr;
}

OSErr HFSStandardVolumeFormat::EncodeThread(UInt32 nodeID, bool folder, UInt32 parentID, std::u16string_view name,
                                            std::vector<UInt8>* record) const {
  std::vector<UInt8> key;
  if (OSErr err = MakeKey(nodeID, u"", &key)) return err;
  Str31 roman = {0};
  if (OSErr err = RomanName(name, roman)) return err;
  std::vector<UInt8> data(ZCatalogRecord::kThreadDataSize, 0);
  data[kCatalogRecordType] = folder ? kCatalogFolderThreadRecord : kCatalogFileThreadRecord;
  PutBE32(data.data() + kHFSThreadParentID, parentID);
  std::memcpy(data.data() + kHFSThreadName, roman, size_t(roman[0]) + 1);
  record->assign(key.begin(), key.end());
  record->insert(record->end(), data.begin(), data.end());
  return noErr;
}

// --- Extents --------------------------------------------------------------------

OSErr HFSStandardVolumeFormat::CollectOverflow(ZBTree* tree, UInt32 fileID, UInt8 forkType,
                                               std::vector<HFSExtent>* extents) const {
  ZSmallExtentListRef list;
  OSErr err = CollectSmallOverflowExtents(tree, fileID, forkType, list, false, 0, false);
  if (err != noErr && err != kBTreeErrNotFound) return err;
  const SmallExtentPair* pairs = GetSmallExtents(list);
  for (UInt32 i = 0; i < GetSmallExtentCount(list); ++i)
    if (pairs[i].blockCount != 0) extents->push_back({pairs[i].startBlock, pairs[i].blockCount});
  return noErr;
}

OSErr HFSStandardVolumeFormat::ReplaceOverflow(ZBTree* tree, UInt32 fileID, UInt8 forkType,
                                               const std::vector<HFSExtent>& all) const {
  OSErr err = DeleteSmallForkExtentRecords(tree, fileID, forkType);
  if (err != noErr && err != kBTreeErrNotFound) return err;
  if (all.size() <= kHFSExtentRecordCount) return noErr;
  ZSmallExtentListRef list;
  for (const HFSExtent& x : all) {
    if (x.start > 0xFFFF || x.count > 0xFFFF) return paramErr;
    if (OSErr e = AppendSmallExtent(list, (x.start << 16) | x.count)) return e;
  }
  return InsertSmallOverflowExtents(tree, fileID, forkType, list);
}

// --- Dates ----------------------------------------------------------------------

UTCDateTime HFSStandardVolumeFormat::ToUTC(UInt32 date) const {
  if (date == 0) return UTCDateTime{};
  return UnixToUTCDateTime(MacLocalTimeToUnix(date));
}

UInt32 HFSStandardVolumeFormat::FromUTC(const UTCDateTime& date) const {
  if (IsZeroUTCDateTime(date)) return 0;
  return UnixToMacLocalTime(UTCDateTimeToUnix(date));
}
