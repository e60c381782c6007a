/*
 * Lists the snapshots a search has found, newest first, or plain message rows in their place. A
 * cell holds either a pointer to an entry on the heap or a Pascal string, and fFoundFilesMode
 * alone tells which, so Clear must run before the flag changes. AddFoundFile reads each snapshot's
 * date and volume name, and InsertEntry puts it in order. All ages are worked out from one clock
 * reading, fAgesAt, which SpendTime moves on and TicksUntilDue looks ahead from. The restore's
 * window at the end keeps the screen alive while an operation calls its Idle.
 */
#include "recovery/app/JMFileList.h"

#include <algorithm>
#include <cstring>

#include "formats/HFSFormat.h"
#include "foundation/ZBusyCursorHost.h"
#include "platform/events/Events.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/text/DateTimeStrings.h"
#include "platform/text/ShownText.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "recovery/app/JMBrokerLink.h"
#include "recovery/app/JMMainWindow.h"
#include "recovery/app/JMPaneText.h"
#include "snapshot/KwVolumeHeader.h"
#include "snapshot/KwVolumeSaverFile.h"
#include "storage/io/ZIO.h"

namespace {

using jm::IndexedText;
using jm::Now;
using jm::Pascal;
using jm::ToPascal;

constexpr SInt16 kAgeTextsID = 1003;
constexpr SInt16 kUnreadableItem = 17;
constexpr SInt16 kFoundAtItem = 18;
constexpr SInt16 kNoNameItem = 19;  // of 'STR#' 201
// The frame takes the first column of the 8-pixel grid; the text starts in
// the next.
constexpr SInt16 kFrameColumn = 7;
constexpr SInt16 kTextLeft = kFrameColumn;
// Added to the room when a line is cut: a cell 300 wide allows 300 - 7 + 40 = 333 pixels before
// the text is shortened.
constexpr SInt16 kTruncateSlack = 40;

// Names read from a damaged disk are shown as text only.
void MakeShowable(std::string& text) { text = ShownText(text); }

// Valid only for lists of found files. LGetCell copies at most the length asked for, so the test
// catches an empty or short cell, but a long message would pass as a pointer.
FoundSnapshotEntry* CellEntry(ListHandle list, SInt16 row) {
  FoundSnapshotEntry* entry = nullptr;
  SInt16 length = sizeof entry;
  LGetCell(&entry, &length, Cell{row, 0}, list);
  return length == sizeof entry ? entry : nullptr;
}

}  // namespace

UInt32 SnapshotAge(UInt32 now, UInt32 savedDate) {
  // A date after the clock (a wrong clock, a damaged header) is age 0.
  const SInt64 age = SInt64(now) - SInt64(savedDate);
  // The difference is signed and 64 bits wide: a clock at 100 and a date of 160 give -60 and so 0,
  // where unsigned arithmetic would give an age of over four billion seconds.
  return age > 0 ? UInt32(age) : 0;
}

namespace {

// The item after the singular one holds the plural.
struct AgeUnit {
  UInt32 above;  // ages above this take the unit
  UInt32 length;
  SInt16 singular;
};
// Longest first; ages of a minute or less count in seconds.
constexpr AgeUnit kAgeUnits[] = {{31449600, 31449600, 13}, {2592000, 2592000, 11}, {604800, 604800, 9},
                                 {86400, 86400, 7},          {3600, 3600, 5},         {60, 60, 3}};
constexpr AgeUnit kSeconds{0, 1, 1};

// The first match wins, so the table must stay longest first. An age equal to a threshold still
// takes the shorter unit: 3600 reads as 60 minutes, 3601 as 1 hour.
const AgeUnit& UnitOf(UInt32 age) {
  for (const AgeUnit& unit : kAgeUnits)
    if (age > unit.above) return unit;
  return kSeconds;
}

}  // namespace

std::string SnapshotAgeText(UInt32 age) {
  const AgeUnit& unit = UnitOf(age);
  const UInt32 m = unit.length;
  SInt16 item = unit.singular;
  // Rounds to the nearest whole unit: 5399 seconds give (5399 + 1800) / 3600 = 1 hour, 5400 give
  // 2. The sum is 64 bits wide because a large age plus half a unit can pass 32 bits.
  const UInt64 rounded = UInt64(age) + m / 2;
  const UInt64 count = rounded / m;
  if (rounded >= 2ull * m || count == 0) ++item;  // "0 seconds" too
  return std::to_string(count) + " " + IndexedText(kAgeTextsID, item);
}

// Age 100 reads as 2 minutes and next changes at 120 + 60 - 30 = 150, so the result is 50. At age
// 3590 the minutes would step at 3630, but hours take over at 3601, so the result is 11. The
// result is at least 1, as both candidates lie past the age.
UInt32 SecondsUntilAgeTextChanges(UInt32 age) {
  const UInt32 m = UnitOf(age).length;
  // The count steps where age + m / 2 reaches the next multiple of m; a
  // longer unit takes over past its threshold.
  UInt64 next = (UInt64(age) + m / 2) / m * m + m - m / 2;
  for (const AgeUnit& unit : kAgeUnits)
    if (unit.above >= age) next = std::min<UInt64>(next, UInt64(unit.above) + 1);
  return UInt32(std::min<UInt64>(next - age, 0xFFFFFFFFu));
}

void FormatDateTime(UInt32 seconds, Str255 outText) {
  Str255 date, time;
  DateString(seconds, abbrevDate, date, nullptr);
  TimeString(seconds, false, time, nullptr);
  ToPascal(Pascal(date) + "  " + Pascal(time), outText);
}

// ---- the list ---------------------------------------------------------------

JMFileList::JMFileList(LStream* stream) : ZListBox(stream) {}

// The cells hold bare pointers, which the List Manager would not delete.
JMFileList::~JMFileList() { Clear(); }

void JMFileList::FinishCreateSelf() {
  ZListBox::FinishCreateSelf();
  ZBusyCursorHost& cursor = ZBusyCursorHost::Get();
  if (cursor.IsSpinning()) cursor.Spin();
  // The cells are all addressed in column 0, so a list created without a column is given one.
  if (ListHandle list = GetMacListH()) {
    (*list)->selFlags = lOnlyOne;
    if (CountColumns() < 1) LAddColumn(1, 0, list);
  }
}

void JMFileList::Clear() {
  ListHandle list = GetMacListH();
  if (list == nullptr) return;
  const SInt16 rows = CountRows();
  // Uses the flag as it was when the rows were added; switching it earlier would leak the entries
  // or delete message text as pointers.
  if (rows > 0 && fFoundFilesMode)
    for (SInt16 row = 0; row < rows; ++row) delete CellEntry(list, row);
  // A count of 0 deletes all rows.
  LDelRow(0, 0, list);
  StopIdling();
  Refresh();
}

void JMFileList::ShowFoundFiles(JmSnapshotSearch* search) {
  Clear();
  // Set before any row is added, because EntryAt and RowText read the cells by it. A null search
  // leaves an empty list in this mode.
  fFoundFilesMode = true;
  SetListActive(true);
  fSearch = search;
  if (search == nullptr) return;
  if (const std::vector<VsResult>* found = search->GetFoundFiles()) {
    ZBusyCursorHost& cursor = ZBusyCursorHost::Get();
    for (const VsResult& result : *found) {
      if (result.fileType != KwVolumeHeader::kFileType) continue;  // index files are not listed
      if (cursor.IsSpinning()) cursor.Spin();
      (void)AddFoundFile(result);
    }
  }
  Refresh();
}

void JMFileList::ShowMessage(ConstStringPtr text) {
  Clear();
  fFoundFilesMode = false;
  SetListActive(true);
  if (text != nullptr) AddMessageRow(text);
}

// Only for use while fFoundFilesMode is false. The cell keeps the length byte with the text, as
// RowText expects.
void JMFileList::AddMessageRow(ConstStringPtr text) {
  ListHandle list = GetMacListH();
  if (list == nullptr) return;
  const SInt16 row = LAddRow(1, CountRows(), list);
  LSetCell(text, SInt16(text[0] + 1), Cell{row, 0}, list);
  Refresh();
}

FoundSnapshotEntry* JMFileList::EntryAt(SInt16 row) const {
  if (!fFoundFilesMode || row < 0 || row >= CountRows()) return nullptr;
  return CellEntry(GetMacListH(), row);
}

// The entry stays the list's own and is gone after the next Clear.
FoundSnapshotEntry* JMFileList::GetSelectedEntry() const {
  Cell cell{0, 0};
  if (!fFoundFilesMode || !GetFirstSelectedCell(cell)) return nullptr;
  return EntryAt(cell.v);
}

// A file already listed is skipped and still gives noErr. A snapshot that opens but yields no name
// gets the default name and remains usable; only one that does not open is marked unreadable.
OSErr JMFileList::AddFoundFile(const VsResult& result) {
  ListHandle list = GetMacListH();
  if (list == nullptr) return paramErr;
  for (SInt16 row = 0; row < CountRows(); ++row)
    if (FoundSnapshotEntry* entry = CellEntry(list, row); entry && entry->result.fileIO == result.fileIO) return noErr;
  auto* entry = new (std::nothrow) FoundSnapshotEntry;
  if (entry == nullptr) return memFullErr;
  entry->result = result;
  bool readable = false;
  if (result.fileIO != nullptr) {
    KwVolumeSaverFile reader(result.fileIO, KwVolumeSaverFile::kReader);
    if (reader.Open() == noErr) {
      const KwVolumeHeader& header = reader.GetHeader();
      entry->savedDate = header.GetSaveFinishDate();
      readable = true;
      // The saved volume's name: an HFS save keeps it in the saved master
      // directory block, an HFS Plus save in its catalog's root record.
      UInt8 sector[512] = {};
      HFSUniStr255 unicode{};
      if (header.GetKind() == 0 && reader.ReadMDB(sector, false) == noErr) {
        HFSMasterDirectoryBlock mdb;
        DecodeMasterDirectoryBlock(sector, &mdb);
        // The length byte comes from the disk and may be damaged. A value of 200 is cut to the 27
        // bytes an HFS volume name can have, so the copy stays inside the field.
        const size_t length = std::min<size_t>(mdb.drVN[0], kHFSMaxVolumeNameLength);
        std::string name(reinterpret_cast<const char*>(mdb.drVN + 1), length);
        MakeShowable(name);
        ToPascal(name, entry->name);
      } else if (header.GetKind() == 1 && reader.ReadHFSPlusVolumeName(&unicode) == noErr) {
        VolumeNameToPString(unicode, entry->name);
      }
      if (entry->name[0] != 0) {
        InsertEntry(entry);
        return noErr;
      }
    }
  }
  // Reached by files that did not open and by files without a name; the flag keeps the two apart.
  entry->unreadable = !readable;
  ToPascal(IndexedText(kJMRebuildTextsID, kNoNameItem), entry->name);
  InsertEntry(entry);
  return noErr;
}

// Takes over the entry. It goes before the first older or unreadable one, and after those of equal
// date: with dates 300 and 200 and then an unreadable row, 250 lands in row 1 and a second 200 in
// row 2. Unreadable entries go to the end.
void JMFileList::InsertEntry(FoundSnapshotEntry* entry) {
  ListHandle list = GetMacListH();
  const SInt16 rows = CountRows();
  SInt16 at = rows;
  if (!entry->unreadable) {
    for (SInt16 row = 0; row < rows; ++row) {
      FoundSnapshotEntry* other = CellEntry(list, row);
      if (other == nullptr || other->unreadable || other->savedDate < entry->savedDate) {
        at = row;
        break;
      }
    }
  }
  // Drawing is off while the new row has no data yet.
  LSetDrawingMode(false, list);
  const SInt16 row = LAddRow(1, at, list);
  // Stores the pointer itself, not the entry it points to.
  LSetCell(&entry, sizeof entry, Cell{row, 0}, list);
  LSetDrawingMode(true, list);
  // A newer snapshot arriving at the top takes the selection, so the newest readable one is chosen
  // while the list fills; older arrivals leave the selection alone.
  if (row == 0 && !entry->unreadable) SelectOnly(Cell{0, 0});
  // The whole list is drawn again: every age at the new reading.
  fAgesAt = Now();
  // Lets SpendTime run to renew the ages; Clear stops it again.
  StartIdling();
  Refresh();
}

std::string JMFileList::RowText(SInt16 row) const {
  ListHandle list = GetMacListH();
  if (list == nullptr || row < 0 || row >= CountRows()) return {};
  if (!fFoundFilesMode) {
    SInt16 length = 0;
    const UInt8* data = LGetCellDataPointer(Cell{row, 0}, list, &length);
    if (data == nullptr || length <= 0) return {};
    // Bounded by both the length byte and the bytes the cell really holds.
    std::string text(reinterpret_cast<const char*>(data + 1), std::min<SInt16>(data[0], SInt16(length - 1)));
    MakeShowable(text);
    return text;
  }
  const FoundSnapshotEntry* entry = CellEntry(list, row);
  if (entry == nullptr) return {};
  if (entry->unreadable)
    return IndexedText(kAgeTextsID, kUnreadableItem) + IndexedText(kAgeTextsID, kFoundAtItem) + " " +
           std::to_string(entry->result.location);
  // The age is taken at fAgesAt, not at the present clock, so all rows agree and SpendTime knows
  // which texts are on screen.
  Str255 date;
  FormatDateTime(entry->savedDate, date);
  return " " + SnapshotAgeText(SnapshotAge(fAgesAt, entry->savedDate)) + Pascal(date) + "   " + Pascal(entry->name);
}

void JMFileList::SpendTime(const EventRecord&) {
  const UInt32 now = Now();
  if (now == fAgesAt) return;
  // One changed text is enough to draw the whole list again, so the search stops there.
  bool changed = false;
  for (SInt16 row = 0; row < CountRows() && !changed; ++row)
    if (const FoundSnapshotEntry* entry = EntryAt(row); entry != nullptr && !entry->unreadable)
      changed = SnapshotAgeText(SnapshotAge(now, entry->savedDate)) !=
                SnapshotAgeText(SnapshotAge(fAgesAt, entry->savedDate));
  // Unchanged texts draw as before whichever reading they come from.
  fAgesAt = now;
  if (changed) Refresh();
}

// The earliest change among the readable rows, at 60 ticks a second. A date 30 seconds ahead of
// the clock waits those 30 and then 1 more until age 0 becomes 1: 31 seconds, or 1860 ticks. The
// cap just below kNeverDue keeps a long wait from being read as none.
UInt32 JMFileList::TicksUntilDue() const {
  const UInt32 now = Now();
  UInt64 seconds = kNeverDue;
  for (SInt16 row = 0; row < CountRows(); ++row)
    if (const FoundSnapshotEntry* entry = EntryAt(row); entry != nullptr && !entry->unreadable)
      // A date after the clock reads as age 0 until the clock passes it.
      seconds = std::min<UInt64>(seconds, SecondsUntilAgeTextChanges(SnapshotAge(now, entry->savedDate)) +
                                              UInt64(SnapshotAge(entry->savedDate, now)));
  if (seconds == kNeverDue) return kNeverDue;
  // The seconds are whole: what the clock already passed of the current
  // one shows at most a second late.
  return UInt32(std::min<UInt64>(seconds * 60, kNeverDue - 1));
}

void JMFileList::DrawCell(Boolean selected, const Rect& cellRect, Cell cell, SInt16, SInt16) {
  // A row drawn again (the age moves on, the selection changes) leaves
  // nothing of what it showed before.
  ApplyForeAndBackColors();
  EraseRect(&cellRect);
  std::string text = RowText(cell.v);
  Str255 line;
  ToPascal(text, line);
  FontInfo info{};
  GetFontInfo(&info);
  const SInt16 height = SInt16(cellRect.bottom - cellRect.top);
  // Centres the line in the cell: a height of 20 with ascent 10 and descent 4 gives 3 + 10 = 13
  // below the top.
  const SInt16 baseline =
      SInt16(cellRect.top + (height - (info.ascent + info.descent)) / 2 + info.ascent);
  (void)TruncString(SInt16(cellRect.right - cellRect.left - kTextLeft + kTruncateSlack), line, truncEnd);
  MoveTo(SInt16(cellRect.left + kTextLeft), baseline);
  DrawString(line);
  // The keyboard moves the selection: it must show.
  if (selected) HiliteCell(selected, cellRect, cell, 0, 0);
}

void JMFileList::HiliteCell(Boolean selected, const Rect& cellRect, Cell cell, SInt16 dataOffset, SInt16 dataLen) {
  Rect inside = cellRect;
  // The highlight starts where the text does and leaves the first column free. In a narrower cell
  // it shrinks to nothing instead of turning inside out.
  inside.left = SInt16(std::min<SInt32>(inside.right, inside.left + kFrameColumn));
  ZListBox::HiliteCell(selected, inside, cell, dataOffset, dataLen);
}

// The band only puts the rows a grid row below the frame: it shows nothing.
void JMFileList::DrawHeaderPlacard(const Rect& headerRect) {
  ApplyForeAndBackColors();
  EraseRect(&headerRect);
}

void JMFileList::ClickCells(const SMouseDownEvent& mouseDown, Cell cell) {
  // While busy, clicks must not move the selection.
  if (fBusy) return;
  ZListBox::ClickCells(mouseDown, cell);
}

void JMFileList::ClickBelowCells(const SMouseDownEvent& mouseDown, Cell cell) {
  // A list of messages takes the click even while busy; found files do not.
  if (!fFoundFilesMode || !fBusy) {
    ZListBox::ClickBelowCells(mouseDown, cell);
    BroadcastMessage(msg_JMNoFileSelected, this);
  }
}

void JMFileList::SelectionChanged() {
  ZListBox::SelectionChanged();
  // Clicks and the arrow keys alike: the main window's restore button
  // follows the selection.
  Cell cell{0, 0};
  // No selection and an unreadable snapshot send the same message, as neither can be restored. A
  // message row has no entry and sends msg_JMFileSelected, so a listener needs GetSelectedEntry,
  // which is null then.
  if (!GetFirstSelectedCell(cell)) {
    BroadcastMessage(msg_JMNoFileSelected, this);
    return;
  }
  const FoundSnapshotEntry* entry = EntryAt(cell.v);
  BroadcastMessage(fFoundFilesMode && entry != nullptr && entry->unreadable ? msg_JMNoFileSelected
                                                                            : msg_JMFileSelected,
                   this);
}

// ---- the restore's window ------------------------------------------------------

void JMRepairWindow::FinishCreateSelf() {
  LWindow::FinishCreateSelf();
  // May be null when the window has no such pane; Idle then skips the animation.
  fAnimation = FindPaneByID(100);
}

// One step of screen upkeep. The event fetched is dropped, so keys and clicks taken here have no
// effect on the program.
OSErr JMRepairWindow::Idle() {
  EventRecord event{};
  (void)GetNextEvent(everyEvent, &event);
  if (fAnimation != nullptr) fAnimation->Refresh();
  if (JMBrokerLink* broker = JMBrokerLink::Get()) broker->RefreshMainWindow();
  return noErr;
}
