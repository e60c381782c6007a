// The moves of the template view and the bookkeeping of its location
// fields: which B-tree a sector lies in and which node it is, from the
// special files' extent lists the device keeps.
#include <algorithm>

#include "blockeditor/base/ProbeVolumeOnIO.h"
#include "blockeditor/base/QX64SmartCaption.h"
#include "blockeditor/base/QX64SmartField.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "foundation/ui/ZBusyCursor.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ZBTreeManual.h"
#include "storage/btree/ZIOBTree.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

// Turns requests to move, such as steps, typed locations, node links and menu-like jumps to
// headers, roots and special files, into one absolute sector and hands it to GoToBlock, which asks
// listeners for leave, clamps, loads and announces the change. The reverse direction walks extent
// lists to find the tree and node number of a sector, and feeds the node fields and the link
// moves. The document's current sector is what the fields show, while its last sector is the one a
// move finished on. Sector 0 serves throughout as the answer for no target.
enum { kCatalogTree = 1, kExtentsTree = 2, kAttributesTree = 3 };

}  // namespace

QXTemplateHScroller* QXTemplateView::SectorBar() const { return fScroller != nullptr ? fScroller->GetSectorBar() : nullptr; }

void QXTemplateView::SetBar(UInt64 sector) {
  if (QXTemplateHScroller* bar = SectorBar()) bar->SetValue64(sector);
}

// The sector field wins over the document when the view has one, so moves start from what the
// field holds and not from the document's own number.
UInt64 QXTemplateView::GetBlockFieldValue() const {
  return fSectorField != nullptr ? fSectorField->GetStoredValue() : fDocument.GetCurrentSector();
}

// Moves relative to the field's sector and saturates at both ends instead of wrapping. From sector
// 3 a delta of -5 lands on 0, and a delta of 10 in a 10-sector device lands on 9.
void QXTemplateView::StepBlock(SInt64 delta, Boolean quiet) {
  const UInt64 value = GetBlockFieldValue();
  const UInt64 count = fSectorCount != nullptr ? fSectorCount->GetValue64() : fSectorCountValue;
  UInt64 target = 0;
  // The magnitude is built as -(delta + 1) + 1 because the lowest SInt64 cannot be negated
  // directly. For -5 that gives 4 + 1 = 5.
  if (delta < 0) target = UInt64(-(delta + 1)) + 1 > value ? 0 : value - (UInt64(-(delta + 1)) + 1);
  else target = value + UInt64(delta) < value ? ~UInt64(0) : value + UInt64(delta);
  // A count of 0 means the size is unknown here, and count - 1 would wrap, so this clamp is
  // skipped. ClampBlock later turns such a target into 0.
  if (count > 0 && target > count - 1) target = count - 1;
  GoToBlock(target, quiet);
}

// Returns false only when the move is refused. A request for the sector already loaded still
// returns true, but it refreshes the panes without loading or announcing anything.
Boolean QXTemplateView::GoToBlock(UInt64 sector, Boolean quiet) {
  CommitEdits();
  SInt32 reply = 0;
  // Listeners answer through reply, which starts at 0. With no answer the move is therefore
  // refused, just as it is for a negative reply or for 2.
  BroadcastMessage(msg_OKToChangeSector, &reply);
  if (reply <= 0 || reply == 2) return false;
  UInt64 out = 0;
  // ClampBlock takes a signed sector and reads negatives as 0, so a huge unsigned request is
  // capped first. Otherwise it would jump to the start instead of the end.
  const SInt64 request = sector > UInt64(INT64_MAX) ? INT64_MAX : SInt64(sector);
  if (ClampBlock(request, out)) {
    ZBusyCursor busy(128, true, 12);
    // A fixed node size belongs to the sector being left. GetNodeViewSize prefers it to the
    // device's size, so it has to be dropped before the new sector loads.
    fFixedSizeOn = false;
    fFixedSize = 0;
    fPreviousTemplate = 0;
    // The quiet flag silences only this message. msg_SectorChanged below goes out on quiet moves
    // too.
    if (!quiet) BroadcastMessage(msg_BeforeSectorChange, this);
    SetBar(sector);
    if (GetDevice() != nullptr) LoadBlock(false, 0);
    else ShowMessage(kQXNoDeviceItem);
    // Recorded after the load, because ClampBlock compares the next request with this value to
    // decide whether there is anything to do.
    fDocument.SetLastSector(out);
    BroadcastMessage(msg_SectorChanged, this);
  } else if (GetDevice() != nullptr) {
    RefreshPanes();
  } else {
    ShowMessage(kQXNoDeviceItem);
  }
  return true;
}

// Puts the usable sector in out and returns whether it differs from the last one. The fields are
// touched only when it does, though out is set in both cases. With a count of 100, a request for
// 250 gives 99, and with a count of 0 every request gives 0.
Boolean QXTemplateView::ClampBlock(SInt64 sector, UInt64& out) {
  const UInt64 count = fSectorCount != nullptr ? fSectorCount->GetValue64() : fSectorCountValue;
  UInt64 value = sector < 0 ? 0 : UInt64(sector);
  if (count > 0 && value > count - 1) value = count - 1;
  if (count == 0) value = 0;
  out = value;
  // The comparison is with the last sector, not the current one. SyncLocationFields may already
  // have made a typed sector current, and that sector must still count as a change.
  if (value == fDocument.GetLastSector()) return false;
  if (fSectorField != nullptr) fSectorField->SetValue64(value);
  else fDocument.SetCurrentSector(value);
  UInt64 block = 0;
  if (IsInEditor() && fBlockField != nullptr && SectorToBlock(value, &block)) fBlockField->SetValue64(block);
  return true;
}

void QXTemplateView::SetBlockCount(UInt64 count) {
  fSectorCountValue = count;
  if (fSectorCount != nullptr) fSectorCount->SetValue64(count);
  if (fSectorField != nullptr) {
    // Ranges are inclusive, so the top is count - 1. An empty device gets 0 to 0, since 0 - 1
    // would wrap to the largest number.
    fSectorField->SetRange(0, count > 0 ? count - 1 : 0);
    fSectorField->SetValue64(0);
  }
  if (fBlockField != nullptr) {
    const UInt32 blocks = GetVolumeBlockCount();
    fBlockField->SetRange(0, blocks > 0 ? blocks - 1 : 0);
  }
  if (QXTemplateHScroller* bar = SectorBar()) bar->SetMaxValue64(count > 0 ? count - 1 : 0);
}

// Gives a count only when the document's I/O is at volume level and the file system is known. HFS
// Plus keeps a 32-bit count in its volume header, HFS a 16-bit one in its master directory block.
UInt32 QXTemplateView::GetVolumeBlockCount() {
  auto* editorIO = dynamic_cast<QXAbstractIO*>(fDocument.GetIO());
  QXDevice* device = GetDevice();
  if (editorIO == nullptr || !editorIO->IsVolumeLevel() || device == nullptr) return 0;
  if (device->GetFileSystemKind() == kQXFileSystemHFSPlus) return GetBE32(device->GetVolumeHeader() + kVHTotalBlocks);
  if (device->GetFileSystemKind() == kQXFileSystemHFS) return GetBE16(device->GetMasterDirectoryBlock() + kMDBNmAlBlks);
  return 0;
}

// An allocation block size that fails the usable check comes back as 0. Callers take 0 as a reason
// to stop, so a damaged header never reaches their arithmetic.
UInt32 QXTemplateView::VolumeBlockSize() {
  QXDevice* device = GetDevice();
  if (device == nullptr) return 0;
  UInt32 size = 0;
  if (device->GetFileSystemKind() == kQXFileSystemHFSPlus) size = GetBE32(device->GetVolumeHeader() + kVHBlockSize);
  if (device->GetFileSystemKind() == kQXFileSystemHFS) size = GetBE32(device->GetMasterDirectoryBlock() + kMDBAlBlkSiz);
  return QXIsUsableBlockSize(size) ? size : 0;
}

// After a key in a location field: the fields as typed so far.
void QXTemplateView::SyncLocationFields() {
  // A missing, disabled or empty field counts as not typed and leaves the value alone. This keeps
  // an emptied field from being read as a request for 0.
  auto typed = [](QX64SmartField* field, UInt64* value) {
    if (field == nullptr || !field->IsEnabled()) return false;
    Str255 text;
    field->GetDescriptor(text);
    if (text[0] == 0) return false;
    *value = field->GetValue64();
    return true;
  };
  // Starts from the current sector, so an untyped sector field looks unchanged. The sector is
  // tried first, then the block, then the node, and the first one that differs decides the other
  // fields.
  UInt64 s = fDocument.GetCurrentSector();
  typed(fSectorField, &s);
  UInt64 currentBlock = 0;
  const Boolean hasBlock = SectorToBlock(fDocument.GetCurrentSector(), &currentBlock);
  if (s != fDocument.GetCurrentSector()) {
    // The typed sector becomes the current one (and the target of a
    // following write) before any reload.
    fDocument.SetCurrentSector(s);
    UInt64 block = 0;
    if (fBlockField != nullptr) fBlockField->SetValue64(SectorToBlock(s, &block) ? block : 0);
    UpdateNodeFields(s);
    return;
  }
  UInt64 a = 0;
  // Block numbers are compared, not sectors, because a block can span several sectors. An
  // untouched block field must not pull the current sector back to the start of its block. If the
  // current sector lies in no block, whatever block is typed counts as new.
  if (typed(fBlockField, &a) && (!hasBlock || a != currentBlock)) {
    fDocument.SetCurrentSector(BlockToSector(UInt32(a)));
    if (fSectorField != nullptr) fSectorField->SetValue64(fDocument.GetCurrentSector());
    UpdateNodeFields(fDocument.GetCurrentSector());
    return;
  }
  UInt64 n = 0;
  if (!typed(fNodeField, &n)) return;
  // Here s still equals the current sector. If that sector lies in no tree, the target stays as it
  // is and the check below returns without a change.
  UInt64 target = s;
  if (IsExtentsBlock(fDocument.GetCurrentSector())) target = ExtentsNodeToSector(UInt32(n));
  else if (IsCatalogBlock(fDocument.GetCurrentSector())) target = CatalogNodeToSector(UInt32(n));
  else if (IsAttributesBlock(fDocument.GetCurrentSector())) target = AttributesNodeToSector(UInt32(n));
  if (target == fDocument.GetCurrentSector()) return;
  fDocument.SetCurrentSector(target);
  if (fSectorField != nullptr) fSectorField->SetValue64(target);
  UInt64 block = 0;
  if (fBlockField != nullptr && SectorToBlock(target, &block)) fBlockField->SetValue64(block);
}

// Disabling the node field outside a tree also keeps SyncLocationFields from reading it. Name
// items 1 to 3 come from FindTree, and 4 is the text for no tree.
void QXTemplateView::UpdateNodeFields(UInt64 sector) {
  if (fNodeField == nullptr) return;
  TreeHit hit;
  if (FindTree(sector, &hit)) {
    fNodeField->SetRange(0, hit.count > 0 ? hit.count - 1 : 0);
    fNodeField->SetValue64(hit.node);
    fNodeField->Enable();
    if (fNodeCount != nullptr) fNodeCount->SetValue64(hit.count);
    SetStaticText(kQXTreeNamePaneID, kQXTreeNamesID, hit.nameItem);
  } else {
    fNodeField->SetValue64(0);
    fNodeField->Disable();
    if (fNodeCount != nullptr) fNodeCount->SetValue64(0);
    SetStaticText(kQXTreeNamePaneID, kQXTreeNamesID, 4);
  }
}

// Writes hit only when a tree is found, so callers must look at the result first. The catalog is
// tried before the extents tree, and that before the attributes tree.
Boolean QXTemplateView::FindTree(UInt64 sector, TreeHit* hit) {
  QXDevice* device = GetDevice();
  if (device == nullptr) return false;
  Boolean found = false;
  UInt32 node = 0;
  if (IsCatalogBlock(sector, &node)) {
    *hit = {node, CountCatalogNodes(), device->GetCatalogNodeSize(), 1};
    found = true;
  } else if (IsExtentsBlock(sector, &node)) {
    *hit = {node, CountExtentsNodes(), device->GetExtentsNodeSize(), 2};
    found = true;
  } else if (IsAttributesBlock(sector, &node)) {
    *hit = {node, CountAttributesNodes(), device->GetAttributesNodeSize(), 3};
    found = true;
  }
  return found;
}

// HFS Plus: the running total counts allocation blocks (or sectors, as the
// extents file's rule has it) up to the sector's block. A node size that no
// volume can have makes the tree absent: nothing divides by it.
Boolean QXTemplateView::HFSPlusTreeNode(QXExtentList list, UInt32 nodeSize, UInt64 sector, Boolean countSectors,
                                        UInt32* outNode) {
  const UInt32 blockSize = VolumeBlockSize();
  if (list == nullptr || blockSize == 0 || !QXIsUsableNodeSize(nodeSize)) return false;
  UInt64 a = 0;
  // A sector outside the allocation blocks has no block number and so cannot lie in a tree.
  if (!SectorToBlock(sector, &a)) return false;
  const UInt32 pairs = QXExtentPairCount(list, false);
  UInt64 total = 0;
  for (UInt32 i = 0; i < pairs; ++i) {
    const LargeExtentPair pair = GetLargeExtents(list)[i];
    const UInt64 first = pair.startBlock, count = pair.blockCount;
    // The range is half open, and the 64-bit sum cannot overflow even for an extent at the top of
    // the 32-bit block range.
    if (a >= first && a < first + count) {
      if (countSectors) total += sector - BlockToSector(pair.startBlock);
      else total += a - first;
      // Take 4096-byte blocks, 8192-byte nodes and extents of 4 blocks at 100 and 4 at 200. Block
      // 201 has 4 + 1 = 5 blocks before it in the file, and 5 * 4096 / 8192 gives node 2. When
      // counting sectors, the divisor is the node's size in sectors, here 16.
      const UInt64 node = countSectors ? total / (nodeSize / 512) : total * blockSize / nodeSize;
      if (node > 0xFFFFFFFFull) return false;
      if (outNode != nullptr) *outNode = UInt32(node);
      return true;
    }
    total += countSectors ? count * (blockSize / 512) : count;
  }
  return false;
}

// An HFS node fills one 512-byte sector, so the sector's position within the tree file is the node
// number itself. With 1024-byte blocks and an extent starting at block 10, the second sector of
// block 11 is node 3.
Boolean QXTemplateView::HFSTreeNode(QXExtentList list, UInt64 sector, UInt32* outNode) {
  const UInt32 blockSize = VolumeBlockSize();
  if (list == nullptr || blockSize == 0) return false;
  UInt64 a = 0;
  if (!SectorToBlock(sector, &a)) return false;
  const UInt32 pairs = QXExtentPairCount(list, true);
  UInt64 total = 0;
  for (UInt32 i = 0; i < pairs; ++i) {
    const SmallExtentPair pair = GetSmallExtents(list)[i];
    if (a >= pair.startBlock && a < UInt64(pair.startBlock) + pair.blockCount) {
      total += sector - BlockToSector(pair.startBlock);
      if (total > 0xFFFFFFFFull) return false;
      if (outNode != nullptr) *outNode = UInt32(total);
      return true;
    }
    total += UInt64(pair.blockCount) * (blockSize / 512);
  }
  return false;
}

// Passes false for countSectors, so on HFS Plus the position is taken in allocation blocks.
// HFSTreeNode gets no node size, so for HFS the check is made here. The node is written only on
// success, and outNode may be null.
Boolean QXTemplateView::IsCatalogBlock(UInt64 sector, UInt32* outNode) {
  QXDevice* device = GetDevice();
  if (device == nullptr) return false;
  if (device->GetFileSystemKind() == kQXFileSystemHFSPlus)
    return HFSPlusTreeNode(device->GetHFSPlusCatalogExtents(), device->GetCatalogNodeSize(), sector, false, outNode);
  if (device->GetFileSystemKind() == kQXFileSystemHFS && QXIsUsableNodeSize(device->GetCatalogNodeSize()))
    return HFSTreeNode(device->GetHFSCatalogExtents(), sector, outNode);
  return false;
}

// Unlike the catalog, the HFS Plus extents file is counted in sectors, hence the true passed for
// countSectors.
Boolean QXTemplateView::IsExtentsBlock(UInt64 sector, UInt32* outNode) {
  QXDevice* device = GetDevice();
  if (device == nullptr) return false;
  if (device->GetFileSystemKind() == kQXFileSystemHFSPlus)
    return HFSPlusTreeNode(device->GetHFSPlusExtentsFileExtents(), device->GetExtentsNodeSize(), sector, true, outNode);
  if (device->GetFileSystemKind() == kQXFileSystemHFS && QXIsUsableNodeSize(device->GetExtentsNodeSize()))
    return HFSTreeNode(device->GetHFSExtentsFileExtents(), sector, outNode);
  return false;
}

// HFS has no attributes file, so the answer is false for anything but HFS Plus.
Boolean QXTemplateView::IsAttributesBlock(UInt64 sector, UInt32* outNode) {
  QXDevice* device = GetDevice();
  if (device == nullptr || device->GetFileSystemKind() != kQXFileSystemHFSPlus) return false;
  return HFSPlusTreeNode(device->GetAttributesFileExtents(), device->GetAttributesNodeSize(), sector, false, outNode);
}

Boolean QXTemplateView::IsBTreeBlock(UInt64 sector) {
  return IsCatalogBlock(sector) || IsExtentsBlock(sector) || IsAttributesBlock(sector);
}

Boolean QXTemplateView::IsCurrentBlockInBTree() { return IsBTreeBlock(GetBlockFieldValue()); }

// The sector only selects the tree. The result is a sector number as well, or 0 when the given
// sector lies in no tree.
UInt64 QXTemplateView::NodeToBlock(UInt32 node, UInt64 sector) {
  if (IsCatalogBlock(sector)) return CatalogNodeToSector(node);
  if (IsExtentsBlock(sector)) return ExtentsNodeToSector(node);
  if (IsAttributesBlock(sector)) return AttributesNodeToSector(node);
  return 0;
}

// Sums the nodes that fit in the listed extents. With 4096-byte blocks and 8192-byte nodes,
// extents of 6 and 2 blocks give 3 + 1 = 4. The sum is capped at the largest 32-bit number instead
// of being cut off.
UInt32 QXTemplateView::CountNodes(QXExtentList list, Boolean isHFS, UInt32 nodeSize) {
  const UInt32 blockSize = VolumeBlockSize();
  if (list == nullptr || blockSize == 0 || !QXIsUsableNodeSize(nodeSize)) return 0;
  UInt64 nodes = 0;
  const UInt32 pairs = QXExtentPairCount(list, isHFS);
  for (UInt32 i = 0; i < pairs; ++i) {
    const UInt64 count = isHFS ? GetSmallExtents(list)[i].blockCount : GetLargeExtents(list)[i].blockCount;
    nodes += count * blockSize / nodeSize;
  }
  return UInt32(std::min<UInt64>(nodes, 0xFFFFFFFFull));
}

UInt32 QXTemplateView::CountCatalogNodes() {
  QXDevice* device = GetDevice();
  if (device == nullptr) return 0;
  if (device->GetFileSystemKind() == kQXFileSystemHFSPlus)
    return CountNodes(device->GetHFSPlusCatalogExtents(), false, device->GetCatalogNodeSize());
  if (device->GetFileSystemKind() == kQXFileSystemHFS)
    return CountNodes(device->GetHFSCatalogExtents(), true, device->GetCatalogNodeSize());
  return 0;
}

UInt32 QXTemplateView::CountExtentsNodes() {
  QXDevice* device = GetDevice();
  if (device == nullptr) return 0;
  if (device->GetFileSystemKind() == kQXFileSystemHFSPlus)
    return CountNodes(device->GetHFSPlusExtentsFileExtents(), false, device->GetExtentsNodeSize());
  if (device->GetFileSystemKind() == kQXFileSystemHFS)
    return CountNodes(device->GetHFSExtentsFileExtents(), true, device->GetExtentsNodeSize());
  return 0;
}

UInt32 QXTemplateView::CountAttributesNodes() {
  QXDevice* device = GetDevice();
  if (device == nullptr || device->GetFileSystemKind() != kQXFileSystemHFSPlus) return 0;
  return CountNodes(device->GetAttributesFileExtents(), false, device->GetAttributesNodeSize());
}

namespace {

// The found flag separates an empty list from one that really starts at block 0, as both return 0.
UInt64 FirstBlockOf(QXExtentList list, Boolean isHFS, Boolean* found) {
  *found = false;
  if (QXExtentPairCount(list, isHFS) == 0) return 0;
  *found = true;
  return isHFS ? GetSmallExtents(list)[0].startBlock : GetLargeExtents(list)[0].startBlock;
}

}  // namespace

// The header is node 0 of its tree, so it sits where the file's first extent begins. The 0
// returned for a missing tree makes GoToHeader and GoToRoot beep.
UInt64 QXTemplateView::GetCatalogHeaderBlock() {
  QXDevice* device = GetDevice();
  if (device == nullptr) return 0;
  Boolean found = false;
  UInt64 block = 0;
  if (device->GetFileSystemKind() == kQXFileSystemHFSPlus) block = FirstBlockOf(device->GetHFSPlusCatalogExtents(), false, &found);
  else if (device->GetFileSystemKind() == kQXFileSystemHFS) block = FirstBlockOf(device->GetHFSCatalogExtents(), true, &found);
  return found ? BlockToSector(UInt32(block)) : 0;
}

UInt64 QXTemplateView::GetExtentsHeaderBlock() {
  QXDevice* device = GetDevice();
  if (device == nullptr) return 0;
  Boolean found = false;
  UInt64 block = 0;
  if (device->GetFileSystemKind() == kQXFileSystemHFSPlus) block = FirstBlockOf(device->GetHFSPlusExtentsFileExtents(), false, &found);
  else if (device->GetFileSystemKind() == kQXFileSystemHFS) block = FirstBlockOf(device->GetHFSExtentsFileExtents(), true, &found);
  return found ? BlockToSector(UInt32(block)) : 0;
}

UInt64 QXTemplateView::GetAttributesHeaderBlock() {
  QXDevice* device = GetDevice();
  if (device == nullptr || device->GetFileSystemKind() != kQXFileSystemHFSPlus) return 0;
  Boolean found = false;
  const UInt64 block = FirstBlockOf(device->GetAttributesFileExtents(), false, &found);
  return found ? BlockToSector(UInt32(block)) : 0;
}

Boolean QXTemplateView::HasAttributesFile() {
  QXDevice* device = GetDevice();
  return device != nullptr && device->GetFileSystemKind() == kQXFileSystemHFSPlus &&
         QXExtentPairCount(device->GetAttributesFileExtents(), false) > 0;
}

// The scroll bar follows only if the move was not refused.
void QXTemplateView::MoveTo(UInt64 sector) {
  if (GoToBlock(sector, false)) SetBar(sector);
}

// No tree starts at sector 0 (the volume's header lies there): 0 is a tree
// the volume lacks, and the move goes nowhere.
void QXTemplateView::GoToHeader(UInt64 sector) {
  if (sector == 0) {
    Beep();
    return;
  }
  MoveTo(sector);
}

// Reads the header sector from the I/O, takes the root's node number from it and converts that in
// the named tree. The view's own buffer is not used, so this works from whatever sector is
// showing.
void QXTemplateView::GoToRoot(UInt64 headerSector, int tree) {
  if (fDocument.GetIO() == nullptr || GetDevice() == nullptr) return;
  if (headerSector == 0) {
    Beep();
    return;
  }
  UInt8 header[512] = {};
  UInt32 done = 0;
  const UInt64 sectorSize = GetDevice()->GetSectorSize();
  // Keeps the byte offset from wrapping in 64 bits, which would read some unrelated place near the
  // start.
  if (sectorSize == 0 || headerSector > ~UInt64(0) / sectorSize) return;
  // A short read is treated like an error, because the rest of the header would still be zeros and
  // give a false root of 0.
  if (fDocument.GetIO()->ReadAt(header, headerSector * sectorSize, sizeof header, &done) != noErr || done != sizeof header) {
    Beep();
    return;
  }
  const UInt32 root = GetBE32(header + kHeaderRecordOffset + kHdrRootNode);
  UInt64 target = 0;
  if (tree == kCatalogTree) target = CatalogNodeToSector(root);
  if (tree == kExtentsTree) target = ExtentsNodeToSector(root);
  if (tree == kAttributesTree) target = AttributesNodeToSector(root);
  // A root past its file converts to nothing: no move.
  if (target == 0 || !IsBTreeBlock(target)) {
    Beep();
    return;
  }
  MoveTo(target);
}

void QXTemplateView::GoToExtentsHeader() { GoToHeader(GetExtentsHeaderBlock()); }
void QXTemplateView::GoToCatalogHeader() { GoToHeader(GetCatalogHeaderBlock()); }
void QXTemplateView::GoToAttributesHeader() { GoToHeader(GetAttributesHeaderBlock()); }
void QXTemplateView::GoToExtentsRoot() { GoToRoot(GetExtentsHeaderBlock(), kExtentsTree); }
void QXTemplateView::GoToCatalogRoot() { GoToRoot(GetCatalogHeaderBlock(), kCatalogTree); }
void QXTemplateView::GoToAttributesRoot() { GoToRoot(GetAttributesHeaderBlock(), kAttributesTree); }

// Reads the working buffer, so a link edited but not yet written is the one followed. A buffer too
// short for the link gives 0, the same as no link, since node 0 is the header and nothing links to
// it.
UInt32 QXTemplateView::ReadNodeLink(UInt32 offset) const {
  if (fDocument.GetWorkingSize() < offset + 4) return 0;
  return GetBE32(fDocument.GetWorking() + offset);
}

Boolean QXTemplateView::HasNextNode() const { return ReadNodeLink(kNodeForwardLink) != 0; }
Boolean QXTemplateView::HasPreviousNode() const { return ReadNodeLink(kNodeBackwardLink) != 0; }
// The node kind is a signed byte, -1 for a leaf, so it is cast before the comparison. The size
// check keeps the read inside the buffer.
Boolean QXTemplateView::CanGoToParent() const {
  return fDocument.GetWorkingSize() > kNodeKind && SInt8(fDocument.GetWorking()[kNodeKind]) != kBTHeaderNode;
}

// A link is a node number within its own tree, so the tree holding the current sector decides how
// it becomes a sector.
void QXTemplateView::GoToLinkedNode(UInt32 linkOffset) {
  const UInt32 link = ReadNodeLink(linkOffset);
  const UInt64 sector = GetBlockFieldValue();
  UInt64 target = 0;
  if (link != 0 && IsCatalogBlock(sector)) target = CatalogNodeToSector(link);
  else if (link != 0 && IsExtentsBlock(sector)) target = ExtentsNodeToSector(link);
  // No link, an attributes node, or a link past its file.
  if (target == 0) {
    Beep();
    return;
  }
  MoveTo(target);
}

void QXTemplateView::GoToNextNode() { GoToLinkedNode(kNodeForwardLink); }
void QXTemplateView::GoToPreviousNode() { GoToLinkedNode(kNodeBackwardLink); }

// A node with neither neighbour goes to its tree's header. For other index and leaf nodes of the
// catalog and extents trees, the volume is probed and its B-tree is asked for the parent. Node 0
// is the header and has no parent, so nothing happens there.
void QXTemplateView::GoToParentNode() {
  const UInt64 sector = GetBlockFieldValue();
  UInt32 node = 0;
  int tree = 0;
  if (IsCatalogBlock(sector, &node)) tree = kCatalogTree;
  else if (IsExtentsBlock(sector, &node)) tree = kExtentsTree;
  else if (IsAttributesBlock(sector, &node)) tree = kAttributesTree;
  if (tree == 0 || node == 0 || fDocument.GetWorkingSize() <= kNodeKind) return;
  // The root is alone on its level, so both of its links are 0, and the header is what points to
  // it.
  if (ReadNodeLink(kNodeForwardLink) == 0 && ReadNodeLink(kNodeBackwardLink) == 0) {
    if (tree == kCatalogTree) GoToCatalogHeader();
    if (tree == kExtentsTree) GoToExtentsHeader();
    if (tree == kAttributesTree) GoToAttributesHeader();
    return;
  }
  const SInt8 kind = SInt8(fDocument.GetWorking()[kNodeKind]);
  if ((kind != kBTIndexNode && kind != kBTLeafNode) || tree == kAttributesTree || fDocument.GetIO() == nullptr) return;
  QXVolumeProbe probe;
  OSErr err = noErr;
  try {
    err = ProbeVolumeOnIO(fDocument.GetIO(), &probe);
  } catch (const ToolboxException&) {
    err = paramErr;
  }
  if (err != noErr) {
    // A failed probe may still have filled in the volume, so it is released on this path as well
    // as on the normal one.
    if (probe.volume != nullptr) probe.volume->Release();
    return;
  }
  UInt64 target = 0;
  ZIOBTree* btree = tree == kCatalogTree ? probe.catalogTree : probe.extentsTree;
  ZBTreeManual* manual = nullptr;
  // The node is checked against 16 bits before the cast to BTreeNodeNumber, which keeps a larger
  // number from naming the wrong node.
  if (btree != nullptr && node <= 0xFFFF && ZBTreeManual::Create(&manual, btree) == noErr && manual != nullptr) {
    TreePosition position = 0;
    err = manual->GetParentNode(BTreeNodeNumber(node), &position);
    // The node number sits above the low 16 bits of the position, so 0x00050003 gives node 5. The
    // old sector tells NodeToBlock which tree that number belongs to.
    if (err == noErr) target = NodeToBlock(UInt32(position >> 16), sector);
  } else {
    err = paramErr;
  }
  // The helper was made on a tree that came with the probed volume, so it goes before the volume
  // is released.
  delete manual;
  if (probe.volume != nullptr) probe.volume->Release();
  if (err != noErr || target == 0) {
    Beep();
    return;
  }
  GoToBlock(target, false);
}

// A volume without a startup file leaves the view where it is, with no beep.
void QXTemplateView::GoToStartupFile() {
  QXDevice* device = GetDevice();
  if (device == nullptr || QXExtentPairCount(device->GetStartupFileExtents(), false) == 0) return;
  MoveTo(BlockToSector(GetLargeExtents(device->GetStartupFileExtents())[0].startBlock));
}

void QXTemplateView::GoToAllocationFile() {
  QXDevice* device = GetDevice();
  if (device == nullptr || QXExtentPairCount(device->GetAllocationFileExtents(), false) == 0) return;
  MoveTo(BlockToSector(GetLargeExtents(device->GetAllocationFileExtents())[0].startBlock));
}

// Only notes the sector and starts the idle calls. A second request before the next one replaces
// the first, so just the latest move is made.
void QXTemplateView::GoToBlockLater(UInt64 sector) {
  fPendingSector = sector;
  StartRepeating();
}

void QXTemplateView::SpendTime(const EventRecord&) {
  // Stopping first makes this a single shot, even if the move below throws.
  StopRepeating();
  if (GoToBlock(fPendingSector, false)) SetBar(fPendingSector);
  // GoToBlock does not load when the sector equals the last one, so this load covers that case.
  if (GetDevice() != nullptr) LoadBlock(false, 0);
}
