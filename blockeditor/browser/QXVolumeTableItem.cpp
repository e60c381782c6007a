/*
 * Implements the rows of an outline table that shows a mounted volume with its folders and files,
 * from listing and drawing to copying and dragging. Expanding a row lists its folder through an
 * enumerator and inserts child rows in name order. Each row remembers dates and, for folders, an
 * item count, and Resynchronize compares these with the catalog to decide which rows to remove,
 * rename or add. Rows reach the volume's information through the volume row above them. DrawCell
 * draws nothing until FinishCreate has found the window's header, and the name rectangle it leaves
 * behind steers clicks, drags and drops.
 */
#include "blockeditor/browser/QXVolumeTableItem.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "appframework/AlertsAndErrors.h"
#include "appframework/FileUtilities.h"
#include "blockeditor/base/QXEditorUtilities.h"
#include "blockeditor/base/QXItemUtilities.h"
#include "blockeditor/browser/QXDiskOutlineTable.h"
#include "blockeditor/browser/QXDiskWindow.h"
#include "blockeditor/browser/QXDiskWindowHeader.h"
#include "blockeditor/browser/QXVolumeInfo.h"
#include "blockeditor/sector/QXEditorOpeners.h"
#include "devices/CopyObjectTree.h"
#include "devices/VolumeLocation.h"
#include "devices/ZCarbonFileEnumerator.h"
#include "devices/ZPartitionDriver.h"
#include "foundation/NumberFormatting.h"
#include "foundation/PascalStrings.h"
#include "foundation/ui/TextMeasuring.h"
#include "foundation/ui/ZBusyCursor.h"
#include "platform/events/EventModifiers.h"
#include "platform/events/Events.h"
#include "platform/events/Mouse.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/text/CFString.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Painter.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/UDrawingState.h"
#include "platform/text/ShownText.h"
#include "ui/VolumeLocationText.h"

namespace {

constexpr SInt16 kBrowserTextsID = 267;
constexpr SInt16 kListingCursorID = 128;
// In ticks of a sixtieth of a second, so a fifth of a second.
constexpr UInt32 kListingFrameTicks = 12;
constexpr ResType kMemoryLevelsType = FourCC("DNTM");
constexpr ResID kMemoryLevelsID = 128;
// The three generic icons stand in when the item's own icon is not wanted or cannot be had.
constexpr SInt16 kGenericVolumeIcon = 3997;
constexpr SInt16 kGenericFolderIcon = 3999;
constexpr SInt16 kGenericFileIcon = 4000;
constexpr SInt16 kIconSize = 16;
constexpr SInt16 kNameGap = 4;
constexpr SInt16 kSeparatorInset = 6;
constexpr SInt16 kNameEndGap = 3;
// A cell between a volume's name and its place.
constexpr SInt16 kPlaceGap = 8;
// Copies of dropped or pasted items: every settable field, at most 100
// levels deep, a copy beside an item of the same name under another name.
constexpr FSCatalogInfoBitmap kCopyParts = 0x3FFFF;
constexpr UInt32 kCopyDepth = 100;
constexpr UInt32 kCopyOptions = 1;
constexpr FlavorType kHFSFlavor = FourCC("hfs ");
// How far the mouse moves on a selected row's name before it drags.
constexpr SInt32 kDragSlop = 3;

QXMemoryLevels sLevels;
// Set while an expansion walks everything below a row; the walk's own
// expansions start no walk of theirs and remove no rows.
Boolean sDeepExpanding = false;
// Set when the walk met its volume offline: it expands nothing more.
Boolean sWalkOffline = false;

std::string ItemText(SInt16 index) {
  Str255 text;
  // Cleared first, so a text that is not found comes back empty instead of as stray bytes.
  text[0] = 0;
  GetIndString(text, kBrowserTextsID, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void ToPascal(const std::string& text, Str255 out) {
  // A Pascal string's length is one byte, so longer text is cut at 255 bytes.
  const size_t n = std::min<size_t>(text.size(), 255);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

// Reads the two levels when a row is made, until both differ from 0xFFFFFFFF. The current resource
// file is asked before the others. A resource that is absent or shorter than 8 bytes changes
// nothing, and the next row made tries again.
void ReadMemoryLevels() {
  if (sLevels.warning != 0xFFFFFFFF && sLevels.minimum != 0xFFFFFFFF) return;
  Handle levels = Get1Resource(kMemoryLevelsType, kMemoryLevelsID);
  if (levels == nullptr) levels = GetResource(kMemoryLevelsType, kMemoryLevelsID);
  if (levels == nullptr || GetHandleSize(levels) < 8) return;
  const UInt8* p = reinterpret_cast<const UInt8*>(*levels);
  // Two big-endian words put together byte by byte, so the processor's byte order does not matter:
  // 00 10 00 00 gives 1,048,576.
  sLevels.warning = UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
  sLevels.minimum = UInt32(p[4]) << 24 | UInt32(p[5]) << 16 | UInt32(p[6]) << 8 | p[7];
}

// A negative size becomes 0; cast as it is, it would look like nearly 4 GB free and pass the
// memory checks.
UInt32 FreeMemory() { return UInt32(std::max<Size>(0, FreeMem())); }


// The Unicode name of a Mac OS Roman short name, for rows whose
// catalog cannot be asked.
void RomanToUnicode(ConstStr255Param name, HFSUniStr255& out) {
  CFStringRef s = CFStringCreateWithPascalString(kCFAllocatorDefault, name, kCFStringEncodingMacRoman);
  out.length = 0;
  // The length is already 0 here, so a failed conversion gives an empty name.
  if (s == nullptr) return;
  out.length = UInt16(std::min<CFIndex>(CFStringGetLength(s), 255));
  CFStringGetCharacters(s, CFRangeMake(0, out.length), out.unicode);
  CFRelease(s);
}

// The 'hfs ' flavor: type, creator and flags (0 here), then the item's
// location, 80 bytes at fixed offsets.
constexpr Size kHFSFlavorSize = 80;
// Takes the volume from bytes 10 and 11, the parent ID from 12 to 15 and the name from 16 to 79. A
// length byte above 63 cannot be a name that fits an FSSpec, so it is refused, after the volume
// and parent have been written to the output.
Boolean UnpackHFSFlavor(const UInt8 (&data)[kHFSFlavorSize], FSSpec& out) {
  std::memcpy(&out.vRefNum, data + 10, sizeof out.vRefNum);
  std::memcpy(&out.parID, data + 12, sizeof out.parID);
  if (data[16] > 63) return false;
  std::memcpy(out.name, data + 16, 64);
  return true;
}

// The size is checked before the read and again after it, so UnpackHFSFlavor works only on a full
// record. Any other size makes the item unacceptable.
Boolean ReadHFSFlavor(DragRef drag, DragItemRef item, FSSpec& out) {
  Size size = 0;
  if (GetFlavorDataSize(drag, item, kHFSFlavor, &size) != noErr || size != kHFSFlavorSize) return false;
  UInt8 data[kHFSFlavorSize] = {};
  if (GetFlavorData(drag, item, kHFSFlavor, data, &size, 0) != noErr || size != kHFSFlavorSize) return false;
  return UnpackHFSFlavor(data, out);
}

}  // namespace

// ---- Texts -----------------------------------------------------------------

std::string VolumeSizeText(UInt64 totalBytes, UInt64 freeBytes) {
  // Whole megabytes of 1,048,576 bytes; what is left over is dropped.
  const UInt64 totalMB = totalBytes >> 20;
  const UInt64 freeMB = freeBytes >> 20;
  // A total of 0 (a damaged or tiny volume) is no share at all: the same
  // text as a full volume, never a division by zero.
  const double share = totalMB == 0 ? 0.0 : double(freeMB) / double(totalMB);
  // Less than 1 MB free also ends here, because the shift has already made it 0.
  if (share == 0.0) return ItemText(kQXNoFreeSpaceText);
  char freeText[64], totalText[64], shareText[32];
  std::string unit;
  // Gigabytes here are 1,000 of those megabytes. A total of 10,737,418,240 bytes is 10,240 MB and
  // shows as 10.24; with 2,560 MB free the line gives 2.56 and 25.00%.
  if (totalMB > 1000) {
    std::snprintf(freeText, sizeof freeText, "%.2lf", double(freeMB) / 1000.0);
    std::snprintf(totalText, sizeof totalText, "%.2lf", double(totalMB) / 1000.0);
    unit = ItemText(kQXGigabytesText);
  } else {
    std::snprintf(freeText, sizeof freeText, "%llu", static_cast<unsigned long long>(freeMB));
    std::snprintf(totalText, sizeof totalText, "%llu", static_cast<unsigned long long>(totalMB));
    unit = ItemText(kQXMegabytesText);
  }
  // Above 99 percent the share is shown as a plain 100: 995 MB free of 1,000 gives 100, while 990
  // gives 99.00.
  if (share >= 1.0 || share > 0.99)
    std::snprintf(shareText, sizeof shareText, "100");
  else
    std::snprintf(shareText, sizeof shareText, "%.2f", share * 100.0);
  return std::string(freeText) + " " + unit + ItemText(kQXFreeOfText) + totalText + " " + unit + " (" + shareText +
         "%)";
}

std::string FolderCountText(UInt32 valence) {
  // Only 1 takes the singular text; 0 takes the plural like the larger counts.
  return std::to_string(valence) + " " + ItemText(valence == 1 ? kQXOneItemText : kQXItemsText);
}

// Orders names without regard to case and with digits compared as numbers, so "File 2" comes
// before "File 10". Sorted insertion and later re-sorting both depend on this order through
// CompareSortOrder.
SInt32 CompareRowNames(const HFSUniStr255& a, const HFSUniStr255& b) {
  CFStringRef x = CFStringCreateWithCharacters(kCFAllocatorDefault, a.unicode, a.length);
  CFStringRef y = CFStringCreateWithCharacters(kCFAllocatorDefault, b.unicode, b.length);
  SInt32 result = 0;  // names that make no string are not ordered
  if (x != nullptr && y != nullptr)
    result = SInt32(CFStringCompare(x, y,
                                    kCFCompareCaseInsensitive | kCFCompareNonliteral | kCFCompareLocalized |
                                        kCFCompareNumerically));
  // Either string may have failed alone, so each is released by itself.
  if (x != nullptr) CFRelease(x);
  if (y != nullptr) CFRelease(y);
  return result;
}

const QXMemoryLevels& GetMemoryLevels() { return sLevels; }
void ResetMemoryLevels() { sLevels = QXMemoryLevels{}; }

// ---- Rows ------------------------------------------------------------------

QXVolumeTableItem::QXVolumeTableItem(LWindow* window, SInt16 vRefNum, ConstStr255Param name)
    : LDropArea(window != nullptr ? window->GetMacWindow() : nullptr), fWindow(window) {
  fIsVolume = true;
  fVRefNum = vRefNum;
  // The root directory's ID, so a volume row is listed and read from the catalog just like a
  // folder row.
  fFolderID = 2;
  fSpec.vRefNum = vRefNum;
  fSpec.parID = 2;
  // The file specification holds 63 characters at most, while fName takes the whole name.
  std::memcpy(fSpec.name, name, std::min<size_t>(name[0], 63) + 1);
  std::memcpy(fName, name, name[0] + 1);
  fVolumeInfo = std::make_unique<QXVolumeInfo>(vRefNum);
  // Needs the partition, so the volume information has to be read before this. The partition may
  // be null.
  const VolumeLocation place = LocationOfVolume(fVolumeInfo->GetPartition(), nullptr);
  fPlace = VolumeLocationText(place, kBrowserTextsID, kQXVolumePlaceText, kQXUnknownPlaceText);
  while (!fPlace.empty() && fPlace.back() == ' ') fPlace.pop_back();
  fPlaceNode = ShownText(place.node);
  ReadMemoryLevels();
  NameFromCatalog(fSortName);
}

QXVolumeTableItem::QXVolumeTableItem(LWindow* window, const VolFileItemRec& item)
    : LDropArea(window != nullptr ? window->GetMacWindow() : nullptr), fWindow(window), fItem(item) {
  fIsFile = !item.isFolder;
  fVRefNum = item.spec.vRefNum;
  // A folder row keeps its own ID, a file row the ID of the folder it lies in.
  fFolderID = item.isFolder ? SInt32(item.nodeID) : item.spec.parID;
  fSpec = item.spec;
  GetLongItemName(fSpec, fName);
  // Only the volume's own row keeps its information: it holds the volume's
  // partition (an open disk), and a folder of thousands of rows would hold
  // thousands of them.
  ReadMemoryLevels();
  // CompareSortOrder reads this name, so it must be set before the row is inserted. It is looked
  // up from the location and folder ID, which therefore have to be set first.
  NameFromCatalog(fSortName);
}

QXFolderTableItem::QXFolderTableItem(LWindow* window, const VolFileItemRec& item) : QXVolumeTableItem(window, item) {}
QXFileTableItem::QXFileTableItem(LWindow* window, const VolFileItemRec& item) : QXVolumeTableItem(window, item) {}

QXVolumeTableItem::~QXVolumeTableItem() {
  // The icon reference is taken on the first drawing that wants it, so a row that was never drawn
  // has none.
  if (fIcon != nullptr) ReleaseIconRef(fIcon);
}

// Finds the header that gives the column positions and throws if the window has none. It then
// records the dates and item count against which later changes are measured; a failed read there
// is let pass.
void QXVolumeTableItem::FinishCreate() {
  if (fWindow != nullptr) fHeader = dynamic_cast<QXDiskWindowHeader*>(fWindow->FindPaneByID(kQXDiskWindowHeaderPane));
  if (fHeader == nullptr) ThrowOSErr(kErrNilPointer);
  (void)RememberCatalogValues();
}

// Null while the row is in no table or in a table of another class, so callers test the result.
QXDiskOutlineTable* QXVolumeTableItem::GetTable() const {
  return dynamic_cast<QXDiskOutlineTable*>(GetOutlineTable());
}

FSSpec QXVolumeTableItem::GetSelectionSpec() const {
  FSSpec spec = fSpec;
  // A root directory is named by the volume's name under the parent ID fsRtParID; 2 would mean an
  // item inside the root.
  if (fIsVolume) spec.parID = fsRtParID;
  return spec;
}

void QXVolumeTableItem::GetDisplayName(Str255 outName) const { std::memcpy(outName, fName, fName[0] + 1); }

// Looks a file up by parent and name, and a folder or volume by its ID alone. The name pointer in
// the block refers to a local buffer, so callers may use the numbers and flags after the return,
// but not the name.
OSErr QXVolumeTableItem::ReadCatalog(CInfoPBRec& pb) const {
  std::memset(&pb, 0, sizeof pb);
  Str255 name;
  pb.hFileInfo.ioVRefNum = fVRefNum;
  if (fIsFile) {
    std::memcpy(name, fSpec.name, fSpec.name[0] + 1);
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioDirID = fSpec.parID;
    pb.hFileInfo.ioFDirIndex = 0;
  } else {
    name[0] = 0;
    pb.dirInfo.ioNamePtr = name;
    pb.dirInfo.ioDrDirID = fFolderID;
    // Index -1 makes the call ignore the name and go by the directory ID, so a renamed or moved
    // folder is still found.
    pb.dirInfo.ioFDirIndex = -1;
  }
  return PBGetCatInfoSync(&pb);
}

OSErr QXVolumeTableItem::RememberCatalogValues() {
  CInfoPBRec pb;
  const OSErr err = ReadCatalog(pb);
  // On failure the remembered values stay as they were.
  if (err != noErr) return err;
  if (fIsFile) {
    fCreateDate = pb.hFileInfo.ioFlCrDat;
    fModDate = pb.hFileInfo.ioFlMdDat;
  } else {
    fCreateDate = pb.dirInfo.ioDrCrDat;
    fModDate = pb.dirInfo.ioDrMdDat;
    fValence = pb.dirInfo.ioDrNmFls;
  }
  return noErr;
}

// Asks the catalog anew instead of using the remembered count. A file and a failed read both
// answer -1, which no folder's count can be.
SInt32 QXVolumeTableItem::ReadValence() const {
  if (fIsFile) return -1;
  CInfoPBRec pb;
  if (ReadCatalog(pb) != noErr) return -1;
  return pb.dirInfo.ioDrNmFls;
}

// On false the output is left untouched.
Boolean QXVolumeTableItem::ReadFinderFlags(UInt16& outFlags) const {
  CInfoPBRec pb;
  if (ReadCatalog(pb) != noErr) return false;
  outFlags = fIsFile ? pb.hFileInfo.ioFlFndrInfo.fdFlags : pb.dirInfo.ioDrUsrWds.frFlags;
  return true;
}

void QXVolumeTableItem::NameFromCatalog(HFSUniStr255& outName) const {
  FSSpec spec = fSpec;
  if (!fIsFile) {
    // Folders by their ID: a renamed folder is still found.
    spec.parID = fFolderID;
    // An empty name with the folder's own ID as parent names the folder itself.
    spec.name[0] = 0;
  }
  FSRef ref;
  if (FSpMakeFSRef(&spec, &ref) == noErr &&
      FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &outName, nullptr, nullptr) == noErr)
    return;
  // The catalog gave no name, so the short name serves; the output always ends up set, if perhaps
  // empty.
  RomanToUnicode(fSpec.name, outName);
}

SInt32 QXVolumeTableItem::CompareSortOrder(const LOutlineItem& other) const {
  const auto* row = dynamic_cast<const QXVolumeTableItem*>(&other);
  // Items of another class count as equal, which leaves their order to the table.
  if (row == nullptr) return 0;
  return CompareRowNames(fSortName, row->fSortName);
}

// ---- Expansion -------------------------------------------------------------

Boolean QXVolumeTableItem::IsExpandable() const {
  if (fIsFile) return false;
  // Low memory hides the triangle as well, since DrawCell asks this before drawing it.
  return FreeMemory() >= sLevels.minimum;
}

void QXVolumeTableItem::Expand() {
  if (fIsFile || IsExpanded()) return;
  // Read once, so the minimum and the warning are judged on the same figure.
  const UInt32 free = FreeMemory();
  if (free < sLevels.minimum) return;
  if (sDeepExpanding) {
    // Under the walk the rows it holds must stay: an offline volume stops it.
    if (sWalkOffline || !VolumeOnline()) {
      sWalkOffline = true;
      return;
    }
  } else if (!CheckVolumeOnline()) {
    return;
  }
  // Between the two levels the user is warned and the row expands all the same.
  if (free < sLevels.warning) ShowBrowserAlert(kQXBrowserMemoryTextsID, 1);
  LEditableOutlineItem::Expand();
}

// The outermost call owns the walk: it checks the volume, sets the flag and clears it again. Calls
// the walk makes on rows below find the flag set and go straight to the inherited method.
void QXVolumeTableItem::DeepExpand() {
  if (fIsFile) return;
  if (sDeepExpanding) {
    LEditableOutlineItem::DeepExpand();
    return;
  }
  if (!CheckVolumeOnline()) return;
  sDeepExpanding = true;
  sWalkOffline = false;
  try {
    LEditableOutlineItem::DeepExpand();
  } catch (...) {
    // Left set, the flag would make every later expansion act as part of a walk, so that it no
    // longer removed the rows of a lost volume.
    sDeepExpanding = false;
    throw;
  }
  sDeepExpanding = false;
  // Gone during the walk: its rows go now that nothing walks them (this
  // row with them).
  if (sWalkOffline) (void)CheckVolumeOnline();
}

void QXVolumeTableItem::ExpandSelf() {
  // All items are taken without a search for existing rows, because CollapseSelf left none behind.
  AddChildren(false);
  // With the option key, everything below. The walk may remove this row:
  // nothing follows it.
  if (sDeepExpanding || (GetCurrentEventModifiers() & optionKey) == 0) return;
  DeepExpand();
}

// Drops the child rows altogether, so the next expansion lists the folder afresh. The image size
// is adjusted once, after the last child has gone.
void QXVolumeTableItem::CollapseSelf() {
  LOutlineTable* table = GetOutlineTable();
  if (table == nullptr) return;
  while (LOutlineItem* child = GetFirstSubItem()) table->RemoveItem(child, false, false);
  table->AdjustImageSize(true);
}

// Lists the direct contents of this folder and inserts a row for each; with onlyMissing, items
// that already have a row are passed over. The listing ends early at the item limit, at low
// memory, on an enumerator error or when the table refuses a row. Rows inserted by then stay.
void QXVolumeTableItem::AddChildren(Boolean onlyMissing) {
  LOutlineTable* table = GetOutlineTable();
  if (table == nullptr) return;
  ZBusyCursor busy(kListingCursorID, true, kListingFrameTicks);
  ZVolFileEnumerator* raw = nullptr;
  if (ZCarbonFileEnumerator::Create(&raw, fVRefNum, nullptr, UInt32(fFolderID), false,
                                    ZVolFileEnumerator::kFolderListFIFO) != noErr ||
      raw == nullptr)
    return;
  // Owned from here on, so the enumerator is deleted on each way out.
  std::unique_ptr<ZVolFileEnumerator> enumerator(raw);
  UInt32 folders = 0, files = 0;
  if (enumerator->GetFolderCount(&folders) != noErr || enumerator->GetFileCount(&files) != noErr) return;
  Str255 previous = {0};
  // Repeated and already shown items count too, so the limit bounds the items read, not the rows
  // made.
  for (UInt32 taken = 0; taken < kQXMaxExpandedItems; ++taken) {
    VolFileItemRec record{};
    if (enumerator->NextItem(&record) != noErr) break;
    // An item with another parent is not a direct child, and the listing ends there.
    if (record.spec.parID != fFolderID) break;
    const Boolean repeated =
        taken >= kQXDuplicateCheckAfter && ComparePascalStrings(record.spec.name, previous, false) == 0;
    // Stored before the skips below, so that the next item is compared with the one read just
    // before it, whether or not that one got a row.
    std::memcpy(previous, record.spec.name, record.spec.name[0] + 1);
    if (repeated) continue;
    if (onlyMissing) {
      Boolean shown = false;
      // Folders match by ID, so one renamed since it was listed does not get a second row; files
      // have only their location to go by. The search runs through the children for each item
      // read.
      for (LOutlineItem* child = GetFirstSubItem(); child != nullptr && !shown; child = child->GetNextSibling())
        if (auto* row = dynamic_cast<QXVolumeTableItem*>(child))
          shown = row->fIsFile == !record.isFolder &&
                  (record.isFolder ? row->fFolderID == SInt32(record.nodeID) : EqualFSSpec(&row->fSpec, &record.spec));
      if (shown) continue;
    }
    QXVolumeTableItem* row = record.isFolder ? static_cast<QXVolumeTableItem*>(new QXFolderTableItem(fWindow, record))
                                             : new QXFileTableItem(fWindow, record);
    // VolumeOnline follows this pointer without a test, so it must be handed down before the row
    // can be used.
    row->fVolumeRow = fVolumeRow;
    if (!table->InsertItemSorted(row, this, false, false)) {
      // The table did not take the row, so it is still ours to delete.
      delete row;
      break;
    }
    ZBusyCursor::Spin();
    // Tested after the insertion, so each call can add at least one row even when memory is short.
    if (FreeMemory() < sLevels.minimum) break;
  }
  table->AdjustImageSize(true);
  table->Refresh();
}

// ---- Keeping in step -------------------------------------------------------

Boolean QXVolumeTableItem::ChangedHere() const {
  CInfoPBRec pb;
  // A folder that cannot be read counts as changed, which sends it on to ResynchronizeHere, where
  // the error is sorted out.
  if (ReadCatalog(pb) != noErr) return true;
  return pb.dirInfo.ioDrMdDat != fModDate || pb.dirInfo.ioDrNmFls != fValence;
}

// Returns this row and the expanded folders below it, parents before their children; a file or a
// collapsed row gives an empty list. Resynchronize relies on that order when it goes through the
// list backwards.
std::vector<QXVolumeTableItem*> QXVolumeTableItem::ExpandedRows() {
  std::vector<QXVolumeTableItem*> rows;
  if (fIsFile || !IsExpanded()) return rows;
  // In row order, with a stack of their own: folders may nest deeper than
  // calls can go.
  std::vector<QXVolumeTableItem*> stack{this};
  while (!stack.empty()) {
    QXVolumeTableItem* row = stack.back();
    stack.pop_back();
    rows.push_back(row);
    // Pushed from last to first so the first child comes off first: with A and B expanded, A and
    // all below it precede B.
    for (LOutlineItem* child = row->GetLastSubItem(); child != nullptr; child = child->GetPrevSibling())
      if (auto* sub = dynamic_cast<QXVolumeTableItem*>(child); sub != nullptr && !sub->fIsFile && sub->IsExpanded())
        stack.push_back(sub);
  }
  return rows;
}

Boolean QXVolumeTableItem::HasChanged() const {
  // Stops at the first change found, and the cast is only to reach ExpandedRows; no row is
  // altered.
  for (const QXVolumeTableItem* row : const_cast<QXVolumeTableItem*>(this)->ExpandedRows())
    if (row->ChangedHere()) return true;
  return false;
}

// Brings the rows from here down in step with the disk in two passes: the first marks changed
// folders and those above them, the second works on marked rows only. It may remove this row, so
// callers must not use it afterwards.
void QXVolumeTableItem::Resynchronize() {
  QXDiskOutlineTable* table = GetTable();
  if (table == nullptr) return;
  // Which expanded rows have a change at or below them, each folder read
  // once: its own change, then handed up from the deepest rows.
  const std::vector<QXVolumeTableItem*> rows = ExpandedRows();
  std::unordered_set<const QXVolumeTableItem*> changed;
  for (auto at = rows.rbegin(); at != rows.rend(); ++at) {
    QXVolumeTableItem* row = *at;
    // A folder marked by a child needs no read of its own. With volume, A and B nested, a change
    // in B marks all three after one catalog read.
    if (!changed.contains(row) && !row->ChangedHere()) continue;
    changed.insert(row);
    // Rows other than this one were reached through their parent in ExpandedRows, so the parent is
    // a row of this class.
    if (row != this) changed.insert(static_cast<QXVolumeTableItem*>(row->GetSuperItem()));
  }
  // Also the way taken by a collapsed row, whose list is empty.
  if (!changed.contains(this)) {
    FollowRename();
    return;
  }
  // The changed rows from the top down; below an unchanged one, renames.
  std::vector<QXVolumeTableItem*> stack{this};
  while (!stack.empty()) {
    QXVolumeTableItem* row = stack.back();
    stack.pop_back();
    if (!changed.contains(row)) {
      row->FollowRename();
      continue;
    }
    // False means the row has been removed and must not be touched. Children are gathered only
    // after this call, so those it removed never reach the stack.
    if (!row->ResynchronizeHere()) continue;
    for (LOutlineItem* child = row->GetLastSubItem(); child != nullptr; child = child->GetPrevSibling())
      if (auto* sub = dynamic_cast<QXVolumeTableItem*>(child); sub != nullptr && sub->IsExpanded())
        stack.push_back(sub);
  }
  // Goes through the local pointer, because this row may no longer exist.
  table->AdjustImageSize(true);
  table->Refresh();
}

// Updates one folder row and its direct children: it removes rows whose item has gone, takes over
// new folder names and adds rows for new items. False means the volume was gone and this row went
// with it.
Boolean QXVolumeTableItem::ResynchronizeHere() {
  QXDiskOutlineTable* table = GetTable();
  CInfoPBRec pb;
  OSErr err = ReadCatalog(pb);
  if (err == nsvErr) {
    // The volume is gone: its row with everything under it.
    if (IsExpanded()) Collapse();
    table->RemoveItem(this, true, true);
    return false;
  }
  // Compared before the new values overwrite the old ones below, or no change would ever show.
  const Boolean changedHere = IsExpanded() && (err != noErr || pb.dirInfo.ioDrMdDat != fModDate ||
                                               pb.dirInfo.ioDrNmFls != fValence);
  if (err == noErr) {
    fCreateDate = pb.dirInfo.ioDrCrDat;
    fModDate = pb.dirInfo.ioDrMdDat;
    fValence = pb.dirInfo.ioDrNmFls;
  }
  if (!changedHere) return true;
  // Collected first and removed after the loop, since removing a row during it would break the
  // chain of siblings being followed.
  std::vector<QXVolumeTableItem*> gone;
  for (LOutlineItem* child = GetFirstSubItem(); child != nullptr; child = child->GetNextSibling()) {
    auto* row = dynamic_cast<QXVolumeTableItem*>(child);
    if (row == nullptr) continue;
    CInfoPBRec info;
    const OSErr e = row->ReadCatalog(info);
    // A different creation date means that another item has taken the old one's place, so the row
    // is dropped and made anew. On an error the date is not looked at.
    const UInt32 created = row->fIsFile ? info.hFileInfo.ioFlCrDat : info.dirInfo.ioDrCrDat;
    if (e == fnfErr || e == dirNFErr || (e == noErr && created != row->fCreateDate))
      gone.push_back(row);
    else if (e == noErr && row->IsFolder())
      row->TakeCatalogName();
    else if (e != noErr && e != nsvErr)
      ThrowOSErr(e);
  }
  for (QXVolumeTableItem* row : gone) {
    if (row->IsExpanded()) row->Collapse();
    table->RemoveItem(row, false, false);
  }
  // Comes after the removals: a replaced file has the same location as its old row, and would be
  // taken as already shown while that row stood.
  AddChildren(true);
  return true;
}

void QXVolumeTableItem::TakeCatalogName() {
  HFSUniStr255 name;
  NameFromCatalog(name);
  FSSpec spec;
  // The folder's current location, from its ID.
  if (FSMakeFSSpec(fVRefNum, fFolderID, reinterpret_cast<ConstStr255Param>("\0"), &spec) != noErr) return;
  // A changed parent counts as well as a changed name. The old location is needed for this, so it
  // is replaced only afterwards.
  const Boolean renamed = !EqualFSSpec(&spec, &fSpec);
  fSpec = spec;
  fSortName = name;
  if (renamed) {
    GetLongItemName(fSpec, fName);
    // Must follow the new sort name, by which the row finds its place.
    SortOrderChanged();
  }
}

// Finds rows below this one whose item was renamed while its folder looked unchanged. Rows that
// still read correctly are passed by and their children looked at; folders are found again by ID,
// files by their creation date. Errors other than a missing file are thrown.
void QXVolumeTableItem::FollowRename() {
  QXDiskOutlineTable* table = GetTable();
  if (table == nullptr) return;
  Boolean followed = false;
  // Rows under rows, with a stack of its own.
  std::vector<QXVolumeTableItem*> rows;
  for (LOutlineItem* child = GetLastSubItem(); child != nullptr; child = child->GetPrevSibling())
    if (auto* row = dynamic_cast<QXVolumeTableItem*>(child)) rows.push_back(row);
  while (!rows.empty()) {
    QXVolumeTableItem* row = rows.back();
    rows.pop_back();
    CInfoPBRec pb;
    const OSErr err = row->ReadCatalog(pb);
    if (err == noErr) {
      if (row->IsExpanded())
        for (LOutlineItem* child = row->GetLastSubItem(); child != nullptr; child = child->GetPrevSibling())
          if (auto* sub = dynamic_cast<QXVolumeTableItem*>(child)) rows.push_back(sub);
      continue;
    }
    if (err != fnfErr) ThrowOSErr(err);
    if (row->IsFolder()) {
      row->TakeCatalogName();
      followed = true;
      continue;
    }
    // A file: the file of its folder that has no row and its creation date.
    for (SInt16 index = 1;; ++index) {
      CInfoPBRec item;
      std::memset(&item, 0, sizeof item);
      Str255 name = {0};
      item.hFileInfo.ioNamePtr = name;
      item.hFileInfo.ioVRefNum = fVRefNum;
      item.hFileInfo.ioDirID = row->fSpec.parID;
      item.hFileInfo.ioFDirIndex = index;
      if (PBGetCatInfoSync(&item) != noErr) break;
      // Bit 0x10 of the attributes marks a folder, which cannot be the missing file.
      if ((item.hFileInfo.ioFlAttrib & 0x10) != 0 || item.hFileInfo.ioFlCrDat != row->fCreateDate) continue;
      FSSpec spec;
      if (FSMakeFSSpec(fVRefNum, row->fSpec.parID, name, &spec) != noErr) continue;
      // A file that already has a row of its own is not the renamed one, even with the same
      // creation date.
      if (table->FindRowOfSpec(spec) != nullptr) continue;
      row->fSpec = spec;
      // The listing record is kept in step too; its sizes and types still hold after a rename.
      row->fItem.spec = spec;
      GetLongItemName(row->fSpec, row->fName);
      row->NameFromCatalog(row->fSortName);
      row->SortOrderChanged();
      followed = true;
      break;
    }
  }
  if (followed) table->Refresh();
}

void QXVolumeTableItem::ListenToMessage(MessageT message, void* /*ioParam*/) {
  switch (message) {
    case msg_QXCheckNames: {
      if (!fIsVolume) return;
      Str255 name;
      if (GetVolumeName(fVRefNum, name) != noErr) return;
      // The length byte is part of the comparison, so a name that is merely the start of the other
      // counts as different.
      if (std::memcmp(name, fName, name[0] + 1) == 0) return;
      std::memcpy(fSpec.name, name, std::min<size_t>(name[0], 63) + 1);
      std::memcpy(fName, name, name[0] + 1);
      NameFromCatalog(fSortName);
      if (LOutlineTable* table = GetOutlineTable()) table->Refresh();
      return;
    }
    case msg_QXResumed:
      // May remove this row, so nothing may follow it but the return.
      Resynchronize();
      return;
    default:
      return;
  }
}

Boolean QXVolumeTableItem::VolumeOnline() const {
  // The volume row answers for every row under it.
  QXVolumeInfo* info = fVolumeRow->fVolumeInfo.get();
  if (info == nullptr) return false;
  (void)info->Refresh();
  // The refresh has released the earlier partition object, so a pointer fetched from the
  // information before this call is no longer good.
  return info->IsOnline();
}

// After false this row is gone along with the volume's other rows, so a caller must return at once
// without using its members.
Boolean QXVolumeTableItem::CheckVolumeOnline() {
  if (VolumeOnline()) return true;
  // Offline or gone: its top row goes with everything under it.
  if (LOutlineTable* table = GetOutlineTable()) table->RemoveItem(fVolumeRow, true, true);
  return false;
}

// ---- Copies and drops ------------------------------------------------------

OSErr QXVolumeTableItem::PasteItems(const std::vector<FSSpec>& items) {
  if (fIsFile) return paramErr;
  FSSpec folderSpec{};
  folderSpec.vRefNum = fVRefNum;
  folderSpec.parID = fFolderID;
  FSRef folder;
  OSErr result = FSpMakeFSRef(&folderSpec, &folder);
  if (result != noErr) return result;
  for (const FSSpec& item : items) {
    if (item.vRefNum == fVRefNum && item.parID == fFolderID) continue;
    FSRef source;
    result = FSpMakeFSRef(&item, &source);
    if (result == noErr)
      result = CopyObjectTree(&source, &folder, kCopyDepth, kCopyParts, kCopyOptions, false, false, nullptr, nullptr,
                              nullptr);
  }
  // A collapsed row needs nothing, as it lists the folder when it is next expanded.
  if (IsExpanded()) Resynchronize();
  return result;
}

// Moves an item within its volume, or copies it from another volume. Only an item with a row in
// this table is taken; others are ignored without an error.
void QXVolumeTableItem::AcceptDroppedItem(const FSSpec& item) {
  if (fIsFile) return;
  QXDiskOutlineTable* table = GetTable();
  if (table == nullptr) ThrowOSErr(kErrNilPointer);
  QXVolumeTableItem* source = table->FindRowOfSpec(item);
  if (source == nullptr || source == this) return;
  if (item.vRefNum == fVRefNum && item.parID == fFolderID) return;  // already here
  // Into itself or below it is refused by the calls below.
  FSSpec folderSpec{};
  folderSpec.vRefNum = fVRefNum;
  folderSpec.parID = fFolderID;
  if (item.vRefNum == fVRefNum) {
    // Throws before any row is touched. This also keeps a folder dropped into its own contents
    // from removing the row above this one.
    ThrowIfOSErr(FSpCatMove(&item, &folderSpec));
    if (source->IsExpanded()) source->Collapse();
    table->RemoveItem(source, true, true);
  } else {
    FSRef from, into;
    ThrowIfOSErr(FSpMakeFSRef(&item, &from));
    ThrowIfOSErr(FSpMakeFSRef(&folderSpec, &into));
    ThrowIfOSErr(CopyObjectTree(&from, &into, kCopyDepth, kCopyParts, kCopyOptions, false, false, nullptr, nullptr,
                                nullptr));
  }
  // Shows the arrived item without rebuilding the rows already there.
  if (IsExpanded()) AddChildren(true);
}

// Only the name as last drawn takes a drop. The rectangle is in the table's local coordinates, so
// the point goes from global to port to local; a name that was not drawn has an empty rectangle
// and takes nothing.
Boolean QXVolumeTableItem::PointInDropArea(Point globalPoint) {
  LOutlineTable* table = GetOutlineTable();
  if (table == nullptr || !IsShown()) return false;
  if (fWindow == nullptr) return false;
  Point local = fWindow->GlobalToPortPoint(globalPoint);
  table->PortToLocalPoint(local);
  return PtInRect(local, &fNameRect);
}

Boolean QXVolumeTableItem::ItemIsAcceptable(DragRef drag, DragItemRef item) {
  if (fIsFile) return false;
  FSSpec dropped{};
  if (!ReadHFSFlavor(drag, item, dropped)) return false;
  const FSSpec self = GetSelectionSpec();
  // A volume's stored location may still have 2 as its parent, while others name it with
  // fsRtParID, so both forms are compared to keep an item from being dropped on itself.
  return !EqualFSSpec(&dropped, &self) && !EqualFSSpec(&dropped, &fSpec);
}

void QXVolumeTableItem::ReceiveDragItem(DragRef drag, DragAttributes, DragItemRef item, Rect&) {
  FSSpec dropped{};
  if (!ReadHFSFlavor(drag, item, dropped)) return;
  AcceptDroppedItem(dropped);
  // Where it landed, for the sender.
  QXVolumeTableItem* self = this;
  AEDesc where{};
  // The descriptor holds this row's address, so it means something only within this program and
  // while the row exists.
  if (AECreateDesc(FourCC("QXit"), &self, sizeof self, &where) == noErr) {
    (void)SetDropLocation(drag, &where);
    AEDisposeDesc(&where);
  }
}

void QXVolumeTableItem::HiliteDropArea(DragRef) {
  LOutlineTable* table = GetOutlineTable();
  if (table == nullptr || !table->FocusDraw()) return;
  Rect frame = fNameRect;
  // One pixel outside the name, so the frame does not cross the text.
  InsetRect(&frame, -1, -1);
  FrameRect(&frame);
}

void QXVolumeTableItem::UnhiliteDropArea(DragRef) {
  // Nothing saved what lay under the frame, so a redraw of the table removes it.
  if (LOutlineTable* table = GetOutlineTable()) table->Refresh();
}

// ---- Drawing and clicks ----------------------------------------------------

void QXVolumeTableItem::DrawIcon(const Rect& iconRect, Boolean selected) {
  const IconTransformType transform = selected ? kTransformSelected : kTransformNone;
  QXDiskOutlineTable* table = GetTable();
  if (table != nullptr && table->GetBrowserFlag() && HasIconServices()) {
    if (!fIconLoaded) {
      // Set before the attempt, so that a failure is not repeated at each drawing and the generic
      // icon is used from then on.
      fIconLoaded = true;
      FSSpec spec = fIsVolume ? GetSelectionSpec() : fSpec;
      SInt16 label = 0;
      if (GetIconRefFromFile(&spec, &fIcon, &label) != noErr) fIcon = nullptr;
    }
    if (fIcon != nullptr && PlotIconRef(&iconRect, kAlignAbsoluteCenter, transform, kIconServicesNormalUsageFlag,
                                        fIcon) == noErr)
      return;
  }
  // Reached without icon services, with the browser flag off, without an icon or when plotting
  // failed.
  const SInt16 generic = fIsVolume ? kGenericVolumeIcon : fIsFile ? kGenericFileIcon : kGenericFolderIcon;
  (void)PlotIconID(&iconRect, kAlignAbsoluteCenter, transform, generic);
}

// Draws the whole row from the cell of column 1, with the header giving the positions of the other
// columns. It reads the name and lock state from the catalog each time, so these are current even
// before a resynchronization.
void QXVolumeTableItem::DrawCell(const STableCell& cell, const Rect& localCellRect) {
  if (cell.col != 1 || fHeader == nullptr) return;
  QXDiskOutlineTable* table = GetTable();
  if (table == nullptr) return;
  if (fIsVolume && fSpec.parID == 2) fSpec.parID = fsRtParID;
  const Boolean selected = table->CellIsSelected(cell);
  const Rect disclosure = GetDisclosureRect(localCellRect);
  // The triangle alone: a button's box around it, a row high, showed on the
  // screen's grid as a stray line beside it on rows between others.
  if (IsExpandable()) DrawThemeDisclosureMark(disclosure, IsExpanded());
  StColorPenState pen;
  StColorPenState::Normalize();
  // Without the resource the text is drawn in the port's present font.
  if (Handle traits = GetResource(kTextTraitsType, kQXBrowserRowTextTraitsID)) {
    SInt16 justification = 0;
    (void)SetPortTextTraits(traits, &justification);
  }
  FontInfo font;
  GetFontInfo(&font);
  const SInt16 baseline = SInt16(localCellRect.bottom - font.descent);
  const SInt16 left = localCellRect.left;
  auto columnStart = [&](SInt16 k) { return SInt16(left + fHeader->GetColumnStart(k)); };
  auto columnEnd = [&](SInt16 k) { return SInt16(left + fHeader->GetColumnEnd(k)); };

  // Column 1: the icon and the name.
  const Rect icon = {SInt16(localCellRect.bottom - kIconSize), SInt16(disclosure.right + 2), localCellRect.bottom,
                     SInt16(disclosure.right + 2 + kIconSize)};
  // Left out when the column is too narrow, rather than drawn into the next one.
  if (icon.right < columnEnd(1)) DrawIcon(icon, selected);
  HFSUniStr255 unicode;
  NameFromCatalog(unicode);
  std::u16string name(reinterpret_cast<const char16_t*>(unicode.unicode), unicode.length);
  if (name.empty()) {
    const std::string untitled = ItemText(kQXUntitledText);
    name.assign(untitled.begin(), untitled.end());
  }
  name = ShownText(name);
  const SInt16 nameLeft = SInt16(icon.right + kNameGap);
  const SInt16 nameWidth = SInt16(columnEnd(1) - kNameEndGap - nameLeft);
  const auto widthOf = [](const std::u16string& s) {
    return UnicodeTextWidth(reinterpret_cast<const UniChar*>(s.data()), s.size(), 0);
  };
  // A volume's place after its name tells copies of one volume apart: the
  // name leaves room for the node at least.
  Str255 place, node;
  ToPascal(fPlace, place);
  ToPascal(fPlaceNode, node);
  const SInt16 nodeWidth = fPlaceNode.empty() ? SInt16(0) : SInt16(StringWidth(node) + kPlaceGap);
  // A volume row draws no separator after the name: the place runs to the
  // column's end.
  const SInt16 placeEnd = columnEnd(1);
  // Leaves room for the node but keeps a quarter of the width for the name. With 200 pixels and a
  // node of 60, the name gets 203 - 60 = 143; with a node of 180 it gets 50, not 23. Without a
  // node the full 200 remain.
  const SInt16 nameRoom =
      std::min<SInt16>(nameWidth, std::max<SInt16>(SInt16(placeEnd - nameLeft - nodeWidth), SInt16(nameWidth / 4)));
  if (nameWidth > 0) {
    // Characters are dropped from the end until the rest fits together with the ellipsis.
    if (widthOf(name) > nameRoom) {
      while (!name.empty() && widthOf(name + u'\u2026') > nameRoom) name.pop_back();
      name.push_back(u'\u2026');
    }
    MoveTo(nameLeft, baseline);
    DrawUnicodeText(reinterpret_cast<const UniChar*>(name.data()), name.size(), "DrawString");
    // Covers the text as drawn, after any shortening, and is what later clicks, drags and drops
    // are tested against.
    fNameRect = {localCellRect.top, nameLeft, localCellRect.bottom, SInt16(nameLeft + widthOf(name))};
    const SInt16 placeLeft = SInt16(fNameRect.right + kPlaceGap);
    const SInt16 placeRoom = SInt16(placeEnd - placeLeft);
    if (!fPlace.empty() && placeRoom > 0) {
      // The whole place where it fits, else the node whole where it does.
      const bool whole = StringWidth(place) <= placeRoom || StringWidth(node) > placeRoom;
      DrawTruncatedThemeText(whole ? place : node, Point{baseline, placeLeft}, placeRoom);
    }
  } else {
    fNameRect = {0, 0, 0, 0};
  }

  // Columns 2 to 5.
  auto drawIn = [&](SInt16 firstColumn, SInt16 lastColumn, const std::string& text) {
    Str255 s;
    ToPascal(text, s);
    const SInt16 start = SInt16(columnStart(firstColumn) + 1);
    // Ends the text where the separator is drawn, so a long text is truncated before it instead of
    // running across.
    const SInt16 width = SInt16(columnEnd(lastColumn) - kSeparatorInset - start);
    if (width <= 0) return;
    TruncString(width, s, truncEnd);
    MoveTo(start, baseline);
    DrawString(s);
  };
  auto fourChars = [](OSType code) {
    std::string text;
    // The highest byte comes first, so 0x54455854 reads TEXT. Control characters become question
    // marks, so a code of 0 shows as four of them.
    for (int shift = 24; shift >= 0; shift -= 8) {
      const char c = char((code >> shift) & 0xFF);
      text.push_back(c >= 0x20 && c != 0x7F ? c : '?');
    }
    return text;
  };
  if (fIsFile) {
    Str255 size;
    FormatByteSize(fItem.dataLogicalSize, size);
    drawIn(2, 2, std::string(reinterpret_cast<const char*>(size + 1), size[0]));
    FormatByteSize(fItem.rsrcLogicalSize, size);
    drawIn(3, 3, std::string(reinterpret_cast<const char*>(size + 1), size[0]));
    drawIn(4, 4, fourChars(fItem.fileType));
    drawIn(5, 5, fourChars(fItem.creator));
  } else if (fIsVolume) {
    if (fVolumeInfo != nullptr && fVolumeInfo->HasInfo())
      drawIn(2, 3, VolumeSizeText(fVolumeInfo->GetTotalBytes(), fVolumeInfo->GetFreeBytes()));
    if (fVolumeInfo != nullptr)
      drawIn(4, 4, ItemText(fVolumeInfo->IsHFSPlus() ? kQXHFSPlusKindText : kQXHFSKindText));
  } else {
    // The remembered count, which changes only when the row is read again.
    drawIn(2, 2, FolderCountText(fValence));
  }

  // The lock column.
  CInfoPBRec pb;
  SInt16 lockIcon = kQXLockUnknownIconID;
  // Files and folders have their attribute byte at the same place in the block, so one test serves
  // both; bit 0 means locked. If the read fails the icon for an unknown state stays.
  if (ReadCatalog(pb) == noErr) lockIcon = (pb.hFileInfo.ioFlAttrib & 0x01) != 0 ? kQXLockedIconID : kQXUnlockedIconID;
  Rect lock = fHeader->GetLockIconRect(localCellRect.bottom);
  // The header's rectangle counts from the row's left edge, so it has to be shifted like the
  // columns.
  OffsetRect(&lock, left, 0);
  (void)PlotIconID(&lock, kAlignAbsoluteCenter, kTransformNone, lockIcon);

  // Separators, in mid-grey; a volume row's size text runs across the
  // first three.
  const RGBColor grey = {0x8000, 0x8000, 0x8000};
  RGBForeColor(&grey);
  for (SInt16 k = 1; k <= QXDiskWindowHeader::kColumnCount; ++k) {
    if (fIsVolume && k <= 3) continue;
    const SInt16 h = SInt16(columnEnd(k) - kSeparatorInset);
    MoveTo(h, localCellRect.top);
    LineTo(h, SInt16(localCellRect.bottom - 1));
  }
}

void QXVolumeTableItem::ClickCell(const STableCell& cell, const SMouseDownEvent& mouseDown) {
  QXDiskOutlineTable* table = GetTable();
  // A selected file or folder dragged by its name: its items go as 'hfs '
  // records to wherever they are dropped.
  if (table != nullptr && !fIsVolume && cell.col == 1 && table->CellIsSelected(cell) &&
      PtInRect(mouseDown.whereLocal, &fNameRect) && (mouseDown.macEvent.modifiers & (shiftKey | cmdKey)) == 0 &&
      MouseMovedFrom(mouseDown.macEvent.where)) {
    // If the volume has gone, the check has removed this row, and the return below is all that may
    // follow.
    if (CheckVolumeOnline()) DragSelection(mouseDown.macEvent);
    return;
  }
  // Also reached when the button came up before the mouse had moved far enough, so a plain click
  // on a selected name works as usual.
  LEditableOutlineItem::ClickCell(cell, mouseDown);
}

Boolean QXVolumeTableItem::PointInContent(const STableCell&, const Rect& localCellRect, Point localPt) {
  const Rect disclosure = GetDisclosureRect(localCellRect);
  // The icon and the gap after it count even when no name was drawn: with the triangle ending at
  // 20, the area reaches at least to 20 + 2 + 16 + 4 = 42.
  const SInt16 right = std::max<SInt16>(fNameRect.right, SInt16(disclosure.right + 2 + kIconSize + kNameGap));
  return localPt.v >= localCellRect.top && localPt.v < localCellRect.bottom && localPt.h >= disclosure.right &&
         localPt.h < right;
}

// Waits while the button is held and returns true once the distances across and down add up to 3,
// for example 2 across and 1 down. Releasing the button first gives false.
Boolean QXVolumeTableItem::MouseMovedFrom(Point start) {
  while (StillDown()) {
    Point now;
    GetGlobalMouse(&now);
    if (std::abs(now.h - start.h) + std::abs(now.v - start.v) >= kDragSlop) return true;
  }
  return false;
}

void QXVolumeTableItem::DragSelection(const EventRecord& event) {
  QXDiskOutlineTable* table = GetTable();
  if (table == nullptr || fWindow == nullptr) return;
  DragRef drag = nullptr;
  if (NewDrag(&drag) != noErr) return;
  DragItemRef item = 0;
  // Where the screen's origin lies in port coordinates; subtracting it turns port into global
  // coordinates. For a port starting at 100 across it is -100, so a name at 10 lands at 110.
  const Point origin = fWindow->GlobalToPortPoint(Point{0, 0});
  for (QXVolumeTableItem* row : table->SelectedRows()) {
    if (row->fIsVolume) continue;
    // Packed at the offsets UnpackHFSFlavor reads; the bytes before the volume stay 0.
    UInt8 data[kHFSFlavorSize] = {};
    std::memcpy(data + 10, &row->fSpec.vRefNum, sizeof row->fSpec.vRefNum);
    std::memcpy(data + 12, &row->fSpec.parID, sizeof row->fSpec.parID);
    std::memcpy(data + 16, row->fSpec.name, std::min<size_t>(row->fSpec.name[0], 63) + 1);
    // Item numbers start at 1, and a row whose flavor cannot be added still uses up its number.
    if (AddDragItemFlavor(drag, ++item, kHFSFlavor, data, kHFSFlavorSize, 0) != noErr) continue;
    Point topLeft{row->fNameRect.top, row->fNameRect.left};
    table->LocalToPortPoint(topLeft);
    Rect bounds = row->fNameRect;
    // The difference between port and local position carries the table's scrolling, so the outline
    // lies over the name on the screen.
    OffsetRect(&bounds, SInt16(topLeft.h - row->fNameRect.left - origin.h),
               SInt16(topLeft.v - row->fNameRect.top - origin.v));
    (void)SetDragItemBounds(drag, item, &bounds);
  }
  // Still 0 when only volumes are selected, and then there is nothing to track.
  if (item != 0) {
    RgnHandle outline = NewRgn();
    (void)TrackDrag(drag, &event, outline);
    DisposeRgn(outline);
  }
  (void)DisposeDrag(drag);
}

void QXVolumeTableItem::DoubleClick(const STableCell&, const SMouseDownEvent& mouseDown) {
  QXDiskOutlineTable* table = GetTable();
  if (table == nullptr) return;
  if (fIsFile) {
    if (!CheckVolumeOnline()) return;
    table->OpenSelection();
    return;
  }
  if (!fIsVolume) {
    // An expanded folder collapses whether or not the command key is down; the key matters only
    // for a collapsed one.
    if (IsExpanded()) {
      Collapse();
    } else if (mouseDown.macEvent.modifiers & cmdKey) {
      RevealInDiskWindow(fSpec, true);
    } else {
      table->OpenSelection();
    }
    return;
  }
  if (!CheckVolumeOnline()) return;
  // Fetched after the check, which reads the information again and replaces the partition object.
  ZPartitionDriver* partition = fVolumeInfo != nullptr ? fVolumeInfo->GetPartition() : nullptr;
  if (partition == nullptr) ThrowOSErr(kErrNilPointer);
  (void)OpenEditorOnVolumeOf(partition, nullptr);
}
