/*
 * Selection for tables, as one cell or as many. The base class tracks the drag and turns it into
 * ClickSelect once and DragTo for each new cell reached. The single selector keeps one cell; the
 * multi selector keeps, for each column, a sorted list of runs of selected rows, so that a
 * selected column of any length costs one run. Changes follow one order: update the stored
 * selection, hilite only the cells that changed, then report to the table. The table must also
 * announce inserted and removed rows and columns, so that the selection and the anchor move with
 * their cells.
 */
#include "platform/ui/core/LTableSelector.h"

#include <algorithm>

#include "platform/events/EventModifiers.h"
#include "platform/events/Events.h"
#include "platform/events/Mouse.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LTableView.h"

namespace {

// A drag that holds the mouse still on the same cell this many steps has
// ended (a scripted drag that never lets go must not hang the caller).
constexpr int kIdleTrackingSteps = 200;

}  // namespace

Boolean LTableSelector::ValidCell(const STableCell& cell) const { return fTable->IsValidCell(cell); }

void LTableSelector::SelectCellBlock(const STableCell& cell1, const STableCell& cell2) {
  // The corners may come in any order. Each SelectCell here may report a change of its own, which
  // is why the multi selector overrides this to report once.
  const TableIndexT top = std::min(cell1.row, cell2.row), bottom = std::max(cell1.row, cell2.row);
  const TableIndexT left = std::min(cell1.col, cell2.col), right = std::max(cell1.col, cell2.col);
  for (TableIndexT row = top; row <= bottom; row++)
    for (TableIndexT col = left; col <= right; col++) SelectCell(STableCell(row, col));
}

void LTableSelector::UnselectAllCells(Boolean reportChange) {
  if (reportChange) {
    UnselectAllCells();
    return;
  }
  // UnselectAllCells reports through the table, so the report is held back around the call; the
  // deferral and its resume must stay paired.
  fTable->DeferSelectionChanged();
  UnselectAllCells();
  fTable->ResumeSelectionChanged(false);
}

STableCell LTableSelector::FirstSelectedCellInRow(TableIndexT row) const {
  TableIndexT rows = 0, cols = 0;
  fTable->GetTableSize(rows, cols);
  // A row outside the table ends the loop at once and gives the null cell.
  for (TableIndexT col = 1; col <= cols && row >= 1 && row <= rows; col++)
    if (CellIsSelected(STableCell(row, col))) return STableCell(row, col);
  return STableCell();
}

STableCell LTableSelector::LastSelectedCellInRow(TableIndexT row) const {
  TableIndexT rows = 0, cols = 0;
  fTable->GetTableSize(rows, cols);
  for (TableIndexT col = cols; col >= 1 && row >= 1 && row <= rows; col--)
    if (CellIsSelected(STableCell(row, col))) return STableCell(row, col);
  return STableCell();
}

// Answers true when the drag never reached another cell, and false once it has, even if the mouse
// came back to the first. A command click toggles the cell and is not tracked further.
Boolean LTableSelector::DragSelect(const STableCell& cell, const SMouseDownEvent& mouseDown) {
  ClickSelect(cell, mouseDown);
  if (mouseDown.macEvent.modifiers & cmdKey) return true;
  Boolean stayed = true;
  STableCell last = cell;
  // A start value away from usual mouse positions, so that the first step does not count as idle.
  Point lastGlobal{-32768, -32768};
  int idle = 0;
  while (StillDown()) {
    if (!fTable->FocusDraw()) break;
    Point global;
    GetGlobalMouse(&global);
    Point local = global;
    GlobalToLocal(&local);
    const Boolean scrolled = fTable->AutoScrollImage(local);
    if (scrolled) {
      // Scrolling moves the image under a still mouse, so the port is focused again and the local
      // point worked out afresh from the global one.
      fTable->FocusDraw();
      local = global;
      GlobalToLocal(&local);
    }
    // Pin the point into the frame, so that a drag past the edge reaches
    // the cells along it.
    const Rect frame = fTable->GetLocalFrame();
    // The clamp needs low <= high, which an empty frame would break. The right and bottom edges
    // are exclusive, hence the - 1 on each.
    if (!EmptyRect(&frame)) {
      local.h = std::clamp<SInt16>(local.h, frame.left, SInt16(frame.right - 1));
      local.v = std::clamp<SInt16>(local.v, frame.top, SInt16(frame.bottom - 1));
    }
    STableCell over;
    Point portPt = local;
    fTable->LocalToPortPoint(portPt);
    // DragTo runs only when the cell changes, not on every step.
    if (fTable->GetCellHitBy(fTable->PortToImage(portPt), over) && over != last) {
      DragTo(over);
      last = over;
      stayed = false;
    }
    // Scrolling counts as activity, so a mouse held still past the edge goes on scrolling the
    // table; any movement or scroll starts the idle count again.
    if (!scrolled && global.h == lastGlobal.h && global.v == lastGlobal.v) {
      if (++idle >= kIdleTrackingSteps) break;
    } else {
      idle = 0;
    }
    lastGlobal = global;
  }
  return stayed;
}

// LTableSingleSelector -------------------------------------------------------------

Boolean LTableSingleSelector::CellIsSelected(const STableCell& cell) const {
  // Without the null test, a null cell would count as selected whenever nothing is.
  return !fSelectedCell.IsNullCell() && cell == fSelectedCell;
}

Boolean LTableSingleSelector::GetNextSelectedCell(STableCell& ioCell) const {
  if (fSelectedCell.IsNullCell()) return false;
  // Cells are ordered by row, then column. With (3, 2) selected, a null cell or (3, 1) leads to
  // (3, 2), and (3, 2) itself ends the walk.
  const bool before = ioCell.IsNullCell() || ioCell.row < fSelectedCell.row ||
                      (ioCell.row == fSelectedCell.row && ioCell.col < fSelectedCell.col);
  if (!before) return false;
  ioCell = fSelectedCell;
  return true;
}

// The selection changes before the cells are drawn again: a table that
// draws a selected cell its own way asks CellIsSelected while it draws.
void LTableSingleSelector::SelectCell(const STableCell& cell) {
  // Choosing the selected cell again neither draws nor reports.
  if (!ValidCell(cell) || cell == fSelectedCell) return;
  const STableCell previous = fSelectedCell;
  fSelectedCell = cell;
  fAnchorCell = cell;
  if (!previous.IsNullCell()) fTable->HiliteCell(previous, false);
  fTable->HiliteCell(cell, true);
  fTable->SelectionChanged();
}

// With room for one cell, selecting all means the first cell, and a block means its first corner.
void LTableSingleSelector::SelectAllCells() { SelectCell(STableCell(1, 1)); }

void LTableSingleSelector::SelectCellBlock(const STableCell& cell1, const STableCell&) { SelectCell(cell1); }

void LTableSingleSelector::UnselectCell(const STableCell& cell) {
  if (!CellIsSelected(cell)) return;
  const STableCell unselected = cell;  // `cell` may be fSelectedCell itself
  fSelectedCell = STableCell();
  fTable->HiliteCell(unselected, false);
  fTable->SelectionChanged();
}

void LTableSingleSelector::UnselectAllCells() {
  if (!fSelectedCell.IsNullCell()) UnselectCell(fSelectedCell);
}

void LTableSingleSelector::ClickSelect(const STableCell& cell, const SMouseDownEvent& mouseDown) {
  if ((mouseDown.macEvent.modifiers & cmdKey) && CellIsSelected(cell))
    UnselectCell(cell);
  else
    SelectCell(cell);
}

void LTableSingleSelector::InsertRows(UInt32 howMany, TableIndexT afterRow) {
  // Rows after the insertion move down with their cell: a selection in row 5 goes to row 7 when 2
  // rows come in after row 3. The same cell stays selected, so nothing is reported.
  if (fSelectedCell.row > afterRow) fSelectedCell.row += howMany;
  if (fAnchorCell.row > afterRow) fAnchorCell.row += howMany;
}

void LTableSingleSelector::InsertCols(UInt32 howMany, TableIndexT afterCol) {
  if (!fSelectedCell.IsNullCell() && fSelectedCell.col > afterCol) fSelectedCell.col += howMany;
  if (!fAnchorCell.IsNullCell() && fAnchorCell.col > afterCol) fAnchorCell.col += howMany;
}

namespace {

// Moves an index after a removal; false when it was removed.
bool AfterRemoval(TableIndexT& index, UInt32 howMany, TableIndexT from) {
  if (index < from) return true;
  // index >= from here, so the unsigned difference cannot wrap. Removing 3 rows from row 4 drops
  // rows 4 to 6, and row 7 becomes 4.
  if (index - from < howMany) return false;
  index -= howMany;
  return true;
}

}  // namespace

void LTableSingleSelector::RemoveRows(UInt32 howMany, TableIndexT fromRow) {
  // The anchor is handled first because the next line returns when nothing is selected.
  if (!fAnchorCell.IsNullCell() && !AfterRemoval(fAnchorCell.row, howMany, fromRow)) fAnchorCell = STableCell();
  if (fSelectedCell.IsNullCell()) return;
  // Only a removed selection is reported; one that merely moved is still the same cell. Nothing is
  // unhilited, since the row is gone.
  if (!AfterRemoval(fSelectedCell.row, howMany, fromRow)) {
    fSelectedCell = STableCell();
    fTable->SelectionChanged();
  }
}

void LTableSingleSelector::RemoveCols(UInt32 howMany, TableIndexT fromCol) {
  if (!fAnchorCell.IsNullCell() && !AfterRemoval(fAnchorCell.col, howMany, fromCol)) fAnchorCell = STableCell();
  if (fSelectedCell.IsNullCell()) return;
  if (!AfterRemoval(fSelectedCell.col, howMany, fromCol)) {
    fSelectedCell = STableCell();
    fTable->SelectionChanged();
  }
}

// LTableMultiSelector --------------------------------------------------------------

LTableMultiSelector::LTableMultiSelector(LTableView* table) : LTableSelector(table) {
  TableIndexT rows = 0, cols = 0;
  table->GetTableSize(rows, cols);
  // One run list per column; InsertCols and RemoveCols keep the count equal to the table's.
  fColumns.resize(cols);
}

Boolean LTableMultiSelector::CellIsSelected(const STableCell& cell) const {
  if (cell.col < 1 || cell.col > fColumns.size() || cell.row < 1) return false;
  const Runs& runs = fColumns[cell.col - 1];
  // Finds the first run starting after the row, so only the run before it can hold the row. With
  // runs 2-4 and 8-9, row 5 is checked against 2-4 and fails, and row 4 passes.
  auto it = std::upper_bound(runs.begin(), runs.end(), cell.row, [](TableIndexT row, const Run& r) { return row < r.first; });
  return it != runs.begin() && std::prev(it)->last >= cell.row;
}

Boolean LTableMultiSelector::GetNextSelectedCell(STableCell& ioCell) const {
  // The smallest (row, col) after ioCell over every column's runs.
  const TableIndexT fromRow = ioCell.IsNullCell() ? 1 : ioCell.row;
  STableCell best;
  for (TableIndexT c = 1; c <= fColumns.size(); c++) {
    const Runs& runs = fColumns[c - 1];
    // In this column the first selected row at or after fromRow, past the
    // given cell when in its row.
    TableIndexT want = fromRow;
    // Columns up to the given one are already behind it in that row, so they search from the next
    // row. From (3, 2), columns 1 and 2 look from row 4 and later columns from row 3.
    if (!ioCell.IsNullCell() && c <= ioCell.col) want = fromRow + 1;
    // The first run ending at or after the wanted row; it may have begun earlier, hence the max
    // below.
    auto it = std::lower_bound(runs.begin(), runs.end(), want, [](const Run& r, TableIndexT row) { return r.last < row; });
    if (it == runs.end()) continue;
    const TableIndexT row = std::max(it->first, want);
    if (best.IsNullCell() || row < best.row || (row == best.row && c < best.col)) best.SetCell(row, c);
  }
  if (best.IsNullCell()) return false;
  ioCell = best;
  return true;
}

STableCell LTableMultiSelector::GetFirstSelectedCell() const {
  STableCell cell;
  return GetNextSelectedCell(cell) ? cell : STableCell();
}

STableCell LTableMultiSelector::GetLastSelectedCell() const {
  STableCell best;
  for (TableIndexT c = 1; c <= fColumns.size(); c++) {
    const Runs& runs = fColumns[c - 1];
    if (runs.empty()) continue;
    // Runs are sorted, so the last one ends at the column's lowest selected row. On equal rows the
    // rightmost column wins.
    const TableIndexT row = runs.back().last;
    if (best.IsNullCell() || row > best.row || (row == best.row && c > best.col)) best.SetCell(row, c);
  }
  return best;
}

UInt32 LTableMultiSelector::CountSelectedCells() const {
  UInt32 count = 0;
  for (const Runs& runs : fColumns)
    for (const Run& r : runs) count += r.last - r.first + 1;
  return count;
}

LTableMultiSelector::Runs LTableMultiSelector::SetRows(TableIndexT col, TableIndexT first, TableIndexT last,
                                                        bool selected) {
  // Sets or clears rows first to last of one column and answers just the rows that changed, for
  // the caller to hilite and report. The runs stay sorted, apart and never touching. The column
  // must exist and first must not exceed last.
  Runs& runs = fColumns[col - 1];
  Runs changed;
  // The runs meeting or touching [first, last].
  auto lo = std::lower_bound(runs.begin(), runs.end(), first,
                             [](const Run& r, TableIndexT row) { return r.last + 1 < row; });
  auto hi = lo;
  while (hi != runs.end() && hi->first <= last + 1) ++hi;
  if (selected) {
    // Rows newly selected: the range less the runs inside it.
    TableIndexT next = first;
    TableIndexT newFirst = first, newLast = last;
    // Selecting 3-8 over runs 1-3 and 6-6 gives 4-5 and 7-8 as changed, and the two runs become
    // the single run 1-8.
    for (auto it = lo; it != hi; ++it) {
      if (it->first > next) changed.push_back({next, std::min(last, it->first - 1)});
      if (it->last + 1 > next) next = it->last + 1;
      newFirst = std::min(newFirst, it->first);
      newLast = std::max(newLast, it->last);
    }
    if (next <= last) changed.push_back({next, last});
    const auto at = runs.erase(lo, hi);
    runs.insert(at, Run{newFirst, newLast});
  } else {
    Runs kept;
    for (auto it = lo; it != hi; ++it) {
      // Clearing 4-6 from the run 2-9 answers 4-6 and keeps 2-3 and 7-9. A run that only touches
      // the range has a > b, and is kept whole.
      const TableIndexT a = std::max(it->first, first), b = std::min(it->last, last);
      if (a <= b) changed.push_back({a, b});
      if (it->first < first) kept.push_back({it->first, std::min(it->last, first - 1)});
      if (it->last > last) kept.push_back({std::max(it->first, last + 1), it->last});
    }
    const auto at = runs.erase(lo, hi);
    runs.insert(at, kept.begin(), kept.end());
  }
  return changed;
}

void LTableMultiSelector::HiliteRuns(TableIndexT col, const Runs& runs, bool hilite) {
  for (const Run& r : runs)
    for (TableIndexT row = r.first; row <= r.last; row++) fTable->HiliteCell(STableCell(row, col), hilite);
}

void LTableMultiSelector::SelectCell(const STableCell& cell) {
  if (!ValidCell(cell)) return;
  const Runs changed = SetRows(cell.col, cell.row, cell.row, true);
  // A cell already selected leaves the anchor alone and reports nothing.
  if (changed.empty()) return;
  fAnchorCell = cell;
  HiliteRuns(cell.col, changed, true);
  fTable->SelectionChanged();
}

void LTableMultiSelector::UnselectCell(const STableCell& cell) {
  if (!ValidCell(cell)) return;
  const Runs changed = SetRows(cell.col, cell.row, cell.row, false);
  if (changed.empty()) return;
  HiliteRuns(cell.col, changed, false);
  fTable->SelectionChanged();
}

void LTableMultiSelector::SelectAllCells() {
  TableIndexT rows = 0, cols = 0;
  fTable->GetTableSize(rows, cols);
  if (rows == 0 || cols == 0) return;
  bool any = false;
  for (TableIndexT c = 1; c <= cols; c++) {
    const Runs changed = SetRows(c, 1, rows, true);
    any = any || !changed.empty();
    HiliteRuns(c, changed, true);
  }
  // The anchor moves to the first cell even if everything was selected before, so a later shift
  // click extends from there.
  fAnchorCell.SetCell(1, 1);
  if (any) fTable->SelectionChanged();
}

void LTableMultiSelector::UnselectAllCells() {
  bool any = false;
  for (TableIndexT c = 1; c <= fColumns.size(); c++) {
    // A copy, because the column is cleared before its cells are hilited.
    const Runs runs = fColumns[c - 1];
    fColumns[c - 1].clear();
    any = any || !runs.empty();
    HiliteRuns(c, runs, false);
  }
  if (any) fTable->SelectionChanged();
}

void LTableMultiSelector::SelectCellBlock(const STableCell& cell1, const STableCell& cell2) {
  TableIndexT rows = 0, cols = 0;
  fTable->GetTableSize(rows, cols);
  // Adds the block to the present selection without moving the anchor. The corners are sorted and
  // cut to the table, since SetRows does no checking of its own.
  const TableIndexT top = std::max<TableIndexT>(std::min(cell1.row, cell2.row), 1);
  const TableIndexT bottom = std::min(std::max(cell1.row, cell2.row), rows);
  const TableIndexT left = std::max<TableIndexT>(std::min(cell1.col, cell2.col), 1);
  const TableIndexT right = std::min(std::max(cell1.col, cell2.col), cols);
  bool any = false;
  for (TableIndexT c = left; c <= right && top <= bottom; c++) {
    const Runs changed = SetRows(c, top, bottom, true);
    any = any || !changed.empty();
    HiliteRuns(c, changed, true);
  }
  // One report for the whole block, however many columns changed.
  if (any) fTable->SelectionChanged();
}

LTableMultiSelector::Runs LTableMultiSelector::Subtract(const Runs& a, const Runs& b) {
  // The rows of a that are not in b, both sorted: 2-9 less 4-5 gives 2-3 and 6-9.
  Runs out;
  size_t j = 0;
  for (Run r : a) {
    // The first row of this run not yet dealt with.
    TableIndexT next = r.first;
    while (j < b.size() && b[j].last < next) j++;
    // The scan starts from j and leaves it in place, because one run of b may reach into the next
    // run of a as well.
    for (size_t k = j; k < b.size() && b[k].first <= r.last; k++) {
      if (b[k].first > next) out.push_back({next, b[k].first - 1});
      next = std::max(next, b[k].last + 1);
      if (next == 0) break;  // wrapped past the largest row
    }
    if (next != 0 && next <= r.last) out.push_back({next, r.last});
  }
  return out;
}

// Makes the selection exactly the block, hiliting only what changes, and
// reporting one change.
void LTableMultiSelector::ReplaceSelection(const STableCell& cell1, const STableCell& cell2) {
  TableIndexT rows = 0, cols = 0;
  fTable->GetTableSize(rows, cols);
  const TableIndexT top = std::max<TableIndexT>(std::min(cell1.row, cell2.row), 1);
  const TableIndexT bottom = std::min(std::max(cell1.row, cell2.row), rows);
  const TableIndexT left = std::max<TableIndexT>(std::min(cell1.col, cell2.col), 1);
  const TableIndexT right = std::min(std::max(cell1.col, cell2.col), cols);
  bool any = false;
  for (TableIndexT c = 1; c <= fColumns.size(); c++) {
    Runs wanted;
    // Columns outside the block want nothing, so whatever they hold is cleared.
    if (c >= left && c <= right && top <= bottom) wanted.push_back({top, bottom});
    const Runs& have = fColumns[c - 1];
    // Both differences are taken before the column is overwritten, as `have` refers to it. Growing
    // a drag from rows 2-4 to 2-6 draws only rows 5 and 6; shrinking it to 2-3 draws only row 4.
    const Runs off = Subtract(have, wanted), on = Subtract(wanted, have);
    if (off.empty() && on.empty()) continue;
    any = true;
    fColumns[c - 1] = wanted;
    HiliteRuns(c, off, false);
    HiliteRuns(c, on, true);
  }
  if (any) fTable->SelectionChanged();
}

void LTableMultiSelector::ClickSelect(const STableCell& cell, const SMouseDownEvent& mouseDown) {
  if (!ValidCell(cell)) return;
  const UInt16 modifiers = mouseDown.macEvent.modifiers;
  // A command click toggles one cell and leaves the others as they are.
  if (modifiers & cmdKey) {
    if (CellIsSelected(cell)) {
      UnselectCell(cell);
    } else {
      SelectCell(cell);
      fAnchorCell = cell;
    }
    return;
  }
  // The anchor stays put, so repeated shift clicks turn about the same cell: from an anchor in row
  // 2, clicking row 5 selects 2-5, and then row 3 selects 2-3.
  if ((modifiers & shiftKey) && !fAnchorCell.IsNullCell() && ValidCell(fAnchorCell)) {
    ReplaceSelection(fAnchorCell, cell);
    return;
  }
  // A plain click on a selected cell keeps the selection, so that a drag
  // can move it.
  if (!CellIsSelected(cell)) ReplaceSelection(cell, cell);
  // The anchor moves here even when the selection was kept, and a following DragTo starts its
  // block from it.
  fAnchorCell = cell;
}

void LTableMultiSelector::DragTo(const STableCell& cell) {
  // The anchor may be missing, for instance after its row was removed; the drag then starts from
  // this cell.
  if (fAnchorCell.IsNullCell() || !ValidCell(fAnchorCell)) fAnchorCell = cell;
  ReplaceSelection(fAnchorCell, cell);
}

void LTableMultiSelector::InsertRows(UInt32 howMany, TableIndexT afterRow) {
  // Inserting no rows must stop here, or a run across afterRow would be split into two that touch.
  if (howMany == 0) return;
  for (Runs& runs : fColumns) {
    Runs moved;
    for (Run r : runs) {
      if (r.first > afterRow) {
        moved.push_back({r.first + howMany, r.last + howMany});
      } else if (r.last > afterRow) {
        // New rows inside a run come in unselected: split it.
        moved.push_back({r.first, afterRow});
        // Inserting 2 rows after row 4 turns the run 2-6 into 2-4 and 7-8.
        moved.push_back({afterRow + 1 + howMany, r.last + howMany});
      } else {
        moved.push_back(r);
      }
    }
    runs.swap(moved);
  }
  if (fAnchorCell.row > afterRow) fAnchorCell.row += howMany;
}

void LTableMultiSelector::InsertCols(UInt32 howMany, TableIndexT afterCol) {
  const size_t at = std::min<size_t>(afterCol, fColumns.size());
  // New columns come in with nothing selected, and the later columns' runs move along with them.
  fColumns.insert(fColumns.begin() + SInt64(at), howMany, Runs());
  if (!fAnchorCell.IsNullCell() && fAnchorCell.col > afterCol) fAnchorCell.col += howMany;
}

void LTableMultiSelector::RemoveRows(UInt32 howMany, TableIndexT fromRow) {
  if (howMany == 0 || fromRow < 1) return;
  // The count is capped so that the sum cannot wrap. Removing 3 rows from row 5 gives 7 as the
  // last removed.
  const TableIndexT lastRemoved = fromRow + std::min<UInt32>(howMany, 0xFFFFFFFFu - fromRow) - 1;
  bool any = false;
  for (Runs& runs : fColumns) {
    Runs kept;
    for (Run r : runs) {
      if (r.last < fromRow) {
        kept.push_back(r);
        continue;
      }
      // A change is reported only if a removed row was selected, not when runs merely move up.
      if (r.first <= lastRemoved) any = true;
      // What lies before and after the removed rows; the part after moves up.
      Run joined{0, 0};
      bool has = false;
      if (r.first < fromRow) {
        joined = {r.first, fromRow - 1};
        has = true;
      }
      if (r.last > lastRemoved) {
        // Removing rows 4-6 from the run 2-9 leaves 2-3 and, moved up by 3, 4-6, which join as
        // 2-6.
        const TableIndexT a = std::max(r.first, lastRemoved + 1) - howMany, b = r.last - howMany;
        if (has) {
          joined.last = b;  // the two parts meet across the gap
        } else {
          joined = {a, b};
          has = true;
        }
      }
      if (!has) continue;
      // Runs on either side of the gap may now touch and must become one: with 1-3 and 7-8,
      // removing 4-6 leaves 1-5.
      if (!kept.empty() && kept.back().last + 1 >= joined.first) {
        kept.back().last = std::max(kept.back().last, joined.last);
      } else {
        kept.push_back(joined);
      }
    }
    runs.swap(kept);
  }
  if (!fAnchorCell.IsNullCell() && !AfterRemoval(fAnchorCell.row, howMany, fromRow)) fAnchorCell = STableCell();
  if (any) fTable->SelectionChanged();
}

void LTableMultiSelector::RemoveCols(UInt32 howMany, TableIndexT fromCol) {
  if (fromCol < 1 || fromCol > fColumns.size()) return;
  const size_t n = std::min<size_t>(howMany, fColumns.size() - (fromCol - 1));
  bool any = false;
  // Looked up before the erase, which discards the runs. Columns that only move left cause no
  // report.
  for (size_t i = 0; i < n; i++) any = any || !fColumns[fromCol - 1 + i].empty();
  fColumns.erase(fColumns.begin() + SInt64(fromCol - 1), fColumns.begin() + SInt64(fromCol - 1 + n));
  if (!fAnchorCell.IsNullCell() && !AfterRemoval(fAnchorCell.col, howMany, fromCol)) fAnchorCell = STableCell();
  if (any) fTable->SelectionChanged();
}
