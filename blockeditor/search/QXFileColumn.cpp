/*
 * Shows catalog search items as table rows, lets keys, clicks and typed text pick one, and opens
 * it through the installed calls. A cell stores only the pointer to its item, so InsertItem takes
 * ownership and RemoveRows deletes the item before its cell goes. SetVolume must supply a device
 * before anything can be opened, and the catalog tree from which DisplayName reads full names at
 * draw time. Navigation keys and typing both end in SelectAndShow, which only scrolls when the
 * column is not selectable.
 */
#include "blockeditor/search/QXFileColumn.h"

#include <algorithm>
#include <cstring>

#include "blockeditor/base/QXEditorUtilities.h"
#include "devices/ZPartitionDriver.h"
#include "formats/HFSFormat.h"
#include "platform/events/KeyCodes.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/text/RelString.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LTableSelector.h"
#include "storage/btree/ZBTree.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

QXSearchResultsHooks sHooks;

constexpr SInt16 kIconSize = 16;
constexpr SInt16 kIndentPerLevel = 16;
constexpr SInt16 kCellInset = 2;
constexpr SInt16 kNameGap = 2;
constexpr UniChar kEllipsis = 0x2026;

}  // namespace

void SetSearchResultsHooks(const QXSearchResultsHooks& hooks) { sHooks = hooks; }
const QXSearchResultsHooks& GetSearchResultsHooks() { return sHooks; }

QXFileColumn::QXFileColumn(LStream* stream) : LColumnView(stream), LNavigableTable(this) {
  *stream >> fTextTraitsID;
}

// The cells hold plain pointers, so the items have to be deleted here, while the table can still
// hand them out.
QXFileColumn::~QXFileColumn() { QXFileColumn::RemoveAllRows(false); }

void QXFileColumn::AddItem(const QXCatalogHit& hit, const QXCatalogPosition& position) {
  QXFileColumnItem* item = hit.kind == 1 ? static_cast<QXFileColumnItem*>(new QXFileColumnFolder(hit, position))
                                         : new QXFileColumnFile(hit, position);
  InsertItem(item, fRows);
}

// A failed insertion leaves no row to own the item, so it is deleted here before the error goes
// on; a caller must not delete it again.
void QXFileColumn::InsertItem(QXFileColumnItem* item, TableIndexT afterRow) {
  if (item == nullptr) ThrowOSErr(kErrNilPointer);
  try {
    InsertRows(1, afterRow, &item, sizeof item, true);
  } catch (...) {
    delete item;
    throw;
  }
}

QXFileColumnItem* QXFileColumn::GetItem(TableIndexT row) const {
  if (!IsValidRow(row)) return nullptr;
  QXFileColumnItem* item = nullptr;
  UInt32 size = sizeof item;
  GetCellData(STableCell(row, 1), &item, size);
  return size == sizeof item ? item : nullptr;
}

QXFileColumnItem* QXFileColumn::GetSelectedItem() {
  if (fRows == 0) return nullptr;
  if (GetSelectedRow() == 0) SelectRow(1);
  return GetItem(GetSelectedRow() != 0 ? GetSelectedRow() : 1);
}

void QXFileColumn::SetVolume(ZMacFsVolume* volume, ZBTree* catalogTree, Boolean isHFS) {
  fDevice = volume != nullptr ? volume->GetPartitionDriver() : nullptr;
  fCatalogTree = catalogTree;
  fIsHFS = isHFS;
}

void QXFileColumn::SetSelectable(Boolean selectable) {
  fSelectable = selectable;
  if (!selectable) UnselectAllCells();
}

// With nothing selected this looks at row 1 without selecting it. An unmounted volume needs the
// record window call for files and folders alike.
Boolean QXFileColumn::CanOpenSelected() const {
  const QXFileColumnItem* item = GetItem(GetSelectedRow() != 0 ? GetSelectedRow() : 1);
  if (item == nullptr || fDevice == nullptr) return false;
  if (!fDevice->IsMounted()) return sHooks.openRecordWindowForCatalogHit != nullptr;
  return item->IsFile() ? sHooks.openFileWindow != nullptr : sHooks.revealInDiskWindow != nullptr;
}

// Errors while finding the item or its volume show the alert and are thrown on; errors from the
// installed calls further down are thrown without it.
void QXFileColumn::OpenSelected() {
  QXFileColumnItem* item = nullptr;
  FSSpec spec{};
  try {
    item = GetSelectedItem();
    if (item == nullptr || fDevice == nullptr) ThrowOSErr(kErrNilPointer);
    spec = item->GetFileSpec();
    ThrowIfOSErr(fDevice->GetVRefNum(&spec.vRefNum));
  } catch (...) {
    ShowOpenFailed();
    throw;
  }
  if (!fDevice->IsMounted()) {
    const QXCatalogPosition at = item->GetPosition();
    if (sHooks.openRecordWindowForCatalogHit && at.node <= 0xFFFF)
      ThrowIfOSErr(sHooks.openRecordWindowForCatalogHit(
          fDevice, MakeTreePosition(BTreeNodeNumber(UInt16(at.node)), at.record), item->IsFile()));
    return;
  }
  if (item->IsFile()) {
    if (sHooks.openFileWindow) ThrowIfOSErr(sHooks.openFileWindow(spec));
  } else if (sHooks.revealInDiskWindow) {
    ThrowIfOSErr(sHooks.revealInDiskWindow(spec));
  }
}

void QXFileColumn::ShowOpenFailed() { (void)ShowStringListAlert(0, kQXOpenFailedListID, kQXOpenFailedItem, false); }

Boolean QXFileColumn::HandleKey(const EventRecord& keyEvent) {
  if (fRows == 0) return IsTableNavigationKey(UInt8(keyEvent.message & charCodeMask));
  const UInt16 rowHeight = std::max<UInt16>(1, GetRowHeight(1));
  // A page is at least one row. Taking 1 off the height matters at exact multiples: with 16-pixel
  // rows, 96 pixels give 95 / 16 = 5, one less than fit, while 100 give 6.
  const SInt32 page = std::max<SInt32>(1, (GetFrameSize().height - 1) / rowHeight);
  const SInt32 current = GetSelectedRow() != 0 ? SInt32(GetSelectedRow()) : 1;
  SInt32 row = 0;
  switch (UInt8(keyEvent.message & charCodeMask)) {
    case kHomeCharCode:
      row = 1;
      break;
    case kEndCharCode:
      row = SInt32(fRows);
      break;
    case kPageUpCharCode:
      row = current - page;
      break;
    case kPageDownCharCode:
      row = current + page;
      break;
    case kUpArrowCharCode:
      // With nothing selected an arrow lands on row 1; counting from `current`, which is then also
      // 1, would make Down skip to row 2.
      row = GetSelectedRow() != 0 ? current - 1 : 1;
      break;
    case kDownArrowCharCode:
      row = GetSelectedRow() != 0 ? current + 1 : 1;
      break;
    default:
      return false;
  }
  // `row` is signed because it can pass either end: Page Up from row 3 with a page of 5 gives -2,
  // which becomes 1.
  SelectAndShow(TableIndexT(std::clamp<SInt32>(row, 1, SInt32(fRows))));
  return true;
}

void QXFileColumn::SelectAndShow(TableIndexT row) {
  if (!fSelectable) {
    ScrollCellIntoFrame(STableCell(row, 1));
    return;
  }
  SelectRow(row);
  Refresh();
}

Boolean QXFileColumn::HandleKeyPress(const EventRecord& keyEvent) {
  if (HandleKey(keyEvent)) return true;
  return LNavigableTable::HandleKeyPress(keyEvent);
}

void QXFileColumn::HandleNavigationKey(const EventRecord& keyEvent) {
  if (!HandleKey(keyEvent)) LNavigableTable::HandleNavigationKey(keyEvent);
}

void QXFileColumn::HandleTypedText(const char* text, UInt32 length) { TypeSelect(text, length); }

SInt32 QXFileColumn::CompareNames(ConstStr255Param a, ConstStr255Param b) { return RelString(a, b, false, true); }

void QXFileColumn::TypeSelect(const char* text, UInt32 length) {
  if (fRows == 0) return;
  Str255 typed = {UInt8(std::min<UInt32>(length, 255))};
  std::memcpy(typed + 1, text, typed[0]);
  // The scan expects rows in CompareNames order, since it stops at the first name not below the
  // text. With Apple, Mango, Pear, typing "n" finds Pear; "z" finds none and keeps this preset
  // last row.
  TableIndexT found = fRows;
  for (TableIndexT row = 1; row <= fRows; ++row) {
    const QXFileColumnItem* item = GetItem(row);
    if (item != nullptr && CompareNames(item->GetHit().name, typed) >= 0) {
      found = row;
      break;
    }
  }
  SelectAndShow(found);
}

void QXFileColumn::RemoveRows(UInt32 howMany, TableIndexT fromRow, Boolean refresh) {
  if (!IsValidRow(fromRow)) return;
  // With 10 rows, removing 5 from row 8 is cut to 10 - 8 + 1 = 3. The row check above keeps the
  // subtraction from going below zero.
  howMany = std::min<UInt32>(howMany, fRows - fromRow + 1);
  // GetItem needs the cells, so deleting comes first. Until the base call drops them they hold
  // dead pointers that nothing may read.
  for (TableIndexT row = fromRow; row < fromRow + howMany; ++row) delete GetItem(row);
  LColumnView::RemoveRows(howMany, fromRow, refresh);
}

void QXFileColumn::RemoveAllRows(Boolean refresh) { QXFileColumn::RemoveRows(fRows, 1, refresh); }

void QXFileColumn::ClickCell(const STableCell& cell, const SMouseDownEvent& mouseDown) {
  if (!fSelectable) return;
  SwitchTarget(this);
  LColumnView::ClickCell(cell, mouseDown);
}

std::u16string QXFileColumn::DisplayName(const QXFileColumnItem& item) const {
  const QXCatalogHit& hit = item.GetHit();
  const QXCatalogPosition at = item.GetPosition();
  if (!fIsHFS && fCatalogTree != nullptr && at.node != 0 && at.node <= 0xFFFF) {
    UInt8* record = nullptr;
    UInt32 length = 0;
    const TreePosition position = MakeTreePosition(BTreeNodeNumber(UInt16(at.node)), at.record);
    // The 8 bytes cover key length, parent ID and name length. The catalog may have changed since
    // the search, so the parent ID has to agree before the name is read.
    if (fCatalogTree->GetRecord(position, &record, &length, false) == noErr && length >= 8 &&
        GetBE32(record + 2) == hit.parentID) {
      // Still the item's record: its key's name and its ID.
      const UInt32 keyEnd = UInt32(GetBE16(record)) + 2;
      const UInt32 units = GetBE16(record + 6);
      const UInt32 dataAt = (keyEnd + 1) & ~1u;
      // Lengths are checked before the bytes they cover are read. A 5-unit name has key length 16,
      // so keyEnd is 18, the name ends at 8 + 10 = 18 and the data starts there; a keyEnd of 19
      // would start it at 20. File and folder records both keep their ID 8 bytes into the data.
      if (units <= 255 && 8 + 2 * units <= keyEnd && dataAt + 12 <= length &&
          GetBE32(record + dataAt + 8) == hit.itemID) {
        std::u16string name(units, u'\0');
        for (UInt32 i = 0; i < units; ++i) name[i] = char16_t(GetBE16(record + 8 + 2 * i));
        return name;
      }
    }
  }
  const std::u32string decoded = DecodeMacRoman(hit.name + 1, hit.name[0]);
  std::u16string name;
  for (char32_t c : decoded) name.push_back(char16_t(c <= 0xFFFF ? c : 0xFFFD));
  return name;
}

void QXFileColumn::DrawCell(const STableCell& cell, const Rect& localRect) {
  const QXFileColumnItem* item = GetItem(cell.row);
  if (item == nullptr) return;
  Rect box = localRect;
  box.left = SInt16(box.left + kCellInset);
  box.right = SInt16(box.right - kCellInset);
  // At level 2 in a cell starting at 0 the icon spans 2 + 32 = 34 to 50, and the name starts at
  // 52.
  const SInt16 iconLeft = SInt16(box.left + kIndentPerLevel * item->GetNestingLevel());
  Rect icon = {SInt16(box.bottom - kIconSize), iconLeft, box.bottom, SInt16(iconLeft + kIconSize)};
  (void)PlotIconID(&icon, kAlignAbsoluteCenter, kTransformNone, item->GetIconID());

  // The traits go into the port before measuring, since the widths and the descent below depend on
  // its font.
  if (fTextTraitsID != 0) {
    if (Handle traits = GetResource(kTextTraitsType, fTextTraitsID)) {
      SInt16 justification = 0;
      (void)SetPortTextTraits(traits, &justification);
    }
  }
  const SInt16 left = SInt16(icon.right + kNameGap);
  const SInt16 width = SInt16(box.right - left);
  if (width <= 0) return;
  std::u16string name = DisplayName(*item);
  const auto widthOf = [](const std::u16string& s) {
    return UnicodeTextWidth(reinterpret_cast<const UniChar*>(s.data()), s.size(), 0);
  };
  // Units come off the end until name and ellipsis fit together; when even the ellipsis is too
  // wide, it is drawn alone.
  if (widthOf(name) > width) {
    while (!name.empty() && widthOf(name + char16_t(kEllipsis)) > width) name.pop_back();
    name.push_back(char16_t(kEllipsis));
  }
  FontInfo info;
  GetFontInfo(&info);
  MoveTo(left, SInt16(box.bottom - info.descent));
  DrawUnicodeText(reinterpret_cast<const UniChar*>(name.data()), name.size(), "DrawString");
}
