// Which blocks each file of the new catalog keeps, and the record fields
// the rebuild can vouch for.
//
// The new allocation map holds only what the new catalog and the kept
// special files own: a block some lost record once named stays free. When
// two scanned files name the same block (a stale record of a deleted file
// beside the file that reused its blocks), the newer one keeps it and the
// other ends where its blocks were taken. A file that comes back shorter
// than its record said is listed as incomplete.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "formats/HFSFormat.h"
#include "recovery/engine/JmCatalogRebuild.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZMemoryBTree.h"

namespace {

constexpr UInt32 kFutureDateAllowance = 86400;

// Flags a file or folder record may carry: locked, thread, attributes,
// security, folder count, link chain and date added.
constexpr UInt16 kKnownItemFlags = 0x00BF;
// BSD flags: archived, immutable, append-only (administrator); no dump,
// immutable, append-only, opaque, compressed, tracked, hidden (owner).
constexpr UInt8 kKnownAdminFlags = 0x07;
constexpr UInt8 kKnownOwnerFlags = 0xEF;
// File mode types.
constexpr UInt16 kModeTypeMask = 0170000;
constexpr UInt16 kModeFifo = 0010000, kModeCharDevice = 0020000, kModeDirectory = 0040000,
                 kModeBlockDevice = 0060000, kModeRegular = 0100000, kModeSymbolicLink = 0120000,
                 kModeSocket = 0140000;

bool IsFileMode(UInt16 mode) {
  const UInt16 type = mode & kModeTypeMask;
  return mode == 0 || type == kModeRegular || type == kModeSymbolicLink || type == kModeFifo ||
         type == kModeCharDevice || type == kModeBlockDevice || type == kModeSocket;
}

}  // namespace

const std::vector<JmForkRun>& JmCatalogRebuild::KeptForkRuns(UInt32 entryID, UInt8 fork) {
  static const std::vector<JmForkRun> kNone;
  if (fScanExtentsTree == nullptr) return kNone;
  auto found = fKeptRuns.find(entryID);
  if (found == fKeptRuns.end() && !fClaimsMade) {
    // A file added outside a whole build takes its blocks against the map
    // as it stands.
    try {
      std::vector<UInt8> taken = fBitmap;
      if (ClaimFile(entryID, &taken) != noErr) return kNone;
    } catch (const std::bad_alloc&) {
      return kNone;
    }
    found = fKeptRuns.find(entryID);
  }
  if (found == fKeptRuns.end()) return kNone;
  return found->second[fork == kDataForkType ? 0 : 1];
}

OSErr JmCatalogRebuild::ClaimFile(UInt32 id, std::vector<UInt8>* taken) {
  auto isFree = [&](UInt32 first, UInt32 count) {
    for (UInt64 b = first; b < UInt64(first) + count; b++)
      if ((*taken)[b / 8] & (0x80 >> (b % 8))) return false;
    return true;
  };
  auto take = [&](UInt32 first, UInt32 count) {
    for (UInt64 b = first; b < UInt64(first) + count; b++) (*taken)[b / 8] |= UInt8(0x80 >> (b % 8));
  };
  std::array<std::vector<JmForkRun>, 2> kept;
  UInt32 placed[2] = {0, 0};
  bool ended[2] = {false, false};
  const ScanExtentEntry start(id, kDataForkType, 0, 0, 0, 0);
  ZBTreeIterator it(fScanExtentsTree, start.Bytes(), ZBTreeIterator::kBefore);
  UInt8* record = nullptr;
  UInt32 length = 0;
  while (it.Next(&record, &length)) {
    const ScanExtentEntry e = ScanExtentEntry::FromRecord(record, length);
    if (e.GetFileID() != id) break;
    const int which = e.GetFork() == kDataForkType ? 0 : e.GetFork() == kResourceForkType ? 1 : -1;
    if (which < 0 || ended[which] || e.GetBlockCount() == 0) continue;
    const UInt64 first = e.GetFirstBlock(), count = e.GetBlockCount();
    // A gap, a run off the volume (or its map) or blocks already taken end
    // the fork here: what follows would land at the wrong place in the file.
    if (e.GetFileStart() != placed[which] || first + count > fBlockCount || first + count > taken->size() * 8 ||
        UInt64(placed[which]) + count > 0xFFFFFFFFu || !isFree(UInt32(first), UInt32(count))) {
      ended[which] = true;
      continue;
    }
    take(UInt32(first), UInt32(count));
    kept[which].push_back({placed[which], UInt32(first), UInt32(count)});
    placed[which] += UInt32(count);
  }
  if (it.GetStatus() != noErr) return OSErr(it.GetStatus());
  if (!kept[0].empty() || !kept[1].empty()) fKeptRuns.emplace(id, std::move(kept));
  return noErr;
}

OSErr JmCatalogRebuild::ClaimFileBlocks() {
  fKeptRuns.clear();
  fIncompleteFiles.clear();
  fClaimsMade = true;
  if (fScanCatalogTree == nullptr || fScanExtentsTree == nullptr) return noErr;
  struct Candidate {
    UInt32 modified;
    UInt32 id;
  };
  try {
    std::vector<Candidate> files;
    ZBTreeIterator items(fScanCatalogTree);
    UInt8* record = nullptr;
    UInt32 length = 0;
    while (items.Next(&record, &length)) {
      if (length < ScanCatalogEntry::kFileSize || ScanCatalogEntry::KindOf(record) != ScanCatalogEntry::kFile)
        continue;
      const ScanCatalogEntry entry = ScanCatalogEntry::FromRecord(record, length);
      files.push_back({entry.GetDate(ScanCatalogEntry::kContentModDate), entry.GetItemID()});
    }
    if (items.GetStatus() != noErr) return OSErr(items.GetStatus());
    // Newest first; of equal dates the later ID, handed out later.
    std::sort(files.begin(), files.end(), [](const Candidate& a, const Candidate& b) {
      return a.modified != b.modified ? a.modified > b.modified : a.id > b.id;
    });
    // Blocks taken so far: the kept areas, then each file's in turn.
    std::vector<UInt8> taken = fBitmap;
    for (const Candidate& file : files) {
      Idle();
      if (OSErr err = ClaimFile(file.id, &taken)) return err;
    }
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}

JmCatalogRebuild::ForkSize JmCatalogRebuild::SizeFork(const ScanCatalogEntry& entry, UInt8 fork,
                                                      UInt64 keptBlocks) const {
  const UInt64 stated = entry.GetLogicalSize(fork), blocks = entry.GetTotalBlocks(fork);
  const UInt64 kept = keptBlocks * fBlockSize;
  ForkSize size;
  if (stated <= kept) {
    size.logical = size.expected = stated;
  } else if (blocks <= fBlockCount && stated <= blocks * fBlockSize) {
    size.logical = kept;
    size.expected = stated;
  } else {
    // Random bytes over a record give sizes past the volume: never a
    // length to hold the file to, nor to name as what it lost.
    size.logical = kept;
    size.expected = blocks <= fBlockCount ? std::max(kept, blocks * fBlockSize) : kept;
  }
  return size;
}

void JmCatalogRebuild::NoteFileAdded(const ScanCatalogEntry& entry, UInt32 fileID, const HFSUniStr255& name) {
  JmIncompleteFile note;
  bool cut = false;
  for (int which = 0; which < 2; which++) {
    const UInt8 fork = which ? kResourceForkType : kDataForkType;
    UInt64 blocks = 0;
    for (const JmForkRun& run : KeptForkRuns(entry.GetItemID(), fork)) {
      MarkBlocksUsed(run.first, run.count);
      blocks += run.count;
    }
    const ForkSize size = SizeFork(entry, fork, blocks);
    note.expected[which] = size.expected;
    note.kept[which] = size.logical;
    cut = cut || size.logical < size.expected;
  }
  if (!cut) return;
  note.fileID = fileID;
  note.parentID = entry.GetParentID();
  note.name = name;
  try {
    fIncompleteFiles.push_back(note);
  } catch (const std::bad_alloc&) {
    // The file is written all the same; only its mention is lost.
  }
}

OSErr JmCatalogRebuild::ScannedBadBlockRuns(std::vector<JmForkRun>* runs) const {
  runs->clear();
  if (fScanExtentsTree == nullptr) return noErr;
  const ScanExtentEntry start(kHFSBadBlocksFileID, kDataForkType, 0, 0, 0, 0);
  ZBTreeIterator it(fScanExtentsTree, start.Bytes(), ZBTreeIterator::kBefore);
  UInt8* record = nullptr;
  UInt32 length = 0;
  try {
    while (it.Next(&record, &length)) {
      const ScanExtentEntry e = ScanExtentEntry::FromRecord(record, length);
      if (e.GetFileID() != kHFSBadBlocksFileID || e.GetFork() != kDataForkType) break;
      // Only what a leaf record of the extents file said; runs off the
      // volume are not blocks of it.
      if (e.GetPosition() == 0 || e.GetBlockCount() == 0 ||
          UInt64(e.GetFirstBlock()) + e.GetBlockCount() > fBlockCount)
        continue;
      runs->push_back({e.GetFileStart(), e.GetFirstBlock(), e.GetBlockCount()});
    }
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return OSErr(it.GetStatus());
}

bool JmCatalogRebuild::IsHardLink(const ScanCatalogEntry& entry) {
  // A file hard link, or a folder hard link's alias, by its Finder type and creator.
  const UInt8* info = entry.GetUserInfo();
  return (!std::memcmp(info, "hlnk", 4) && !std::memcmp(info + 4, "hfs+", 4)) ||
         (!std::memcmp(info, "fdrp", 4) && !std::memcmp(info + 4, "MACS", 4));
}

OSErr JmCatalogRebuild::FindFileLinksFolder() {
  static const UniChar kName[] = {0, 0, 0, 0, 'H', 'F', 'S', '+', ' ', 'P', 'r', 'i', 'v', 'a', 't', 'e', ' ', 'D', 'a', 't', 'a'};
  fFileLinksFolderID = 0;
  ZBTreeIterator items(fScanCatalogTree);
  UInt8* record = nullptr;
  UInt32 length = 0;
  while (items.Next(&record, &length)) {
    if (length < ScanCatalogEntry::kFolderSize || ScanCatalogEntry::KindOf(record) != ScanCatalogEntry::kFolder ||
        ScanCatalogEntry::ParentIDOf(record) != kHFSRootFolderID)
      continue;
    HFSUniStr255 name;
    GetScanName(ScanCatalogEntry::NameOffsetOf(record), &name);
    if (name.length == std::size(kName) && std::equal(kName, kName + name.length, name.unicode)) {
      fFileLinksFolderID = ScanCatalogEntry::ItemIDOf(record);
      break;
    }
  }
  return OSErr(items.GetStatus());
}

ScanCatalogEntry JmCatalogRebuild::SoundFields(const ScanCatalogEntry& entry) const {
  ScanCatalogEntry sound = entry;
  const bool file = entry.GetKind() == ScanCatalogEntry::kFile;
  sound.SetFlags(UInt16(entry.GetFlags() & kKnownItemFlags));
  const UInt32 now = fRunStartTime ? fRunStartTime : Now();
  for (ScanCatalogEntry::Offset date : {ScanCatalogEntry::kCreateDate, ScanCatalogEntry::kContentModDate,
                                        ScanCatalogEntry::kAccessDate, ScanCatalogEntry::kBackupDate}) {
    if (UInt64(entry.GetDate(date)) > UInt64(now) + kFutureDateAllowance) sound.SetDate(date, now);
  }
  // Admin flags, owner flags, file mode.
  UInt8* permissions = sound.Bytes() + ScanCatalogEntry::kPermissions;
  permissions[0] &= kKnownAdminFlags;
  permissions[1] &= kKnownOwnerFlags;
  const UInt16 mode = UInt16((permissions[2] << 8) | permissions[3]);
  const bool modeOK = file ? IsFileMode(mode) : (mode == 0 || (mode & kModeTypeMask) == kModeDirectory);
  const UInt16 type = modeOK ? UInt16(mode & kModeTypeMask) : 0;
  if (!modeOK) {
    // Without a valid type the BSD information says nothing: none, as for
    // an item made without it.
    std::fill(sound.Bytes() + ScanCatalogEntry::kOwnerID, sound.Bytes() + ScanCatalogEntry::kSpecial + 4, 0);
  }
  // Devices keep their device number. A hard link keeps its inode's ID, an
  // inode (in the private folder) its link count and a folder its own,
  // which lie below the IDs handed out. Any other file is one link: 1, or
  // 0 without BSD information (random bytes leave nothing else behind).
  if (type == kModeCharDevice || type == kModeBlockDevice) {
  } else if (!file || IsHardLink(entry) || (fFileLinksFolderID != 0 && entry.GetParentID() == fFileLinksFolderID)) {
    const UInt64 limit = std::max<UInt64>(fHighestScanID, fScanCatalogTree ? fScanCatalogTree->GetLeafRecordCount() : 0);
    if (sound.GetSpecial() > std::max<UInt64>(limit, kHFSFirstUserCatalogNodeID))
      sound.Put32(ScanCatalogEntry::kSpecial, 0);
  } else {
    sound.Put32(ScanCatalogEntry::kSpecial, modeOK && mode != 0 ? 1 : 0);
  }
  // Script codes: the text encodings a name may carry are below 256.
  if (entry.GetTextEncoding() > 0xFF) sound.Put32(ScanCatalogEntry::kTextEncoding, 0);
  return sound;
}
