// A table selector for any set of cells that keeps the selection as
// vertical runs of selected cells in an in-memory B-tree, so that a large
// selection costs memory by its runs, not by its cells.
//
// Run record (16 bytes, big-endian): key length 15, three zero bytes, the
// run's first row, its column, and its extra rows (the run covers first ..
// first + extra). Runs sort by column, then first row; runs of a column
// never overlap, though two may touch.
//
// Tree errors are not reported: a run that cannot be stored leaves its
// cells unselected.
#pragma once

#include <vector>

#include "platform/events/Events.h"
#include "platform/ui/core/LTableSelector.h"
#include "storage/btree/ZBTreeRecord.h"

class ZMemoryBTree;

// Orders run records by column, then first row.
class ZTableMultiSelectorBTreeHandler : public ZBTreeRecord {
 public:
  ZTableMultiSelectorBTreeHandler() = default;
  SInt32 CompareKeys(const UInt8* key1, const UInt8* key2) const override;
};

class ZTableMultiSelector : public LTableMultiSelector {
 public:
  enum : UInt32 { kRecordSize = 16, kKeyLength = 15 };
  struct Run {
    TableIndexT first = 0;
    TableIndexT col = 0;
    TableIndexT extra = 0;
    TableIndexT Last() const { return first + extra; }
  };

  explicit ZTableMultiSelector(LTableView* table);
  ~ZTableMultiSelector() override;

  Boolean CellIsSelected(const STableCell& cell) const override;
  // The first run's first cell (column order); null when none.
  STableCell GetFirstSelectedCell() const override;
  // The smallest selected row; 0 when none.
  TableIndexT GetFirstSelectedRow() const override;
  // The last run's last cell; null when none.
  STableCell GetLastSelectedCell() const override;
  TableIndexT GetLastSelectedRow() const override;
  Boolean GetNextSelectedCell(STableCell& ioCell) const override;
  void SelectCell(const STableCell& cell) override;
  void SelectAllCells() override;
  void UnselectCell(const STableCell& cell) override;
  void UnselectAllCells() override;
  void UnselectAllCells(Boolean reportChange) override;
  STableCell FirstSelectedCellInRow(TableIndexT row) const override;
  STableCell LastSelectedCellInRow(TableIndexT row) const override;
  void SelectCellBlock(const STableCell& cell1, const STableCell& cell2) override;
  void ClickSelect(const STableCell& cell, const SMouseDownEvent& mouseDown) override;
  // The selection follows its cells; runs whose keys change are rebuilt.
  void InsertRows(UInt32 howMany, TableIndexT afterRow) override;
  void InsertCols(UInt32 howMany, TableIndexT afterCol) override;
  void RemoveRows(UInt32 howMany, TableIndexT fromRow) override;
  void RemoveCols(UInt32 howMany, TableIndexT fromCol) override;

  // Up and Down for the owning table's key handling; false for other keys.
  Boolean HandleArrowKey(const EventRecord& keyEvent);

  // The runs in key order; empty without a tree.
  std::vector<Run> GetRuns() const;
  UInt32 CountSelectedCells() const;
  STableCell GetExtendAnchor() const { return fExtendAnchor; }
  ZMemoryBTree* GetTree() const { return fTree; }

  static void EncodeRun(const Run& run, UInt8* record);
  static Run DecodeRun(const UInt8* record);

 protected:
  void DragTo(const STableCell& cell) override;

 private:
  // The run covering the cell (and its position); false when none.
  bool FindRun(const STableCell& cell, Run* outRun, TreePosition* outPosition) const;
  // The run of the column starting exactly at `row`.
  bool FindRunStarting(TableIndexT col, TableIndexT row, Run* outRun, TreePosition* outPosition) const;
  bool InsertRun(const Run& run);
  bool DeleteRun(const Run& run);
  bool ReplaceRun(const Run& oldRun, const Run& newRun);
  // Empties the tree and stores these runs.
  void Rebuild(const std::vector<Run>& runs);
  // Replaces the selection with a block, the table hearing one change.
  void ReplaceWithBlock(const STableCell& anchor, const STableCell& cell);
  void ReplaceWithCell(const STableCell& cell);
  TableIndexT RowCount() const;
  TableIndexT ColCount() const;

  ZMemoryBTree* fTree = nullptr;
  STableCell fExtendAnchor;
  bool fTableIsBroadcaster = false;
};
