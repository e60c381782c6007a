/*
 * Runs scrolling lists of cells behind a handle: a record holds the geometry, flags and click
 * state, and a separate cell store holds the bytes and selected flag of the cells. Calls that
 * change rows, columns or the view update the store or record first, then go through LayOutList,
 * which pins the scroll position and refreshes the bars, and then mostly redraw if drawing is on.
 * Cells are drawn by the list definition, called cell by cell with the list's port set and clipped
 * to the view. LClick tracks the mouse, scrolls, and feeds cells to a ClickTracker, whose
 * selection changes take the same highlight path as LSetSelect. Lists share one scroll bar host,
 * and a handle is dead after LDispose.
 */
#include "platform/ui/core/Lists.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <utility>

#include "platform/events/EventModifiers.h"
#include "platform/events/Events.h"
#include "platform/events/Mouse.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/ListsCellStore.h"

namespace {

// Rows and columns are numbered with 16 bits in Cell and dataBounds, so each count is held to this
// limit.
constexpr SInt32 kMaxCells = 32767;
constexpr SInt32 kMaxCellBytes = 32767;
// A headless session has nobody to let go of the button: tracking ends after
// this many steps in which neither the mouse nor the list moved.
constexpr int kIdleListTrackingSteps = 1000;

// Shared by the lists and not owned here. While it is null, bar values are still kept in the
// records, but nobody is told of them and clicks in the bars do nothing.
ListScrollBarHost* gScrollBarHost = nullptr;

// The record and its master pointer, so that a ListHandle is &master.
struct ListObject {
  // Must stay the first member: the handle is its address, and LDispose casts the handle back to
  // ListObject to free the whole block.
  ListRec* master;
  ListRec rec;
};

// Gives null both for a null handle and for a null master pointer; the public calls rely on this
// one test to turn a bad handle into a no-op or a default result.
ListRec* ListRecOf(ListHandle h) { return h && *h ? *h : nullptr; }

SInt16 PinCellCoord(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32767, 32767)); }

SInt32 Rows(const ListRec* r) { return r->cells->Rows(); }
SInt32 Columns(const ListRec* r) { return r->cells->Columns(); }
bool InData(const ListRec* r, SInt32 row, SInt32 column) {
  return row >= 0 && column >= 0 && row < Rows(r) && column < Columns(r);
}
// The floor of 1 here and in CellHeight keeps the divisions by cell size below from dividing by
// zero.
SInt32 CellWidth(const ListRec* r) { return std::max<SInt32>(1, r->cellSize.h); }
SInt32 CellHeight(const ListRec* r) { return std::max<SInt32>(1, r->cellSize.v); }
SInt32 ViewWidth(const ListRec* r) { return std::max<SInt32>(0, SInt32(r->rView.right) - r->rView.left); }
SInt32 ViewHeight(const ListRec* r) { return std::max<SInt32>(0, SInt32(r->rView.bottom) - r->rView.top); }
// Whole cells in view, at least one.
SInt32 FullRows(const ListRec* r) { return std::max<SInt32>(1, ViewHeight(r) / CellHeight(r)); }
SInt32 FullColumns(const ListRec* r) { return std::max<SInt32>(1, ViewWidth(r) / CellWidth(r)); }
// The last top row that still fills the view with whole rows. With 20 rows, a view 100 high and
// cells 16 high, 6 whole rows fit and the result is 14; with 6 rows or fewer it is 0, so nothing
// scrolls.
SInt32 MaxTopRow(const ListRec* r) { return std::max<SInt32>(0, Rows(r) - FullRows(r)); }
SInt32 MaxLeftColumn(const ListRec* r) { return std::max<SInt32>(0, Columns(r) - FullColumns(r)); }

// Makes a port current for the length of a scope and then puts the previous one back. A null port
// leaves the current one in place.
class ListPortScope {
 public:
  explicit ListPortScope(GrafPtr port) {
    GetPort(&saved_);
    if (port) SetPort(port);
  }
  ~ListPortScope() { SetPort(saved_); }
  ListPortScope(const ListPortScope&) = delete;
  ListPortScope& operator=(const ListPortScope&) = delete;

 private:
  GrafPtr saved_;
};

// The list's port, clipped to its view for the definition's drawing.
class DrawScope {
 public:
  // port_ is declared before saved_, so the list's port is already current when its clip is read.
  // Intersecting with the saved clip means the drawing can't reach outside what the caller had
  // allowed.
  explicit DrawScope(const ListRec* r) : port_(r->port), saved_(NewRgn()) {
    GetClip(saved_);
    RgnHandle clip = NewRgn();
    RectRgn(clip, &r->rView);
    SectRgn(clip, saved_, clip);
    SetClip(clip);
    DisposeRgn(clip);
  }
  // The clip goes back while the list's port is still current; port_ is destroyed after this body
  // and only then restores the caller's port.
  ~DrawScope() {
    SetClip(saved_);
    DisposeRgn(saved_);
  }
  DrawScope(const DrawScope&) = delete;
  DrawScope& operator=(const DrawScope&) = delete;

 private:
  ListPortScope port_;
  RgnHandle saved_;
};

// Guards the drawing that follows a change to the list. LUpdate and LDraw are explicit requests
// and test just the port, so they draw even with lDrawingModeOff set.
bool DrawingOn(const ListRec* r) { return r->port && !(r->listFlags & lDrawingModeOff); }

void CallDefinition(ListRec* r, ListHandle h, SInt16 message, bool select, Rect* rect, Cell cell, SInt16 offset,
                    SInt16 length) {
  if (r->listDef.defType == kListDefStandardTextType)
    ListDefinitionText(message, select, rect, cell, offset, length, h);
  else if (r->listDef.u.userProc)
    r->listDef.u.userProc(message, select, rect, cell, offset, length, h);
}

// Example: with the view's top at 10, first visible row 3 and cells 16 high, row 5 spans 10 + 2 *
// 16 = 42 to 58. The sums are made in 32 bits and pinned afterwards, so a cell far outside the
// view can't wrap round into it.
Rect CellRectOf(const ListRec* r, SInt32 row, SInt32 column) {
  const SInt32 top = r->rView.top + (row - r->visible.top) * CellHeight(r);
  const SInt32 left = r->rView.left + (column - r->visible.left) * CellWidth(r);
  return Rect{PinCellCoord(top), PinCellCoord(left), PinCellCoord(top + CellHeight(r)), PinCellCoord(left + CellWidth(r))};
}

// The visible rectangle is half-open and counts a partly shown last row or column; it may also
// reach past the data, so a visible cell need not exist in the store.
bool CellVisible(const ListRec* r, SInt32 row, SInt32 column) {
  return row >= r->visible.top && row < r->visible.bottom && column >= r->visible.left && column < r->visible.right;
}

// Draws one cell of the visible rectangle (a DrawScope is current). Cells
// past the data are drawn empty and unselected.
void DrawOne(ListRec* r, ListHandle h, SInt32 row, SInt32 column, const lists::CellData* data) {
  Rect rect = CellRectOf(r, row, column);
  const Cell cell{SInt16(row), SInt16(column)};
  if (data)
    CallDefinition(r, h, lDrawMsg, data->selected && r->lActive, &rect, cell, 0, SInt16(data->bytes.size()));
  else
    CallDefinition(r, h, lDrawMsg, false, &rect, cell, 0, 0);
}

// Draws the visible cells of rows [firstRow, endRow) that meet `rgn` (all
// when null). The cost is the visible cells, whatever the list holds.
void DrawRows(ListRec* r, ListHandle h, SInt32 firstRow, SInt32 endRow, RgnHandle rgn) {
  if (!r->port) return;
  // Callers may pass rows outside the view; they are cut to it here, and an empty range ends
  // before any port or clip is touched.
  firstRow = std::max<SInt32>(firstRow, r->visible.top);
  endRow = std::min<SInt32>(endRow, r->visible.bottom);
  if (firstRow >= endRow) return;
  DrawScope scope(r);
  auto meets = [&](SInt32 row, SInt32 column) {
    if (!rgn) return true;
    const Rect rect = CellRectOf(r, row, column);
    return bool(RectInRgn(&rect, rgn));
  };
  // Rows with data come from the store in one walk; the visible rows below the data are drawn
  // empty afterwards, which wipes what deleted rows left behind.
  const SInt32 dataEnd = std::min<SInt32>(endRow, Rows(r));
  r->cells->ForRows(firstRow, dataEnd, [&](SInt32 row, const std::vector<lists::CellData>& cells) {
    for (SInt32 column = r->visible.left; column < r->visible.right; column++) {
      if (!meets(row, column)) continue;
      DrawOne(r, h, row, column, column < SInt32(cells.size()) ? &cells[size_t(column)] : nullptr);
    }
  });
  // The max matters when the range starts below the data: with 3 rows and firstRow 4, dataEnd is
  // 3, and starting there would draw a row that was not asked for.
  for (SInt32 row = std::max(firstRow, dataEnd); row < endRow; row++)
    for (SInt32 column = r->visible.left; column < r->visible.right; column++)
      if (meets(row, column)) DrawOne(r, h, row, column, nullptr);
}

void DrawAll(ListRec* r, ListHandle h) { DrawRows(r, h, r->visible.top, r->visible.bottom, nullptr); }

// Shows a change of a cell's selection. An inactive list shows none; its
// selection is drawn when it becomes active again.
void Hilite(ListRec* r, ListHandle h, SInt32 row, SInt32 column, bool selected) {
  if (!DrawingOn(r) || !r->lActive || !CellVisible(r, row, column)) return;
  DrawScope scope(r);
  Rect rect = CellRectOf(r, row, column);
  const lists::CellData* data = r->cells->Get(row, column);
  CallDefinition(r, h, lHiliteMsg, selected && r->lActive, &rect, Cell{SInt16(row), SInt16(column)}, 0,
                 SInt16(data ? data->bytes.size() : 0));
}

// Hands the host the bars the list has, so the record's values must be set before the call. The
// last argument is false for a refresh; LDispose passes true.
void SyncBars(ListHandle h) {
  if (!gScrollBarHost) return;
  ListRec* r = ListRecOf(h);
  if (r->vScrollBar.present) gScrollBarHost->Sync(h, true, false);
  if (r->hScrollBar.present) gScrollBarHost->Sync(h, false, false);
}

// Lays the scroll bars out around the view, as the manager places them:
// outside it, overlapping its frame by a pixel. Done when the view changes
// only, so that a caller's own adjustment of a bar (for a grow box) stays
// until the next change of the view.
void PlaceBars(ListRec* r) {
  // Example: a view with top 0, left 0, bottom 100, right 200 gets a vertical bar from (-1, 200)
  // to (101, 216) and a horizontal one from (100, -1) to (116, 201), as (v, h) pairs.
  const Rect& v = r->rView;
  r->vScrollBar.bounds = Rect{PinCellCoord(v.top - 1), v.right, PinCellCoord(v.bottom + 1), PinCellCoord(v.right + 16)};
  r->hScrollBar.bounds = Rect{v.bottom, PinCellCoord(v.left - 1), PinCellCoord(v.bottom + 16), PinCellCoord(v.right + 1)};
}

// Pins the first visible cell to `top`, `left` within range and sets the
// visible rectangle and the scroll bars' values and ranges again.
void LayOutList(ListHandle h, SInt32 top, SInt32 left) {
  ListRec* r = ListRecOf(h);
  top = std::clamp<SInt32>(top, 0, MaxTopRow(r));
  left = std::clamp<SInt32>(left, 0, MaxLeftColumn(r));
  // Rounds up so that a partly shown row is drawn too: 100 high with 16-high cells gives (100 +
  // 15) / 16 = 7 rows, though the scroll range counts the 6 whole ones.
  const SInt32 rowsInView = (ViewHeight(r) + CellHeight(r) - 1) / CellHeight(r);
  const SInt32 columnsInView = (ViewWidth(r) + CellWidth(r) - 1) / CellWidth(r);
  r->visible = Rect{SInt16(top), SInt16(left), PinCellCoord(top + rowsInView), PinCellCoord(left + columnsInView)};
  // dataBounds is a copy of the store's counts, renewed here alone, so each change of the store
  // has to be followed by a layout.
  r->dataBounds = Rect{0, 0, SInt16(Rows(r)), SInt16(Columns(r))};
  r->vScrollBar.minimum = 0;
  r->vScrollBar.maximum = SInt16(MaxTopRow(r));
  r->vScrollBar.value = SInt16(top);
  r->vScrollBar.active = r->lActive;
  r->hScrollBar.minimum = 0;
  r->hScrollBar.maximum = SInt16(MaxLeftColumn(r));
  r->hScrollBar.value = SInt16(left);
  r->hScrollBar.active = r->lActive;
  SyncBars(h);
}

// Keeps the scroll position where it can and pulls it back where it can't: at top row 14 of 20
// with 6 whole rows in view, deleting 10 rows leaves a last top row of 4, and the list moves
// there.
void Relayout(ListHandle h) {
  ListRec* r = ListRecOf(h);
  LayOutList(h, r->visible.top, r->visible.left);
}

void DefaultCellSize(ListRec* r, Point* size) {
  if (size->v <= 0) {
    // GetFontInfo measures the font of the current port, so the list's own port has to be current
    // here.
    ListPortScope scope(r->port);
    FontInfo info;
    GetFontInfo(&info);
    size->v = SInt16(std::max(1, info.ascent + info.descent + info.leading));
  }
  if (size->h <= 0) {
    // Divides the view evenly among the columns, rounding down: 200 wide with 3 columns gives 66.
    // The columns must be in the store by now, or the cell gets the full width.
    const SInt32 columns = Columns(r);
    size->h = SInt16(std::max<SInt32>(1, columns > 0 ? ViewWidth(r) / columns : ViewWidth(r)));
  }
}

// Passes on a highlight message only if the store reports a real change. The standard definition
// inverts pixels, so a repeated message for the same state would wipe the highlight it should
// show.
void SetCellSelection(ListRec* r, ListHandle h, SInt32 row, SInt32 column, bool selected) {
  if (r->cells->SetSelected(row, column, selected)) Hilite(r, h, row, column, selected);
}

// Deselects every selected cell but (row, column); cost: the selection.
void DeselectOthers(ListRec* r, ListHandle h, SInt32 row, SInt32 column) {
  SInt32 fr = 0, fc = 0;
  SInt32 fromRow = 0, fromColumn = 0;
  while (r->cells->FindSelected(fromRow, fromColumn, &fr, &fc)) {
    if (fr != row || fc != column) SetCellSelection(r, h, fr, fc, false);
    fromRow = fr;
    fromColumn = fc + 1;
  }
}

}  // namespace

// ---- creation ---------------------------------------------------------------

OSStatus CreateCustomList(const Rect* rView, const ListBounds* dataBounds, Point cellSize, const ListDefSpec* theSpec,
                          GrafPtr port, Boolean drawIt, Boolean hasGrow, Boolean scrollHoriz, Boolean scrollVert,
                          ListHandle* outList) {
  if (!outList) return paramErr;
  *outList = nullptr;
  if (!rView || !dataBounds || !theSpec) return paramErr;
  // A user definition needs its procedure, and apart from that just the standard text type is
  // accepted; other types are refused before anything is allocated.
  if (theSpec->defType == kListDefUserProcType ? !theSpec->u.userProc
                                                : theSpec->defType != kListDefStandardTextType)
    return paramErr;
  ListObject* object = new (std::nothrow) ListObject{};
  if (!object) return memFullErr;
  lists::CellStore* store = new (std::nothrow) lists::CellStore;
  if (!store) {
    delete object;
    return memFullErr;
  }
  object->master = &object->rec;
  ListRec* r = &object->rec;
  ListHandle h = &object->master;
  // Without a port the list adopts the one current at creation and keeps it from then on.
  if (!port) GetPort(&port);
  r->rView = *rView;
  // An inverted rectangle collapses to an empty one, so widths and heights can't be negative.
  r->rView.right = std::max(r->rView.right, r->rView.left);
  r->rView.bottom = std::max(r->rView.bottom, r->rView.top);
  r->port = port;
  r->indent = Point{0, 0};
  r->selFlags = 0;
  // Set before LayOutList, which copies it into both scroll bars.
  r->lActive = true;
  // Autoscrolling while dragging follows the bars asked for: a list without a vertical bar doesn't
  // scroll up or down under a drag unless SetListFlags adds the flag.
  r->listFlags = SInt8((scrollVert ? lDoVAutoscroll : 0) | (scrollHoriz ? lDoHAutoscroll : 0) |
                       (drawIt ? 0 : lDrawingModeOff));
  r->hasGrow = hasGrow;
  // No cell of the data has this position, so the first click can't count as the second of a
  // double click.
  r->lastClick = Cell{-1, -1};
  r->listDef = *theSpec;
  r->cells = store;
  r->vScrollBar.present = scrollVert;
  r->hScrollBar.present = scrollHoriz;
  // Just the extents of dataBounds count, not its origin: rows 5 to 8 make 3 rows, numbered from
  // 0. A negative extent gives none and a larger one stops at 32767.
  store->InsertColumns(0, std::clamp<SInt32>(SInt32(dataBounds->right) - dataBounds->left, 0, kMaxCells));
  store->InsertRows(0, std::clamp<SInt32>(SInt32(dataBounds->bottom) - dataBounds->top, 0, kMaxCells));
  r->cellSize = cellSize;
  // Has to follow InsertColumns, because a missing width is derived from the number of columns.
  DefaultCellSize(r, &r->cellSize);
  PlaceBars(r);
  LayOutList(h, 0, 0);
  {
    // The definition is initialised after the layout and before the first drawing: the standard
    // one works out its text indent here, from the font of the list's port, and draws with it.
    ListPortScope scope(r->port);
    Rect none{0, 0, 0, 0};
    CallDefinition(r, h, lInitMsg, false, &none, Cell{0, 0}, 0, 0);
  }
  if (DrawingOn(r)) DrawAll(r, h);
  *outList = h;
  return noErr;
}

// The order matters: the definition gets its close message, and the host its last call, while the
// record and cells are still whole. The memory goes last.
void LDispose(ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  if (!r) return;
  {
    ListPortScope scope(r->port);
    Rect none{0, 0, 0, 0};
    CallDefinition(r, lHandle, lCloseMsg, false, &none, Cell{0, 0}, 0, 0);
  }
  if (gScrollBarHost) {
    if (r->vScrollBar.present) gScrollBarHost->Sync(lHandle, true, true);
    if (r->hScrollBar.present) gScrollBarHost->Sync(lHandle, false, true);
  }
  LForgetTyping(lHandle);
  delete r->cells;
  r->cells = nullptr;
  delete reinterpret_cast<ListObject*>(lHandle);
}

// ---- rows and columns -------------------------------------------------------

SInt16 LAddRow(SInt16 count, SInt16 rowNum, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  // Refuses the whole request when it would pass the limit instead of adding a part: 32000 rows
  // plus 1000 gives -1 and no change.
  if (!r || count <= 0 || Rows(r) + count > kMaxCells) return -1;
  // A position outside the list means append; the return value tells the caller where the rows
  // really went.
  if (rowNum < 0 || rowNum > Rows(r)) rowNum = SInt16(Rows(r));
  r->cells->InsertRows(rowNum, count);
  Relayout(lHandle);
  // Rows above the insertion keep their place, since more rows can't lower the scroll range, so
  // the redraw starts at the first new row.
  if (DrawingOn(r)) DrawRows(r, lHandle, rowNum, r->visible.bottom, nullptr);
  return rowNum;
}

void LDelRow(SInt16 count, SInt16 rowNum, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  if (!r || count < 0) return;
  // A count of 0 means delete all rows, whatever rowNum says. On an empty list the range test
  // below then ends the call.
  if (count == 0) {
    rowNum = 0;
    count = SInt16(Rows(r));
  }
  if (rowNum < 0 || rowNum >= Rows(r)) return;
  r->cells->DeleteRows(rowNum, std::min<SInt32>(count, Rows(r) - rowNum));
  // If the list gets too short for its scroll position, Relayout moves the top and every visible
  // row shifts, so the redraw starts at the new top. With 20 rows, 6 whole ones in view and top
  // 14, deleting 2 rows at 18 moves the top to 12.
  const SInt16 top = r->visible.top;
  Relayout(lHandle);
  if (DrawingOn(r)) DrawRows(r, lHandle, r->visible.top != top ? r->visible.top : rowNum, r->visible.bottom, nullptr);
}

SInt16 LAddColumn(SInt16 count, SInt16 colNum, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  if (!r || count <= 0 || Columns(r) + count > kMaxCells) return -1;
  if (colNum < 0 || colNum > Columns(r)) colNum = SInt16(Columns(r));
  r->cells->InsertColumns(colNum, count);
  Relayout(lHandle);
  // Inserted columns push the later cells of each row sideways, so the whole view is redrawn. Cell
  // width stays as it was, even if it was once derived from the column count.
  if (DrawingOn(r)) DrawAll(r, lHandle);
  return colNum;
}

void LDelColumn(SInt16 count, SInt16 colNum, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  if (!r || count < 0) return;
  // As in LDelRow, a count of 0 removes every column; a larger count than remains is cut to what
  // is there.
  if (count == 0) {
    colNum = 0;
    count = SInt16(Columns(r));
  }
  if (colNum < 0 || colNum >= Columns(r)) return;
  r->cells->DeleteColumns(colNum, std::min<SInt32>(count, Columns(r) - colNum));
  Relayout(lHandle);
  if (DrawingOn(r)) DrawAll(r, lHandle);
}

// ---- cell data --------------------------------------------------------------

namespace {

void RedrawCell(ListRec* r, ListHandle h, Cell cell) {
  if (!DrawingOn(r) || !CellVisible(r, cell.v, cell.h)) return;
  DrawScope scope(r);
  DrawOne(r, h, cell.v, cell.h, r->cells->Get(cell.v, cell.h));
}

}  // namespace

void LSetCell(const void* dataPtr, SInt16 dataLen, Cell theCell, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  // Null data is accepted with a length of 0, which is how LClrCell empties a cell. Bad arguments
  // and cells outside the data are ignored without a report.
  if (!r || dataLen < 0 || (dataLen > 0 && !dataPtr) || !InData(r, theCell.v, theCell.h)) return;
  r->cells->SetBytes(theCell.v, theCell.h, dataPtr, size_t(dataLen));
  RedrawCell(r, lHandle, theCell);
}

void LAddToCell(const void* dataPtr, SInt16 dataLen, Cell theCell, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  if (!r || dataLen < 0 || (dataLen > 0 && !dataPtr) || !InData(r, theCell.v, theCell.h)) return;
  // A cell's length must stay a 16-bit count: what does not fit is dropped.
  const SInt32 room = kMaxCellBytes - SInt32(r->cells->Get(theCell.v, theCell.h)->bytes.size());
  // A cell holding 32760 bytes has room for 7, so appending 10 keeps the first 7.
  r->cells->AppendBytes(theCell.v, theCell.h, dataPtr, size_t(std::min<SInt32>(dataLen, room)));
  RedrawCell(r, lHandle, theCell);
}

void LClrCell(Cell theCell, ListHandle lHandle) { LSetCell(nullptr, 0, theCell, lHandle); }

void LGetCell(void* dataPtr, SInt16* dataLen, Cell theCell, ListHandle lHandle) {
  if (!dataLen) return;
  ListRec* r = ListRecOf(lHandle);
  // dataLen is the buffer's size on entry and the number of bytes copied on return. A 10-byte cell
  // read with 4 gives the first 4, with no sign of the cut; a failed call sets it to 0.
  if (!r || !dataPtr || *dataLen <= 0 || !InData(r, theCell.v, theCell.h)) {
    *dataLen = 0;
    return;
  }
  const std::string& bytes = r->cells->Get(theCell.v, theCell.h)->bytes;
  const SInt16 n = SInt16(std::min<size_t>(size_t(*dataLen), bytes.size()));
  std::memcpy(dataPtr, bytes.data(), size_t(n));
  *dataLen = n;
}

void LGetCellDataLocation(SInt16* offset, SInt16* len, Cell theCell, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  const bool valid = r && InData(r, theCell.v, theCell.h);
  if (offset) *offset = valid ? 0 : -1;
  if (len) *len = valid ? SInt16(r->cells->Get(theCell.v, theCell.h)->bytes.size()) : -1;
}

const UInt8* LGetCellDataPointer(Cell theCell, ListHandle lHandle, SInt16* len) {
  ListRec* r = ListRecOf(lHandle);
  // The result points into the cell's own string, not at a copy, so it must not be kept across a
  // change to that cell or the list. An empty cell gives a pointer with length 0, a cell that
  // isn't there gives null.
  const lists::CellData* data = r ? r->cells->Get(theCell.v, theCell.h) : nullptr;
  if (len) *len = data ? SInt16(data->bytes.size()) : 0;
  return data ? reinterpret_cast<const UInt8*>(data->bytes.data()) : nullptr;
}

// ---- selection --------------------------------------------------------------

void LSetSelect(Boolean setIt, Cell theCell, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  if (!r || !InData(r, theCell.v, theCell.h)) return;
  // The selection flags play no part here: a caller can select several cells, or an empty one,
  // even with lOnlyOne or lNoNilHilite set.
  SetCellSelection(r, lHandle, theCell.v, theCell.h, setIt);
}

Boolean LGetSelect(Boolean next, Cell* theCell, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  if (!r || !theCell) return false;
  if (!next) {
    const lists::CellData* data = r->cells->Get(theCell->v, theCell->h);
    return data && data->selected;
  }
  // The search includes the starting cell, so a caller looping over the selection must step on,
  // for example with LNextCell, before asking again. If nothing is found, theCell keeps its value.
  SInt32 row = 0, column = 0;
  if (!r->cells->FindSelected(theCell->v, theCell->h, &row, &column)) return false;
  *theCell = Cell{SInt16(row), SInt16(column)};
  return true;
}

Boolean LNextCell(Boolean hNext, Boolean vNext, Cell* theCell, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  if (!r || !theCell) return false;
  SInt32 row = theCell->v, column = theCell->h;
  // With both flags the walk wraps: in 3 columns, row 0 column 2 is followed by row 1 column 0.
  // With one flag it stays in its row or column and ends at the edge, leaving theCell unchanged.
  if (hNext && vNext) {
    if (++column >= Columns(r)) {
      column = 0;
      row++;
    }
  } else if (hNext) {
    column++;
  } else if (vNext) {
    row++;
  } else {
    return false;
  }
  if (!InData(r, row, column)) return false;
  *theCell = Cell{SInt16(row), SInt16(column)};
  return true;
}

// ---- clicks -----------------------------------------------------------------

namespace {

// How a click and the drag after it change the selection.
class ClickTracker {
 public:
  ClickTracker(ListRec* r, ListHandle h) : r_(r), h_(h) {}

  // Sets the mode for a mouse-down on a cell of the data.
  void Begin(Cell cell, UInt16 modifiers) {
    const SInt8 flags = r_->selFlags;
    bool shift = (modifiers & shiftKey) != 0;
    bool command = (modifiers & cmdKey) != 0;
    // Shift turns into command first and the command test comes second, so with both lNoExtend and
    // lNoDisjoint a shift-click ends up as a plain click.
    if (shift && (flags & lNoExtend)) {
      shift = false;
      command = true;
    }
    if (command && (flags & lNoDisjoint)) command = false;
    if (flags & lOnlyOne) {
      mode_ = kOnly;
    } else if (shift) {
      // With lUseSense a shift-click on a selected cell makes the drag deselect; otherwise it
      // selects.
      sense_ = (flags & lUseSense) ? !Selected(cell) : true;
      mode_ = (flags & lNoRect) ? kPass : kRect;
      // Extend from the selection's end nearest the click.
      SInt32 fr, fc;
      anchor_ = cell;
      // The clicked cell itself is the anchor if nothing is selected. With rows 2 and 6 selected
      // in one column, a click on row 9 anchors at 2 and covers 2 to 9, while a click on row 1
      // anchors at 6 and covers 1 to 6.
      if (r_->cells->FindSelected(0, 0, &fr, &fc)) {
        if (fr < cell.v || (fr == cell.v && fc <= cell.h)) {
          anchor_ = Cell{SInt16(fr), SInt16(fc)};
        } else if (r_->cells->FindLastSelected(&fr, &fc)) {
          anchor_ = Cell{SInt16(fr), SInt16(fc)};
        }
      }
    } else if (command) {
      // The sense is fixed by the first cell: the drag gives that same state to each cell it
      // enters and doesn't flip them one by one.
      sense_ = !Selected(cell);
      mode_ = kPass;
    } else if (flags & lExtendDrag) {
      DeselectOthers(r_, h_, cell.v, cell.h);
      sense_ = true;
      anchor_ = cell;
      mode_ = (flags & lNoRect) ? kPass : kRect;
    } else {
      mode_ = kOnly;
    }
    // Applies the mode to the clicked cell at once, so a click without any drag has its full
    // effect.
    Enter(cell);
  }

  // The mouse is over another cell of the data.
  void Enter(Cell cell) {
    current_ = cell;
    switch (mode_) {
      case kNone:
        break;
      case kOnly:
        // Moving the mouse carries the single selection along, the old cell being cleared before
        // the new one is set.
        DeselectOthers(r_, h_, cell.v, cell.h);
        Set(cell.v, cell.h, true);
        break;
      case kPass:
        Set(cell.v, cell.h, sense_);
        break;
      case kRect:
        ExtendTo(cell);
        break;
    }
  }

  bool Started() const { return mode_ != kNone; }
  Cell Current() const { return current_; }

 private:
  enum Mode { kNone, kOnly, kPass, kRect };

  bool Selected(Cell cell) const {
    const lists::CellData* data = r_->cells->Get(cell.v, cell.h);
    return data && data->selected;
  }

  void Set(SInt32 row, SInt32 column, bool selected) {
    // With lNoNilHilite an empty cell can't become selected, but it can still be deselected. In
    // the kOnly mode, clicking one therefore leaves nothing selected.
    if (selected && (r_->selFlags & lNoNilHilite)) {
      const lists::CellData* data = r_->cells->Get(row, column);
      if (data && data->bytes.empty()) return;
    }
    SetCellSelection(r_, h_, row, column, selected);
  }

  // The rectangle from the anchor to the cell takes the sense; cells left
  // out of it since the last step get back the state they had before.
  void ExtendTo(Cell cell) {
    // Half-open bounds: anchor row 2 and mouse row 5 give rows 2 up to, not including, 6,
    // whichever of the two is higher.
    const Rect now{std::min(anchor_.v, cell.v), std::min(anchor_.h, cell.h), SInt16(std::max(anchor_.v, cell.v) + 1),
                   SInt16(std::max(anchor_.h, cell.h) + 1)};
    for (auto it = saved_.begin(); it != saved_.end();) {
      const SInt16 row = it->first.first, column = it->first.second;
      if (row < now.top || row >= now.bottom || column < now.left || column >= now.right) {
        // Goes round Set, so a cell gets back exactly its earlier state, even one that
        // lNoNilHilite would now refuse. Dragging from row 2 to 5 and back to 3 restores rows 4
        // and 5.
        SetCellSelection(r_, h_, row, column, it->second);
        it = saved_.erase(it);
      } else {
        ++it;
      }
    }
    for (SInt32 row = now.top; row < now.bottom; row++) {
      for (SInt32 column = now.left; column < now.right; column++) {
        const auto key = std::make_pair(SInt16(row), SInt16(column));
        // The state is saved just the first time a cell enters the rectangle; saving it again
        // would record the sense already applied and lose the original.
        if (!saved_.count(key)) saved_[key] = Selected(Cell{SInt16(row), SInt16(column)});
        Set(row, column, sense_);
      }
    }
  }

  ListRec* r_;
  ListHandle h_;
  Mode mode_ = kNone;
  bool sense_ = true;
  // The fixed corner of the rectangle; read in the kRect mode alone.
  Cell anchor_{0, 0};
  Cell current_{-1, -1};
  // Earlier selected state, by row and column, of the cells now in the drag rectangle.
  std::map<std::pair<SInt16, SInt16>, bool> saved_;
};

// Inverse of CellRectOf: v 45 in a view starting at 10, with cells 16 high and top row 3, gives 3
// + 35 / 16 = row 5. The point must lie in the view, because division truncates toward zero and a
// point just above it would count as the first row.
Cell CellAt(const ListRec* r, Point pt) {
  const SInt32 row = r->visible.top + (SInt32(pt.v) - r->rView.top) / CellHeight(r);
  const SInt32 column = r->visible.left + (SInt32(pt.h) - r->rView.left) / CellWidth(r);
  return Cell{PinCellCoord(row), PinCellCoord(column)};
}

bool SameCell(Cell a, Cell b) { return a.v == b.v && a.h == b.h; }

}  // namespace

Boolean LClick(Point pt, UInt16 modifiers, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  if (!r) return false;
  r->clikLoc = pt;
  r->mouseLoc = pt;
  // A click in a bar belongs to the host and leaves the selection, lastClick and clikTime alone,
  // so it doesn't disturb double-click detection.
  if (r->vScrollBar.present && PtInRect(pt, &r->vScrollBar.bounds)) {
    if (gScrollBarHost) gScrollBarHost->Click(lHandle, true, pt, modifiers);
    return false;
  }
  if (r->hScrollBar.present && PtInRect(pt, &r->hScrollBar.bounds)) {
    if (gScrollBarHost) gScrollBarHost->Click(lHandle, false, pt, modifiers);
    return false;
  }
  if (!PtInRect(pt, &r->rView)) return false;

  const Cell cell = CellAt(r, pt);
  const bool onData = InData(r, cell.v, cell.h);
  const UInt32 now = TickCount();
  // The time runs from the end of the previous click's tracking. The unsigned subtraction still
  // gives the right interval when the tick count wraps.
  const bool twice = onData && SameCell(cell, r->lastClick) && now - r->clikTime <= GetDblTime();

  ClickTracker tracker(r, lHandle);
  if (onData) {
    tracker.Begin(cell, modifiers);
  } else if (!(modifiers & (shiftKey | cmdKey))) {
    // A plain click on no cell clears the selection; a drag from there
    // selects as a plain click once it reaches a cell.
    DeselectOthers(r, lHandle, -1, -1);
  }
  // A drag that starts off the data with shift or command held doesn't begin selecting later, even
  // when it reaches a cell.
  const bool plain = !(modifiers & (shiftKey | cmdKey));

  bool aborted = false;
  Point last;
  GetGlobalMouse(&last);
  int idle = 0;
  while (StillDown()) {
    // The caller's hook runs before each step; when it returns false, tracking stops and LClick
    // reports no double click, but selection changes made so far stay.
    if (r->lClickLoop && !r->lClickLoop()) {
      aborted = true;
      break;
    }
    Point global;
    GetGlobalMouse(&global);
    Point mouse = global;
    {
      // GlobalToLocal converts for the current port, so the list's port is set just for this call.
      ListPortScope scope(r->port);
      GlobalToLocal(&mouse);
    }
    r->mouseLoc = mouse;
    const SInt16 top = r->visible.top, left = r->visible.left;
    SInt16 dRows = 0, dColumns = 0;
    // Outside the view the list moves one cell per step on each axis whose autoscroll flag is set;
    // the right and bottom edges already count as outside.
    if (r->listFlags & lDoVAutoscroll) dRows = mouse.v < r->rView.top ? -1 : mouse.v >= r->rView.bottom ? 1 : 0;
    if (r->listFlags & lDoHAutoscroll) dColumns = mouse.h < r->rView.left ? -1 : mouse.h >= r->rView.right ? 1 : 0;
    if (dRows || dColumns) LScroll(dColumns, dRows, lHandle);
    // Compared with the real position because LScroll stops at the ends: pushing against an end
    // doesn't count as movement and lets the idle count grow.
    const bool scrolled = top != r->visible.top || left != r->visible.left;

    // The cell under the mouse, taken at the view's edge when outside it.
    const SInt32 bottom = std::max<SInt32>(r->rView.top, r->rView.bottom - 1);
    const SInt32 right = std::max<SInt32>(r->rView.left, r->rView.right - 1);
    // In a view from 0 to 100, a mouse at 250 is taken as 99, so a drag below the view works on
    // the last row shown.
    const Point inside{SInt16(std::clamp<SInt32>(mouse.v, r->rView.top, bottom)),
                       SInt16(std::clamp<SInt32>(mouse.h, r->rView.left, right))};
    Cell over = CellAt(r, inside);
    // Once selecting has begun, the empty space past the data counts as its last row or column.
    // The counts are tested first, since an empty list would give index -1.
    if (tracker.Started() && Rows(r) > 0 && Columns(r) > 0) {
      over.v = SInt16(std::min<SInt32>(over.v, Rows(r) - 1));
      over.h = SInt16(std::min<SInt32>(over.h, Columns(r) - 1));
    }
    if (InData(r, over.v, over.h)) {
      if (!tracker.Started()) {
        if (plain) tracker.Begin(over, 0);
      } else if (!SameCell(over, tracker.Current())) {
        tracker.Enter(over);
      }
    }
    if (!scrolled && global.v == last.v && global.h == last.h) {
      if (++idle >= kIdleListTrackingSteps) break;
    } else {
      idle = 0;
    }
    last = global;
  }

  // Records the cell where the drag ended, not where it began, so the next click is matched
  // against that one.
  r->lastClick = tracker.Started() ? tracker.Current() : cell;
  r->clikTime = TickCount();
  return twice && !aborted;
}

Cell LLastClick(ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  return r ? r->lastClick : Cell{-1, -1};
}

// ---- scrolling and geometry --------------------------------------------------

void LScroll(SInt16 dCols, SInt16 dRows, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  if (!r) return;
  const SInt16 top = r->visible.top, left = r->visible.left;
  // Added in 32 bits and clamped by LayOutList, so an oversized step simply goes to the end.
  LayOutList(lHandle, SInt32(top) + dRows, SInt32(left) + dCols);
  if ((top != r->visible.top || left != r->visible.left) && DrawingOn(r)) DrawAll(r, lHandle);
}

void LAutoScroll(ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  if (!r) return;
  SInt32 row, column;
  if (!r->cells->FindSelected(0, 0, &row, &column)) return;
  // Counts whole rows, not the visible rectangle: in a view of 100 with 16-high cells and top 0,
  // row 6 shows partly, counts as out of view, and is scrolled toward the top as far as the range
  // allows.
  const bool inView = row >= r->visible.top && row < r->visible.top + FullRows(r) && column >= r->visible.left &&
                      column < r->visible.left + FullColumns(r);
  if (inView) return;
  LScroll(SInt16(column - r->visible.left), SInt16(row - r->visible.top), lHandle);
}

void LSize(SInt16 listWidth, SInt16 listHeight, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  if (!r) return;
  // The top left corner stays fixed, and a negative width or height counts as 0. The cell size is
  // not derived again.
  r->rView.right = PinCellCoord(SInt32(r->rView.left) + std::max<SInt16>(0, listWidth));
  r->rView.bottom = PinCellCoord(SInt32(r->rView.top) + std::max<SInt16>(0, listHeight));
  PlaceBars(r);
  Relayout(lHandle);
  if (DrawingOn(r)) DrawAll(r, lHandle);
}

void LCellSize(Point cSize, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  if (!r) return;
  // Just the parts that are 0 or less are derived, so a caller can fix the width and leave the
  // height to the font.
  DefaultCellSize(r, &cSize);
  r->cellSize = cSize;
  Relayout(lHandle);
  if (DrawingOn(r)) DrawAll(r, lHandle);
}

void LRect(Rect* cellRect, Cell theCell, ListHandle lHandle) {
  if (!cellRect) return;
  ListRec* r = ListRecOf(lHandle);
  // A cell scrolled out of view still gets its rectangle, lying outside the view; one that isn't
  // in the data gets an empty rectangle.
  if (!r || !InData(r, theCell.v, theCell.h)) {
    *cellRect = Rect{0, 0, 0, 0};
    return;
  }
  *cellRect = CellRectOf(r, theCell.v, theCell.h);
}

// ---- drawing ----------------------------------------------------------------

void LUpdate(RgnHandle theRgn, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  if (!r) return;
  // The region is compared with cell rectangles, so it must be in the port's local coordinates.
  DrawRows(r, lHandle, r->visible.top, r->visible.bottom, theRgn);
  SyncBars(lHandle);
}

void LDraw(Cell theCell, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  if (!r || !r->port || !CellVisible(r, theCell.v, theCell.h)) return;
  DrawScope scope(r);
  DrawOne(r, lHandle, theCell.v, theCell.h, r->cells->Get(theCell.v, theCell.h));
}

void LActivate(Boolean act, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  // The early return is needed because the highlight is an inversion: activating an active list
  // again would erase it.
  if (!r || r->lActive == act) return;
  r->lActive = act;
  r->vScrollBar.active = act;
  r->hScrollBar.active = act;
  SyncBars(lHandle);
  if (!DrawingOn(r)) return;
  DrawScope scope(r);
  // Just the selected cells look different in the two states, so they alone get a message. It goes
  // straight to the definition, since Hilite does nothing for a list that is now inactive.
  r->cells->ForRows(r->visible.top, std::min<SInt32>(r->visible.bottom, Rows(r)),
                    [&](SInt32 row, const std::vector<lists::CellData>& cells) {
                      const SInt32 end = std::min<SInt32>(r->visible.right, SInt32(cells.size()));
                      for (SInt32 column = r->visible.left; column < end; column++) {
                        const lists::CellData& data = cells[size_t(column)];
                        if (!data.selected) continue;
                        Rect rect = CellRectOf(r, row, column);
                        CallDefinition(r, lHandle, lHiliteMsg, act, &rect, Cell{SInt16(row), SInt16(column)}, 0,
                                       SInt16(data.bytes.size()));
                      }
                    });
}

void LSetDrawingMode(Boolean drawIt, ListHandle lHandle) {
  ListRec* r = ListRecOf(lHandle);
  if (!r) return;
  // Turning drawing back on draws nothing by itself; changes made meanwhile appear when the caller
  // asks, for example with LUpdate.
  r->listFlags = SInt8(drawIt ? (r->listFlags & ~lDrawingModeOff) : (r->listFlags | lDrawingModeOff));
}

// ---- accessors --------------------------------------------------------------

GrafPtr GetListPort(ListHandle list) { return ListRecOf(list) ? ListRecOf(list)->port : nullptr; }
ControlRef GetListVerticalScrollBar(ListHandle list) { return ListRecOf(list) ? ListRecOf(list)->vScrollBar.control : nullptr; }
ControlRef GetListHorizontalScrollBar(ListHandle list) {
  return ListRecOf(list) ? ListRecOf(list)->hScrollBar.control : nullptr;
}
Boolean GetListActive(ListHandle list) { return ListRecOf(list) && ListRecOf(list)->lActive; }
UInt32 GetListClickTime(ListHandle list) { return ListRecOf(list) ? ListRecOf(list)->clikTime : 0; }
SInt32 GetListRefCon(ListHandle list) { return ListRecOf(list) ? ListRecOf(list)->refCon : 0; }
void SetListRefCon(ListHandle list, SInt32 refCon) {
  if (ListRecOf(list)) ListRecOf(list)->refCon = refCon;
}
ListClickLoopUPP GetListClickLoop(ListHandle list) { return ListRecOf(list) ? ListRecOf(list)->lClickLoop : nullptr; }
void SetListClickLoop(ListHandle list, ListClickLoopUPP clickLoop) {
  if (ListRecOf(list)) ListRecOf(list)->lClickLoop = clickLoop;
}
Handle GetListUserHandle(ListHandle list) { return ListRecOf(list) ? ListRecOf(list)->userHandle : nullptr; }
void SetListUserHandle(ListHandle list, Handle userHandle) {
  if (ListRecOf(list)) ListRecOf(list)->userHandle = userHandle;
}
// The flags are a signed byte; going through UInt8 stops a set top bit from spreading into the
// upper bits of the result.
OptionBits GetListFlags(ListHandle list) { return ListRecOf(list) ? OptionBits(UInt8(ListRecOf(list)->listFlags)) : 0; }
void SetListFlags(ListHandle list, OptionBits listFlags) {
  // Replaces the whole byte, drawing mode and autoscroll bits included, so start from GetListFlags
  // to change one flag.
  if (ListRecOf(list)) ListRecOf(list)->listFlags = SInt8(listFlags & 0xFF);
}
OptionBits GetListSelectionFlags(ListHandle list) { return ListRecOf(list) ? OptionBits(UInt8(ListRecOf(list)->selFlags)) : 0; }
void SetListSelectionFlags(ListHandle list, OptionBits selectionFlags) {
  // Governs later clicks; cells already selected stay so, even if the new flags would not allow
  // them.
  if (ListRecOf(list)) ListRecOf(list)->selFlags = SInt8(selectionFlags & 0xFF);
}
Rect* GetListViewBounds(ListHandle list, Rect* view) {
  if (view && ListRecOf(list)) *view = ListRecOf(list)->rView;
  return view;
}
Point* GetListCellIndent(ListHandle list, Point* indent) {
  if (indent && ListRecOf(list)) *indent = ListRecOf(list)->indent;
  return indent;
}
void SetListCellIndent(ListHandle list, Point* indent) {
  if (indent && ListRecOf(list)) ListRecOf(list)->indent = *indent;
}
Point* GetListCellSize(ListHandle list, Point* size) {
  if (size && ListRecOf(list)) *size = ListRecOf(list)->cellSize;
  return size;
}
ListBounds* GetListVisibleCells(ListHandle list, ListBounds* visible) {
  if (visible && ListRecOf(list)) *visible = ListRecOf(list)->visible;
  return visible;
}
ListBounds* GetListDataBounds(ListHandle list, ListBounds* bounds) {
  if (bounds && ListRecOf(list)) *bounds = ListRecOf(list)->dataBounds;
  return bounds;
}
Point* GetListClickLocation(ListHandle list, Point* click) {
  if (click && ListRecOf(list)) *click = ListRecOf(list)->clikLoc;
  return click;
}
Point* GetListMouseLocation(ListHandle list, Point* mouse) {
  if (mouse && ListRecOf(list)) *mouse = ListRecOf(list)->mouseLoc;
  return mouse;
}
// Like LSize it places the bars and lays out again, but it doesn't redraw; that is left to the
// caller.
void SetListViewBounds(ListHandle list, const Rect* view) {
  ListRec* r = ListRecOf(list);
  if (!r || !view) return;
  r->rView = *view;
  r->rView.right = std::max(r->rView.right, r->rView.left);
  r->rView.bottom = std::max(r->rView.bottom, r->rView.top);
  PlaceBars(r);
  Relayout(list);
}
void SetListPort(ListHandle list, GrafPtr port) {
  // A null port is ignored. Cell size and indent are not measured again for the new port's font.
  if (ListRecOf(list) && port) ListRecOf(list)->port = port;
}
void SetListLastClick(ListHandle list, Cell* lastClick) {
  // LClick compares the next click with this cell, while the time of the last click stays as it
  // was.
  if (ListRecOf(list) && lastClick) ListRecOf(list)->lastClick = *lastClick;
}

// Lists that already exist are not announced to a new host here; it hears of each at that list's
// next layout, activation or update.
void SetListScrollBarHost(ListScrollBarHost* host) { gScrollBarHost = host; }
ListScrollBarHost* GetListScrollBarHost() { return gScrollBarHost; }
