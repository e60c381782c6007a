// One pass over the scan catalog tree after the block loop: files whose
// extents were filed get their mark, and items whose parent is a file move
// under a placeholder folder made for that file (one per file).
#include "formats/HFSFormat.h"
#include "foundation/BitMaps.h"
#include "platform/toolbox/ToolboxException.h"
#include "recovery/engine/JmScavenge.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZMemoryBTree.h"

namespace {

// Rewrites one 32-bit field, or byte, of the record the iterator is on.
void ChangeRecord(ZBTree* tree, const ZBTreeIterator& at, UInt32 offset, UInt32 value, bool byte) {
  UInt8* record = nullptr;
  UInt32 length = 0;
  if (OSErr err = at.GetRecord(&record, &length)) ThrowOSErr(err);
  if (offset + (byte ? 1 : 4) > length) return;
  if (byte)
    record[offset] = UInt8(value);
  else
    PutBE32(record + offset, value);
  if (OSErr err = tree->MarkRecordDirty(at.GetPosition())) ThrowOSErr(err);
}

}  // namespace

OSErr JmScavenge::FixParentLinks() {
  if (fCatalogTree == nullptr || fExtentsTree == nullptr) return noErr;
  const UInt32 mapBits = fGeometry.totalBlocks;
  ZBTreeIterator items(fCatalogTree);
  UInt8* record = nullptr;
  UInt32 length = 0;
  while (items.Next(&record, &length)) {
    if (length < ScanCatalogEntry::kFolderSize) continue;
    const UInt32 id = ScanCatalogEntry::ItemIDOf(record);
    const UInt32 parent = ScanCatalogEntry::ParentIDOf(record);
    const bool file = length >= ScanCatalogEntry::kFileSize;

    // The mark: one extent of the item on used blocks is enough.
    const ScanExtentEntry first(id, kDataForkType, 0, 0, 0, 0);
    ZBTreeIterator extents(fExtentsTree, first.Bytes(), ZBTreeIterator::kBefore);
    UInt8* extent = nullptr;
    UInt32 extentLength = 0;
    while (file && extents.Next(&extent, &extentLength)) {
      if (extentLength < ScanExtentEntry::kSize) continue;
      const ScanExtentEntry e = ScanExtentEntry::FromRecord(extent, extentLength);
      if (e.GetFileID() != id) break;
      const UInt64 end = UInt64(e.GetFirstBlock()) + e.GetBlockCount();
      if (end > mapBits || fUsedBlocks.empty()) continue;  // beyond the map: unused
      if (CountSetBits(fUsedBlocks.data(), e.GetFirstBlock(), e.GetBlockCount()) == 0) continue;
      ChangeRecord(fCatalogTree, items, ScanCatalogEntry::kExtentsOnUsedBlocks, 1, true);
      break;
    }

    // A parent that was already replaced.
    bool redirected = false;
    for (const ScanRedirect& r : fRedirects) {
      if (r.oldParentID != parent) continue;
      ChangeRecord(fCatalogTree, items, ScanCatalogEntry::kParentID, r.newParentID, false);
      redirected = true;
      break;
    }
    if (redirected) continue;

    UInt8 key[6];
    ScanCatalogEntry::MakeKey(parent, key);
    UInt8* found = nullptr;
    UInt32 foundLength = 0;
    if (fCatalogTree->Search(key, nullptr, &found, &foundLength) != noErr) continue;
    if (foundLength < ScanCatalogEntry::kFolderSize || ScanCatalogEntry::KindOf(found) != ScanCatalogEntry::kFile)
      continue;
    // IDs come from the disk: a new one past the last ID is not made, and
    // the item keeps its parent.
    if (fHighestID == 0xFFFFFFFF) continue;
    const UInt32 newID = ++fHighestID;
    ScanCatalogEntry placeholder(newID, ScanCatalogEntry::kPlaceholder);
    fCatalogTree->Insert(placeholder.Bytes(), ScanCatalogEntry::kFolderSize, nullptr);
    ChangeRecord(fCatalogTree, items, ScanCatalogEntry::kParentID, newID, false);
    fRedirects.push_back({parent, newID});
  }
  return noErr;
}
