/*
 * Translates between the HFS Plus structures on disk and the neutral entries, forks and dates the
 * engine works with. ReadHeader has to succeed first, because the other header methods work on the
 * copy it fills. Changes to counts, special forks and the modification date stay in that copy
 * until WriteHeader puts it on the volume. Catalog records are converted by pairs of Take and Put
 * methods, and runs beyond those a record can hold go through the extents tree.
 */
#include "volumes/hfsmount/HFSPlusVolumeFormat.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/text/UnicodeDecomposition.h"
#include "platform/toolbox/Clock.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZLargeExtentListRef.h"
#include "storage/io/ZIO.h"

namespace {

// A power of two shares no bit with the number below it: 4096 and 4095 give 0, while 4097 and 4096
// give 4096. Zero would pass that test, so it is ruled out apart.
bool IsPowerOfTwo(UInt32 v) { return v != 0 && (v & (v - 1)) == 0; }

void ForkDataToInfo(const HFSPlusForkData& fork, HFSForkInfo* info) {
  info->logicalSize = fork.logicalSize;
  info->totalBlocks = fork.totalBlocks;
  info->clumpSize = fork.clumpSize;
  info->extents.clear();
  // Empty slots are dropped, so the list's length is the number of runs in use.
  for (const HFSPlusExtentDescriptor& e : fork.extents)
    if (e.blockCount != 0) info->extents.push_back({e.startBlock, e.blockCount});
}

void InfoToForkData(const HFSForkInfo& info, HFSPlusForkData* fork) {
  fork->logicalSize = info.logicalSize;
  fork->totalBlocks = info.totalBlocks;
  fork->clumpSize = info.clumpSize;
  // Slots past the list are zeroed, so no run of an earlier state stays behind. A longer list is
  // cut to what the record holds without an error; the caller has to keep the remainder in the
  // extents tree.
  for (UInt32 i = 0; i < kHFSPlusExtentRecordCount; ++i)
    fork->extents[i] = i < info.extents.size() ? HFSPlusExtentDescriptor{info.extents[i].start, info.extents[i].count}
                                               : HFSPlusExtentDescriptor{};
}

// Folder and file records share these fields.
template <typename Record>
void TakeCommonFields(const Record& r, HFSCatalogEntry* e) {
  e->flags = r.flags;
  e->createDate = r.createDate;
  e->modifyDate = r.contentModDate;
  e->attributeModDate = r.attributeModDate;
  e->accessDate = r.accessDate;
  e->backupDate = r.backupDate;
  e->bsdInfo = r.permissions;
  // The names cross over: the record's userInfo is the entry's finderInfo, and the record's
  // finderInfo is the entry's extFinderInfo. PutCommonFields crosses them back the same way.
  std::memcpy(e->finderInfo, r.userInfo, 16);
  std::memcpy(e->extFinderInfo, r.finderInfo, 16);
  e->textEncoding = r.textEncoding;
}

// The mirror of TakeCommonFields. A field handled in only one of the two would be lost when a
// record is read and written back.
template <typename Record>
void PutCommonFields(const HFSCatalogEntry& e, Record* r) {
  r->flags = e.flags;
  r->createDate = e.createDate;
  r->contentModDate = e.modifyDate;
  r->attributeModDate = e.attributeModDate;
  r->accessDate = e.accessDate;
  r->backupDate = e.backupDate;
  r->permissions = e.bsdInfo;
  std::memcpy(r->userInfo, e.finderInfo, 16);
  std::memcpy(r->finderInfo, e.extFinderInfo, 16);
  r->textEncoding = e.textEncoding;
}

}  // namespace

// --- Header -------------------------------------------------------------------

OSErr HFSPlusVolumeFormat::ReadHeader(ZIO* volume) {
  UInt8 bytes[kHFSHeaderSize];
  UInt32 moved = 0;
  // Set before the read, so that an early return leaves a reason behind. It is cleared only when
  // every check has passed.
  fReadProblem = "the volume header cannot be read";
  if (OSErr err = volume->ReadAt(bytes, kHFSHeaderOffset, sizeof bytes, &moved)) return err;
  if (moved != sizeof bytes) return eofErr;
  HFSPlusVolumeHeader h;
  DecodeVolumeHeader(bytes, &h);
  // Tested before the general signature check, so that the user is told the real reason and not
  // that the signature is missing.
  if (h.signature == kHFSXSigWord) {
    fReadProblem = "case-sensitive HFS Plus (HFSX) volumes are not served";
    return wrgVolTypErr;
  }
  if (h.signature != kHFSPlusSigWord) return Refuse("the volume header has no HFS Plus signature");
  if (h.blockSize < 512 || !IsPowerOfTwo(h.blockSize))
    return Refuse("the volume header's allocation block size (" + std::to_string(h.blockSize) + ") is impossible");
  if (h.totalBlocks < 6) return Refuse("the volume header counts too few allocation blocks");
  // Multiplied in 64 bits: 1048576 blocks of 4096 bytes make 4294967296, which 32 bits would turn
  // into 0 and let pass.
  if (UInt64(h.blockSize) * h.totalBlocks > volume->GetLength())
    return Refuse("the volume (" + std::to_string(UInt64(h.blockSize) * h.totalBlocks) +
                  " bytes) is larger than its disk or partition (" + std::to_string(volume->GetLength()) +
                  " bytes): the image may be truncated");
  if (h.freeBlocks > h.totalBlocks) return Refuse("the volume header counts more free blocks than blocks");
  // Taken over only now, so a refused header never replaces the one held before.
  fHeader = h;
  fReadProblem.clear();
  return noErr;
}

// The primary copy is written first, and a failure there returns before the alternate is touched.
// The alternate is written only when asked for.
OSErr HFSPlusVolumeFormat::WriteHeader(ZIO* volume, bool alternate) {
  UInt8 bytes[kHFSHeaderSize];
  EncodeVolumeHeader(fHeader, bytes);
  UInt32 moved = 0;
  if (OSErr err = volume->WriteAt(bytes, kHFSHeaderOffset, sizeof bytes, &moved)) return err;
  if (moved != sizeof bytes) return ioErr;
  if (!alternate) return noErr;
  UInt64 length = volume->GetLength();
  // On so short a volume the primary copy alone counts as success.
  if (length < 2048) return noErr;
  if (OSErr err = volume->WriteAt(bytes, AlternateHeaderOffset(length), sizeof bytes, &moved)) return err;
  return moved == sizeof bytes ? OSErr(noErr) : OSErr(ioErr);
}

// Changes only the header in memory; it reaches the volume with the next WriteHeader.
void HFSPlusVolumeFormat::NoteChange() {
  fHeader.modifyDate = UTCNow1904();
  ++fHeader.writeCount;
}

bool HFSPlusVolumeFormat::GetSpecialFork(UInt32 fileID, HFSForkInfo* fork) const {
  switch (fileID) {
    case kHFSExtentsFileID:
      ForkDataToInfo(fHeader.extentsFile, fork);
      return true;
    case kHFSCatalogFileID:
      ForkDataToInfo(fHeader.catalogFile, fork);
      return true;
    case kHFSAllocationFileID:
      ForkDataToInfo(fHeader.allocationFile, fork);
      return true;
    case kHFSAttributesFileID:
      ForkDataToInfo(fHeader.attributesFile, fork);
      // The fork is filled in either way, but a count of zero blocks means that the volume has no
      // attributes file. The other three files report true even when empty, and HFSHeaderProblem
      // then refuses them as empty.
      return fHeader.attributesFile.totalBlocks != 0;
    default:
      return false;
  }
}

// Replaces the fork in memory only. An ID that is none of the four is ignored without an error.
void HFSPlusVolumeFormat::SetSpecialFork(UInt32 fileID, const HFSForkInfo& fork) {
  switch (fileID) {
    case kHFSExtentsFileID:
      InfoToForkData(fork, &fHeader.extentsFile);
      break;
    case kHFSCatalogFileID:
      InfoToForkData(fork, &fHeader.catalogFile);
      break;
    case kHFSAllocationFileID:
      InfoToForkData(fork, &fHeader.allocationFile);
      break;
    case kHFSAttributesFileID:
      InfoToForkData(fork, &fHeader.attributesFile);
      break;
    default:
      break;
  }
}

void HFSPlusVolumeFormat::CountItem(bool folder, UInt32, int delta) {
  UInt32& count = folder ? fHeader.folderCount : fHeader.fileCount;
  // Stops at zero instead of wrapping: a count of 3 with a delta of -5 gives 0, with -2 it gives
  // 1. The sum is made in 64 signed bits so that a count above the signed 32-bit range is not
  // taken for a negative one.
  count = delta < 0 && count < UInt32(-delta) ? 0 : UInt32(SInt64(count) + delta);
}

void HFSPlusVolumeFormat::FillVolumeInfo(FSVolumeInfo* info) const {
  // Dates as the header holds them, as the rest of the suite reads them.
  info->createDate = UTCDateTime{0, fHeader.createDate, 0};
  info->modifyDate = UTCDateTime{0, fHeader.modifyDate, 0};
  info->backupDate = UTCDateTime{0, fHeader.backupDate, 0};
  info->checkedDate = UTCDateTime{0, fHeader.checkedDate, 0};
  info->fileCount = fHeader.fileCount;
  info->folderCount = fHeader.folderCount;
  info->blockSize = fHeader.blockSize;
  info->totalBlocks = fHeader.totalBlocks;
  info->freeBlocks = fHeader.freeBlocks;
  // One factor is widened first, since volumes beyond 4 GB would overflow a 32-bit product.
  info->totalBytes = UInt64(fHeader.totalBlocks) * fHeader.blockSize;
  info->freeBytes = UInt64(fHeader.freeBlocks) * fHeader.blockSize;
  info->nextAllocation = fHeader.nextAllocation;
  info->rsrcClumpSize = fHeader.rsrcClumpSize;
  info->dataClumpSize = fHeader.dataClumpSize;
  info->nextCatalogID = fHeader.nextCatalogID;
  // The header holds these as eight decoded words, the caller's structure as raw bytes, so each
  // word is put back in big-endian order.
  for (UInt32 i = 0; i < 8; ++i) PutBE32(info->finderInfo + 4 * i, fHeader.finderInfo[i]);
  info->filesystemID = 0;
  info->signature = kHFSPlusSigWord;
}

// --- Catalog --------------------------------------------------------------------

bool HFSPlusCatalogLayout::KeyName(const UInt8* record, UInt32 length, UInt32* parentID, std::u16string* name) {
  HFSPlusCatalogKey key;
  // The key must be long enough for the name it claims: 6 bytes for the parent ID and the name's
  // length, then 2 for each unit. A name of 3 units needs at least 12. On failure neither output
  // is touched.
  if (!DecodeHFSPlusCatalogKey(record, length, &key) || key.keyLength < 6 + 2 * key.nodeName.length) return false;
  *parentID = key.parentID;
  name->assign(key.nodeName.unicode, key.nodeName.unicode + key.nodeName.length);
  return true;
}

OSErr HFSPlusCatalogLayout::BuildKey(UInt32 parentID, std::u16string_view name, std::vector<UInt8>* key) {
  // Names are stored decomposed; a ':' is the path separator of the calls.
  if (name.find(u':') != std::u16string_view::npos) return bdNamErr;
  // Length is measured after decomposition, because that is what gets stored. A name of 200
  // precomposed accented letters, each becoming a letter and a mark, grows to 400 units and is
  // refused.
  std::u16string stored = HFSPlusDecompose(name);
  if (stored.size() > kHFSPlusMaxNameLength) return errFSNameTooLong;
  // Sized in full beforehand, because the builder receives only a pointer and cannot enlarge the
  // buffer.
  key->assign(kHFSPlusCatalogKeyName + 2 * stored.size(), 0);
  std::vector<UniChar> units(stored.begin(), stored.end());
  BuildHFSPlusCatalogKey(parentID, units.data(), UInt32(units.size()), key->data());
  return noErr;
}

void HFSPlusCatalogLayout::TakeFolder(const Folder& folder, HFSCatalogEntry* e) {
  e->nodeID = folder.folderID;
  e->valence = folder.valence;
  e->folderCount = folder.folderCount;
  TakeCommonFields(folder, e);
}

void HFSPlusCatalogLayout::TakeFile(const File& file, UInt32, HFSCatalogEntry* e) {
  e->nodeID = file.fileID;
  ForkDataToInfo(file.dataFork, &e->forks[kHFSDataForkIndex]);
  ForkDataToInfo(file.resourceFork, &e->forks[kHFSResourceForkIndex]);
  TakeCommonFields(file, e);
}

void HFSPlusCatalogLayout::PutFolder(const HFSCatalogEntry& e, Folder* folder) {
  PutCommonFields(e, folder);
  folder->folderID = e.nodeID;
  folder->valence = e.valence;
  // Without the flag the record keeps the value it had, so a folder that does not maintain this
  // count is not given one. TakeFolder copies the field whatever the flag says.
  if (e.flags & kCatalogHasFolderCountMask) folder->folderCount = e.folderCount;
}

OSErr HFSPlusCatalogLayout::PutFile(const HFSCatalogEntry& e, UInt32, File* file) {
  PutCommonFields(e, file);
  file->fileID = e.nodeID;
  // Both forks are checked before either is stored, since InfoToForkData would silently cut a
  // longer list. The common fields and the ID have been stored by then, so a record refused here
  // must not be written.
  for (const HFSForkInfo& fork : e.forks)
    if (fork.extents.size() > kHFSPlusExtentRecordCount) return paramErr;
  InfoToForkData(e.forks[kHFSDataForkIndex], &file->dataFork);
  InfoToForkData(e.forks[kHFSResourceForkIndex], &file->resourceFork);
  return noErr;
}

std::u16string HFSPlusCatalogLayout::ThreadName(const Thread& thread) {
  return std::u16string(thread.nodeName.unicode, thread.nodeName.unicode + thread.nodeName.length);
}

// Decomposes the name just as BuildKey does, so that the thread record and the item's key hold the
// same units. Units left over from a longer old name do no harm, as ThreadName reads only up to
// the length.
OSErr HFSPlusCatalogLayout::SetThreadName(std::u16string_view name, Thread* thread) {
  std::u16string stored = HFSPlusDecompose(name);
  if (stored.size() > kHFSPlusMaxNameLength) return errFSNameTooLong;
  thread->nodeName.length = UInt16(stored.size());
  std::copy(stored.begin(), stored.end(), thread->nodeName.unicode);
  return noErr;
}

// --- Extents --------------------------------------------------------------------

OSErr HFSPlusVolumeFormat::CollectOverflow(ZBTree* tree, UInt32 fileID, UInt8 forkType,
                                           std::vector<HFSExtent>* extents) const {
  ZLargeExtentListRef list;
  OSErr err = CollectLargeOverflowExtents(tree, fileID, forkType, list, false, 0, false);
  // Not finding a record is the normal case of a fork without overflow. The runs found are
  // appended, so those already in the caller's list stay in front.
  if (err != noErr && err != kBTreeErrNotFound) return err;
  const LargeExtentPair* pairs = GetLargeExtents(list);
  for (UInt32 i = 0; i < GetLargeExtentCount(list); ++i)
    if (pairs[i].blockCount != 0) extents->push_back({pairs[i].startBlock, pairs[i].blockCount});
  return noErr;
}

OSErr HFSPlusVolumeFormat::ReplaceOverflow(ZBTree* tree, UInt32 fileID, UInt8 forkType,
                                           const std::vector<HFSExtent>& all) const {
  // The old records all go before new ones are inserted, so a fork that shrank leaves no stale
  // runs. Having none to delete is no error.
  OSErr err = DeleteLargeForkExtentRecords(tree, fileID, forkType);
  if (err != noErr && err != kBTreeErrNotFound) return err;
  // A fork whose runs fit its own record needs nothing here: 8 runs end at this line, 9 go on. The
  // list built below takes every run of the fork, the first ones included.
  if (all.size() <= kHFSPlusExtentRecordCount) return noErr;
  ZLargeExtentListRef list;
  for (const HFSExtent& x : all)
    if (OSErr e = AppendLargeExtent(list, x.start, x.count)) return e;
  return InsertLargeOverflowExtents(tree, fileID, forkType, list);
}

// --- Dates ----------------------------------------------------------------------

UTCDateTime HFSPlusVolumeFormat::ToUTC(UInt32 date) const { return UTCDateTime{0, date, 0}; }

// A date too late for 32 bits becomes the latest one the field can hold instead of wrapping to an
// early one. The fraction of a second is dropped.
UInt32 HFSPlusVolumeFormat::FromUTC(const UTCDateTime& date) const {
  if (date.highSeconds != 0) return 0xFFFFFFFFu;
  return date.lowSeconds;
}
