// The format-independent passes that fill the new trees from the scan's
// entries: the root, every entry the scan found, placeholders for lost
// parents, new IDs for entries that carry reserved ones, duplicates, and a
// home under the found-items folder for whatever lost its place.
#include <algorithm>
#include <new>
#include <unordered_map>

#include "foundation/ZCompactStringList.h"
#include "platform/toolbox/BigEndian.h"
#include "recovery/engine/JmCatalogRebuild.h"
#include "storage/btree/ZBTree.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZMemoryBTree.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

constexpr UInt32 kRootParentID = 1;
constexpr UInt32 kRootFolderID = 2;
constexpr UInt32 kFirstUserID = 16;

bool IsReserved(UInt32 id) { return id < kFirstUserID; }

// A parent an entry may keep: the root or a user ID.
bool IsAcceptedParent(UInt32 parentID) { return parentID == kRootFolderID || !IsReserved(parentID); }

bool IsFolderKind(UInt16 kind) { return kind == ScanCatalogEntry::kFolder || kind == ScanCatalogEntry::kFolderThread; }

// The scan entry with that ID: 0, 23004 or the tree's error.
OSErr FindEntry(ZBTree* tree, UInt32 id, ScanCatalogEntry* entry, TreePosition* position) {
  UInt8 key[6];
  ScanCatalogEntry::MakeKey(id, key);
  UInt8* record = nullptr;
  UInt32 length = 0;
  TreePosition found = 0;
  OSErr err = tree->Search(key, &found, &record, &length);
  if (err != noErr) return err;
  if (record == nullptr) return kBTreeErrNotFound;
  if (entry) *entry = ScanCatalogEntry::FromRecord(record, length);
  if (position) *position = found;
  return noErr;
}

}  // namespace

OSErr JmCatalogRebuild::CopyScanInput() {
  if (fScanTreeOwned) delete fScanCatalogTree;
  fScanCatalogTree = nullptr;
  fScanTreeOwned = false;
  delete fNameList;
  fNameList = nullptr;
  fBitmap.clear();
  if (fScan.catalogTree == nullptr || fScan.extentsTree == nullptr) return paramErr;

  // The new map starts empty: it takes the blocks of what the new volume
  // holds, not of every record the scan met.
  try {
    fBitmap.assign((UInt64(fBlockCount) + 7) / 8, 0);
    fNameList = fScan.nameList ? new ZCompactStringList(*fScan.nameList)
                               : new ZCompactStringList(1024, kCompactUnicodeStrings, 0);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  if (fNameList->GetMode() != kCompactUnicodeStrings) return paramErr;

  fScanCatalogTree = fScan.catalogTree;
  return noErr;
}

OSErr JmCatalogRebuild::OwnScanCatalogTree() {
  if (fScanTreeOwned) return noErr;
  if (fScanCatalogTree == nullptr) return paramErr;
  // Node for node: every position taken in the scan's tree stays valid.
  ZMemoryBTree* copy = nullptr;
  if (OSErr err = CopyMemoryTree(&copy, fScanCatalogTree)) return err;
  fScanCatalogTree = copy;
  fScanTreeOwned = true;
  return noErr;
}

OSErr JmCatalogRebuild::BuildTrees(bool preview) {
  fPreview = preview;
  if (OSErr err = CopyScanInput()) return err;
  if (OSErr err = CreateTempTrees()) return err;
  Idle();
  fNextID = kFirstUserID;
  fFileCount = fFolderCount = 0;
  fFoundItemsFolderID = 0;
  fMissingList.reset();
  fDuplicateList.reset();
  fRenumberList.reset();
  fLoopList.reset();
  if (fVolume) fVolume->CloseTrees();
  fRunStartTime = Now();
  fHighestScanID = 0;
  {
    TreePosition position = 0;
    UInt8* record = nullptr;
    UInt32 length = 0;
    if (fScanCatalogTree->LastLeafRecord(&position, &record, &length, false) == noErr &&
        length >= ScanCatalogEntry::kFolderSize)
      fHighestScanID = ScanCatalogEntry::ItemIDOf(record);
  }

  OSErr err = ReserveKeptBlocks();
  if (err == noErr) err = FindFileLinksFolder();
  if (err == noErr) err = ClaimFileBlocks();
  if (err == noErr) err = CreateRoot();
  if (err == noErr) err = FindParentLoops();
  if (err == noErr) err = AddScannedEntries();
  if (err == noErr && fMissingList) err = PruneMissingFolders();
  // After the pruning: the found-items folder it may make takes an ID above
  // every placeholder kept.
  if (err == noErr && fLoopList) err = BreakParentLoops();
  if (err == noErr && fRenumberList) err = RenumberReservedEntries();
  if (err == noErr && fDuplicateList) err = ResolveDuplicateFolders();
  if (err == noErr && fMissingList) err = CreatePlaceholderFolders();
  // The header's next catalog ID is next ID + 1.
  if (err == noErr && fNextID == 0xFFFFFFFFu) err = kRebuildOutOfIDsErr;
  if (err == noErr) err = CarryBadBlockExtents();
  if (err != noErr) return err;

  PackTree(fNewCatalogTree);
  PackTree(fNewExtentsTree);
  if (OSErr err = FixFolderValences()) return err;
  // Until written the trees hold their records packed, and no more memory.
  TrimMemoryTree(fNewCatalogTree);
  TrimMemoryTree(fNewExtentsTree);
  return noErr;
}

void JmCatalogRebuild::PackTree(ZBTree* tree) {
  if (tree == nullptr) return;
  // Results are not needed: an unpacked tree is still a sound tree.
  if (tree->PackNodes() == kBTreeErrNoFreeNode && tree->Extend() == noErr) (void)tree->PackNodes();
}

OSErr JmCatalogRebuild::CreateRoot() {
  ScanCatalogEntry entry;
  TreePosition position = 0;
  OSErr err = FindEntry(fScanCatalogTree, kRootFolderID, &entry, &position);
  bool needsName = false;
  const bool exists = err == noErr;
  if (exists) {
    if (entry.GetKind() == ScanCatalogEntry::kFolder && entry.GetParentID() == kRootParentID) return noErr;
    needsName = entry.GetKind() == ScanCatalogEntry::kPlaceholder;
  } else if (err == kBTreeErrNotFound) {
    entry = ScanCatalogEntry(kRootFolderID, ScanCatalogEntry::Kind(0));
    needsName = true;
  } else {
    return err;
  }

  entry.SetParentID(kRootParentID);
  if (entry.GetKind() != ScanCatalogEntry::kFolder) {
    entry.SetKind(ScanCatalogEntry::kFolderThread);
    UInt32 created = 0, modified = 0;
    if (fVolume == nullptr || fVolume->GetDates(&created, &modified) != noErr) created = modified = Now();
    entry.SetDate(ScanCatalogEntry::kCreateDate, created);
    entry.SetDate(ScanCatalogEntry::kContentModDate, modified);
  }
  if (needsName) {
    HFSUniStr255 name{};
    TextEncoding encoding = 0;
    if ((err = GetRootName(&name, &encoding))) return err;
    if (name.length > 255) name.length = 255;
    UInt8 stored[2 + 2 * 255];
    PutBE16(stored, name.length);
    for (UInt16 i = 0; i < name.length; i++) PutBE16(stored + 2 + 2 * i, name.unicode[i]);
    UInt32 offset = 0;
    if ((err = fNameList->AppendString(stored, &offset))) return err;
    entry.SetNameOffset(offset);
    entry.Put32(ScanCatalogEntry::kTextEncoding, encoding);
  }
  if ((err = OwnScanCatalogTree())) return err;
  if (exists) {
    UInt8* record = nullptr;
    UInt32 length = 0;
    if ((err = fScanCatalogTree->GetRecord(position, &record, &length, false))) return err;
    // The record keeps its size: a file's forks are not read for a folder.
    return fScanCatalogTree->ReplaceRecord(position, entry.Bytes(), length);
  }
  return fScanCatalogTree->Insert(entry.Bytes(), ScanCatalogEntry::kFolderSize, nullptr);
}

OSErr JmCatalogRebuild::FindParentLoops() {
  // 1: on the walk in progress; 2: known to end (at the root, a lost or
  // reserved parent, or a folder met again).
  std::unordered_map<UInt32, UInt8> state;
  std::vector<UInt32> path;
  try {
    ZBTreeIterator it(fScanCatalogTree);
    UInt8* record = nullptr;
    UInt32 length = 0;
    std::vector<UInt32> folders;
    while (it.Next(&record, &length)) {
      if (length >= ScanCatalogEntry::kFolderSize && IsFolderKind(ScanCatalogEntry::KindOf(record)))
        folders.push_back(ScanCatalogEntry::ItemIDOf(record));
    }
    if (it.GetStatus() != noErr) return OSErr(it.GetStatus());

    for (UInt32 start : folders) {
      UInt32 id = start;
      path.clear();
      for (;;) {
        UInt8& mark = state[id];
        if (mark == 2) break;
        if (mark == 1) {
          // The walk met this folder again: it goes under the found-items folder.
          if (!fLoopList) fLoopList = std::make_unique<std::vector<UInt32>>();
          fLoopList->push_back(id);
          break;
        }
        ScanCatalogEntry entry;
        const OSErr err = FindEntry(fScanCatalogTree, id, &entry, nullptr);
        if (err != noErr && err != kBTreeErrNotFound) return err;
        // Reserved IDs are walked too: renumbering keeps their links (base +
        // ID for ID), so a loop through them stays a loop after it.
        if (err != noErr || !IsFolderKind(entry.GetKind()) || id == kRootFolderID) break;
        mark = 1;
        path.push_back(id);
        id = entry.GetParentID();
        Idle();
      }
      for (UInt32 walked : path) state[walked] = 2;
    }
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  if (fLoopList) std::sort(fLoopList->begin(), fLoopList->end());
  return noErr;
}

bool JmCatalogRebuild::IsLoopBreaker(UInt32 id) const {
  return fLoopList && std::binary_search(fLoopList->begin(), fLoopList->end(), id);
}

OSErr JmCatalogRebuild::AddScannedEntries() {
  ZBTreeIterator it(fScanCatalogTree);
  UInt8* record = nullptr;
  UInt32 length = 0;
  HFSUniStr255 name;
  OSErr err = noErr;
  while (err == noErr && it.Next(&record, &length)) {
    Idle();
    // The record lives in a node buffer: copied before any other call.
    const ScanCatalogEntry entry = ScanCatalogEntry::FromRecord(record, length);
    const UInt32 id = entry.GetItemID();
    const UInt32 parent = entry.GetParentID();
    const UInt16 kind = entry.GetKind();
    if (IsFolderKind(kind)) {
      const bool root = parent == kRootParentID && id == kRootFolderID;
      if (root || (IsAcceptedParent(parent) && !IsReserved(id))) {
        // A folder that closes a parent loop is added under the found-items
        // folder once every ID is known.
        if (!IsLoopBreaker(id)) {
          GetScanName(entry.GetNameOffset(), &name);
          err = AddFolder(entry, name);
          if (err == kBTreeErrDuplicateKey && kind == ScanCatalogEntry::kFolderThread) err = noErr;
        }
      } else {
        err = AppendToList(fRenumberList, id);
      }
    } else if (kind == ScanCatalogEntry::kFile) {
      if (IsAcceptedParent(parent) && !IsReserved(id)) {
        GetScanName(entry.GetNameOffset(), &name);
        err = AddFile(entry, name, 0);
      } else {
        err = AppendToList(fRenumberList, id);
      }
    } else if (kind == ScanCatalogEntry::kPlaceholder && !IsReserved(id)) {
      // A reserved ID never becomes a folder: the children of a reserved
      // parent are renumbered, and their placeholder is base + that ID.
      // (ID 1 would even sort before the root, the root's own parent.)
      err = NoteMissingFolder(id);
    }
    if (IsFolderKind(kind) || kind == ScanCatalogEntry::kFile) NoteID(id);
  }
  if (err == noErr) err = OSErr(it.GetStatus());
  return err;
}

OSErr JmCatalogRebuild::BreakParentLoops() {
  if (OSErr err = OwnScanCatalogTree()) return err;
  OSErr err = noErr;
  HFSUniStr255 name;
  for (UInt32 id : *fLoopList) {
    ScanCatalogEntry entry;
    TreePosition position = 0;
    if ((err = FindEntry(fScanCatalogTree, id, &entry, &position))) break;
    if (fFoundItemsFolderID == 0 && (err = MakeFoundItemsFolder())) break;
    // A folder on the renumber list is added there, with its new ID.
    const bool renumbered = IsReserved(id) || !IsAcceptedParent(entry.GetParentID());
    // The rebuild's copy says where the folder went, for the passes after.
    entry.SetParentID(fFoundItemsFolderID);
    UInt8* record = nullptr;
    UInt32 length = 0;
    if ((err = fScanCatalogTree->GetRecord(position, &record, &length, false))) break;
    if ((err = fScanCatalogTree->ReplaceRecord(position, entry.Bytes(), length))) break;
    if (renumbered) continue;
    GetScanName(entry.GetNameOffset(), &name);
    err = AddFolder(entry, name);
    if (err == kBTreeErrDuplicateKey && entry.GetKind() == ScanCatalogEntry::kFolderThread) err = noErr;
    if (err != noErr) break;
    Idle();
  }
  fLoopList.reset();
  return err;
}

OSErr JmCatalogRebuild::PruneMissingFolders() {
  std::vector<UInt32>& list = *fMissingList;
  for (size_t i = list.size(); i-- > 0;) {
    Idle();
    if (FolderIsEmpty(list[i])) {
      list.erase(list.begin() + ptrdiff_t(i));
    } else {
      NoteID(list[i]);
    }
  }
  return noErr;
}

OSErr JmCatalogRebuild::RenumberReservedEntries() {
  if (OSErr err = OwnScanCatalogTree()) return err;
  // base .. base + 15 stand for the reserved IDs 0 .. 15; the header's next
  // catalog ID must still fit above them.
  if (fNextID > 0xFFFFFFFFu - 17) return kRebuildOutOfIDsErr;
  const UInt32 base = fNextID + 1;
  fNextID += 16;
  bool parentMoved[16] = {};
  bool folderMoved[16] = {};

  std::unique_ptr<std::vector<UInt32>> list = std::move(fRenumberList);
  HFSUniStr255 name;
  OSErr err = noErr;
  for (UInt32 id : *list) {
    Idle();
    ScanCatalogEntry entry;
    TreePosition position = 0;
    if ((err = FindEntry(fScanCatalogTree, id, &entry, &position))) break;
    const UInt32 parent = entry.GetParentID();
    bool parentChanged = false;
    if (IsReserved(parent) && parent != kRootFolderID) {
      parentMoved[parent] = true;
      entry.SetParentID(base + parent);
      parentChanged = true;
    }
    const UInt16 kind = entry.GetKind();
    GetScanName(entry.GetNameOffset(), &name);
    UInt32 newID = id;
    if (IsFolderKind(kind)) {
      if (IsReserved(id)) {
        folderMoved[id] = true;
        newID = base + id;
        entry.SetItemID(newID);
      }
      err = AddFolder(entry, name);
      if (err == kBTreeErrDuplicateKey && kind == ScanCatalogEntry::kFolderThread) err = noErr;
    } else if (kind == ScanCatalogEntry::kFile) {
      if (IsReserved(id) && (err = NewCatalogID(&newID))) break;
      // The file's extents are filed under its scan ID: the entry keeps it
      // for AddFile, and only the copy below takes the new one.
      err = AddFile(entry, name, newID != id ? newID : 0);
      entry.SetItemID(newID);
    }
    if (err != noErr) break;

    // The rebuild's copy follows, so that later passes find the entry.
    if (newID != id) {
      if ((err = fScanCatalogTree->Delete(position))) break;
      err = fScanCatalogTree->Insert(entry.Bytes(), entry.Size(), nullptr);
      if (err == kBTreeErrDuplicateKey) {
        // Only a placeholder pruned for want of children can hold an ID
        // above every ID seen: it gives way.
        ScanCatalogEntry other;
        TreePosition otherPosition = 0;
        if ((err = FindEntry(fScanCatalogTree, newID, &other, &otherPosition))) break;
        if (other.GetKind() != ScanCatalogEntry::kPlaceholder) {
          err = kBTreeErrDuplicateKey;
          break;
        }
        if ((err = fScanCatalogTree->Delete(otherPosition))) break;
        err = fScanCatalogTree->Insert(entry.Bytes(), entry.Size(), nullptr);
      }
    } else if (parentChanged) {
      UInt8* record = nullptr;
      UInt32 length = 0;
      if ((err = fScanCatalogTree->GetRecord(position, &record, &length, false))) break;
      err = fScanCatalogTree->ReplaceRecord(position, entry.Bytes(), length);
    }
    if (err != noErr) break;
  }
  if (err != noErr) return err;

  for (UInt32 reserved = 0; reserved < 16; reserved++) {
    if (parentMoved[reserved] && !folderMoved[reserved]) {
      if ((err = NoteMissingFolder(base + reserved))) return err;
    }
  }
  return noErr;
}

OSErr JmCatalogRebuild::ResolveDuplicateFolders() {
  if (OSErr err = OwnScanCatalogTree()) return err;
  std::unique_ptr<std::vector<UInt32>> list = std::move(fDuplicateList);
  HFSUniStr255 name;
  bool deleted = false;
  OSErr err = noErr;
  for (UInt32 id : *list) {
    Idle();
    ScanCatalogEntry entry;
    TreePosition position = 0;
    if ((err = FindEntry(fScanCatalogTree, id, &entry, &position))) break;
    if (FolderIsEmpty(id)) {
      if ((err = fScanCatalogTree->Delete(position))) break;
      deleted = true;
    } else {
      GetScanName(entry.GetNameOffset(), &name);
      if ((err = ReplaceDuplicateFolder(entry, name))) break;
    }
  }
  if (err == noErr && deleted) {
    // Never lowered: IDs handed out above the last entry (placeholders for
    // reserved parents, renumbered files) stay taken.
    UInt8* record = nullptr;
    UInt32 length = 0;
    if (fScanCatalogTree->LastLeafRecord(nullptr, &record, &length, false) == noErr && record)
      NoteID(ScanCatalogEntry::ItemIDOf(record));
  }
  return err;
}

OSErr JmCatalogRebuild::CreatePlaceholderFolders() {
  std::unique_ptr<std::vector<UInt32>> list = std::move(fMissingList);
  if (list->empty()) return noErr;
  OSErr err = noErr;
  if (fFoundItemsFolderID == 0 && (err = MakeFoundItemsFolder())) return err;
  ScanCatalogEntry entry(0, ScanCatalogEntry::kFolder);
  entry.SetParentID(fFoundItemsFolderID);
  const UInt32 now = Now();
  entry.SetDate(ScanCatalogEntry::kCreateDate, now);
  entry.SetDate(ScanCatalogEntry::kContentModDate, now);
  entry.SetDate(ScanCatalogEntry::kAccessDate, now);
  HFSUniStr255 name;
  for (UInt32 id : *list) {
    Idle();
    entry.SetItemID(id);
    TextEncoding encoding = 0;
    if ((err = MakeFoundItemName(&name, &encoding))) return err;
    entry.Put32(ScanCatalogEntry::kTextEncoding, encoding);
    // AddFolder counts the folder.
    if ((err = AddFolder(entry, name))) return err;
  }
  return noErr;
}

OSErr JmCatalogRebuild::AppendToList(std::unique_ptr<std::vector<UInt32>>& list, UInt32 id) {
  try {
    if (!list) list = std::make_unique<std::vector<UInt32>>();
    list->push_back(id);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}
