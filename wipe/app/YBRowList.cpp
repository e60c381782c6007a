/*
 * Draws a one-column list whose rows a subclass counts and paints, and moves its selection by key.
 * A redraw reaches DrawCell, which checks the row against CountRows, erases it, hands it to
 * DrawRow and then adds the highlight; Baseline and DrawColumn place the texts. SelectionChanged
 * asks for a fresh drawing of the pane, so a new highlight comes out of that same path.
 */
#include "wipe/app/YBRowList.h"

#include <algorithm>

#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/text/CFString.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LPane.h"
#include "platform/ui/core/Lists.h"

namespace {

// The empty note keeps a cell from the list's right edge.
constexpr SInt16 kNoteGap = 8;

}  // namespace

YBRowList::YBRowList(LStream* stream) : ZListBox(stream) { KeepRowsOnCellGrid(); }

void YBRowList::DrawCell(Boolean selected, const Rect& cellRect, Cell cell, SInt16 dataOffset, SInt16 dataLen) {
  // DrawRow may index its data without a test of its own: a cell past the subclass's rows stops
  // here.
  if (cell.v < 0 || size_t(cell.v) >= CountRows()) return;
  EraseRect(&cellRect);
  DrawRow(size_t(cell.v), cellRect);
  // A row drawn again keeps its highlight.
  if (selected) HiliteCell(selected, cellRect, cell, dataOffset, dataLen);
}

void YBRowList::SelectionChanged() {
  ZListBox::SelectionChanged();
  // The highlight is drawn with the row, never toggled on what the screen
  // already shows.
  Refresh();
}

void YBRowList::HandleNavigationKey(const EventRecord& keyEvent) {
  const UInt8 ch = UInt8(keyEvent.message & charCodeMask);
  ListHandle list = GetMacListH();
  const SInt32 rows = SInt32(CountRows());
  const bool moves = ch == kHomeCharCode || ch == kEndCharCode || ch == kPageUpCharCode || ch == kPageDownCharCode;
  // With no rows End would aim at row -1, so an empty list leaves these keys to the base class.
  if (!moves || list == nullptr || rows == 0) return ZListBox::HandleNavigationKey(keyEvent);
  const ListRec& r = **list;
  // A page is one row less than the view shows, so one row stays in sight across the step: 10
  // visible rows step by 9. The floor of 1 keeps a one-row view moving.
  const SInt32 page = std::max<SInt32>(r.visible.bottom - r.visible.top - 1, 1);
  Cell cell{0, 0};
  SInt32 at = GetFirstSelectedCell(cell) ? cell.v : 0;
  if (ch == kHomeCharCode) at = 0;
  if (ch == kEndCharCode) at = rows - 1;
  if (ch == kPageUpCharCode) at = std::max<SInt32>(at - page, 0);
  // With 25 rows and a page of 9, row 20 goes to min(29, 24), the last row.
  if (ch == kPageDownCharCode) at = std::min<SInt32>(at + page, rows - 1);
  const Cell target{SInt16(at), 0};
  SelectOnly(target);
  ScrollCellIntoView(target);
}

void YBRowList::DrawHeaderPlacard(const Rect& headerRect) {
  // The band and the line under it, which the list draws first: no box.
  Rect band = headerRect;
  band.bottom = SInt16(band.bottom + 1);
  ApplyForeAndBackColors();
  EraseRect(&band);
}

SInt16 YBRowList::Baseline(const Rect& r) {
  FontInfo info{};
  GetFontInfo(&info);
  const SInt16 height = SInt16(r.bottom - r.top);
  // The current port's font decides the result, so it must be set before the call. A row from 100
  // to 120 with ascent 12 and descent 4 has 4 to spare, half of it above: 100 + 2 + 12 = 114.
  return SInt16(r.top + (height - (info.ascent + info.descent)) / 2 + info.ascent);
}

void YBRowList::DrawColumn(ConstStr255Param text, SInt16 baseline, SInt16 left, SInt16 right, ThemeDrawState state) {
  if (right > left) DrawTruncatedThemeText(text, Point{baseline, left}, SInt16(right - left), truncEnd, state);
}

void YBRowList::DrawEmptyNote(ConstStr255Param text, SInt16 left) {
  ListHandle list = GetMacListH();
  if (list == nullptr || CountRows() > 0 || text[0] == 0) return;
  Rect view{};
  GetListViewBounds(list, &view);
  view.left = SInt16(view.left + left);
  view.right = SInt16(view.right - kNoteGap);
  if (view.right <= view.left) return;
  CFStringRef note = CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingMacRoman);
  if (note == nullptr) return;
  DrawThemeTextBox(note, kThemeSystemFont, IsActive() ? kThemeStateActive : kThemeStateInactive, true, &view,
                   teFlushLeft, nullptr);
  CFRelease(note);
}

void SetPaneEnabled(LPane* pane, bool on) {
  if (pane == nullptr) return;
  if (on)
    pane->Enable();
  else
    pane->Disable();
}
