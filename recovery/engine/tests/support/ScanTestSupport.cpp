/*
 * Opens a volume straight from an image file and turns the scan's two trees into ordinary maps
 * that a test can compare. ImageVolume picks the HFS or HFS Plus class from the sector at byte
 * 1024 and keeps both the store and the volume until it is destroyed. ScannedItems and
 * ScannedExtents walk their trees and copy the values out. FindByPath then works on the copied
 * items alone, so its result points into the caller's map and lives no longer than that.
 */
#include "recovery/engine/tests/support/ScanTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <sstream>

#include "formats/HFSFormat.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/io/ZBSDFileIO.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"

namespace scantest {

ImageVolume::ImageVolume(const std::string& path, bool writable) {
  const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) {
    fError = fnfErr;
    return;
  }
  fStore = new ZBSDFileIO(fd, true);
  UInt8 sector[512] = {};
  UInt32 got = 0;
  fStore->ReadAt(sector, 1024, sizeof sector, &got);
  // A wrapper carries the HFS signature too, so the embedded signature has to be looked at as
  // well. The buffer starts zeroed, so a read that delivers nothing leads to the HFS Plus branch.
  const bool hfs = GetBE16(sector) == kHFSSigWord && GetBE16(sector + kMDBEmbedSigWord) != kHFSPlusSigWord;
  if (hfs) {
    ZHFSVolume* volume = nullptr;
    fError = ZHFSVolume::CreateOnIO(&volume, fStore);
    fVolume = volume;
  } else {
    ZHFSPlusVolume* volume = nullptr;
    fError = ZHFSPlusVolume::CreateOnIO(&volume, fStore);
    fVolume = volume;
  }
}

ImageVolume::~ImageVolume() {
  // The volume was created on the store, so it is released first.
  if (fVolume) fVolume->Release();
  if (fStore) fStore->Release();
}

std::map<UInt32, ScannedItem> ScannedItems(const JmScavenge& scan) {
  std::map<UInt32, ScannedItem> items;
  if (scan.GetCatalogTree() == nullptr) return items;
  ZBTreeIterator it(scan.GetCatalogTree());
  UInt8* record;
  UInt32 length;
  while (it.Next(&record, &length)) {
    const ScanCatalogEntry e = ScanCatalogEntry::FromRecord(record, length);
    ScannedItem item;
    item.id = e.GetItemID();
    item.parent = e.GetParentID();
    item.kind = e.GetKind();
    // Placeholders have no name.
    if (item.kind != ScanCatalogEntry::kPlaceholder) item.name = scan.GetName(e.GetNameOffset());
    if (item.kind == ScanCatalogEntry::kFile) {
      item.dataSize = e.GetLogicalSize(kDataForkType);
      item.rsrcSize = e.GetLogicalSize(kResourceForkType);
      item.marked = e.HasExtentsOnUsedBlocks();
    }
    item.position = e.GetPosition();
    // Should an ID come twice, the later record replaces the earlier one.
    items[item.id] = item;
  }
  return items;
}

std::map<std::pair<UInt32, UInt8>, ScannedRuns> ScannedExtents(const JmScavenge& scan) {
  std::map<std::pair<UInt32, UInt8>, ScannedRuns> runs;
  if (scan.GetExtentsTree() == nullptr) return runs;
  ZBTreeIterator it(scan.GetExtentsTree());
  UInt8* record;
  UInt32 length;
  while (it.Next(&record, &length)) {
    const ScanExtentEntry e = ScanExtentEntry::FromRecord(record, length);
    // Runs are appended in the order the tree yields them; nothing sorts them here.
    runs[{e.GetFileID(), e.GetFork()}].push_back({e.GetFirstBlock(), e.GetBlockCount()});
  }
  return runs;
}

std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Walks down one name at a time: for "a/b", the item "a" under the root gives the parent ID under
// which "b" is sought. An empty path gives null, and names must match exactly, case included.
const ScannedItem* FindByPath(const std::map<UInt32, ScannedItem>& items, const std::string& path) {
  UInt32 parent = kHFSRootFolderID;
  const ScannedItem* found = nullptr;
  std::istringstream in(path);
  std::string part;
  while (std::getline(in, part, '/')) {
    found = nullptr;
    for (const auto& [id, item] : items)
      if (item.parent == parent && item.name == U16(part) && item.kind != ScanCatalogEntry::kFolderThread) {
        found = &item;
        break;
      }
    if (found == nullptr) return nullptr;
    parent = found->id;
  }
  return found;
}

}  // namespace scantest
