#include "wipe/app/YBRowList.h"

#include <algorithm>

#include "platform/text/CFString.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LPane.h"

namespace {

// The frame takes the first column of the 8-pixel grid.
constexpr SInt16 kFrameColumn = 7;
// The empty note keeps a cell from the list's right edge.
constexpr SInt16 kNoteGap = 8;

}  // namespace

void YBRowList::DrawCell(Boolean selected, const Rect& cellRect, Cell cell, SInt16 dataOffset, SInt16 dataLen) {
  if (cell.v < 0 || size_t(cell.v) >= CountRows()) return;
  EraseRect(&cellRect);
  DrawRow(size_t(cell.v), cellRect);
  // A row drawn again keeps its highlight.
  if (selected) HiliteCell(selected, cellRect, cell, dataOffset, dataLen);
}

void YBRowList::HiliteCell(Boolean selected, const Rect& cellRect, Cell cell, SInt16 dataOffset, SInt16 dataLen) {
  Rect inside = cellRect;
  inside.left = SInt16(std::min<SInt32>(inside.right, inside.left + kFrameColumn));
  ZListBox::HiliteCell(selected, inside, cell, dataOffset, dataLen);
}

void YBRowList::SelectionChanged() {
  ZListBox::SelectionChanged();
  // The highlight is drawn with the row, never toggled on what the screen
  // already shows.
  Refresh();
}

SInt16 YBRowList::Baseline(const Rect& r) {
  FontInfo info{};
  GetFontInfo(&info);
  const SInt16 height = SInt16(r.bottom - r.top);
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
