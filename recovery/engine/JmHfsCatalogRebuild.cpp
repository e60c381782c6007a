/*
 * Builds the two trees of an HFS volume from scanned entries: each folder or file becomes a
 * catalog record keyed by parent ID and name, threads are keyed by the item's own ID, and runs
 * that don't fit a file record go to the extents tree. The base class asks here for the estimated
 * size and the tree parameters, so both new trees must exist before the adding methods run. Those
 * methods share the file and folder counts and the found-items folder's ID, which has to be set
 * before names are made for that folder. The valence pass belongs after the inserts, because it
 * recounts everything from the finished catalog.
 */
#include "recovery/engine/JmHfsCatalogRebuild.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/ZCompactStringList.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/MemoryManager.h"
#include "recovery/engine/JMHFSVolume.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZBTree.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZMemoryBTree.h"

namespace {

constexpr UInt32 kNodeSize = kHFSTreeNodeSize;
constexpr UInt32 kMaxKeyBytes = kHFSCatalogKeyName + 1 + kHFSMaxFileNameLength;  // 38
// A file record is the longest kind of HFS catalog record, so a buffer of this size also holds a
// folder or thread record with the longest key.
constexpr UInt32 kMaxRecordBytes = kMaxKeyBytes + kHFSFileRecordSize;
constexpr UInt32 kOverflowRecordBytes = kHFSExtentKeySize + kHFSExtentRecordSize;  // 20
constexpr UInt32 kMaxClump = 0x100000;

// Drops the high bits silently, so block numbers passed here must already fit 16 bits.
UInt16 Low16(UInt32 v) { return UInt16(v & 0xFFFF); }
// Stops at the top instead of wrapping: 70,000 children give 65,535, where cutting to 16 bits
// would give 4,464.
UInt16 CapValence(UInt64 v) { return v > 0xFFFF ? UInt16(0xFFFF) : UInt16(v); }

// The target needs room for the maximum plus the length byte. Longer strings are cut, and the two
// buffers must not overlap.
void CopyString(ConstStr255Param from, UInt8 maximum, StringPtr to) {
  const UInt8 n = std::min(from[0], maximum);
  to[0] = n;
  if (n) std::memcpy(to + 1, from + 1, n);
}

// The folder record of a catalog record (key and data), when it is one;
// `data` (when given) points at its data.
bool DecodeFolder(UInt8* record, UInt32 length, HFSCatalogFolder* folder, UInt8** data = nullptr) {
  const UInt32 keyBytes = SmallKeySize(record);
  // The key size is compared with the length first; otherwise the unsigned subtraction could wrap
  // and let the decoder read past the record.
  if (keyBytes > length || !DecodeHFSCatalogFolder(record + keyBytes, length - keyBytes, folder)) return false;
  if (data) *data = record + keyBytes;
  return true;
}

// The folder and file records of an entry: everything but a file's forks.
HFSCatalogFolder FolderRecord(const ScanCatalogEntry& entry) {
  HFSCatalogFolder folder;
  folder.flags = entry.GetFlags();
  // Provisional: FixFolderValences replaces this with the number of children the new catalog
  // holds.
  folder.valence = Low16(UInt32(entry.GetValence()));
  folder.folderID = entry.GetItemID();
  folder.createDate = entry.GetDate(ScanCatalogEntry::kCreateDate);
  folder.modifyDate = entry.GetDate(ScanCatalogEntry::kContentModDate);
  folder.backupDate = entry.GetDate(ScanCatalogEntry::kBackupDate);
  std::memcpy(folder.userInfo, entry.GetUserInfo(), 16);
  std::memcpy(folder.finderInfo, entry.GetFinderInfo(), 16);
  return folder;
}

// The ID is passed separately because AddFile may give a file a new one. The fork sizes and
// extents are left for FillFileExtents to set.
HFSCatalogFile FileRecord(const ScanCatalogEntry& entry, UInt32 fileID) {
  HFSCatalogFile file;
  // Locked, thread and in use are the flags of an HFS file; its type byte
  // is always 0.
  file.flags = UInt8(entry.GetFlags() & (kCatalogFileLockedMask | kCatalogThreadExistsMask | kHFSFileRecordUsedMask));
  file.fileType = 0;
  std::memcpy(file.userInfo, entry.GetUserInfo(), 16);
  file.fileID = fileID;
  file.createDate = entry.GetDate(ScanCatalogEntry::kCreateDate);
  file.modifyDate = entry.GetDate(ScanCatalogEntry::kContentModDate);
  file.backupDate = entry.GetDate(ScanCatalogEntry::kBackupDate);
  std::memcpy(file.finderInfo, entry.GetFinderInfo(), 16);
  file.clumpSize = Low16(entry.GetClumpSize(kDataForkType));
  return file;
}

bool IsValidClump(UInt32 value, UInt32 blockSize) { return value != 0 && blockSize != 0 && value % blockSize == 0; }

}  // namespace

JmHfsCatalogRebuild::JmHfsCatalogRebuild(ZMacFsVolume* volume, const JmScanResults& scan)
    : JmCatalogRebuild(volume, scan), fBitmapStart(0), fTrackOverflow(false) {}

JmHfsCatalogRebuild::~JmHfsCatalogRebuild() = default;

// --- Names ------------------------------------------------------------------------

void JmHfsCatalogRebuild::UnitsToBytes(const HFSUniStr255& units, UInt8 maximum, StringPtr bytes) {
  // One byte is kept per unit, the low one, so unit 0x0141 becomes byte 0x41. Different long names
  // can therefore end up as the same HFS name.
  const UInt32 n = std::min<UInt32>(std::min<UInt32>(units.length, kHFSPlusMaxNameLength), maximum);
  bytes[0] = UInt8(n);
  for (UInt32 i = 0; i < n; i++) bytes[1 + i] = UInt8(units.unicode[i] & 0xFF);
}

void JmHfsCatalogRebuild::BytesToUnits(ConstStr255Param bytes, HFSUniStr255* units) {
  units->length = bytes[0];
  for (UInt32 i = 0; i < bytes[0]; i++) units->unicode[i] = bytes[1 + i];
}

// The name returned is never empty. An empty name under a parent ID is the key of that parent's
// thread, so an unnamed item gets its ID in decimal instead, at most 10 digits.
void JmHfsCatalogRebuild::CatalogName(const HFSUniStr255& name, UInt32 itemID, Str31 out) {
  UnitsToBytes(name, kHFSMaxFileNameLength, out);
  if (out[0] != 0) return;
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%u", unsigned(itemID));
  out[0] = UInt8(n);
  std::memcpy(out + 1, digits, size_t(n));
}

// --- Sizes ------------------------------------------------------------------------

UInt64 JmHfsCatalogRebuild::EstimateBytes(UInt32 catalogRecords, UInt32 extentsRecords, UInt64 nameBytes) {
  // Signed arithmetic, because the extents count is often below half the catalog count and the
  // difference is then raised to 0. Both loops add up the levels of a tree, each a fraction of the
  // one below. With 1,000 catalog records, 600 extents records and 20,000 name bytes, x is 100 and
  // d is 1 + 12 = 13; y is 272 and f is 1 + 272 + 34 + 4 = 311, so the result is 324 nodes.
  const SInt64 c = catalogRecords, e = extentsRecords;
  SInt64 x = e - c / 2;
  if (x < 0) x = 0;
  SInt64 d = 1;
  for (SInt64 k = x / 8; k > 0; k /= 16) d += k;
  SInt64 y = (c * 110 + SInt64(nameBytes / 2)) / 440;
  SInt64 f = 1;
  for (; y > 0; y /= 8) f += y;
  return UInt64(d + f) * kNodeSize;
}

UInt32 JmHfsCatalogRebuild::DefaultClumpSize(UInt32 blockSize, UInt32 blockCount) {
  // Smaller blocks would make the division by 512 below give 0 sectors.
  if (blockSize < 512) return kNodeSize;
  const UInt64 b = blockSize;
  const UInt64 sectors = b / 512 * blockCount;
  const UInt64 c = sectors * 4;
  UInt64 clump;
  // The usual case moves up to the next block boundary, and adds a whole block when already on
  // one. With 512-byte blocks and 2,880 sectors, c is 11,520, which is 256 past a boundary, so the
  // clump is 11,776. Blocks larger than the maximum clump would divide to 0 here and are caught by
  // the check further down.
  if (c > kMaxClump)
    clump = kMaxClump / b * b;
  else if (sectors == 1600)
    clump = c - (b - c % b);
  else
    clump = c + (b - c % b);
  // Never 0: every file is rounded up to a multiple of it.
  if (clump < b) clump = b;
  return clump > 0xFFFFFFFFu ? UInt32(0xFFFFFFFFu / b * b) : UInt32(clump);
}

// A value counts only when it is a nonzero multiple of the block size. A lone valid p is taken as
// it is, while a lone valid a is limited to the default. With 4,096-byte blocks and a default of
// 16,384, p = 65,536 and a = 0 give 65,536, but p = 0 and a = 65,536 give 16,384. Two different
// valid values give the smallest of the three.
UInt32 JmHfsCatalogRebuild::ChooseClumpSize(UInt32 p, UInt32 a, UInt32 defaultClump, UInt32 blockSize) {
  const bool pValid = IsValidClump(p, blockSize), aValid = IsValidClump(a, blockSize);
  if (pValid) {
    if (a == p || !aValid) return p;
    return std::min({p, a, defaultClump});
  }
  if (aValid) return std::min(a, defaultClump);
  return defaultClump;
}

// Both values are equal on return. A value that already is four blocks wins over the other;
// otherwise two valid values settle on the smaller one.
void JmHfsCatalogRebuild::ReconcileClumpSizes(UInt32* p, UInt32* a, UInt32 blockSize) {
  // Four blocks, limited to the largest multiple of the block size that fits 32 bits. Taking at
  // least 1 as the divisor keeps a block size of 0 from dividing by zero.
  const UInt32 d = UInt32(std::min<UInt64>(UInt64(blockSize) * 4, 0xFFFFFFFFu / std::max<UInt32>(blockSize, 1) *
                                                                      std::max<UInt32>(blockSize, 1)));
  // The two are not treated alike when just one is valid: p is kept whatever its size, a only when
  // below d. With 512-byte blocks d is 2,048, so p = 4,096 with a = 100 gives 4,096, but p = 100
  // with a = 4,096 gives 2,048.
  const bool pValid = IsValidClump(*p, blockSize), aValid = IsValidClump(*a, blockSize);
  if (*p == d) {
    *a = *p;
  } else if (*a == d) {
    *p = *a;
  } else if (*p == *a) {
    if (!pValid) *p = *a = d;
  } else if (pValid) {
    if (aValid && *a < *p)
      *p = *a;
    else
      *a = *p;
  } else if (aValid && *a < d) {
    *p = *a;
  } else {
    *p = *a = d;
  }
}

// FitsInMemory compares this with the free memory to choose between memory trees and files. A scan
// tree or name list that is absent counts as empty.
UInt64 JmHfsCatalogRebuild::EstimateTreeBytes() {
  const UInt32 c = fScanCatalogTree ? fScanCatalogTree->GetLeafRecordCount() : 0;
  const UInt32 e = fScanExtentsTree ? fScanExtentsTree->GetLeafRecordCount() : 0;
  const UInt64 names = fNameList ? UInt64(fNameList->GetCount()) * fNameList->GetElementSize() : 0;
  return EstimateBytes(c, e, names);
}

// The caller owns a reference to each descriptor and must release both, also after an error, when
// one of them may be set and the other null.
OSErr JmHfsCatalogRebuild::GetTreeParameters(JmTreeParameters* parameters) {
  parameters->catalogNodeSize = kNodeSize;
  parameters->catalogDescriptor = ZCatalogRecord::GetShared();
  parameters->extentsNodeSize = kNodeSize;
  parameters->extentsDescriptor = ZExtentsRecord::GetShared();
  if (parameters->catalogDescriptor == nullptr || parameters->extentsDescriptor == nullptr) return memFullErr;
  return noErr;
}

OSErr JmHfsCatalogRebuild::GetRootName(HFSUniStr255* name, TextEncoding* encoding) {
  Str255 bytes = {0};
  // A volume that is absent, cannot give its name or has an empty one gets the name from the
  // string resources.
  if (fVolume == nullptr || fVolume->GetName(bytes) != noErr || bytes[0] == 0)
    GetIndString(bytes, kRebuildStringsID, kUnnamedRootIndex);
  Str31 cut;
  CopyString(bytes, kHFSMaxFileNameLength, cut);
  BytesToUnits(cut, name);
  *encoding = 0;
  return noErr;
}

// --- Records ----------------------------------------------------------------------

UInt32 JmHfsCatalogRebuild::BuildFolderRecord(const ScanCatalogEntry& entry, ConstStr31Param name, UInt8* record) {
  const UInt32 keyBytes = BuildHFSCatalogKey(entry.GetParentID(), name, record);
  return keyBytes + EncodeHFSCatalogFolder(FolderRecord(entry), record + keyBytes);
}

UInt32 JmHfsCatalogRebuild::BuildFileRecord(const ScanCatalogEntry& entry, ConstStr31Param name, UInt32 fileID,
                                           UInt8* record) {
  const UInt32 keyBytes = BuildHFSCatalogKey(entry.GetParentID(), name, record);
  return keyBytes + EncodeHFSCatalogFile(FileRecord(entry, fileID), record + keyBytes);
}

// The key is the item's own ID with an empty name. A folder's children carry that same ID as
// parent, so the thread sorts just before them; FolderIsEmpty and FixFolderValences both depend on
// this order.
UInt32 JmHfsCatalogRebuild::BuildThreadRecord(UInt8 type, UInt32 itemID, UInt32 parentID, ConstStr31Param name,
                                             UInt8* record) {
  const UInt8 empty[1] = {0};
  const UInt32 keyBytes = BuildHFSCatalogKey(itemID, empty, record);
  HFSCatalogThread thread;
  thread.recordType = type;
  thread.parentID = parentID;
  CopyString(name, kHFSMaxFileNameLength, thread.nodeName);
  return keyBytes + EncodeHFSCatalogThread(thread, record + keyBytes);
}

OSErr JmHfsCatalogRebuild::InsertThread(UInt8 type, UInt32 itemID, UInt32 parentID, ConstStr31Param name) {
  UInt8 record[kMaxRecordBytes];
  const UInt32 length = BuildThreadRecord(type, itemID, parentID, name, record);
  return fNewCatalogTree->Insert(record, length, nullptr);
}

OSErr JmHfsCatalogRebuild::InsertOverflowRecord(UInt8 fork, UInt32 fileID, UInt16 startBlock,
                                                const HFSExtentDescriptor* extents) {
  // Starts zeroed so that key bytes not set below have a fixed value.
  UInt8 record[kOverflowRecordBytes] = {};
  record[kHFSExtentKeyLength] = kHFSExtentKeyLengthValue;
  record[kHFSExtentKeyForkType] = fork;
  PutBE32(record + kHFSExtentKeyFileID, fileID);
  PutBE16(record + kHFSExtentKeyStartBlock, startBlock);
  EncodeHFSExtentRecord(extents, record + kHFSExtentKeySize);
  OSErr err = fNewExtentsTree->Insert(record, kOverflowRecordBytes, nullptr);
  // Only the key is kept, without the extents, and only for a record that really went into the
  // tree.
  if (err == noErr && fTrackOverflow) fOverflowKeys.emplace_back(record, record + kHFSExtentKeySize);
  return err;
}

// The first runs fill the file record and the rest go in groups to overflow records, each keyed by
// the file block where its first run starts. With three descriptors to a record, consecutive runs
// of 10, 5, 7, 4, 6, 8 and 2 blocks leave four for the extents tree: one record at block 22 with
// three runs and one at block 40 with the last. The runs are looked up by the scanned ID but
// stored under the file's possibly new ID.
OSErr JmHfsCatalogRebuild::FillFileExtents(const ScanCatalogEntry& entry, UInt32 fileID, HFSCatalogFile* file) {
  for (int which = 0; which < 2; which++) {
    const UInt8 fork = which ? kResourceForkType : kDataForkType;
    HFSExtentDescriptor* record = which ? file->rsrcExtents : file->dataExtents;
    std::fill(record, record + kHFSExtentRecordCount, HFSExtentDescriptor{});
    HFSExtentDescriptor group[kHFSExtentRecordCount] = {};
    UInt32 inRecord = 0, inGroup = 0;
    UInt16 groupStart = 0;
    UInt64 placed = 0;
    auto flush = [&]() -> OSErr {
      if (inGroup == 0) return noErr;
      // The array is reused, so a short last group would otherwise still hold runs of the group
      // before it.
      for (UInt32 i = inGroup; i < kHFSExtentRecordCount; i++) group[i] = {};
      inGroup = 0;
      return InsertOverflowRecord(fork, fileID, groupStart, group);
    };
    // The kept runs lie inside the volume, whose blocks are 16-bit numbers.
    for (const JmForkRun& run : KeptForkRuns(entry.GetItemID(), fork)) {
      const HFSExtentDescriptor e{Low16(run.first), Low16(run.count)};
      if (inRecord < kHFSExtentRecordCount) {
        record[inRecord++] = e;
      } else {
        // Taken from the first run of a group only; flush resets the count, so the next run starts
        // a new key.
        if (inGroup == 0) groupStart = Low16(run.fileStart);
        group[inGroup++] = e;
        if (inGroup == kHFSExtentRecordCount)
          if (OSErr err = flush()) return err;
      }
      placed += run.count;
    }
    // Writes the last group when it is only partly full, and does nothing when it is empty.
    if (OSErr err = flush()) return err;
    // The physical length is what the extents hold; the logical within it.
    const UInt64 physical = std::min<UInt64>(placed * fBlockSize, 0xFFFFFFFFull / fBlockSize * fBlockSize);
    // Both lengths now fit the 32-bit fields: the physical one was limited to the largest multiple
    // of the block size below 4 GB, which is 0xFFFF0000 for blocks of 65,536 bytes.
    const UInt64 logical = std::min<UInt64>(SizeFork(entry, fork, placed).logical, physical);
    (which ? file->rsrcLogicalSize : file->dataLogicalSize) = UInt32(logical);
    (which ? file->rsrcPhysicalSize : file->dataPhysicalSize) = UInt32(physical);
  }
  return noErr;
}

// --- Catalog operations ---------------------------------------------------------

OSErr JmHfsCatalogRebuild::AddFolder(const ScanCatalogEntry& scanned, const HFSUniStr255& name) {
  const ScanCatalogEntry entry = SoundFields(scanned);
  Str31 bytes;
  CatalogName(name, entry.GetItemID(), bytes);
  UInt8 record[kMaxRecordBytes];
  const UInt32 length = BuildFolderRecord(entry, bytes, record);
  OSErr err = fNewCatalogTree->Insert(record, length, nullptr);
  // A taken key is not a failure here. The folder is handed on as a duplicate and gets neither a
  // thread nor a place in the counts.
  if (err == kBTreeErrDuplicateKey) return NoteDuplicateFolder(entry.GetItemID());
  if (err != noErr) return err;
  // The thread must carry exactly the name used in the folder's key, because FixFolderValences
  // finds the folder record through it.
  err = InsertThread(kCatalogFolderThreadRecord, entry.GetItemID(), entry.GetParentID(), bytes);
  fFolderCount++;
  // This word counts the folders directly in the root; its partner in AddFile counts the files
  // there.
  if (entry.GetParentID() == kHFSRootFolderID) fFormatWord2++;
  return err;
}

OSErr JmHfsCatalogRebuild::AddFile(const ScanCatalogEntry& scanned, const HFSUniStr255& name, UInt32 newID) {
  const ScanCatalogEntry entry = SoundFields(scanned);
  Str31 bytes;
  // Zero means that the file keeps its own ID. The choice comes before CatalogName so that an
  // unnamed file is named after the ID it is stored under.
  const UInt32 fileID = newID != 0 ? newID : entry.GetItemID();
  CatalogName(name, fileID, bytes);
  // Looked up before any extents are written: a file skipped for its name would otherwise leave
  // overflow records that no catalog record owns.
  OSErr err = FindSmallCatalogRecord(fNewCatalogTree, entry.GetParentID(), bytes, nullptr, nullptr, nullptr);
  if (err == noErr) return noErr;  // the name is taken: skipped
  if (err != kBTreeErrNotFound) return err;
  HFSCatalogFile file = FileRecord(entry, fileID);
  if (OSErr e = FillFileExtents(entry, fileID, &file)) return e;
  UInt8 record[kMaxRecordBytes];
  const UInt32 keyBytes = BuildHFSCatalogKey(entry.GetParentID(), bytes, record);
  if (OSErr e = fNewCatalogTree->Insert(record, keyBytes + EncodeHFSCatalogFile(file, record + keyBytes), nullptr))
    return e;
  NoteFileAdded(entry, fileID, name);
  // HFS files need no thread, so one is made only when the record's flag says it exists.
  if (file.flags & kCatalogThreadExistsMask)
    err = InsertThread(kCatalogFileThreadRecord, fileID, entry.GetParentID(), bytes);
  else
    err = noErr;
  fFileCount++;
  if (entry.GetParentID() == kHFSRootFolderID) fFormatWord1++;
  return err;
}

bool JmHfsCatalogRebuild::FolderIsEmpty(UInt32 folderID) {
  // The first record at or after the folder's thread key, past the thread.
  UInt8 key[kMaxKeyBytes] = {};
  const UInt8 empty[1] = {0};
  BuildHFSCatalogKey(folderID, empty, key);
  ZBTreeIterator it(fNewCatalogTree, key, ZBTreeIterator::kBefore);
  UInt8* record = nullptr;
  UInt32 length = 0;
  // The first step normally meets the thread, the second whatever follows it. For folder 20, a
  // record (20, "a") means a child, while (21, "") belongs to another ID and means empty. When the
  // thread is missing, the first step may already find a child.
  for (int step = 0; step < 2; step++) {
    if (!it.Next(&record, &length)) return true;
    HFSCatalogKey found;
    if (!DecodeHFSCatalogKey(record, length, &found) || found.parentID != folderID) return true;
    if (found.nodeName[0] != 0) return false;  // a child
  }
  return false;  // a second record with an empty name under the ID: not empty
}

// Lets a folder take over the record of an empty folder with the same parent and name. The counts
// stay as they are, since one folder stands in for another.
OSErr JmHfsCatalogRebuild::ReplaceDuplicateFolder(const ScanCatalogEntry& entry, const HFSUniStr255& name) {
  Str31 bytes;
  CatalogName(name, entry.GetItemID(), bytes);
  TreePosition position = 0;
  UInt8* found = nullptr;
  UInt32 length = 0;
  if (OSErr err = FindSmallCatalogRecord(fNewCatalogTree, entry.GetParentID(), bytes, &position, &found, &length))
    return err;
  // A file holding the name stays; the folder's children go under a
  // placeholder, as they do when the folder holding it is not empty.
  HFSCatalogFolder holding;
  if (!DecodeFolder(found, length, &holding)) return NoteMissingFolder(entry.GetItemID());
  // Copied now, because the record is overwritten before the old thread is looked up by this ID.
  const UInt32 existing = holding.folderID;
  if (!FolderIsEmpty(existing)) return NoteMissingFolder(entry.GetItemID());

  UInt8 record[kMaxRecordBytes];
  const UInt32 recordLength = BuildFolderRecord(entry, bytes, record);
  // Looked up again after FolderIsEmpty has walked the tree, so that the replacement works from a
  // fresh position.
  if (OSErr err = FindSmallCatalogRecord(fNewCatalogTree, entry.GetParentID(), bytes, &position, nullptr, nullptr))
    return err;
  if (OSErr err = fNewCatalogTree->ReplaceRecord(position, record, recordLength)) return err;
  // The old thread is keyed by the old ID and would otherwise point to a folder that is gone. It
  // is deleted before the new one is inserted, so the two cannot collide even when both IDs are
  // equal. An absent old thread is no error.
  OSErr err = FindSmallCatalogThread(fNewCatalogTree, existing, &position, nullptr, nullptr);
  if (err == noErr) err = fNewCatalogTree->Delete(position);
  if (err != noErr && err != kBTreeErrNotFound) return err;
  return InsertThread(kCatalogFolderThreadRecord, entry.GetItemID(), entry.GetParentID(), bytes);
}

OSErr JmHfsCatalogRebuild::MakeFoundItemsFolder() {
  Str255 text = {0};
  GetIndString(text, kRebuildStringsID, kFoundItemsNameIndex);
  if (text[0] == 0) return resNotFound;
  // A file of that name in the root cannot take the lost items: the next
  // name "text 2", "text 3", ... that is a folder or free is used then.
  Str31 name;
  for (UInt32 n = 1;; n++) {
    // The counter has wrapped: all numbers have been tried.
    if (n == 0) return dupFNErr;
    char suffix[16] = "";
    const int count = n == 1 ? 0 : std::snprintf(suffix, sizeof suffix, " %u", unsigned(n));
    // The text is cut to leave room for the suffix: \" 2\" takes two bytes and leaves 29 of the
    // 31, \" 10\" leaves 28. The first try has no suffix.
    CopyString(text, UInt8(kHFSMaxFileNameLength - count), name);
    std::memcpy(name + 1 + name[0], suffix, size_t(count));
    name[0] = UInt8(name[0] + count);
    UInt8* found = nullptr;
    UInt32 length = 0;
    OSErr err = FindSmallCatalogRecord(fNewCatalogTree, kHFSRootFolderID, name, nullptr, &found, &length);
    HFSCatalogFolder holding;
    // A folder that already has the name is used as it is, so calling this again gives the same
    // folder.
    if (err == noErr && DecodeFolder(found, length, &holding)) {
      fFoundItemsFolderID = holding.folderID;
      return noErr;
    }
    if (err == kBTreeErrNotFound) break;
    if (err != noErr) return err;
  }
  UInt32 id = 0;
  // An ID is taken only once a free name is known, so reusing a folder uses up no ID.
  if (OSErr e = NewCatalogID(&id)) return e;
  ScanCatalogEntry entry(id, ScanCatalogEntry::kFolder);
  entry.SetParentID(kHFSRootFolderID);
  const UInt32 now = Now();
  entry.SetDate(ScanCatalogEntry::kCreateDate, now);
  entry.SetDate(ScanCatalogEntry::kContentModDate, now);
  UInt8 record[kMaxRecordBytes];
  const UInt32 recordLength = BuildFolderRecord(entry, name, record);
  if (OSErr e = fNewCatalogTree->Insert(record, recordLength, nullptr)) return e;
  if (OSErr e = InsertThread(kCatalogFolderThreadRecord, id, kHFSRootFolderID, name)) return e;
  // A folder like any other: left out of the folder count, the header's
  // count would miss it.
  fFolderCount++;
  fFormatWord2++;
  fFoundItemsFolderID = id;
  return noErr;
}

// Counts up from 1 until the found-items folder has no record of that name. The name is not
// reserved: unless an item is inserted under it, the next call returns the same one.
OSErr JmHfsCatalogRebuild::MakeFoundItemName(HFSUniStr255* name, TextEncoding* encoding) {
  Str255 base = {0};
  GetIndString(base, kRebuildStringsID, kPlaceholderBaseIndex);
  for (UInt32 n = 1; n != 0; n++) {
    char digits[16];
    const int count = std::snprintf(digits, sizeof digits, "%u", unsigned(n));
    // The base is cut so that the number always fits the 31 bytes of a
    // name; cutting the number would repeat a taken name forever.
    Str31 candidate;
    // With a base of 30 bytes, number 9 still fits whole, while number 10 cuts the base to 29.
    CopyString(base, UInt8(kHFSMaxFileNameLength - count), candidate);
    std::memcpy(candidate + 1 + candidate[0], digits, size_t(count));
    candidate[0] = UInt8(candidate[0] + count);
    OSErr err = FindSmallCatalogRecord(fNewCatalogTree, fFoundItemsFolderID, candidate, nullptr, nullptr, nullptr);
    if (err == kBTreeErrNotFound) {
      BytesToUnits(candidate, name);
      *encoding = 0;
      return noErr;
    }
    if (err != noErr) return err;
  }
  return dupFNErr;
}

// Works in two passes. The first walks the catalog in key order, where a folder's thread comes
// just before its children, and counts the records after each thread; the second finds each folder
// by the parent and name in its thread and stores the count. With a root (1, \"Disk\"), its thread
// (2, \"\"), a folder (2, \"A\") and a file (2, \"b\"), the root's group gets 2 children.
OSErr JmHfsCatalogRebuild::FixFolderValences() {
  struct Group {
    UInt32 parentID;  // the folder's parent, from its thread
    Str31 name;
    UInt32 children;
  };
  std::vector<Group> groups;
  UInt32 files = 0, folders = 0, rootFiles = 0, rootFolders = 0;
  ZBTreeIterator it(fNewCatalogTree);
  UInt8* record = nullptr;
  UInt32 length = 0;
  UInt32 groupParent = 0;
  bool inGroup = false, first = true;
  while (it.Next(&record, &length)) {
    Idle();
    const UInt32 keyBytes = SmallKeySize(record);
    if (keyBytes >= length) continue;
    const UInt32 keyParent = CatalogKeyParentID(record, length);
    const UInt8* data = record + keyBytes;
    const UInt32 dataLength = length - keyBytes;
    const UInt8 type = HFSCatalogRecordType(data, dataLength);
    // Counted from what the catalog holds, so that the header's counts
    // match it whatever the passes counted.
    if (type == kCatalogFolderRecord) {
      // The root folder is counted as well, since the first record is skipped only after this
      // point. It is not among the root's own folders, because its parent ID differs.
      folders++;
      if (keyParent == kHFSRootFolderID) rootFolders++;
    } else if (type == kCatalogFileRecord) {
      files++;
      if (keyParent == kHFSRootFolderID) rootFiles++;
    }
    // The root's record stands alone under its parent ID, with no thread before it, so it can open
    // no group.
    if (first) {  // the root folder
      first = false;
      continue;
    }
    // Outside a group every record is tested as a possible thread, so children whose folder has no
    // thread are passed over and not added to the previous folder.
    if (!inGroup || keyParent != groupParent) {
      groupParent = keyParent;
      HFSCatalogThread thread;
      // A file's thread opens no group, as nothing can have a file as its parent.
      inGroup = type == kCatalogFolderThreadRecord && dataLength >= kHFSThreadRecordSize &&
                DecodeHFSCatalogThread(data, dataLength, &thread);
      if (inGroup) {
        Group g{thread.parentID, {0}, 0};
        CopyString(thread.nodeName, kHFSMaxFileNameLength, g.name);
        groups.push_back(g);
      }
      continue;
    }
    groups.back().children++;
  }
  // The loop also ends on a read error; stopping here keeps counts from a partial walk out of the
  // folders.
  if (it.GetStatus() != noErr) return OSErr(it.GetStatus());

  for (const Group& g : groups) {
    TreePosition position = 0;
    UInt8* folder = nullptr;
    UInt32 folderLength = 0;
    OSErr err = FindSmallCatalogRecord(fNewCatalogTree, g.parentID, g.name, &position, &folder, &folderLength);
    // A thread whose folder is missing, or whose name belongs to a file, is left alone.
    if (err == kBTreeErrNotFound) continue;
    if (err != noErr) return err;
    HFSCatalogFolder stored;
    UInt8* data = nullptr;
    if (!DecodeFolder(folder, folderLength, &stored, &data)) continue;
    const UInt16 count = CapValence(g.children);
    if (stored.valence == count) continue;
    stored.valence = count;
    // The record keeps its size, so it is overwritten where it lies, and the tree must then be
    // told that it changed.
    EncodeHFSCatalogFolder(stored, data);
    if (OSErr e = fNewCatalogTree->MarkRecordDirty(position)) return e;
  }
  fFileCount = files;
  fFolderCount = folders;
  fFormatWord1 = rootFiles;
  fFormatWord2 = rootFolders;
  return noErr;
}

// The root's name is stored in its folder key, in its thread and in the first key of each index
// node on the left edge; all are changed here so that lookups from the top still agree with the
// leaf. The root is the first record and alone under its parent ID, so a new name does not move
// it.
OSErr JmHfsCatalogRebuild::RenameRootForPreview() {
  TreePosition position = 0;
  UInt8* record = nullptr;
  UInt32 length = 0;
  if (OSErr err = fNewCatalogTree->FirstLeafRecord(&position, &record, &length, false)) return err;
  HFSCatalogKey rootKey;
  HFSCatalogFolder root;
  if (!DecodeHFSCatalogKey(record, length, &rootKey) || rootKey.parentID != kHFSRootParentID ||
      !DecodeFolder(record, length, &root))
    return kBTreeErrBadKey;
  // The name as far as the key's length covers it.
  const int room = int(rootKey.keyLength) - int(kHFSCatalogKeyMinLength);
  // The new name is cut to the old one's length, so the folder record cannot grow. A key too short
  // to hold a name gives 0, and the rename then ends without a change.
  const UInt8 oldLength = UInt8(room <= 0 ? 0 : std::min<int>(rootKey.nodeName[0], room));
  Str255 text = {0};
  GetIndString(text, kPreviewStringsID, kPreviewVolumeNameIndex);
  Str31 name;
  CopyString(text, oldLength, name);
  if (name[0] == 0) return noErr;  // no text: the root keeps its name

  UInt8 replacement[kMaxRecordBytes];
  UInt32 keyBytes = BuildHFSCatalogKey(kHFSRootParentID, name, replacement);
  UInt32 replacementLength = keyBytes + EncodeHFSCatalogFolder(root, replacement + keyBytes);
  if (OSErr err = fNewCatalogTree->ReplaceRecord(position, replacement, replacementLength)) return err;

  // The root's thread, right after it: it keeps its type, reserved fields
  // and parent and takes the name.
  if (OSErr err = fNewCatalogTree->NextRecord(&position, &record, &length)) return err;
  const UInt32 threadKeyBytes = SmallKeySize(record);
  HFSCatalogThread thread;
  if (CatalogKeyParentID(record, length) != kHFSRootFolderID || threadKeyBytes + kHFSThreadRecordSize > length ||
      !DecodeHFSCatalogThread(record + threadKeyBytes, length - threadKeyBytes, &thread) ||
      thread.recordType != kCatalogFolderThreadRecord)
    return kBTreeErrBadRecordType;
  // The thread's name has to match the new key, or a lookup by way of the thread would miss the
  // root folder.
  CopyString(name, kHFSMaxFileNameLength, thread.nodeName);
  const UInt8 empty[1] = {0};
  keyBytes = BuildHFSCatalogKey(kHFSRootFolderID, empty, replacement);
  replacementLength = keyBytes + EncodeHFSCatalogThread(thread, replacement + keyBytes);
  if (OSErr err = fNewCatalogTree->ReplaceRecord(position, replacement, replacementLength)) return err;

  // The first key of every index node down the left edge names the root
  // too. Index keys are 38 bytes: the name is overwritten in place.
  const BTreeHeaderRecord& header = fNewCatalogTree->GetHeader();
  // Follows the first child from the root down and stops at the leaf, so a tree of a single leaf
  // needs nothing here. The depth limit ends the walk even if child pointers form a loop.
  BTreeNodeNumber node = header.Root();
  for (UInt32 level = 0; node.Value() != 0 && level < kBTreeMaxDepth; level++) {
    UInt8* buffer = nullptr;
    if (OSErr err = fNewCatalogTree->GetNode(node, &buffer)) return err;
    if (NodeKind(buffer) != kBTIndexNode) break;
    UInt8* key = nullptr;
    UInt32 keyRecordLength = 0;
    if (OSErr err = fNewCatalogTree->GetRecordInNode(buffer, 0, &key, &keyRecordLength)) return err;
    HFSCatalogKey indexKey;
    // An index record is the 38-byte key followed by a 4-byte child number, so anything shorter
    // than 42 bytes is refused before it is written to.
    if (keyRecordLength < kMaxKeyBytes + 4 || !DecodeHFSCatalogKey(key, kMaxKeyBytes, &indexKey) ||
        indexKey.keyLength != kHFSCatalogKeyMaxLength)
      return kBTreeErrBadKey;
    CopyString(name, kHFSMaxFileNameLength, indexKey.nodeName);
    EncodeHFSCatalogKey(indexKey, key);
    // The child number lies just past the full-length key, which is why the name can change
    // without moving it.
    const BTreeNodeNumber child(UInt16(GetBE32(key + kMaxKeyBytes)));
    if (OSErr err = fNewCatalogTree->MarkNodeDirty(node)) return err;
    node = child;
  }
  return noErr;
}
