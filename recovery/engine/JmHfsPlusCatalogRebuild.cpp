// HFS Plus records of the catalog rebuild: folders, files with their
// extents, threads, the found-items folder and its names, folder valences
// and the preview's root name.
#include "recovery/engine/JmHfsPlusCatalogRebuild.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/UnicodeNames.h"
#include "foundation/ZCompactStringList.h"
#include "platform/resources/TextResources.h"
#include "platform/text/ScriptManager.h"
#include "platform/toolbox/Clock.h"
#include "recovery/engine/JMHFSPlusVolume.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZBTree.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"
#include "storage/btree/ZMemoryBTree.h"

namespace {

// The largest catalog record: a key of 255 units and a file record.
constexpr UInt32 kRecordRoom = 2 + kHFSPlusCatalogKeyMaxLength + kHFSPlusFileRecordSize;

// Widens each byte of a length-prefixed string to a unit.
void BytesToUnits(ConstStr255Param text, HFSUniStr255* name) {
  // The length byte cannot exceed 255, so the text always fits the name. Units past the new length
  // are left as they were.
  name->length = text[0];
  for (UInt32 i = 0; i < text[0]; i++) name->unicode[i] = text[1 + i];
}

// A resource text as an HFS Plus name in the system script.
OSErr ResourceName(SInt16 list, SInt16 item, HFSUniStr255* name, TextEncoding* encoding) {
  // An empty resource text is not treated as an error here, so callers look at the length
  // themselves: the found-items folder refuses it, and the preview leaves the root's name alone.
  Str255 text;
  GetIndString(text, list, item);
  *name = HFSUniStr255{};
  *encoding = 0;
  return OSErr(PascalToUnicodeName(text, name, encoding, smSystemScript, kHFSPlusMaxNameLength));
}

// Appends n in decimal, cutting the base so that the result stays within limit. With limit 31, a
// 31-unit name and n = 12, the name is first cut to 29 units and ends up 31 long. If the limit is
// shorter than the digits, the base goes entirely and only the leading digits fit.
void AppendDecimal(HFSUniStr255* name, UInt32 n, UInt32 limit) {
  const std::string digits = std::to_string(n);
  // The number stays whole: the base gives way.
  const UInt32 room = limit > digits.size() ? UInt32(limit - digits.size()) : 0;
  // The cut must come before the digits are added; otherwise a full name would swallow them and
  // successive numbers would give the same name.
  if (name->length > room) name->length = UInt16(room);
  for (char c : digits)
    if (name->length < limit) name->unicode[name->length++] = UniChar(c);
}

// An item needs a name: one the scan found empty is called by its ID.
HFSUniStr255 UsableName(const HFSUniStr255& name, UInt32 id) {
  // The empty name must not reach a catalog key, because a key of an ID with no name is how
  // threads are stored.
  if (name.length > 0) return name;
  HFSUniStr255 numbered{};
  AppendDecimal(&numbered, id, kHFSPlusMaxNameLength);
  return numbered;
}

}  // namespace

JmHfsPlusCatalogRebuild::JmHfsPlusCatalogRebuild(ZMacFsVolume* volume, const JmScanResults& scan)
    : JmCatalogRebuild(volume, scan), fOverflowAdded(false) {}

JmHfsPlusCatalogRebuild::~JmHfsPlusCatalogRebuild() = default;

// ---------------------------------------------------------------------------
// Names

OSErr JmHfsPlusCatalogRebuild::GetRootName(HFSUniStr255* name, TextEncoding* encoding) {
  // The volume's own name is tried first, then the resource text for an unnamed root. A missing
  // volume, a failed call and an empty name all lead to the second.
  Str255 text = {};
  if (fVolume == nullptr || fVolume->GetName(text) != noErr || text[0] == 0)
    GetIndString(text, kRebuildStringsID, kUnnamedRootIndex);
  *name = HFSUniStr255{};
  *encoding = 0;
  if (PascalToUnicodeName(text, name, encoding, smSystemScript, kHFSPlusMaxNameLength) != noErr) {
    // If the conversion fails, the raw bytes become the units one for one. The root therefore
    // still gets a name, and this method has no failing path.
    BytesToUnits(text, name);
    *encoding = 0;
  }
  return noErr;
}

// ---------------------------------------------------------------------------
// Records

UInt32 JmHfsPlusCatalogRebuild::BuildFolderRecord(const ScanCatalogEntry& entry, const HFSUniStr255& name,
                                                   UInt8* record) {
  // Key and data lie back to back in the caller's buffer, which must have kRecordRoom bytes. The
  // sum returned is the length that the tree's Insert and ReplaceRecord expect.
  const UInt32 keyBytes = BuildHFSPlusCatalogKey(entry.GetParentID(), name.unicode, name.length, record);
  HFSPlusCatalogFolder folder;
  // The folder count after the record is written as 0: its flag must not
  // say the count is kept.
  folder.flags = UInt16(entry.GetFlags() & ~kCatalogHasFolderCountMask);
  folder.valence = UInt32(entry.GetValence());
  folder.folderID = entry.GetItemID();
  // The modification date from the scan also serves as the attribute date.
  const UInt32 modified = entry.GetDate(ScanCatalogEntry::kContentModDate);
  folder.createDate = entry.GetDate(ScanCatalogEntry::kCreateDate);
  folder.contentModDate = modified;
  folder.attributeModDate = modified;
  folder.accessDate = entry.GetDate(ScanCatalogEntry::kAccessDate);
  folder.backupDate = entry.GetDate(ScanCatalogEntry::kBackupDate);
  folder.permissions = entry.GetBSDInfo();
  std::memcpy(folder.userInfo, entry.GetUserInfo(), 16);
  std::memcpy(folder.finderInfo, entry.GetFinderInfo(), 16);
  folder.textEncoding = entry.GetTextEncoding();
  return keyBytes + EncodeHFSPlusCatalogFolder(folder, record + keyBytes);
}

// A thread's key is the item's own ID with an empty name, so it sorts ahead of the item's
// children, whose keys carry the same ID and a real name. FolderIsEmpty and FixFolderValences both
// rely on that order.
OSErr JmHfsPlusCatalogRebuild::InsertThread(UInt8 recordType, UInt32 itemID, UInt32 parentID,
                                            const HFSUniStr255& name) {
  UInt8 record[kRecordRoom];
  const UInt32 keyBytes = BuildHFSPlusCatalogKey(itemID, nullptr, 0, record);
  HFSPlusCatalogThread thread;
  thread.recordType = recordType;
  thread.parentID = parentID;
  thread.nodeName = name;
  return fNewCatalogTree->Insert(record, keyBytes + EncodeHFSPlusCatalogThread(thread, record + keyBytes), nullptr);
}

// Inserts the folder's record and then its thread, and counts the folder only when both are in.
// The thread takes the same usable name as the key, since the way back from thread to folder
// record goes through parent and name.
OSErr JmHfsPlusCatalogRebuild::AddFolder(const ScanCatalogEntry& scanned, const HFSUniStr255& scanName) {
  const ScanCatalogEntry entry = SoundFields(scanned);
  const HFSUniStr255 name = UsableName(scanName, entry.GetItemID());
  UInt8 record[kRecordRoom];
  const UInt32 length = BuildFolderRecord(entry, name, record);
  OSErr err = fNewCatalogTree->Insert(record, length, nullptr);
  if (err == noErr) {
    err = InsertThread(kCatalogFolderThreadRecord, entry.GetItemID(), entry.GetParentID(), name);
    if (err == noErr) fFolderCount++;
    return err;
  }
  // Only a clash on the folder record, meaning parent and name are taken, counts as a duplicate. A
  // clash on the thread is returned as a plain error.
  if (err == kBTreeErrDuplicateKey) return NoteDuplicateFolder(entry.GetItemID());
  return err;
}

// Adds a file under newID, or under its scanned ID when newID is 0. The chosen ID goes into the
// file record, the overflow keys, the thread and, for a nameless file, the name.
OSErr JmHfsPlusCatalogRebuild::AddFile(const ScanCatalogEntry& scanned, const HFSUniStr255& scanName, UInt32 newID) {
  const ScanCatalogEntry entry = SoundFields(scanned);
  const HFSUniStr255 name = UsableName(scanName, newID != 0 ? newID : entry.GetItemID());
  const UInt32 fileID = newID != 0 ? newID : entry.GetItemID();
  HFSPlusCatalogFile file;
  // Every file gets its thread below.
  file.flags = UInt16(entry.GetFlags() | kCatalogThreadExistsMask);
  file.reserved1 = 0;
  file.fileID = fileID;
  const UInt32 modified = entry.GetDate(ScanCatalogEntry::kContentModDate);
  file.createDate = entry.GetDate(ScanCatalogEntry::kCreateDate);
  file.contentModDate = modified;
  file.attributeModDate = modified;
  file.backupDate = entry.GetDate(ScanCatalogEntry::kBackupDate);
  file.permissions = entry.GetBSDInfo();
  std::memcpy(file.userInfo, entry.GetUserInfo(), 16);
  std::memcpy(file.finderInfo, entry.GetFinderInfo(), 16);
  file.textEncoding = entry.GetTextEncoding();

  // The overflow records wait for the file record: a taken name skips the
  // file, and nothing of it may stay behind.
  std::vector<std::vector<UInt8>> overflow;
  // The extents are worked out before the insert because the file record itself holds the first
  // ones along with the fork sizes.
  OSErr err = FillFileExtents(&file, entry, fileID, &overflow);
  if (err) return err;
  UInt8 record[kRecordRoom];
  const UInt32 keyBytes = BuildHFSPlusCatalogKey(entry.GetParentID(), name.unicode, name.length, record);
  err = fNewCatalogTree->Insert(record, keyBytes + EncodeHFSPlusCatalogFile(file, record + keyBytes), nullptr);
  if (err == kBTreeErrDuplicateKey) return noErr;  // the name is taken: the file is skipped
  if (err) return err;
  // From here on the name belongs to this file, so the overflow records can go in under its ID.
  // The flag is raised before the insert, so it is set even if that insert fails.
  for (const std::vector<UInt8>& extents : overflow) {
    fOverflowAdded = true;
    if ((err = fNewExtentsTree->Insert(extents.data(), UInt32(extents.size()), nullptr))) return err;
  }
  if ((err = InsertThread(kCatalogFileThreadRecord, fileID, entry.GetParentID(), name))) return err;
  // The file is noted and counted only after its record, overflow and thread are all stored. A
  // skipped file returned earlier and leaves no trace in either.
  NoteFileAdded(entry, fileID, name);
  fFileCount++;
  return noErr;
}

namespace {

// Lays out one extents record: a key of fork type, file ID and first file block, then the full set
// of descriptors. The numbers are stored big-endian, as HFS Plus requires on disk.
void BuildOverflowRecord(UInt8 forkType, UInt32 fileID, UInt32 startBlock,
                         const HFSPlusExtentDescriptor extents[kHFSPlusExtentRecordCount], UInt8* record) {
  PutBE16(record + kHFSPlusExtentKeyLength, kHFSPlusExtentKeyLengthValue);
  record[kHFSPlusExtentKeyForkType] = forkType;
  record[kHFSPlusExtentKeyPad] = 0;
  PutBE32(record + kHFSPlusExtentKeyFileID, fileID);
  PutBE32(record + kHFSPlusExtentKeyStartBlock, startBlock);
  EncodeHFSPlusExtentRecord(extents, record + kHFSPlusExtentKeySize);
}

}  // namespace

// Stores one overflow record straight into the new extents tree. FillFileExtents takes this way
// when its caller gives no list to collect into.
OSErr JmHfsPlusCatalogRebuild::InsertOverflowRecord(UInt8 forkType, UInt32 fileID, UInt32 startBlock,
                                                    const HFSPlusExtentDescriptor extents[kHFSPlusExtentRecordCount]) {
  UInt8 record[kOverflowRecordSize];
  BuildOverflowRecord(forkType, fileID, startBlock, extents, record);
  fOverflowAdded = true;
  return fNewExtentsTree->Insert(record, kOverflowRecordSize, nullptr);
}

// Spreads the kept runs of both forks over the file record and overflow records. A file record
// holds eight extents per fork, so a fork of 17 runs puts 8 there, 8 in a first overflow record
// and 1 in a second. A fork with no runs gets no overflow and a block total of 0.
OSErr JmHfsPlusCatalogRebuild::FillFileExtents(HFSPlusCatalogFile* file, const ScanCatalogEntry& entry, UInt32 fileID,
                                               std::vector<std::vector<UInt8>>* overflow) {
  auto add = [&](UInt8 forkType, UInt32 start, const HFSPlusExtentDescriptor* group) -> OSErr {
    if (overflow == nullptr) return InsertOverflowRecord(forkType, fileID, start, group);
    try {
      overflow->emplace_back(kOverflowRecordSize);
    } catch (const std::bad_alloc&) {
      // Running out of memory becomes an error code here, so the exception does not travel through
      // code that reports by OSErr.
      return memFullErr;
    }
    BuildOverflowRecord(forkType, fileID, start, group, overflow->back().data());
    return noErr;
  };
  for (int which = 0; which < 2; which++) {
    const UInt8 forkType = which ? kResourceForkType : kDataForkType;
    HFSPlusForkData fork;
    HFSPlusExtentDescriptor group[kHFSPlusExtentRecordCount] = {};
    UInt32 inRecord = 0, inGroup = 0, groupStart = 0, placed = 0;
    // The runs are looked up by the scanned ID even when the file is being stored under a new one;
    // only the overflow keys use fileID.
    for (const JmForkRun& run : KeptForkRuns(entry.GetItemID(), forkType)) {
      const HFSPlusExtentDescriptor d{run.first, run.count};
      if (inRecord < kHFSPlusExtentRecordCount) {
        fork.extents[inRecord++] = d;
      } else {
        // An overflow record is keyed by the file block at which its first run starts, not by a
        // block of the volume. If the first eight runs cover file blocks 0 to 99, the ninth starts
        // the group with key block 100.
        if (inGroup == 0) groupStart = run.fileStart;
        group[inGroup++] = d;
        if (inGroup == kHFSPlusExtentRecordCount) {
          if (OSErr err = add(forkType, groupStart, group)) return err;
          inGroup = 0;
        }
      }
      placed += run.count;
    }
    if (inGroup != 0) {
      // The array still holds descriptors from the previous full group. Without clearing the tail,
      // a last group of one run would repeat seven old extents.
      for (UInt32 i = inGroup; i < kHFSPlusExtentRecordCount; i++) group[i] = {};
      if (OSErr err = add(forkType, groupStart, group)) return err;
    }
    // The total counts only the blocks of runs that were placed, in the file record and in
    // overflow alike, and the logical size is worked out from that same total.
    fork.totalBlocks = placed;
    fork.clumpSize = entry.GetClumpSize(forkType);
    fork.logicalSize = SizeFork(entry, forkType, placed).logical;
    (which ? file->resourceFork : file->dataFork) = fork;
  }
  return noErr;
}

// ---------------------------------------------------------------------------
// Folders

bool JmHfsPlusCatalogRebuild::FolderIsEmpty(UInt32 folderID) {
  // Looks at the record right after the folder's thread: if its key has this folder as parent,
  // there is a child. For folder 20, a next key of (20, "a") means not empty, while (21, "") means
  // empty. With no thread stored, the search leaves the position on the record before, and the
  // next one answers the same question.
  TreePosition position = 0;
  OSErr err = FindLargeCatalogThread(fNewCatalogTree, folderID, &position, nullptr, nullptr);
  if (err != noErr && err != kBTreeErrNotFound) return true;
  UInt8* record = nullptr;
  UInt32 length = 0;
  // Not found with no predecessor: the first record is the one after.
  if (position == 0)
    err = fNewCatalogTree->FirstLeafRecord(&position, &record, &length, false);
  else
    err = fNewCatalogTree->NextRecord(&position, &record, &length);
  if (err != noErr || length < kHFSPlusCatalogKeyName) return true;
  return CatalogKeyParentID(record, length) != folderID;
}

// Settles a folder whose parent and name are already taken in the new catalog. An empty folder
// there gives way to this entry, and its old thread is exchanged for one under the new ID. The
// folder count stays as it is, since one folder replaces another.
OSErr JmHfsPlusCatalogRebuild::ReplaceDuplicateFolder(const ScanCatalogEntry& entry, const HFSUniStr255& scanName) {
  const HFSUniStr255 name = UsableName(scanName, entry.GetItemID());
  UInt8* found = nullptr;
  UInt32 foundLength = 0;
  OSErr err = FindLargeCatalogRecord(fNewCatalogTree, entry.GetParentID(), name, nullptr, &found, &foundLength);
  if (err) return err;
  const UInt8* data = nullptr;
  UInt32 dataLength = 0;
  if ((err = LargeCatalogRecordData(found, foundLength, &data, &dataLength))) return err;
  // A file holding the name stays; so does a folder with children. Either
  // way the entry's children gather under a placeholder.
  HFSPlusCatalogFolder holding;
  // The holder is decoded into a local copy because the lookups that follow can move the cached
  // record that found points to.
  const bool isFolder = DecodeHFSPlusCatalogFolder(data, dataLength, &holding);
  const UInt32 holder = isFolder ? holding.folderID : 0;
  if (!isFolder || !FolderIsEmpty(holder)) return NoteMissingFolder(entry.GetItemID());

  TreePosition position = 0;
  // The position is looked up afresh after FolderIsEmpty has walked the tree, and before the
  // record is overwritten. Parent and name stay the same, so the record can be replaced where it
  // stands.
  if ((err = FindLargeCatalogRecord(fNewCatalogTree, entry.GetParentID(), name, &position, nullptr, nullptr)))
    return err;
  UInt8 record[kRecordRoom];
  const UInt32 length = BuildFolderRecord(entry, name, record);
  if ((err = fNewCatalogTree->ReplaceRecord(position, record, length))) return err;
  // The old thread goes before the new one comes, so the insert also works when both folders have
  // the same ID. A holder without a thread is no obstacle.
  err = FindLargeCatalogThread(fNewCatalogTree, holder, &position, nullptr, nullptr);
  if (err == noErr) err = fNewCatalogTree->Delete(position);
  if (err != noErr && err != kBTreeErrNotFound) return err;
  return InsertThread(kCatalogFolderThreadRecord, entry.GetItemID(), entry.GetParentID(), name);
}

// Creates the folder directly under the root with a fresh ID and the current time. The ID is
// published in fFoundItemsFolderID only once record and thread are both stored.
OSErr JmHfsPlusCatalogRebuild::InsertFoundItemsFolder(const HFSUniStr255& name, TextEncoding encoding) {
  UInt32 id = 0;
  if (OSErr err = NewCatalogID(&id)) return err;
  ScanCatalogEntry entry(id, ScanCatalogEntry::kFolder);
  const UInt32 now = Now();
  entry.SetParentID(kHFSRootFolderID);
  entry.SetDate(ScanCatalogEntry::kCreateDate, now);
  entry.SetDate(ScanCatalogEntry::kContentModDate, now);
  entry.Put32(ScanCatalogEntry::kTextEncoding, encoding);
  UInt8 record[kRecordRoom];
  const UInt32 length = BuildFolderRecord(entry, name, record);
  if (OSErr err = fNewCatalogTree->Insert(record, length, nullptr)) return err;
  if (OSErr err = InsertThread(kCatalogFolderThreadRecord, id, kHFSRootFolderID, name)) return err;
  fFolderCount++;
  fFoundItemsFolderID = id;
  return noErr;
}

// Finds or creates the folder that gathers found items. A folder already bearing the name in the
// root is adopted as it is, and only a file in the way leads to a numbered name.
OSErr JmHfsPlusCatalogRebuild::MakeFoundItemsFolder() {
  HFSUniStr255 base;
  TextEncoding encoding = 0;
  if (OSErr err = ResourceName(kRebuildStringsID, kFoundItemsNameIndex, &base, &encoding)) return err;
  // A folder needs a name: without its text the rebuild stops here.
  if (base.length == 0) return resNotFound;
  HFSUniStr255 name = base;
  // A file that holds the name is left alone: the folder takes the next
  // free "name n".
  for (UInt32 n = 2;; n++) {
    UInt8* found = nullptr;
    UInt32 foundLength = 0;
    OSErr err = FindLargeCatalogRecord(fNewCatalogTree, kHFSRootFolderID, name, nullptr, &found, &foundLength);
    if (err == kBTreeErrNotFound) return InsertFoundItemsFolder(name, encoding);
    if (err) return err;
    const UInt8* data = nullptr;
    UInt32 dataLength = 0;
    if ((err = LargeCatalogRecordData(found, foundLength, &data, &dataLength))) return err;
    HFSPlusCatalogFolder holding;
    if (DecodeHFSPlusCatalogFolder(data, dataLength, &holding)) {
      fFoundItemsFolderID = holding.folderID;
      return noErr;
    }
    // n is 0 only after the counter has wrapped, when every number has been tried.
    if (n == 0) return kRebuildOutOfIDsErr;
    // Each try starts again from the base, so the names run "name 2", "name 3" and not "name 2 3".
    // A base already 255 units long gets no space and loses its last unit to the digit 2.
    name = base;
    if (name.length < kHFSPlusMaxNameLength) name.unicode[name.length++] = ' ';
    AppendDecimal(&name, n, kHFSPlusMaxNameLength);
  }
}

// Returns the first free numbered name in the found-items folder, which must have been set by
// MakeFoundItemsFolder. The name is only looked up, not reserved: the caller has to insert its
// item before asking again, or it gets the same name twice.
OSErr JmHfsPlusCatalogRebuild::MakeFoundItemName(HFSUniStr255* outName, TextEncoding* encoding) {
  static HFSUniStr255 sBase;
  static TextEncoding sBaseEncoding = 0;
  static bool sConverted = false;
  if (!sConverted) {
    if (OSErr err = ResourceName(kRebuildStringsID, kPlaceholderBaseIndex, &sBase, &sBaseEncoding)) return err;
    // A text not found is not kept: the next rebuild asks again.
    sConverted = sBase.length > 0;
  }
  // The search begins at 1 on each call, so gaps are filled first. The loop ends when the counter
  // wraps to 0.
  for (UInt32 n = 1; n != 0; n++) {
    HFSUniStr255 name = sBase;
    AppendDecimal(&name, n, kFoundItemNameLimit);
    OSErr err = FindLargeCatalogRecord(fNewCatalogTree, fFoundItemsFolderID, name, nullptr, nullptr, nullptr);
    if (err == kBTreeErrNotFound) {
      *outName = name;
      *encoding = sBaseEncoding;
      return noErr;
    }
    if (err) return err;
  }
  return kRebuildOutOfIDsErr;
}

// Recounts the children of each folder in one pass over the leaves and corrects stored valences
// that differ. Keys sort by parent ID, so a folder's thread and its children form one run: thread
// (20, ""), then (20, "a") and (20, "b") gives folder 20 a valence of 2.
OSErr JmHfsPlusCatalogRebuild::FixFolderValences() {
  // The walk counts the records too: the header's counts are what the new
  // catalog holds.
  UInt32 files = 0, folders = 0;
  ZBTreeIterator it(fNewCatalogTree);
  UInt8* record = nullptr;
  UInt32 length = 0;
  bool first = true;
  bool inGroup = false;   // a group that starts with a folder thread
  UInt32 groupParent = 0;
  UInt32 children = 0;
  UInt32 folderParent = 0;
  HFSUniStr255 folderName{};

  // Closes the current group: the parent and name saved from the thread lead to the folder's own
  // record, which lies elsewhere in the tree. A thread whose folder record is not found is passed
  // over.
  auto settle = [&]() -> OSErr {
    if (!inGroup) return noErr;
    inGroup = false;
    TreePosition position = 0;
    UInt8* folder = nullptr;
    UInt32 folderLength = 0;
    OSErr err = FindLargeCatalogRecord(fNewCatalogTree, folderParent, folderName, &position, &folder, &folderLength);
    if (err == kBTreeErrNotFound) return noErr;
    if (err) return err;
    UInt8* data = nullptr;
    UInt32 dataLength = 0;
    if ((err = LargeCatalogRecordData(folder, folderLength, const_cast<const UInt8**>(&data), &dataLength)))
      return err;
    HFSPlusCatalogFolder stored;
    if (!DecodeHFSPlusCatalogFolder(data, dataLength, &stored) || stored.valence == children) return noErr;
    stored.valence = children;
    // The new valence is encoded over the old data inside the tree's own record. The length does
    // not change, so marking the record dirty is enough and no reinsertion is needed.
    EncodeHFSPlusCatalogFolder(stored, data);
    return fNewCatalogTree->MarkRecordDirty(position);
  };

  while (it.Next(&record, &length)) {
    Idle();
    const UInt8* data = nullptr;
    UInt32 dataLength = 0;
    // A record that cannot be read is stepped over and adds neither to the file and folder counts
    // nor to a valence.
    if (LargeCatalogRecordData(record, length, &data, &dataLength) != noErr || dataLength < 2) continue;
    const UInt16 type = HFSPlusCatalogRecordType(data, dataLength);
    if (type == kCatalogFolderRecord) folders++;
    if (type == kCatalogFileRecord) files++;
    if (first) {  // the root folder's own record
      first = false;
      continue;
    }
    const UInt32 parent = CatalogKeyParentID(record, length);
    // A new parent ID starts a new group. While no folder group is open, each record is examined
    // as a possible start, so file threads and children without a folder thread are not counted as
    // anyone's children.
    if (!inGroup || parent != groupParent) {
      // Copy what the group needs before the lookup moves the cache.
      HFSPlusCatalogThread thread;
      const bool startsFolder =
          type == kCatalogFolderThreadRecord && DecodeHFSPlusCatalogThread(data, dataLength, &thread);
      // The previous group is settled before its saved parent, name and count are overwritten
      // below.
      if (OSErr err = settle()) return err;
      groupParent = parent;
      inGroup = startsFolder;
      children = 0;
      folderParent = startsFolder ? thread.parentID : 0;
      folderName = startsFolder ? thread.nodeName : HFSUniStr255{};
      continue;
    }
    children++;
  }
  if (it.GetStatus() != noErr) return OSErr(it.GetStatus());
  // The last group has no following record to close it. This comes after the status check, so a
  // walk that broke off does not store a partial count.
  if (OSErr err = settle()) return err;
  fFileCount = files;
  fFolderCount = folders;
  return noErr;
}

// Gives the root folder the preview's name in both places that hold it: the key of its record and
// its thread.
OSErr JmHfsPlusCatalogRebuild::RenameRootForPreview() {
  HFSUniStr255 name;
  TextEncoding encoding = 0;
  if (OSErr err = ResourceName(kPreviewStringsID, kPreviewVolumeNameIndex, &name, &encoding)) return err;

  TreePosition position = 0;
  UInt8* record = nullptr;
  UInt32 length = 0;
  // The root's record is the first leaf, since its parent ID of 1 is the lowest in the catalog.
  // The checks below refuse to rename if something else is found there.
  if (OSErr err = fNewCatalogTree->FirstLeafRecord(&position, &record, &length, false)) return err;
  const UInt8* data = nullptr;
  UInt32 dataLength = 0;
  if (OSErr err = LargeCatalogRecordData(record, length, &data, &dataLength)) return err;
  HFSPlusCatalogKey key;
  HFSPlusCatalogFolder root;
  if (!DecodeHFSPlusCatalogKey(record, length, &key) || key.parentID != kHFSRootParentID ||
      dataLength != kHFSPlusFolderRecordSize || !DecodeHFSPlusCatalogFolder(data, dataLength, &root))
    return kBTreeErrBadRecordType;
  // The new name never outgrows the old one, so the records written below need no more room than
  // those they replace. A seven-unit text over a five-unit root name is cut to five.
  if (name.length > key.nodeName.length) name.length = key.nodeName.length;
  if (name.length == 0) return noErr;  // no name to take the place of

  // The root's record under its new key: out and in again, so that the
  // index keys above it follow.
  UInt8 folder[kRecordRoom];
  const UInt32 keyBytes = BuildHFSPlusCatalogKey(kHFSRootParentID, name.unicode, name.length, folder);
  const UInt32 folderLength = keyBytes + EncodeHFSPlusCatalogFolder(root, folder + keyBytes);
  if (OSErr err = fNewCatalogTree->Delete(position)) return err;
  if (OSErr err = fNewCatalogTree->Insert(folder, folderLength, nullptr)) return err;

  // Its thread keeps type, reserved field and parent and takes the name.
  if (OSErr err = FindLargeCatalogThread(fNewCatalogTree, root.folderID, &position, &record, &length)) return err;
  HFSPlusCatalogThread thread;
  if ((dataLength = 0, LargeCatalogRecordData(record, length, &data, &dataLength)) != noErr ||
      !DecodeHFSPlusCatalogThread(data, dataLength, &thread))
    return kBTreeErrBadRecordLength;
  thread.nodeName = name;
  UInt8 threadRecord[kRecordRoom];
  const UInt32 threadKey = BuildHFSPlusCatalogKey(root.folderID, nullptr, 0, threadRecord);
  return fNewCatalogTree->ReplaceRecord(position, threadRecord,
                                        threadKey + EncodeHFSPlusCatalogThread(thread, threadRecord + threadKey));
}

// ---------------------------------------------------------------------------
// Tree parameters and estimate

OSErr JmHfsPlusCatalogRebuild::GetTreeParameters(JmTreeParameters* p) {
  // A missing node size is replaced by the default and kept in the field, so later readers see the
  // size the trees are given.
  if (fFormatWord1 == 0) fFormatWord1 = kDefaultCatalogNodeSize;
  if (fFormatWord2 == 0) fFormatWord2 = kDefaultExtentsNodeSize;
  p->catalogNodeSize = fFormatWord1;
  // Both descriptors are newly allocated and handed over through p; no pointer to them is kept
  // here.
  p->catalogDescriptor = new ZLargeCatalogRecord();
  p->extentsNodeSize = fFormatWord2;
  p->extentsDescriptor = new ZLargeExtentsRecord();
  return noErr;
}

// Estimates the bytes of both new trees from the scanned trees' record counts and the name list.
// It applies the same default node sizes without storing them, so it can run before
// GetTreeParameters. With no scanned trees and no names the result is one node of each.
UInt64 JmHfsPlusCatalogRebuild::EstimateTreeBytes() {
  const UInt64 nc = fFormatWord1 ? fFormatWord1 : kDefaultCatalogNodeSize;
  const UInt64 ne = fFormatWord2 ? fFormatWord2 : kDefaultExtentsNodeSize;
  const UInt64 c = fScanCatalogTree ? fScanCatalogTree->GetLeafRecordCount() : 0;
  const UInt64 e = fScanExtentsTree ? fScanExtentsTree->GetLeafRecordCount() : 0;
  const UInt64 nameBytes = fNameList ? fNameList->GetCount() : 0;
  const UInt64 nameCount = fNameList ? fNameList->GetStringCount() : 0;

  // Only four fifths of the room in a node is counted as filled: for 4096 bytes, 4080 - 816 =
  // 3264. The node size must be well above 16, as the subtraction is unsigned and the result is
  // used as a divisor.
  const UInt64 uc = (nc - 16) - (nc - 16) / 5;
  const UInt64 ue = (ne - 16) - (ne - 16) / 5;
  // Extents records count only beyond one for every five catalog records. With c = 1000 and e =
  // 250, x is 50; with e = 200 or fewer it is 0, and the test keeps the unsigned subtraction from
  // wrapping.
  const UInt64 x = e > c / 5 ? e - c / 5 : 0;
  UInt64 f = (x * 78) / ue, g = 1;
  // A fan-out of at least 2 makes the count shrink on each pass; a divisor of 1 would never end
  // the loop.
  const UInt64 fanOutE = std::max<UInt64>(ue / 18, 2);
  while (f > 0) {
    g += f;
    f /= fanOutE;
  }
  // For 1000 records and a name total of 20000 this is (260000 + 40000) / 3264 = 91 leaf nodes,
  // rounded down. The loop below then adds the levels above, starting from one node.
  UInt64 y = (c * 260 + 2 * nameBytes) / uc;
  const UInt64 z = std::max<UInt64>(uc / (8 + (nameBytes ? nameCount / nameBytes : 0)), 2);
  UInt64 u = 1;
  while (y > 0) {
    u += y;
    y /= z;
  }
  return g * ne + u * nc;
}
