// Filing the records the block loop found into the scan trees: the first
// record found for an ID wins, except that a folder replaces a thread or a
// placeholder and a thread replaces a placeholder. Every parent of a folder
// or file that is not in the tree gets a placeholder folder.
#include <algorithm>
#include <cstring>

#include "formats/HFSFormat.h"
#include "foundation/BitMaps.h"
#include "foundation/ZCompactStringList.h"
#include "platform/toolbox/ToolboxException.h"
#include "recovery/engine/JmScavenge.h"
#include "storage/btree/ZMemoryBTree.h"

namespace {

// The HFS Plus private metadata folder keeps its name as it is.
const UniChar kPrivateDataName[] = {0, 0, 0, 0, 'H', 'F', 'S', '+', ' ', 'P', 'r',
                                    'i', 'v', 'a', 't', 'e', ' ', 'D', 'a', 't', 'a'};
// Counted in UTF-16 units, not bytes: four NULs and the 17 units of "HFS+ Private Data" make 21.
constexpr UInt32 kPrivateDataNameLength = sizeof kPrivateDataName / sizeof kPrivateDataName[0];

// A duplicate key is no failure here: the record filed first stands and the newcomer is dropped.
// Any other tree error goes up as an exception.
void ThrowUnlessDuplicate(OSErr err) {
  if (err != noErr && err != kBTreeErrDuplicateKey) ThrowOSErr(err);
}

// 0 found, kBTreeErrNotFound absent, anything else thrown.
bool FindID(ZBTree* tree, UInt32 id, TreePosition* outPosition, UInt8** outRecord, UInt32* outLength) {
  UInt8 key[6];
  ScanCatalogEntry::MakeKey(id, key);
  // Callers that only ask whether the ID is present pass null for all three outputs.
  OSErr err = tree->Search(key, outPosition, outRecord, outLength);
  if (err == noErr) return true;
  if (err == kBTreeErrNotFound) return false;
  ThrowOSErr(err);
}

}  // namespace

// Works in place, so callers hand in a copy of the name. "a:b" becomes "a_b". The exemption needs
// the whole private name to match; without it, that name's four leading NULs would turn into
// underscores.
void JmScavenge::CleanName(UniChar* name, UInt32 length) {
  if (length == kPrivateDataNameLength && std::equal(name, name + length, kPrivateDataName)) return;
  for (UInt32 i = 0; i < length; i++)
    if (name[i] == 0 || name[i] == ':') name[i] = '_';
}

UInt32 JmScavenge::AppendName(const UniChar* name, UInt32 length) {
  // The cut keeps the loop below inside the stack buffer, which has room for exactly the longest
  // name.
  length = std::min<UInt32>(length, kHFSPlusMaxNameLength);
  UInt8 stored[2 + 2 * kHFSPlusMaxNameLength];
  // Stored as a big-endian 16-bit unit count followed by big-endian units, so a three-unit name
  // takes 8 bytes. NameEquals and GetName read the same layout back.
  PutBE16(stored, UInt16(length));
  for (UInt32 i = 0; i < length; i++) PutBE16(stored + 2 + 2 * i, name[i]);
  UInt32 offset = 0;
  if (OSErr err = fNameList->AppendString(stored, &offset)) ThrowOSErr(err);
  return offset;
}

// An exact comparison, unit by unit, with no case folding. An offset that cannot be read counts as
// a different name, which makes FileFolder append a new one.
bool JmScavenge::NameEquals(UInt32 offset, const UniChar* name, UInt32 length) const {
  UInt8 stored[2 + 2 * kHFSPlusMaxNameLength];
  if (fNameList->GetStringAtOffset(stored, offset, kHFSPlusMaxNameLength) == nullptr) return false;
  if (GetBE16(stored) != length) return false;
  for (UInt32 i = 0; i < length; i++)
    if (GetBE16(stored + 2 + 2 * i) != name[i]) return false;
  return true;
}

// An empty result can mean that there is no list, that the offset could not be read, or that the
// stored name has no units.
std::u16string JmScavenge::GetName(UInt32 nameOffset) const {
  if (fNameList == nullptr) return {};
  UInt8 stored[2 + 2 * kHFSPlusMaxNameLength];
  if (fNameList->GetStringAtOffset(stored, nameOffset, kHFSPlusMaxNameLength) == nullptr) return {};
  std::u16string name;
  for (UInt32 i = 0; i < GetBE16(stored); i++) name.push_back(char16_t(GetBE16(stored + 2 + 2 * i)));
  return name;
}

void JmScavenge::RaiseHighestID(UInt32 id) {
  if (id > fHighestID) fHighestID = id;
}

// A run may end exactly at the volume's end: with 1000 blocks in all, 10 blocks from 990 fit and
// 11 do not.
bool JmScavenge::FitsVolume(UInt64 firstBlock, UInt64 count) const {
  // Summed in 64 bits: a 32-bit sum of disk values could wrap and pass.
  return firstBlock + count <= fGeometry.totalBlocks;
}

// The range is not checked here. Both extent filers call FitsVolume first, since a run beyond the
// volume would set bits past the end of the map.
void JmScavenge::MarkUsed(UInt32 firstBlock, UInt32 count) {
  if (count != 0 && !fUsedBlocks.empty()) SetBitRange(fUsedBlocks.data(), firstBlock, count);
}

// With reportErrors false, a failed insert is ignored. The highest ID moves only when a record
// really went in.
void JmScavenge::InsertPlaceholder(UInt32 id, bool reportErrors) {
  ScanCatalogEntry placeholder(id, ScanCatalogEntry::kPlaceholder);
  OSErr err = fCatalogTree->Insert(placeholder.Bytes(), ScanCatalogEntry::kFolderSize, nullptr);
  if (reportErrors) ThrowUnlessDuplicate(err);
  if (err == noErr) RaiseHighestID(id);
}

// IDs below the first user ID are reserved by the format and get no placeholder. Remembering the
// last parent spares a tree search for each further sibling in a run; this holds only while the
// tree keeps the records it has.
void JmScavenge::CheckParent(UInt32 parentID) {
  if (parentID < kHFSFirstUserCatalogNodeID || parentID == fLastParentChecked) return;
  fLastParentChecked = parentID;
  if (!FindID(fCatalogTree, parentID, nullptr, nullptr, nullptr)) InsertPlaceholder(parentID, true);
}

void JmScavenge::FileFolder(ScanCatalogEntry& entry, const UniChar* name, UInt32 nameLength) {
  // The caller's name is const and CleanName edits in place, hence the copy.
  std::vector<UniChar> cleaned(name, name + nameLength);
  CleanName(cleaned.data(), nameLength);
  entry.SetKind(ScanCatalogEntry::kFolder);
  const UInt32 id = entry.GetItemID();
  TreePosition position = 0;
  UInt8* record = nullptr;
  UInt32 length = 0;
  if (!FindID(fCatalogTree, id, &position, &record, &length)) {
    // The name goes in first because the inserted entry carries its offset.
    entry.SetNameOffset(AppendName(cleaned.data(), nameLength));
    RaiseHighestID(id);
    ThrowUnlessDuplicate(fCatalogTree->Insert(entry.Bytes(), ScanCatalogEntry::kFolderSize, nullptr));
    return;
  }
  // A record too short to be a folder entry gets kind 0, which matches neither replaceable kind,
  // so it keeps the ID.
  const UInt16 kind = length >= ScanCatalogEntry::kFolderSize ? ScanCatalogEntry::KindOf(record) : 0;
  if (kind == ScanCatalogEntry::kFolderThread || kind == ScanCatalogEntry::kPlaceholder) {
    // A thread found earlier often brought the same name already; its offset is then reused
    // instead of storing the name twice.
    const UInt32 present = ScanCatalogEntry::NameOffsetOf(record);
    // The name list may grow below; the record pointer is not used after it.
    entry.SetNameOffset(NameEquals(present, cleaned.data(), nameLength) ? present
                                                                         : AppendName(cleaned.data(), nameLength));
    // Replacement goes by position, so the ID is looked up again just before it. Should it be
    // absent, the folder is dropped without an error.
    if (!FindID(fCatalogTree, id, &position, nullptr, nullptr)) return;
    if (OSErr err = fCatalogTree->ReplaceRecord(position, entry.Bytes(), ScanCatalogEntry::kFolderSize))
      ThrowOSErr(err);
    // The highest ID needs no raising on this path: inserting the replaced record already did
    // that.
    return;
  }
  // A folder or file holds the ID already: this folder is dropped.
  AppendName(cleaned.data(), nameLength);
}

void JmScavenge::FileFile(ScanCatalogEntry& entry, const UniChar* name, UInt32 nameLength,
                          const HFSPlusExtentDescriptor* dataExtents, const HFSPlusExtentDescriptor* rsrcExtents,
                          UInt32 extentCount) {
  entry.SetKind(ScanCatalogEntry::kFile);
  const UInt32 id = entry.GetItemID();
  // Tested before anything is stored, so a dropped file marks no blocks as used and does not count
  // in the totals.
  if (FindID(fCatalogTree, id, nullptr, nullptr, nullptr)) return;  // dropped with its extents
  std::vector<UniChar> cleaned(name, name + nameLength);
  CleanName(cleaned.data(), nameLength);
  entry.SetNameOffset(AppendName(cleaned.data(), nameLength));
  // extentCount holds for each fork separately: eight descriptors from an HFS Plus record, three
  // from an HFS one.
  FileForkExtents(id, kDataForkType, dataExtents, extentCount);
  FileForkExtents(id, kResourceForkType, rsrcExtents, extentCount);
  RaiseHighestID(id);
  ThrowUnlessDuplicate(fCatalogTree->Insert(entry.Bytes(), ScanCatalogEntry::kFileSize, nullptr));
  fFileCount++;
  // Taken from the record's own block totals, not from the extents filed above, so a fork with
  // rejected extents still counts in full. With 4096-byte blocks and a store of 40960 bytes, 9
  // blocks add 36864 and 10 add nothing.
  const UInt64 blocks = UInt64(entry.GetTotalBlocks(kDataForkType)) + entry.GetTotalBlocks(kResourceForkType);
  const UInt64 blockSize = fGeometry.blockSize;
  // Only sizes below the store's length count; the product cannot wrap.
  if (blockSize != 0 && blocks <= fGeometry.ioLength / blockSize && blocks * blockSize < fGeometry.ioLength)
    fByteTotal += blocks * blockSize;
}

// The position within the file advances even over an extent that does not fit the volume, so later
// ones keep their true place. Runs of 4, 6 and 2 blocks start at file blocks 0, 4 and 10; if the
// second is rejected, the third is still filed at 10.
void JmScavenge::FileForkExtents(UInt32 fileID, UInt8 fork, const HFSPlusExtentDescriptor* extents, UInt32 count) {
  UInt32 fileStart = 0;
  for (UInt32 i = 0; i < count; i++) {
    const UInt32 first = extents[i].startBlock, blocks = extents[i].blockCount;
    if (blocks == 0) continue;
    const UInt32 start = fileStart;
    fileStart += blocks;
    if (!FitsVolume(first, blocks)) continue;
    MarkUsed(first, blocks);
    InsertExtent(ScanExtentEntry(fileID, fork, start, first, blocks, 0));
  }
}

void JmScavenge::InsertExtent(const ScanExtentEntry& entry) {
  ThrowUnlessDuplicate(fExtentsTree->Insert(entry.Bytes(), ScanExtentEntry::kSize, nullptr));
}

// The descriptors are raw big-endian bytes and their length is not checked here: callers first
// make sure the whole record lies inside the node. startBlock comes from the record's key, so with
// 20 there, runs of 4 and 3 blocks are filed at file blocks 20 and 24.
void JmScavenge::FileExtentRecord(UInt32 fileID, UInt8 fork, UInt32 startBlock, const UInt8* descriptors,
                                  bool hfsPlusExtents) {
  const UInt32 count = hfsPlusExtents ? kHFSPlusExtentRecordCount : kHFSExtentRecordCount;
  UInt32 fileStart = startBlock;
  for (UInt32 i = 0; i < count; i++) {
    UInt32 first, blocks;
    if (hfsPlusExtents) {
      first = GetBE32(descriptors + i * kHFSPlusExtentDescriptorSize + kHFSPlusExtentStartBlock);
      blocks = GetBE32(descriptors + i * kHFSPlusExtentDescriptorSize + kHFSPlusExtentBlockCount);
    } else {
      first = GetBE16(descriptors + i * kHFSExtentDescriptorSize + kHFSExtentStartBlock);
      blocks = GetBE16(descriptors + i * kHFSExtentDescriptorSize + kHFSExtentBlockCount);
    }
    // An all-zero descriptor marks the unused rest of the record.
    if (first == 0 && blocks == 0) break;
    if (!FitsVolume(first, blocks)) continue;
    MarkUsed(first, blocks);
    InsertExtent(ScanExtentEntry(fileID, fork, fileStart, first, blocks, 2));
    fileStart += blocks;
  }
}

// The entry's ID is the folder the thread belongs to, and its parent ID comes from the thread's
// data. A thread goes in where the ID is free or held by a placeholder.
void JmScavenge::FileFolderThread(ScanCatalogEntry& entry, const UniChar* name, UInt32 nameLength) {
  entry.SetKind(ScanCatalogEntry::kFolderThread);
  const UInt32 id = entry.GetItemID();
  TreePosition position = 0;
  UInt8* record = nullptr;
  UInt32 length = 0;
  const bool present = FindID(fCatalogTree, id, &position, &record, &length);
  const UInt16 kind = present && length >= ScanCatalogEntry::kFolderSize ? ScanCatalogEntry::KindOf(record) : 0;
  if (present && kind != ScanCatalogEntry::kPlaceholder) return;

  std::vector<UniChar> cleaned(name, name + nameLength);
  CleanName(cleaned.data(), nameLength);
  entry.SetNameOffset(AppendName(cleaned.data(), nameLength));
  // Failures of the insert or the replacement are not thrown, unlike in FileFolder: the thread is
  // given up and the scan goes on. Searches and name storage can still throw.
  OSErr err;
  if (!present) {
    err = fCatalogTree->Insert(entry.Bytes(), ScanCatalogEntry::kFolderSize, nullptr);
    if (err == noErr) RaiseHighestID(id);
  } else {
    err = FindID(fCatalogTree, id, &position, nullptr, nullptr)
              ? fCatalogTree->ReplaceRecord(position, entry.Bytes(), ScanCatalogEntry::kFolderSize)
              : OSErr(kBTreeErrNotFound);
  }
  if (err != noErr) return;
  // Reached only once the thread is filed, so a dropped thread leaves no placeholder for its
  // parent.
  const UInt32 parent = entry.GetParentID();
  if (parent >= kHFSFirstUserCatalogNodeID && !FindID(fCatalogTree, parent, nullptr, nullptr, nullptr))
    InsertPlaceholder(parent, false);
}
