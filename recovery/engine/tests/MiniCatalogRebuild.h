// A small catalog rebuild for the driver's tests: HFS Plus keys and the
// leading fields of the HFS Plus records (type, valence, ID; a thread's
// parent and name), enough for the passes to find, count and replace
// folders. Its WriteVolume only sizes the two trees and places them in free
// runs (mapped in the preview store); it writes no header.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "recovery/engine/JmCatalogRebuild.h"
#include "storage/btree/ZBTree.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"

// The text must have at most 255 units, the room in `unicode`; the loop does not check it. Units
// stay in the machine's byte order, and the record builders turn them big-endian.
inline HFSUniStr255 MiniName(const std::u16string& text) {
  HFSUniStr255 name{};
  name.length = UInt16(text.size());
  for (size_t i = 0; i < text.size(); i++) name.unicode[i] = text[i];
  return name;
}

inline std::u16string MiniText(const HFSUniStr255& name) {
  return std::u16string(reinterpret_cast<const char16_t*>(name.unicode), name.length);
}

// Each folder or file takes two records in the new catalog: one keyed by parent ID and name, which
// holds the ID, and a thread keyed by that ID with an empty name, which holds parent and name. The
// overrides must keep the two in step. Calls that a test wants to see are noted in the public
// fields.
class MiniCatalogRebuild : public JmCatalogRebuild {
 public:
  MiniCatalogRebuild(ZMacFsVolume* volume, const JmScanResults& scan) : JmCatalogRebuild(volume, scan) {}
  using JmCatalogRebuild::CopyMemoryTree;
  using JmCatalogRebuild::KeptForkRuns;
  using JmCatalogRebuild::SoundFields;

  // A volume of this many blocks of this size, whatever the volume says.
  void SetGeometry(UInt32 blockCount, UInt32 blockSize) {
    fBlockCount = blockCount;
    fBlockSize = blockSize;
    // One bit per block, all cleared, with a partial last byte rounded up: 9 blocks take (9 + 7) /
    // 8 = 2 bytes. The sum is done in 64 bits, as a count near 2^32 would wrap.
    fBitmap.assign((UInt64(blockCount) + 7) / 8, 0);
  }
  std::vector<UInt8>& Bitmap() { return fBitmap; }
  void SetNextID(UInt32 id) { fNextID = id; }
  ZBTree* Catalog() { return fNewCatalogTree; }

  UInt64 EstimateTreeBytes() override { return 0x10000; }
  OSErr GetTreeParameters(JmTreeParameters* p) override {
    *p = {4096, ZLargeCatalogRecord::GetShared(), 4096, ZLargeExtentsRecord::GetShared()};
    return noErr;
  }
  OSErr GetRootName(HFSUniStr255* name, TextEncoding* encoding) override {
    *name = MiniName(u"Nameless");
    *encoding = 0;
    return noErr;
  }
  // The insert itself finds duplicates: when the parent and name are taken, nothing is added or
  // counted and NoteDuplicateFolder gets the ID. The folder is counted once both of its records
  // are in.
  OSErr AddFolder(const ScanCatalogEntry& entry, const HFSUniStr255& name) override {
    std::vector<UInt8> record = FolderRecord(entry.GetParentID(), name, entry.GetItemID());
    OSErr err = fNewCatalogTree->Insert(record.data(), UInt32(record.size()), nullptr);
    if (err == kBTreeErrDuplicateKey) return NoteDuplicateFolder(entry.GetItemID());
    if (err != noErr) return err;
    record = ThreadRecord(kCatalogFolderThreadRecord, entry.GetItemID(), entry.GetParentID(), name);
    if ((err = fNewCatalogTree->Insert(record.data(), UInt32(record.size()), nullptr))) return err;
    fFolderCount++;
    return noErr;
  }
  OSErr AddFile(const ScanCatalogEntry& entry, const HFSUniStr255& name, UInt32 newID) override {
    std::vector<UInt8> key(kHFSPlusCatalogKeyName + 2 * 255);
    // The buffer has room for the longest name, 255 units of two bytes, and is then cut to the
    // length the builder returns. That length is also the offset of the data behind the key.
    key.resize(BuildHFSPlusCatalogKey(entry.GetParentID(), name.unicode, name.length, key.data()));
    OSErr err = fNewCatalogTree->Search(key.data(), nullptr, nullptr, nullptr);
    // A taken name is no error for a file: the item already there stays, and this one gets no
    // records, no lookup entry and no count.
    if (err == noErr) return noErr;
    if (err != kBTreeErrNotFound) return err;
    // A `newID` of 0 means the file keeps the ID it was scanned with.
    const UInt32 fileID = newID ? newID : entry.GetItemID();
    // Where a real rebuild looks for the file's extents: under the scan's ID.
    extentLookups.push_back({fileID, entry.GetItemID()});
    std::vector<UInt8> record = key;
    // The data after the key is zeroed and then given a type and an ID, so the other fields of the
    // file record read as 0.
    record.resize(key.size() + kHFSPlusFileRecordSize, 0);
    PutBE16(record.data() + key.size() + kCatalogRecordType, kCatalogFileRecord);
    PutBE32(record.data() + key.size() + kHFSPlusFileID, fileID);
    if ((err = fNewCatalogTree->Insert(record.data(), UInt32(record.size()), nullptr))) return err;
    record = ThreadRecord(kCatalogFileThreadRecord, fileID, entry.GetParentID(), name);
    if ((err = fNewCatalogTree->Insert(record.data(), UInt32(record.size()), nullptr))) return err;
    NoteFileAdded(entry, fileID, name);
    fFileCount++;
    return noErr;
  }
  OSErr ReplaceDuplicateFolder(const ScanCatalogEntry& entry, const HFSUniStr255& name) override {
    // Noted before the outcome is known, so the list also holds folders that were turned down.
    replaced.push_back(entry.GetItemID());
    std::vector<UInt8> key(kHFSPlusCatalogKeyName + 2 * 255);
    key.resize(BuildHFSPlusCatalogKey(entry.GetParentID(), name.unicode, name.length, key.data()));
    TreePosition position = 0;
    UInt8* found = nullptr;
    UInt32 length = 0;
    if (OSErr err = fNewCatalogTree->Search(key.data(), &position, &found, &length)) return err;
    // The found record starts with its key, so the ID lies past it. It has to be read before the
    // record is replaced, as it leads to the old thread.
    const UInt32 taken = GetBE32(found + key.size() + kHFSPlusFolderID);
    // A folder that has children keeps its place, and the new one is noted as missing instead;
    // replacing it would leave the children under an ID without a folder.
    if (!FolderIsEmpty(taken)) return NoteMissingFolder(entry.GetItemID());
    std::vector<UInt8> record = FolderRecord(entry.GetParentID(), name, entry.GetItemID());
    if (OSErr err = fNewCatalogTree->ReplaceRecord(position, record.data(), UInt32(record.size()))) return err;
    // The old thread goes before the new one is inserted: if both folders had the same ID, the
    // insert would meet its key. A thread that is not found needs no deleting. The folder count
    // stays, as one folder stands in for another.
    if (fNewCatalogTree->Search(ThreadKey(taken).data(), &position, nullptr, nullptr) == noErr)
      (void)fNewCatalogTree->Delete(position);
    record = ThreadRecord(kCatalogFolderThreadRecord, entry.GetItemID(), entry.GetParentID(), name);
    return fNewCatalogTree->Insert(record.data(), UInt32(record.size()), nullptr);
  }
  // Children have the folder's ID as their key's parent, so they directly follow its thread, and
  // one look at the next record decides. For folder 20, a next key of (20, "a") means a child;
  // (21, "") means none.
  bool FolderIsEmpty(UInt32 folderID) override {
    TreePosition position = 0;
    OSErr err = fNewCatalogTree->Search(ThreadKey(folderID).data(), &position, nullptr, nullptr);
    if (err != noErr && err != kBTreeErrNotFound) return true;
    UInt8* record = nullptr;
    UInt32 length = 0;
    // A position of 0 is taken as lying before the first leaf record, so the walk starts there;
    // otherwise the record after the position is the candidate.
    err = position == 0 ? fNewCatalogTree->FirstLeafRecord(&position, &record, &length, false)
                        : fNewCatalogTree->NextRecord(&position, &record, &length);
    if (err != noErr || record == nullptr) return true;
    // The thread itself sorts first among its children: skip it.
    if (GetBE32(record + kHFSPlusCatalogKeyParentID) == folderID && GetBE16(record + kHFSPlusCatalogKeyNameLength) == 0 &&
        fNewCatalogTree->NextRecord(&position, &record, &length) != noErr)
      return true;
    return record == nullptr || GetBE32(record + kHFSPlusCatalogKeyParentID) != folderID;
  }
  // An existing folder of this name under ID 2, the root folder, is used again, so a second call
  // adds none. A new one goes through AddFolder, which writes both records and counts it, and its
  // ID is kept only once that succeeded.
  OSErr MakeFoundItemsFolder() override {
    const HFSUniStr255 name = MiniName(u"Recovered Items");
    std::vector<UInt8> key(kHFSPlusCatalogKeyName + 2 * 255);
    key.resize(BuildHFSPlusCatalogKey(2, name.unicode, name.length, key.data()));
    UInt8* found = nullptr;
    UInt32 length = 0;
    OSErr err = fNewCatalogTree->Search(key.data(), nullptr, &found, &length);
    if (err == noErr) {
      fFoundItemsFolderID = GetBE32(found + key.size() + kHFSPlusFolderID);
      return noErr;
    }
    if (err != kBTreeErrNotFound) return err;
    UInt32 id = 0;
    if ((err = NewCatalogID(&id))) return err;
    ScanCatalogEntry entry(id, ScanCatalogEntry::kFolder);
    entry.SetParentID(2);
    if ((err = AddFolder(entry, name))) return err;
    fFoundItemsFolderID = id;
    return noErr;
  }
  // Answers the first free name in the found items folder: with 1 and 2 taken, "Recovered Folder
  // 3". MakeFoundItemsFolder must have run, since its ID is the parent searched under. The name is
  // not reserved, so a second call before the folder is added gives the same one.
  OSErr MakeFoundItemName(HFSUniStr255* name, TextEncoding* encoding) override {
    *encoding = 0;
    for (UInt32 n = 1;; n++) {
      const std::string digits = std::to_string(n);
      *name = MiniName(u"Recovered Folder " + std::u16string(digits.begin(), digits.end()));
      std::vector<UInt8> key(kHFSPlusCatalogKeyName + 2 * 255);
      key.resize(BuildHFSPlusCatalogKey(fFoundItemsFolderID, name->unicode, name->length, key.data()));
      const OSErr err = fNewCatalogTree->Search(key.data(), nullptr, nullptr, nullptr);
      if (err == kBTreeErrNotFound) return noErr;
      if (err != noErr) return err;
    }
  }
  // Only the call is noted; FolderRecord leaves the valences at 0 and they stay so.
  OSErr FixFolderValences() override {
    valencesFixed = true;
    return noErr;
  }
  OSErr WriteVolume(bool preview) override {
    // Both sizes are set before the preview test, so they are there even when a real volume is
    // refused.
    fExtentsFileSize = RoundUp(TreeImageBytes(fNewExtentsTree));
    fCatalogFileSize = RoundUp(TreeImageBytes(fNewCatalogTree));
    if (!preview) return paramErr;  // nothing of a real volume is written here
    JMVirtualRebuild* store = GetVirtualRebuild();
    if (store == nullptr) return paramErr;
    for (auto [fileID, size] : {std::pair<UInt32, UInt64>{3, fExtentsFileSize}, {4, fCatalogFileSize}}) {
      // The division is exact, because both sizes were rounded up to whole blocks.
      UInt64 blocks = size / fBlockSize;
      while (blocks > 0) {
        // A run may be shorter than asked for, so the loop goes on with the rest: 10 blocks may
        // come as 6 and then 4. It relies on FindFreeRun giving at least one block and not the
        // same run twice.
        UInt32 first = 0, count = 0;
        if (OSErr err = FindFreeRun(UInt32(blocks), &first, &count)) return err;
        const UInt64 sectors = UInt64(fBlockSize) / 512;
        // Blocks become 512-byte sectors counted from the first block's sector: with 4096-byte
        // blocks, 3 blocks from block 10 are the 24 sectors from 80 on.
        if (OSErr err = store->MapFileRange(fileID, fFirstBlockSector + first * sectors, count * sectors)) return err;
        blocks -= count;
      }
    }
    return noErr;
  }
  OSErr RenameRootForPreview() override {
    renamed = true;
    return noErr;
  }

  // Every folder and file record of the new catalog: (parent, name) -> ID.
  struct Item {
    UInt32 parentID;
    std::u16string name;
    UInt32 id;
    bool folder;
  };
  // Walks the leaf records in key order and passes over the threads, so each folder or file
  // appears once, ordered by parent ID first.
  std::vector<Item> Items() {
    std::vector<Item> items;
    TreePosition position = 0;
    UInt8* record = nullptr;
    UInt32 length = 0;
    OSErr err = fNewCatalogTree->FirstLeafRecord(&position, &record, &length, false);
    while (err == noErr && record) {
      // The key's length field does not count its own two bytes. A 3-unit name has a length of 4 +
      // 2 + 6 = 12, so the data starts at 14.
      const UInt32 keySize = 2 + GetBE16(record);
      const UInt16 type = GetBE16(record + keySize);
      if (type == kCatalogFolderRecord || type == kCatalogFileRecord) {
        std::u16string name;
        for (UInt16 i = 0; i < GetBE16(record + kHFSPlusCatalogKeyNameLength); i++)
          name.push_back(char16_t(GetBE16(record + kHFSPlusCatalogKeyName + 2 * i)));
        items.push_back({GetBE32(record + kHFSPlusCatalogKeyParentID), name,
                         GetBE32(record + keySize + (type == kCatalogFolderRecord ? UInt32(kHFSPlusFolderID) : UInt32(kHFSPlusFileID))),
                         type == kCatalogFolderRecord});
      }
      err = fNewCatalogTree->NextRecord(&position, &record, &length);
    }
    return items;
  }
  // The first item of that name, or none. Each answer is kept for the
  // rebuild's lifetime, so a later Find leaves earlier answers valid.
  const Item* Find(const std::u16string& name) {
    // Items answers a temporary vector that is gone after the loop, so the match is copied into
    // `fFound` before its address is given out. Names are compared exactly, case included.
    for (const Item& item : Items())
      if (item.name == name) return &fFound.emplace_back(item);
    return nullptr;
  }

  std::vector<std::pair<UInt32, UInt32>> extentLookups;  // (file ID written, scan ID its extents are under)
  std::vector<UInt32> replaced;
  bool valencesFixed = false;
  bool renamed = false;

 private:
  std::deque<Item> fFound;  // every answer of Find; a deque keeps them in place

  // With 4096-byte blocks, 65537 bytes become 69632, which is 17 blocks; 0 stays 0. While no block
  // size is set, the unit is 512.
  UInt64 RoundUp(UInt64 bytes) const {
    const UInt64 unit = fBlockSize ? fBlockSize : 512;
    return (bytes + unit - 1) / unit * unit;
  }
  // An empty name sorts before any other under the same parent ID, which puts the thread ahead of
  // the folder's children.
  static std::vector<UInt8> ThreadKey(UInt32 id) {
    std::vector<UInt8> key(kHFSPlusCatalogKeyName);
    key.resize(BuildHFSPlusCatalogKey(id, nullptr, 0, key.data()));
    return key;
  }
  static std::vector<UInt8> FolderRecord(UInt32 parentID, const HFSUniStr255& name, UInt32 id) {
    std::vector<UInt8> record(kHFSPlusCatalogKeyName + 2 * 255);
    record.resize(BuildHFSPlusCatalogKey(parentID, name.unicode, name.length, record.data()));
    // The key's size is kept before the record grows, since the data fields are placed relative to
    // it.
    const size_t keySize = record.size();
    record.resize(keySize + kHFSPlusFolderRecordSize, 0);
    PutBE16(record.data() + keySize + kCatalogRecordType, kCatalogFolderRecord);
    PutBE32(record.data() + keySize + kHFSPlusFolderID, id);
    return record;
  }
  // The type tells a folder's thread from a file's. The parent and name go into the data, not the
  // key, so that an ID leads back to the item's own record; the record's size follows the name's
  // length.
  static std::vector<UInt8> ThreadRecord(UInt16 type, UInt32 id, UInt32 parentID, const HFSUniStr255& name) {
    std::vector<UInt8> record = ThreadKey(id);
    const size_t keySize = record.size();
    record.resize(keySize + HFSPlusThreadRecordSize(name.length), 0);
    UInt8* data = record.data() + keySize;
    PutBE16(data + kCatalogRecordType, type);
    PutBE32(data + kHFSPlusThreadParentID, parentID);
    PutBE16(data + kHFSPlusThreadNameLength, name.length);
    for (UInt16 i = 0; i < name.length; i++) PutBE16(data + kHFSPlusThreadName + 2 * i, name.unicode[i]);
    return record;
  }
};
