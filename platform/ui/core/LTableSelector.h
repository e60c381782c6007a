// Table selectors: which cells of a table are selected, and how clicks and
// drags change that. The table asks its selector; the selector asks the
// table to hilite cells and to report a change (LTableView::HiliteCell,
// HiliteSelection, SelectionChanged).
//   LTableSingleSelector  at most one cell;
//   LTableMultiSelector   any cells, kept as runs of rows per column, so a
//                         selection costs its runs, not the table's size.
// Clicks (ClickSelect / DragSelect): Command toggles the cell, Shift
// selects the block from the anchor, a plain click selects the cell alone
// (a click on a selected cell keeps the selection, so that it can be
// dragged). A drag extends to the cell under the mouse, scrolling the table
// when the mouse leaves its frame.
#pragma once

#include <vector>

#include "platform/ui/core/LPane.h"
#include "platform/ui/core/LTableTypes.h"

class LTableSelector {
 public:
  explicit LTableSelector(LTableView* table) : fTable(table) {}
  virtual ~LTableSelector() = default;
  LTableSelector(const LTableSelector&) = delete;
  LTableSelector& operator=(const LTableSelector&) = delete;

  virtual Boolean CellIsSelected(const STableCell& cell) const = 0;
  // The first selected cell in row order (rows, then columns); null when
  // none.
  virtual STableCell GetFirstSelectedCell() const = 0;
  virtual TableIndexT GetFirstSelectedRow() const { return GetFirstSelectedCell().row; }
  virtual STableCell GetLastSelectedCell() const = 0;
  virtual TableIndexT GetLastSelectedRow() const { return GetLastSelectedCell().row; }
  // The selected cell after `ioCell` in row order (from the start when it
  // is the null cell); false at the end.
  virtual Boolean GetNextSelectedCell(STableCell& ioCell) const = 0;
  virtual void SelectCell(const STableCell& cell) = 0;
  virtual void SelectAllCells() = 0;
  virtual void UnselectCell(const STableCell& cell) = 0;
  virtual void UnselectAllCells() = 0;
  // Unselects everything; the table hears of the change only when asked.
  virtual void UnselectAllCells(Boolean reportChange);
  // The row's selected cell in the lowest / highest column; null when none.
  virtual STableCell FirstSelectedCellInRow(TableIndexT row) const;
  virtual STableCell LastSelectedCellInRow(TableIndexT row) const;
  // Selects every cell of the block two cells span (either order).
  virtual void SelectCellBlock(const STableCell& cell1, const STableCell& cell2);
  // A click on a cell, before any drag.
  virtual void ClickSelect(const STableCell& cell, const SMouseDownEvent& mouseDown) = 0;
  // The click, then the drag while the button is down; false when the
  // mouse reached another cell during the drag.
  virtual Boolean DragSelect(const STableCell& cell, const SMouseDownEvent& mouseDown);

  // The table changed its size (after it did); cells move with their rows.
  virtual void InsertRows(UInt32 howMany, TableIndexT afterRow) = 0;
  virtual void InsertCols(UInt32 howMany, TableIndexT afterCol) = 0;
  virtual void RemoveRows(UInt32 howMany, TableIndexT fromRow) = 0;
  virtual void RemoveCols(UInt32 howMany, TableIndexT fromCol) = 0;

  STableCell GetAnchorCell() const { return fAnchorCell; }

 protected:
  // Called while a drag reaches a new cell.
  virtual void DragTo(const STableCell& cell) = 0;
  Boolean ValidCell(const STableCell& cell) const;

  LTableView* fTable;
  STableCell fAnchorCell;
};

class LTableSingleSelector : public LTableSelector {
 public:
  explicit LTableSingleSelector(LTableView* table) : LTableSelector(table) {}
  Boolean CellIsSelected(const STableCell& cell) const override;
  STableCell GetFirstSelectedCell() const override { return fSelectedCell; }
  STableCell GetLastSelectedCell() const override { return fSelectedCell; }
  Boolean GetNextSelectedCell(STableCell& ioCell) const override;
  void SelectCell(const STableCell& cell) override;
  // A single selector selects no block: the first cell.
  void SelectAllCells() override;
  void SelectCellBlock(const STableCell& cell1, const STableCell& cell2) override;
  void UnselectCell(const STableCell& cell) override;
  void UnselectAllCells() override;
  using LTableSelector::UnselectAllCells;
  void ClickSelect(const STableCell& cell, const SMouseDownEvent& mouseDown) override;
  void InsertRows(UInt32 howMany, TableIndexT afterRow) override;
  void InsertCols(UInt32 howMany, TableIndexT afterCol) override;
  void RemoveRows(UInt32 howMany, TableIndexT fromRow) override;
  void RemoveCols(UInt32 howMany, TableIndexT fromCol) override;

 protected:
  void DragTo(const STableCell& cell) override { SelectCell(cell); }

 private:
  STableCell fSelectedCell;
};

class LTableMultiSelector : public LTableSelector {
 public:
  explicit LTableMultiSelector(LTableView* table);
  Boolean CellIsSelected(const STableCell& cell) const override;
  STableCell GetFirstSelectedCell() const override;
  STableCell GetLastSelectedCell() const override;
  Boolean GetNextSelectedCell(STableCell& ioCell) const override;
  void SelectCell(const STableCell& cell) override;
  void SelectAllCells() override;
  void UnselectCell(const STableCell& cell) override;
  void UnselectAllCells() override;
  using LTableSelector::UnselectAllCells;
  void SelectCellBlock(const STableCell& cell1, const STableCell& cell2) override;
  void ClickSelect(const STableCell& cell, const SMouseDownEvent& mouseDown) override;
  void InsertRows(UInt32 howMany, TableIndexT afterRow) override;
  void InsertCols(UInt32 howMany, TableIndexT afterCol) override;
  void RemoveRows(UInt32 howMany, TableIndexT fromRow) override;
  void RemoveCols(UInt32 howMany, TableIndexT fromCol) override;
  // The number of selected cells.
  UInt32 CountSelectedCells() const;

 protected:
  void DragTo(const STableCell& cell) override;

 private:
  struct Run {
    TableIndexT first;
    TableIndexT last;
  };
  typedef std::vector<Run> Runs;  // sorted, apart (never touching)
  // Sets the rows' state in a column without hiliting; answers the rows
  // whose state changed, as runs.
  Runs SetRows(TableIndexT col, TableIndexT first, TableIndexT last, bool selected);
  void HiliteRuns(TableIndexT col, const Runs& runs, bool hilite);
  void ReplaceSelection(const STableCell& cell1, const STableCell& cell2);
  static Runs Subtract(const Runs& a, const Runs& b);

  std::vector<Runs> fColumns;  // index col - 1
};
