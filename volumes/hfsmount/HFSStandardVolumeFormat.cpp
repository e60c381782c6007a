/*
 * Translates between the HFS on-disk structures and the forms the volume engine works with. The
 * header path reads the master directory block, checks it, keeps it in fMDB and encodes it back on
 * request; ReadHeader must come before WriteHeader, which encodes over the sector that was read.
 * The catalog path copies file, folder and thread records to and from HFSCatalogEntry, converting
 * names through Mac OS Roman. The extents path gathers or rewrites a fork's overflow records, and
 * the date path maps local time to UTC and back. Values too wide for a 16-bit field are refused or
 * capped in the record conversions.
 */
#include "volumes/hfsmount/HFSStandardVolumeFormat.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/files/SpecNames.h"
#include "platform/toolbox/Clock.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZSmallExtentListRef.h"
#include "storage/io/ZIO.h"

namespace {

// The physical size is in bytes and becomes a block count: 6144 bytes in 512-byte blocks give 12.
// Empty descriptors are left out, so the list's size tells how many of the three are in use; the
// engine relies on that to decide whether overflow records may exist. The clump size is zeroed
// because a file record's caller has none to give; GetSpecialFork sets it afterwards.
void ToForkInfo(UInt32 logical, UInt32 physical, const HFSExtentDescriptor extents[kHFSExtentRecordCount],
                UInt32 blockSize, HFSForkInfo* info) {
  info->logicalSize = logical;
  info->totalBlocks = blockSize ? physical / blockSize : 0;
  info->clumpSize = 0;
  info->extents.clear();
  for (UInt32 i = 0; i < kHFSExtentRecordCount; ++i)
    if (extents[i].blockCount != 0) info->extents.push_back({extents[i].startBlock, extents[i].blockCount});
}

// False when the runs need more than three descriptors or a number exceeds 16 bits. Descriptors
// past the last run are zeroed, so no old run survives a fork that became shorter. On a false
// return some of the array may already be rewritten.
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

// The Mac OS Roman form of a name: 1 to 31 bytes without ':'.
OSErr RomanName(std::u16string_view name, Str31 out) {
  // The length is judged after conversion, in Mac OS Roman bytes and not in UTF-16 units, and
  // `out` is touched only when every check has passed.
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
  // Set before the read so that a failing read already has its reason; a refusal replaces it and
  // success clears it.
  fReadProblem = "the master directory block cannot be read";
  if (OSErr err = volume->ReadAt(bytes, kHFSHeaderOffset, sizeof bytes, &moved)) return err;
  if (moved != sizeof bytes) return eofErr;
  HFSMasterDirectoryBlock m;
  DecodeMasterDirectoryBlock(bytes, &m);
  if (m.drSigWord != kHFSSigWord) return Refuse("the master directory block has no HFS signature");
  // One bit for each block, rounded up to whole bytes: 1001 blocks need 126 bytes.
  const UInt64 bitmapBytes = (UInt64(m.drNmAlBlks) + 7) / 8;
  if (m.drAlBlkSiz == 0 || m.drAlBlkSiz % 512 != 0)
    return Refuse("the master directory block's allocation block size (" + std::to_string(m.drAlBlkSiz) +
                  ") is impossible");
  if (m.drNmAlBlks == 0) return Refuse("the master directory block counts no allocation blocks");
  // Both positions are in 512-byte sectors whatever the block size. Sectors 0 and 1 are boot
  // blocks and sector 2 is this header, so the bitmap can start at sector 3 at the earliest and
  // must end by the first allocation block.
  if (m.drVBMSt < 3 || UInt64(m.drVBMSt) * 512 + bitmapBytes > UInt64(m.drAlBlSt) * 512)
    return Refuse("the volume bitmap does not lie between the header and the first allocation block");
  // The start counts 512-byte sectors and the rest counts allocation blocks, so the two terms use
  // different units; 64-bit arithmetic keeps the product from wrapping.
  const UInt64 end = UInt64(m.drAlBlSt) * 512 + UInt64(m.drNmAlBlks) * m.drAlBlkSiz;
  if (end > volume->GetLength())
    return Refuse("the volume (" + std::to_string(end) + " bytes) is larger than its disk or partition (" +
                  std::to_string(volume->GetLength()) + " bytes): the image may be truncated");
  if (m.drFreeBks > m.drNmAlBlks) return Refuse("the master directory block counts more free blocks than blocks");
  // Taken over only after the last check: a refused header leaves the former fMDB and fSector as
  // they were.
  fMDB = m;
  fReadProblem.clear();
  std::memcpy(fSector, bytes, sizeof fSector);
  return noErr;
}

// Encodes fMDB over the kept sector and writes it at the primary place, then at the alternate
// place if asked. The primary goes first, and an error there leaves the alternate untouched.
OSErr HFSStandardVolumeFormat::WriteHeader(ZIO* volume, bool alternate) {
  EncodeMasterDirectoryBlock(fMDB, fSector);
  UInt32 moved = 0;
  if (OSErr err = volume->WriteAt(fSector, kHFSHeaderOffset, sizeof fSector, &moved)) return err;
  if (moved != sizeof fSector) return ioErr;
  if (!alternate) return noErr;
  UInt64 length = volume->GetLength();
  // Too short for an alternate header; the primary was written, so this counts as success.
  if (length < 2048) return noErr;
  if (OSErr err = volume->WriteAt(fSector, AlternateHeaderOffset(length), sizeof fSector, &moved)) return err;
  return moved == sizeof fSector ? OSErr(noErr) : OSErr(ioErr);
}

void HFSStandardVolumeFormat::NoteChange() {
  fMDB.drLsMod = LocalNow1904();
  ++fMDB.drWrCnt;
}

// HFS stores a single byte length for each of these two files, so it serves as both logical and
// physical size. Any other ID answers false: the bitmap is no file here, and there is no
// attributes file.
bool HFSStandardVolumeFormat::GetSpecialFork(UInt32 fileID, HFSForkInfo* fork) const {
  if (fileID == kHFSExtentsFileID) {
    ToForkInfo(fMDB.drXTFlSize, fMDB.drXTFlSize, fMDB.drXTExtRec, fMDB.drAlBlkSiz, fork);
    fork->clumpSize = fMDB.drXTClpSiz;
    return true;
  }
  if (fileID == kHFSCatalogFileID) {
    ToForkInfo(fMDB.drCTFlSize, fMDB.drCTFlSize, fMDB.drCTExtRec, fMDB.drAlBlkSiz, fork);
    fork->clumpSize = fMDB.drCTClpSiz;
    return true;
  }
  return false;
}

void HFSStandardVolumeFormat::SetSpecialFork(UInt32 fileID, const HFSForkInfo& fork) {
  // The stored length comes from the block count, not from the fork's logical size: 12 blocks of
  // 512 bytes are stored as 6144. GetSpecialFork divides it back into blocks.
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
  // Cleared first so that a shorter name leaves no bytes of the longer one behind it. The copy and
  // the length byte are both capped at the volume name limit, which is lower than that of a file
  // name.
  std::memset(fMDB.drVN, 0, sizeof fMDB.drVN);
  std::memcpy(fMDB.drVN, name, std::min<size_t>(size_t(name[0]), kHFSMaxVolumeNameLength) + 1);
  fMDB.drVN[0] = UInt8(std::min<size_t>(name[0], kHFSMaxVolumeNameLength));
}

void HFSStandardVolumeFormat::CountItem(bool folder, UInt32 parentID, int delta) {
  // Counts stop at zero instead of wrapping: with delta -1 a count of 0 stays 0 and a count of 5
  // becomes 4.
  auto adjust32 = [delta](UInt32& v) { v = delta < 0 && v < UInt32(-delta) ? 0 : UInt32(SInt64(v) + delta); };
  auto adjust16 = [delta](UInt16& v) { v = delta < 0 && v < UInt16(-delta) ? 0 : UInt16(SInt32(v) + delta); };
  adjust32(folder ? fMDB.drDirCnt : fMDB.drFilCnt);
  // HFS counts the root folder's direct children separately, so an item moved into or out of the
  // root changes these even though the totals stay equal.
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
  // One clump size serves both forks on HFS.
  info->rsrcClumpSize = info->dataClumpSize = fMDB.drClpSiz;
  info->nextCatalogID = fMDB.drNxtCNID;
  // Written out big-endian, so the caller gets the bytes in their on-disk order whatever the
  // processor's.
  for (UInt32 i = 0; i < 8; ++i) PutBE32(info->finderInfo + 4 * i, fMDB.drFndrInfo[i]);
  info->filesystemID = 0;
  info->signature = kHFSSigWord;
}

// --- Catalog --------------------------------------------------------------------

bool HFSCatalogLayout::KeyName(const UInt8* record, UInt32 length, UInt32* parentID, std::u16string* name) {
  HFSCatalogKey key;
  // The key length does not count its own byte. Six bytes are fixed (a reserved byte, the
  // four-byte parent ID and the name's length byte), so a five-character name needs at least 11; a
  // smaller value would let the name run past its key.
  if (!DecodeHFSCatalogKey(record, length, &key) || key.keyLength < 6 + key.nodeName[0]) return false;
  *parentID = key.parentID;
  *name = SpecNameToCatalogName(key.nodeName + 1, key.nodeName[0]);
  return true;
}

// An empty name is allowed and skips the name check: it makes the key of a thread record, which
// also sorts before every child of that parent. The buffer starts at the largest key size and is
// cut to the length actually built.
OSErr HFSCatalogLayout::BuildKey(UInt32 parentID, std::u16string_view name, std::vector<UInt8>* key) {
  Str31 roman = {0};
  if (!name.empty())
    if (OSErr err = RomanName(name, roman)) return err;
  key->assign(kHFSCatalogKeyMaxLength + 1, 0);
  key->resize(BuildHFSCatalogKey(parentID, roman, key->data()));
  return noErr;
}

// Gives the fields only HFS Plus records have a defined zero value, so an entry decoded from HFS
// never carries leftovers of an earlier use.
void HFSCatalogLayout::ClearAbsentFields(HFSCatalogEntry* e) {
  e->bsdInfo = HFSPlusBSDInfo();
  e->attributeModDate = e->accessDate = 0;
  e->textEncoding = 0;
  e->folderCount = 0;
}

// The names cross over: the record's userInfo is the entry's finderInfo, and the record's
// finderInfo is the entry's extFinderInfo. PutFolder, TakeFile and PutFile keep the same crossing,
// and all four must change together.
void HFSCatalogLayout::TakeFolder(const Folder& folder, HFSCatalogEntry* e) {
  e->flags = folder.flags;
  e->valence = folder.valence;
  e->nodeID = folder.folderID;
  e->createDate = folder.createDate;
  e->modifyDate = folder.modifyDate;
  e->backupDate = folder.backupDate;
  std::memcpy(e->finderInfo, folder.userInfo, 16);
  std::memcpy(e->extFinderInfo, folder.finderInfo, 16);
}

// The record keeps physical sizes in bytes, so the block size is needed to give each fork its
// block count. Only the first three runs are found here; further ones lie in the extents tree.
void HFSCatalogLayout::TakeFile(const File& file, UInt32 blockSize, HFSCatalogEntry* e) {
  e->flags = file.flags;
  e->nodeID = file.fileID;
  e->createDate = file.createDate;
  e->modifyDate = file.modifyDate;
  e->backupDate = file.backupDate;
  std::memcpy(e->finderInfo, file.userInfo, 16);
  std::memcpy(e->extFinderInfo, file.finderInfo, 16);
  ToForkInfo(file.dataLogicalSize, file.dataPhysicalSize, file.dataExtents, blockSize, &e->forks[kHFSDataForkIndex]);
  ToForkInfo(file.rsrcLogicalSize, file.rsrcPhysicalSize, file.rsrcExtents, blockSize,
             &e->forks[kHFSResourceForkIndex]);
}

void HFSCatalogLayout::PutFolder(const HFSCatalogEntry& e, Folder* folder) {
  folder->flags = e.flags;
  // The field has 16 bits: a folder with 70000 items is stored as 65535 instead of wrapping to
  // 4464.
  folder->valence = UInt16(e.valence > 0xFFFF ? 0xFFFF : e.valence);
  folder->folderID = e.nodeID;
  folder->createDate = e.createDate;
  folder->modifyDate = e.modifyDate;
  folder->backupDate = e.backupDate;
  std::memcpy(folder->userInfo, e.finderInfo, 16);
  std::memcpy(folder->finderInfo, e.extFinderInfo, 16);
}

OSErr HFSCatalogLayout::PutFile(const HFSCatalogEntry& e, UInt32 blockSize, File* file) {
  file->flags = UInt8(e.flags);
  file->fileID = e.nodeID;
  file->createDate = e.createDate;
  file->modifyDate = e.modifyDate;
  file->backupDate = e.backupDate;
  std::memcpy(file->userInfo, e.finderInfo, 16);
  std::memcpy(file->finderInfo, e.extFinderInfo, 16);
  // The first allocation block fields (filStBlk, filRStBlk) are reserved:
  // left as stored, zero in a new record, as checkers expect.
  struct Place {
    UInt32* logical;
    UInt32* physical;
    HFSExtentDescriptor* extents;
  };
  // Ordered like the entry's forks, data first, since the loop uses one index for both.
  const Place places[2] = {{&file->dataLogicalSize, &file->dataPhysicalSize, file->dataExtents},
                           {&file->rsrcLogicalSize, &file->rsrcPhysicalSize, file->rsrcExtents}};
  for (size_t f = 0; f < 2; ++f) {
    const HFSForkInfo& fork = e.forks[f];
    // HFS fork lengths stop at 2 GB less one byte. FromForkInfo adds its own refusal when the
    // inline list has more than three runs, so callers must cut it to the first record's share
    // before encoding.
    if (fork.logicalSize > 0x7FFFFFFF || !FromForkInfo(fork, places[f].extents)) return paramErr;
    *places[f].logical = UInt32(fork.logicalSize);
    *places[f].physical = UInt32(UInt64(fork.totalBlocks) * blockSize);
  }
  return noErr;
}

std::u16string HFSCatalogLayout::ThreadName(const Thread& thread) {
  return SpecNameToCatalogName(thread.nodeName + 1, thread.nodeName[0]);
}

// The same name rules as for a key, so a name that can be stored in the item's record can also be
// stored in its thread.
OSErr HFSCatalogLayout::SetThreadName(std::u16string_view name, Thread* thread) {
  return RomanName(name, thread->nodeName);
}

// --- Extents --------------------------------------------------------------------

OSErr HFSStandardVolumeFormat::CollectOverflow(ZBTree* tree, UInt32 fileID, UInt8 forkType,
                                               std::vector<HFSExtent>* extents) const {
  // Appends to the runs the caller already took from the catalog record. Finding no overflow
  // record is the usual case for a fork with few runs and is no error; empty descriptors are
  // skipped.
  ZSmallExtentListRef list;
  OSErr err = CollectSmallOverflowExtents(tree, fileID, forkType, list, false, 0, false);
  if (err != noErr && err != kBTreeErrNotFound) return err;
  const SmallExtentPair* pairs = GetSmallExtents(list);
  for (UInt32 i = 0; i < GetSmallExtentCount(list); ++i)
    if (pairs[i].blockCount != 0) extents->push_back({pairs[i].startBlock, pairs[i].blockCount});
  return noErr;
}

// `all` is the fork's whole list, with the runs its catalog record holds too. The old overflow
// records go first, so a list that now fits in three runs, or an empty one, ends after the
// deletion.
OSErr HFSStandardVolumeFormat::ReplaceOverflow(ZBTree* tree, UInt32 fileID, UInt8 forkType,
                                               const std::vector<HFSExtent>& all) const {
  OSErr err = DeleteSmallForkExtentRecords(tree, fileID, forkType);
  if (err != noErr && err != kBTreeErrNotFound) return err;
  if (all.size() <= kHFSExtentRecordCount) return noErr;
  ZSmallExtentListRef list;
  for (const HFSExtent& x : all) {
    if (x.start > 0xFFFF || x.count > 0xFFFF) return paramErr;
    // Packs a run as start block in the high half and count in the low half: start 0x0123 with
    // count 0x0010 becomes 0x01230010. The range check above keeps the halves from mixing.
    if (OSErr e = AppendSmallExtent(list, (x.start << 16) | x.count)) return e;
  }
  return InsertSmallOverflowExtents(tree, fileID, forkType, list);
}

// --- Dates ----------------------------------------------------------------------

UTCDateTime HFSStandardVolumeFormat::ToUTC(UInt32 date) const {
  // Zero means no date and stays zero in both directions; a time zone shift would turn it into a
  // real moment.
  if (date == 0) return UTCDateTime{};
  return UnixToUTCDateTime(MacLocalTimeToUnix(date));
}

UInt32 HFSStandardVolumeFormat::FromUTC(const UTCDateTime& date) const {
  if (IsZeroUTCDateTime(date)) return 0;
  return UnixToMacLocalTime(UTCDateTimeToUnix(date));
}
