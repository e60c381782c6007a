// The keyboard and the wheel for lists of one column: built on the List
// Manager's own calls, as a program would write them.
#include <algorithm>
#include <map>
#include <string>

#include "platform/events/EventModifiers.h"
#include "platform/events/KeyCodes.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/Lists.h"
#include "platform/ui/core/Windows.h"

namespace {

constexpr UInt32 kTypeAheadTicks = 60;  // letters this close together make one prefix

struct TypeAhead {
  std::string prefix;
  UInt32 last = 0;
};
// An entry stays until LForgetTyping erases it; otherwise a new list with the same handle could go
// on with the old prefix.
std::map<ListHandle, TypeAhead> gTyped;

SInt16 RowCount(ListHandle list) {
  ListBounds data{};
  GetListDataBounds(list, &data);
  return SInt16(data.bottom - data.top);
}

// Only A to Z change; other bytes, accented Mac Roman letters among them, must match exactly.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Copies the bytes, since the pointer holds only until the list next changes. A row outside the
// data gives an empty string.
std::string CellText(ListHandle list, SInt16 row) {
  SInt16 length = 0;
  const UInt8* data = LGetCellDataPointer(Cell{row, 0}, list, &length);
  return data && length > 0 ? std::string(reinterpret_cast<const char*>(data), size_t(length)) : std::string();
}

// The only row selected afterwards; the list scrolled to show it.
void SelectOnly(ListHandle list, SInt16 row, bool extend) {
  if (!extend) {
    Cell cell{0, 0};
    // LGetSelect finds the starting cell again if it is selected, so LNextCell must step past it,
    // or the loop would never leave the row that is kept.
    while (LGetSelect(true, &cell, list)) {
      if (cell.v != row) LSetSelect(false, cell, list);
      if (!LNextCell(true, true, &cell, list)) break;
    }
  }
  LSetSelect(true, Cell{row, 0}, list);
  ListBounds visible{};
  GetListVisibleCells(list, &visible);
  // bottom is one past the last visible row: with rows 2 to 9 in view it is 10, and going to row
  // 12 scrolls by 3, which makes it the last one in view.
  if (row < visible.top) LScroll(0, SInt16(row - visible.top), list);
  else if (row >= visible.bottom) LScroll(0, SInt16(row - visible.bottom + 1), list);
}

}  // namespace

Boolean LHandleKey(const EventRecord* event, ListHandle list) {
  if (!event || !list || (event->what != keyDown && event->what != autoKey)) return false;
  const SInt16 rows = RowCount(list);
  const UInt8 ch = UInt8(event->message & charCodeMask);
  ListBounds visible{};
  GetListVisibleCells(list, &visible);
  // One row less than the view shows, so a row of the old page stays in sight; at least 1, so a
  // tiny view still moves.
  const SInt16 page = SInt16(std::max(1, visible.bottom - visible.top - 1));
  switch (ch) {
    // LScroll pins the position, so a distance of 32,767, the most rows a list can hold, reaches
    // either end.
    case kHomeCharCode: LScroll(0, -32767, list); return true;
    case kEndCharCode: LScroll(0, 32767, list); return true;
    case kPageUpCharCode: LScroll(0, SInt16(-page), list); return true;
    case kPageDownCharCode: LScroll(0, page, list); return true;
    case kUpArrowCharCode:
    case kDownArrowCharCode: {
      if (rows <= 0) return true;
      const bool up = ch == kUpArrowCharCode;
      Cell first{0, 0}, last{-1, -1};
      if (!LGetSelect(true, &first, list)) {
        SelectOnly(list, 0, false);  // nothing selected: the first row, either way
        return true;
      }
      // Walks the whole selection to find its last cell. Up goes from the first and Down from the
      // last: with rows 3 to 5 selected they lead to 2 and 6.
      for (Cell cell = first; LGetSelect(true, &cell, list);) {
        last = cell;
        if (!LNextCell(true, true, &cell, list)) break;
      }
      const bool extend = (event->modifiers & shiftKey) && !(GetListSelectionFlags(list) & lOnlyOne);
      SInt16 row = up ? SInt16(first.v - 1) : SInt16(last.v + 1);
      if (event->modifiers & cmdKey) row = up ? 0 : SInt16(rows - 1);
      SelectOnly(list, SInt16(std::clamp<SInt32>(row, 0, rows - 1)), extend);
      return true;
    }
    default: break;
  }
  if (ch < kSpaceCharCode || ch == kDeleteCharCode || (event->modifiers & (cmdKey | controlKey))) return false;
  // Type-ahead: the first row beginning with what was typed (a space only
  // within a prefix).
  TypeAhead& typed = gTyped[list];
  const UInt32 now = TickCount();
  // The unsigned difference stays right when the tick counter wraps round.
  if (now - typed.last > kTypeAheadTicks) typed.prefix.clear();
  if (ch == kSpaceCharCode && typed.prefix.empty()) return false;
  // Time runs from the latest letter, so a prefix typed steadily may take longer than 60 ticks in
  // all.
  typed.last = now;
  typed.prefix += char(ch);
  const std::string prefix = Lower(typed.prefix);
  // When no row matches, the selection stays but the letter remains in the prefix, so further
  // letters fail too until a pause clears it.
  for (SInt16 row = 0; row < rows; ++row)
    if (Lower(CellText(list, row)).compare(0, prefix.size(), prefix) == 0) {
      SelectOnly(list, row, false);
      break;
    }
  return true;
}

Boolean LHandleWheel(Point global, SInt32 delta, ListHandle list) {
  GrafPtr port = list ? GetListPort(list) : nullptr;
  if (!port) return false;
  Rect view;
  GetListViewBounds(list, &view);
  view.right = SInt16(view.right + 16);  // the scroll bar beside the cells
  // GlobalToLocal works in the current port, so the list's port is set for the conversion and the
  // caller's put back before any return.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  Point local = global;
  GlobalToLocal(&local);
  SetPort(saved);
  if (!PtInRect(local, &view)) return false;
  LScroll(0, SInt16(-3 * delta), list);  // a step of the wheel: three rows
  return true;
}

void LForgetTyping(ListHandle list) { gTyped.erase(list); }
