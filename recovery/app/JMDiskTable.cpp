/*
 * Shows the registry's disks as rows and keeps track of which one is chosen. RebuildRows is the
 * way in: it drops the old rows, copies name, place line and icon out of the entries, and fills
 * fRows in step with the table, so that table row N shows fRows[N - 1]. DrawCell asks the entry
 * again for name and state at each drawing, but takes the place line and icon kept in the row.
 * Clicks, arrow keys and SelectVolume end in the table's selection, whose changes go out as
 * messages from SelectionChanged. fSelected remembers the last chosen cell so that a rebuild can
 * find the same volume again.
 */
#include "recovery/app/JMDiskTable.h"

#include <algorithm>
#include <cstring>

#include "devices/VolumeLocation.h"
#include "devices/ZBasicDevice.h"
#include "platform/events/KeyCodes.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LTableSelector.h"
#include "recovery/app/JMPaneText.h"
#include "ui/BundleIcons.h"
#include "ui/VolumeLocationText.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

constexpr OSType kBadgeCreator = FourCC("HjmX");
constexpr ResIDT kRowTextTraits = 130;
// The lefts count from the cell's left edge and kBadgeTop from its top. kStateGap lies between the
// state text and the name edge, kNameSlack between the name and the state text.
constexpr SInt16 kNameLeft = 82;
constexpr SInt16 kIconLeft = 25;
constexpr SInt16 kBadgeLeft = 48;
constexpr SInt16 kBadgeTop = 24;
constexpr SInt16 kBadgeSize = 16;
constexpr SInt16 kStateGap = 20;
constexpr SInt16 kNameSlack = 24;
constexpr UInt8 kUpArrow = 30;
constexpr UInt8 kDownArrow = 31;

// Sets the caller's variable to null, so a second release of the same variable does nothing.
void ReleaseIcon(IconRef& icon) {
  if (icon != nullptr) (void)ReleaseIconRef(icon);
  icon = nullptr;
}

// Must run before any text is measured or drawn, since the widths and the baseline depend on the
// port's font. Without the resource the port keeps the traits it has.
void ApplyRowTextTraits() {
  Handle traits = GetResource(FourCC("Txtr"), kRowTextTraits);
  if (traits != nullptr) (void)SetPortTextTraits(traits, nullptr);
}

// The volume's name, or the default text.
void RowName(const JMDiskRow& row, Str255 name) {
  // An empty string first, so that a row without a disk falls through to the default text.
  name[0] = 0;
  if (row.disk) row.disk->GetShownName(name);
  if (name[0] == 0) GetIndString(name, kDiskNameTextsID, 1);
}

}  // namespace

// The size is sectors times sector size (1000 sectors of 512 give 512000 bytes), or 0 without a
// volume. A reference number other than 0 means mounted and picks item 4, otherwise item 5.
std::string DiskPlaceLine(JMDisk& disk) {
  ZMacFsVolume* volume = disk.GetVolume();
  const UInt64 bytes = volume != nullptr ? volume->GetSectorCount() * volume->GetSectorSize() : 0;
  const VolumeLocation place = LocationOfVolume(volume != nullptr ? volume->GetPartitionDriver() : nullptr, disk.GetDevice());
  return jm::Substitute(jm::IndexedText(kDiskPlaceTextsID, 1),
                        {SizeText(bytes), VolumeLocationText(place, kDiskPlaceTextsID, 2, 3),
                         jm::IndexedText(kDiskPlaceTextsID, disk.GetVRefNum() != 0 ? 4 : 5)});
}

// The two badges of the program's own must be registered before GetIconRef can find them. The
// three references are held until the destructor.
JMDiskTable::JMDiskTable(LStream* stream) : ZCommanderTable(stream) {
  (void)RegisterBundleIconRef(kBadgeCreator, FourCC("SysD"), "JmSystem");
  (void)RegisterBundleIconRef(kBadgeCreator, FourCC("AppD"), "JmApp");
  (void)GetIconRef(kOnSystemDisk, kSystemIconsCreator, FourCC("lock"), &fLockBadge);
  (void)GetIconRef(kOnSystemDisk, kBadgeCreator, FourCC("SysD"), &fSystemBadge);
  (void)GetIconRef(kOnSystemDisk, kBadgeCreator, FourCC("AppD"), &fAppBadge);
}

JMDiskTable::~JMDiskTable() {
  ReleaseRows();
  ReleaseIcon(fLockBadge);
  ReleaseIcon(fSystemBadge);
  ReleaseIcon(fAppBadge);
}

void JMDiskTable::FinishCreateSelf() {
  ZCommanderTable::FinishCreateSelf();
  SetTableSelector(new LTableSingleSelector(this));
  // An edge set earlier is kept. The edge does not follow later changes of the column's width.
  if (fNameEdge == 0) fNameEdge = SInt16(GetColWidth(1));
}

void JMDiskTable::ResizeFrameBy(SInt16 widthDelta, SInt16 heightDelta, Boolean refresh) {
  ZCommanderTable::ResizeFrameBy(widthDelta, heightDelta, refresh);
  // Worked out signed and stopped at 0: a width of 100 with a delta of -150 gives 0, where the
  // bare cast to UInt16 would give 65486.
  SetColWidth(UInt16(std::max<SInt32>(0, GetColWidth(1) + widthDelta)), 1, 1);
}

// A row does not release its icon when it is destroyed, so the icons go first. Clearing the rows
// can destroy disks that the registry has already let go.
void JMDiskTable::ReleaseRows() {
  for (JMDiskRow& row : fRows) ReleaseIcon(row.icon);
  fRows.clear();
}

namespace {

// What tells a row's volume across rebuilds of the list: its device and its
// place in the partition map (its volume number changes with a new mount).
struct RowIdentity {
  bool known = false;
  UInt32 idWord = 0;
  UInt32 ioObject = 0;
  SInt16 partition = 0;
};

// Without a disk or device the identity stays unknown.
RowIdentity IdentityOf(JMDisk* disk) {
  RowIdentity id;
  if (disk == nullptr || disk->GetDevice() == nullptr) return id;
  id.known = true;
  id.idWord = disk->GetDevice()->GetIDWord();
  id.ioObject = UInt32(disk->GetDevice()->GetIOObject());
  id.partition = disk->GetPartitionIndex();
  return id;
}

// Two unknown identities are not the same, although their zero fields are equal; otherwise a row
// without a device could take over the selection.
bool SameIdentity(const RowIdentity& a, const RowIdentity& b) {
  return a.known && b.known && a.idWord == b.idWord && a.ioObject == b.ioObject && a.partition == b.partition;
}

}  // namespace

void JMDiskTable::RebuildRows(const JMDiskArray& list) {
  // The volume selected before (a scanned volume mounted again) stays
  // selected; else the first row.
  RowIdentity selected;
  // Read before ReleaseRows, which may drop the last reference to the selected disk.
  if (fSelected.row >= 1 && fSelected.row <= fRows.size()) selected = IdentityOf(fRows[fSelected.row - 1].disk.get());
  ReleaseRows();
  RemoveAllRows(false);
  for (const auto& disk : list) {
    JMDiskRow row;
    row.disk = disk;
    const SInt16 vRefNum = disk->GetVRefNum();
    disk->GetShownName(row.name);
    row.place = DiskPlaceLine(*disk);
    if (vRefNum != 0) {
      FSSpec root{};
      // Parent 1 together with the volume's name denotes the volume's root directory, whose icon
      // is the volume's own.
      root.vRefNum = vRefNum;
      root.parID = 1;
      // The name field of an FSSpec holds 63 characters. For a name of 200 bytes this copies the
      // length byte and 63 characters, and the next line puts 63 in place of the 200.
      std::memcpy(root.name, row.name, size_t(std::min<UInt8>(row.name[0], 63)) + 1);
      root.name[0] = std::min<UInt8>(row.name[0], 63);
      SInt16 label = 0;
      // A failed or invalid icon is set back to null, which leads to the generic disk icon below.
      if (GetIconRefFromFile(&root, &row.icon, &label) != noErr || !IsValidIconRef(row.icon)) ReleaseIcon(row.icon);
    }
    if (row.icon == nullptr) (void)GetIconRef(kOnSystemDisk, kSystemIconsCreator, FourCC("hdsk"), &row.icon);
    fRows.push_back(std::move(row));
    // The new row goes after the last one, which keeps the table's order equal to that of fRows.
    TableIndexT rows = 0, cols = 0;
    GetTableSize(rows, cols);
    InsertRows(1, rows, nullptr, 0, false);
  }
  if (!fRows.empty()) {
    TableIndexT row = 1;
    for (size_t i = 0; i < fRows.size(); ++i)
      if (SameIdentity(IdentityOf(fRows[i].disk.get()), selected)) {
        row = TableIndexT(i + 1);
        break;
      }
    fSelected = STableCell(row, 1);
    LTableView::SelectCell(fSelected);
  } else {
    fSelected = STableCell(0, 0);
  }
  Refresh();
}

// The copy shares the disk and keeps it alive, but the icon takes no reference of its own: it
// belongs to the table's row and must not be used after the rows are rebuilt, nor released by the
// caller.
bool JMDiskTable::GetSelectedRow(JMDiskRow& outRow) const {
  const STableCell cell = GetFirstSelectedCell();
  if (cell.row == 0 || cell.row > fRows.size()) return false;
  outRow.disk = fRows[cell.row - 1].disk;
  outRow.icon = fRows[cell.row - 1].icon;
  std::memcpy(outRow.name, fRows[cell.row - 1].name, size_t(fRows[cell.row - 1].name[0]) + 1);
  outRow.place = fRows[cell.row - 1].place;
  return true;
}

UInt32 JMDiskTable::CountSelected() const { return GetFirstSelectedCell().row != 0 ? 1 : 0; }

bool JMDiskTable::SelectVolume(SInt16 vRefNum) {
  // Unmounted volumes all report 0, so 0 names no particular one.
  if (vRefNum == 0) return false;
  for (size_t i = 0; i < fRows.size(); ++i) {
    if (!fRows[i].disk || fRows[i].disk->GetVRefNum() != vRefNum) continue;
    fSelected = STableCell(TableIndexT(i + 1), 1);
    SelectCell(fSelected);
    ScrollCellIntoFrame(fSelected);
    return true;
  }
  return false;
}

void JMDiskTable::SelectCell(const STableCell& cell) {
  LTableView::SelectCell(cell);
  fSelected = cell;
}

// Leaves fSelected alone, so RebuildRows can still return to the last chosen volume after it was
// unselected.
void JMDiskTable::UnselectCell(const STableCell& cell) { LTableView::UnselectCell(cell); }

void JMDiskTable::SelectionChanged() {
  LTableView::SelectionChanged();
  LCommander::SetUpdateCommandStatus(true);
  BroadcastMessage(CountSelected() != 0 ? msg_DiskSelected : msg_NoDiskSelected, this);
}

void JMDiskTable::ClickCell(const STableCell& cell, const SMouseDownEvent& mouseDown) {
  fSelected = cell;
  ZCommanderTable::ClickCell(cell, mouseDown);
  // A message of 0 turns double clicks off. The base class has handled the click by now.
  if (GetClickCount() > 1 && fDoubleClickMessage != 0) BroadcastMessage(fDoubleClickMessage, this);
}

Boolean JMDiskTable::HandleKeyPress(const EventRecord& keyEvent) {
  const UInt8 c = UInt8(keyEvent.message & charCodeMask);
  if (c == kHomeCharCode || c == kEndCharCode || c == kPageUpCharCode || c == kPageDownCharCode) {
    // The first and last rows, a page up or down: the table's own moves.
    HandleNavigationKey(keyEvent);
    LCommander::SetUpdateCommandStatus(true);
    return true;
  }
  if (c != kUpArrow && c != kDownArrow) return LCommander::HandleKeyPress(keyEvent);
  TableIndexT rows = 0, cols = 0;
  GetTableSize(rows, cols);
  // The key counts as handled even though there is no row to move to.
  if (rows == 0) return true;
  STableCell cell = GetFirstSelectedCell();
  // With nothing selected either arrow takes row 1. At the first or last row the cell stays as it
  // is, and the test below then skips the selecting, so no needless change is announced.
  if (cell.row == 0) cell = STableCell(1, 1);
  else if (c == kUpArrow && cell.row > 1) --cell.row;
  else if (c == kDownArrow && cell.row < rows) ++cell.row;
  if (!(cell == GetFirstSelectedCell())) {
    UnselectAllCells();
    SelectCell(cell);
  }
  ScrollCellIntoFrame(cell);
  LCommander::SetUpdateCommandStatus(true);
  return true;
}

IconTransformType JMDiskTable::TransformFor(bool selected) const {
  if (selected) return IsActive() ? IconTransformType(kTransformSelected) : IconTransformType(kTransformSelectedDisabled);
  return IsActive() ? IconTransformType(kTransformNone) : IconTransformType(kTransformDisabled);
}

void JMDiskTable::DrawIcon(const JMDiskRow& row, const Rect& r, bool selected) {
  // The 32-pixel icon is centred on the row: a cell from 0 to 60 has its middle at 30 and the icon
  // from 14 to 46.
  const SInt16 middle = SInt16((r.top + r.bottom) / 2);
  Rect box{SInt16(middle - 16), SInt16(r.left + kIconLeft), SInt16(middle + 16), SInt16(r.left + kIconLeft + 32)};
  if (row.icon != nullptr && IsValidIconRef(row.icon)) {
    (void)PlotIconRef(&box, kAlignNone, TransformFor(selected), kIconServicesNormalUsageFlag, row.icon);
  } else {
    IconSuiteRef suite = nullptr;
    if (GetIconSuite(&suite, 128, 0) == noErr) {
      (void)PlotIconSuite(&box, kAlignNone, TransformFor(selected), suite);
      (void)DisposeIconSuite(suite, true);
    }
  }
}

// The lock comes before the other badges, so a write-protected startup volume shows only the lock.
// The check runs at each drawing and may change the disk's state to 11.
void JMDiskTable::DrawBadge(const JMDiskRow& row, const Rect& r, bool selected) {
  if (!row.disk) return;
  IconRef badge = nullptr;
  if (row.disk->CheckWriteProtected())
    badge = fLockBadge;
  else if (row.disk->GetState() == kDiskStartupVolume)
    badge = fSystemBadge;
  else if (row.disk->GetState() == kDiskProgramVolume)
    badge = fAppBadge;
  if (badge == nullptr) return;
  Rect box{SInt16(r.top + kBadgeTop), SInt16(r.left + kBadgeLeft), SInt16(r.top + kBadgeTop + kBadgeSize),
           SInt16(r.left + kBadgeLeft + kBadgeSize)};
  (void)PlotIconRef(&box, kAlignNone, TransformFor(selected), kIconServicesNormalUsageFlag, badge);
}

void JMDiskTable::DrawCell(const STableCell& cell, const Rect& r) {
  if (cell.row == 0 || cell.row > fRows.size()) return;
  const JMDiskRow& row = fRows[cell.row - 1];
  const bool selected = CellIsSelected(cell);
  ApplyRowTextTraits();
  FontInfo info{};
  GetFontInfo(&info);
  // Without a set edge the whole cell's width is used.
  const SInt16 edge = SInt16(r.left + (fNameEdge > 0 ? fNameEdge : r.right - r.left));
  const SInt16 middle = SInt16((r.top + r.bottom) / 2);
  // Centres the first line on the row's middle: an ascent of 12 and a descent of 4 put the
  // baseline 4 below it.
  const SInt16 baseline = SInt16(middle + (info.ascent - info.descent) / 2);
  Rect nameArea{r.top, SInt16(r.left + kNameLeft), r.bottom, edge};
  EraseRect(&nameArea);
  // The state text first (right-aligned), so that a long name is cut to
  // what is left of the row.
  Str255 state;
  state[0] = 0;
  if (row.disk) GetIndString(state, kDiskStateTextsID, row.disk->GetState());
  const SInt16 stateRight = SInt16(edge - kStateGap);
  const SInt16 stateLeft = SInt16(stateRight - StringWidth(state));
  Str255 name;
  RowName(row, name);
  // With the cell at 0, an edge of 400 and a state text 60 wide, the state starts at 320 and the
  // name gets 320 - 82 - 24 = 214. Never below 0, however long the state text is.
  const SInt16 nameWidth = SInt16(std::max<SInt32>(0, stateLeft - (r.left + kNameLeft) - kNameSlack));
  (void)TruncString(nameWidth, name, truncMiddle);
  MoveTo(SInt16(r.left + kNameLeft), baseline);
  DrawString(name);
  MoveTo(stateLeft, baseline);
  DrawString(state);
  // The second line: what tells this volume from others of its name.
  Str255 place;
  jm::ToPascal(row.place, place);
  (void)TruncString(SInt16(std::max<SInt32>(0, edge - kStateGap - (r.left + kNameLeft))), place, truncMiddle);
  // One full line height below the first baseline. No state text stands on this line, so the place
  // may run up to the state's right end.
  MoveTo(SInt16(r.left + kNameLeft), SInt16(baseline + info.ascent + info.descent + info.leading));
  DrawString(place);
  DrawIcon(row, r, selected);
  DrawBadge(row, r, selected);
}
