// The run-keeping multiple selector: its runs and records, clicks and
// arrows, and a random sequence checked against a plain set of cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/ui/core/tests/TablesTestSupport.h"
#include "storage/btree/ZMemoryBTree.h"
#include "ui/ZTableMultiSelector.h"

namespace {

using namespace tablestest;
typedef ZTableMultiSelector::Run SelRun;

// Flattens each run to {column, first row, last row}, so that runs can be compared as plain lists.
std::vector<std::vector<TableIndexT>> Runs(const ZTableMultiSelector& s) {
  std::vector<std::vector<TableIndexT>> out;
  for (const SelRun& r : s.GetRuns()) out.push_back({r.col, r.first, r.Last()});
  return out;
}

// Fills in only the event kind and the modifiers. The cell is passed to ClickSelect directly, so
// no mouse position is needed.
SMouseDownEvent Down(UInt16 modifiers) {
  SMouseDownEvent down;
  down.macEvent.what = mouseDown;
  down.macEvent.modifiers = modifiers;
  return down;
}

EventRecord ArrowKey(UInt8 code, UInt16 modifiers = 0) {
  EventRecord e{};
  e.what = keyDown;
  e.message = code;
  e.modifiers = modifiers;
  return e;
}

class ToolkitTableSelector : public TablesTest {
 protected:
  // The selector is installed before the columns and rows go in, so it is told of them as they are
  // inserted. Cells are 20 wide and 10 high.
  void Make(TableIndexT rows, TableIndexT cols) {
    fTable = new BroadcastingTable(Info(2, 0, 0, 200, 100, fTop), SViewInfo{});
    fTable->SetTableGeometry(new LTableMultiGeometry(fTable, 20, 10));
    fSelector = new ZTableMultiSelector(fTable);
    fTable->SetTableSelector(fSelector);
    fTable->InsertCols(cols, 0);
    fTable->InsertRows(rows, 0);
  }
  BroadcastingTable* fTable = nullptr;
  // The same object that the table was given; the tests use it to reach calls that the table does
  // not offer.
  ZTableMultiSelector* fSelector = nullptr;
};

// A run is a stretch of rows in one column. Selecting 3, 4, 5 in order extends one run to 3 to 5,
// and unselecting 4 splits it into 3 and 5.
TEST_F(ToolkitTableSelector, RunsGrowSplitAndTouch) {
  Make(10, 2);
  ASSERT_NE(fSelector->GetTree(), nullptr);
  for (TableIndexT row : {3, 4, 5}) fSelector->SelectCell(STableCell(row, 1));
  EXPECT_EQ(Runs(*fSelector), (std::vector<std::vector<TableIndexT>>{{1, 3, 5}}));
  fSelector->UnselectCell(STableCell(4, 1));
  EXPECT_EQ(Runs(*fSelector), (std::vector<std::vector<TableIndexT>>{{1, 3, 3}, {1, 5, 5}}));

  fSelector->UnselectAllCells();
  // The order of selection shows in the runs: 4 extends the run that starts at 3, but the result
  // is not joined to the run at 5. Runs may therefore touch, and code reading them must not take a
  // run's end for the end of the selected stretch.
  for (TableIndexT row : {5, 3, 4}) fSelector->SelectCell(STableCell(row, 2));
  EXPECT_EQ(Runs(*fSelector), (std::vector<std::vector<TableIndexT>>{{2, 3, 4}, {2, 5, 5}}));
  for (TableIndexT row : {3, 4, 5}) EXPECT_TRUE(fSelector->CellIsSelected(STableCell(row, 2))) << row;
  EXPECT_FALSE(fSelector->CellIsSelected(STableCell(4, 1)));
  EXPECT_EQ(fSelector->GetFirstSelectedCell(), STableCell(3, 2));
  EXPECT_EQ(fSelector->GetLastSelectedCell(), STableCell(5, 2));
}

// One big-endian record per run: key length 15, three zero bytes, first
// row, column, extra rows.
TEST_F(ToolkitTableSelector, SelectAllStoresOneRecordPerColumn) {
  Make(1000, 3);
  fSelector->SelectAllCells();
  ZMemoryBTree* tree = fSelector->GetTree();
  EXPECT_EQ(tree->GetLeafRecordCount(), 3u);
  TreePosition position = 0;
  UInt8* record = nullptr;
  UInt32 length = 0;
  // The last record belongs to column 3.
  ASSERT_EQ(tree->LastLeafRecord(&position, &record, &length, false), 0);
  ASSERT_EQ(length, 16u);
  // The key length does not count its own byte, so the record is 1 + 15 = 16 bytes. The final
  // field is 0x03E7 = 999, the rows beyond the first, for a run of 1000 rows.
  const std::vector<UInt8> want{15, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0x03, 0xE7};
  EXPECT_EQ(std::vector<UInt8>(record, record + 16), want);
  // After Select All the anchor is the top cell of column 1 and the extending end is the bottom
  // cell of that same column, not of the last one.
  EXPECT_EQ(fSelector->GetAnchorCell(), STableCell(1, 1));
  EXPECT_EQ(fSelector->GetExtendAnchor(), STableCell(1000, 1));
  EXPECT_EQ(fSelector->CountSelectedCells(), 3000u);
}

// A Shift-click selects from the anchor to the clicked cell. Without an anchor, clicking 7
// replaces everything, including the still selected row 2, and makes 7 the new anchor. The next
// Shift-click on 4 then gives rows 4 to 7.
TEST_F(ToolkitTableSelector, CommandClickClearsTheAnchorForTheNextShiftClick) {
  Make(10, 1);
  fSelector->ClickSelect(STableCell(2, 1), Down(0));
  fSelector->ClickSelect(STableCell(5, 1), Down(cmdKey));
  fSelector->ClickSelect(STableCell(5, 1), Down(cmdKey));  // unselects, anchor gone
  EXPECT_TRUE(fSelector->GetAnchorCell().IsNullCell());
  fSelector->ClickSelect(STableCell(7, 1), Down(shiftKey));
  EXPECT_EQ(Selection(*fTable), (CellSet{{7, 1}})) << "a Shift-click without an anchor is a plain click";
  fSelector->ClickSelect(STableCell(4, 1), Down(shiftKey));
  EXPECT_EQ(Selection(*fTable), (CellSet{{4, 1}, {5, 1}, {6, 1}, {7, 1}}));
  fSelector->ClickSelect(STableCell(5, 1), Down(0));
  EXPECT_EQ(Selection(*fTable).size(), 4u) << "a click on a selected cell keeps the selection for a drag";
}

// The steps build on one another. The anchor stays at row 4 while the other end moves to 3, 2 and
// back to 3, so Shift-Down shortens the selection. A plain Up then leaves from the first selected
// row, 3, and selects row 2 alone.
TEST_F(ToolkitTableSelector, ArrowKeysMoveAndExtendFromTheExtendAnchor) {
  Make(5, 2);
  struct Step {
    UInt8 key;
    UInt16 modifiers;
    Boolean handled;
    CellSet want;
  };
  const Step steps[] = {
      {29, 0, false, {}},                      // Right is not the selector's
      {31, 0, true, {{5, 1}}},                 // Down with nothing: the last row
      {31, 0, true, {{5, 1}}},                 // nothing past the last row
      {30, 0, true, {{4, 1}}},
      {30, shiftKey, true, {{3, 1}, {4, 1}}},  // extends from the anchor
      {30, shiftKey, true, {{2, 1}, {3, 1}, {4, 1}}},
      {31, shiftKey, true, {{3, 1}, {4, 1}}},
      {30, 0, true, {{2, 1}}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(fSelector->HandleArrowKey(ArrowKey(s.key, s.modifiers)), s.handled) << int(s.key);
    EXPECT_EQ(Selection(*fTable), s.want) << int(s.key) << " " << s.modifiers;
  }
  fSelector->UnselectAllCells();
  fSelector->HandleArrowKey(ArrowKey(30));
  EXPECT_EQ(Selection(*fTable), (CellSet{{1, 1}})) << "Up with nothing: the first cell";
}

// Hears the table's selection message and notes how many cells were
// selected at that moment.
class SelectionSizes : public LListener {
 public:
  explicit SelectionSizes(LTableView* table) : fTable(table) {}
  // Counts the cells during the broadcast itself, so a selection that is empty just between two
  // steps of a change would be recorded as 0.
  void ListenToMessage(MessageT, void*) override { sizes.push_back(Selection(*fTable).size()); }
  std::vector<size_t> sizes;

 private:
  LTableView* fTable;
};

TEST_F(ToolkitTableSelector, DragSelectsTheBlockAndListenersNeverSeeItEmpty) {
  Make(8, 3);
  SelectionSizes heard(fTable);
  fTable->SetSelectionMessage(FourCC("sel "));
  fTable->AddListener(&heard);
  // A selected cell outside the dragged block, so the drag has something to replace. Clearing to
  // empty before selecting anew is what must not reach a listener.
  fSelector->SelectCell(STableCell(8, 3));
  heard.sizes.clear();
  // Cells are 20 x 10: from (1, 1) down to (3, 2).
  Click({Point{5, 5}, Point{15, 5}, Point{25, 15}, Point{25, 25}});
  EXPECT_EQ(Selection(*fTable), (CellSet{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}));
  // Without any message the loop below would check nothing and still pass.
  ASSERT_FALSE(heard.sizes.empty());
  for (size_t n : heard.sizes) EXPECT_NE(n, 0u) << "a listener saw the selection empty";
}

// Random operations against a set of cells; after each, the queries agree
// with the set and the runs are sorted and apart.
TEST_F(ToolkitTableSelector, RandomSequenceMatchesASetOfCells) {
  Make(12, 3);
  // The seed is fixed, so the step number in a failure can be reached again by rerunning the same
  // build.
  std::mt19937 random(35);
  CellSet model;
  // Follow the table's size through the inserts and removals. They are never 0, as the random
  // cells are taken modulo them.
  TableIndexT rows = 12, cols = 3;
  for (int step = 0; step < 3000; step++) {
    const STableCell cell(1 + random() % rows, 1 + random() % cols);
    const STableCell other(1 + random() % rows, 1 + random() % cols);
    const UInt32 n = 1 + random() % 3;
    // Of the twelve values 11 does nothing, and the operations that are skipped also go on to the
    // checks below.
    switch (random() % 12) {
      case 0:
      case 1:
        fSelector->SelectCell(cell);
        model.insert({cell.row, cell.col});
        break;
      case 2:
      case 3:
        fSelector->UnselectCell(cell);
        model.erase({cell.row, cell.col});
        break;
      case 4:
        // The corners may come in any order, and the block is added to what is already selected.
        fSelector->SelectCellBlock(cell, other);
        for (TableIndexT r = std::min(cell.row, other.row); r <= std::max(cell.row, other.row); r++)
          for (TableIndexT c = std::min(cell.col, other.col); c <= std::max(cell.col, other.col); c++)
            model.insert({r, c});
        break;
      case 5:
        // A quarter of these steps select all. Of the rest one in three clears, again 3/4 * 1/3 =
        // a quarter, and the other half change nothing.
        if (random() % 4 == 0) {
          fSelector->SelectAllCells();
          for (TableIndexT r = 1; r <= rows; r++)
            for (TableIndexT c = 1; c <= cols; c++) model.insert({r, c});
        } else if (random() % 3 == 0) {
          fSelector->UnselectAllCells();
          model.clear();
        }
        break;
      case 6: {
        // The old state and the anchor are read before the click, because the click can change
        // both.
        const bool wasSelected = model.count({cell.row, cell.col}) != 0;
        const UInt16 kind = UInt16(random() % 3);
        const STableCell anchor = fSelector->GetAnchorCell();
        if (kind == 0) {
          fSelector->ClickSelect(cell, Down(cmdKey));
          if (wasSelected)
            model.erase({cell.row, cell.col});
          else
            model.insert({cell.row, cell.col});
        } else if (kind == 1 && !anchor.IsNullCell()) {
          // Unlike SelectCellBlock, a Shift-click replaces the selection with the block between
          // anchor and cell.
          fSelector->ClickSelect(cell, Down(shiftKey));
          model.clear();
          for (TableIndexT r = std::min(anchor.row, cell.row); r <= std::max(anchor.row, cell.row); r++)
            for (TableIndexT c = std::min(anchor.col, cell.col); c <= std::max(anchor.col, cell.col); c++)
              model.insert({r, c});
        } else {
          // Also taken when a Shift-click was drawn but there is no anchor. A plain click on a
          // selected cell leaves the model as it is.
          fSelector->ClickSelect(cell, Down(0));
          if (!wasSelected) model = {{cell.row, cell.col}};
        }
        break;
      }
      case 7: {
        // The new rows go in after the row before cell, and they are unselected. With rows 3 to 5
        // selected, inserting 2 at row 4 leaves 3, 6 and 7, so a run has to be split.
        fTable->InsertRows(n, cell.row - 1);
        CellSet moved;
        for (auto [r, c] : model) moved.insert({r >= cell.row ? r + n : r, c});
        model = moved;
        rows += n;
        break;
      }
      case 8: {
        // At least five rows are needed and at most three are removed, so two or more always
        // remain.
        if (rows <= 4) break;
        // The table gets n as drawn, while the model stops at the last row: with 12 rows, removing
        // 3 from row 11 takes only 11 and 12. Rows below then move up by the number really
        // removed.
        const TableIndexT last = std::min<TableIndexT>(rows, cell.row + n - 1);
        fTable->RemoveRows(n, cell.row);
        CellSet moved;
        for (auto [r, c] : model)
          if (r < cell.row) moved.insert({r, c});
          else if (r > last) moved.insert({r - (last - cell.row + 1), c});
        model = moved;
        rows -= last - cell.row + 1;
        break;
      }
      case 9: {
        // Columns stay between 2 and 6, which keeps the check of every cell below small and leaves
        // more than one column to order.
        if (cols >= 6) break;
        fTable->InsertCols(1, cell.col - 1);
        CellSet moved;
        for (auto [r, c] : model) moved.insert({r, c >= cell.col ? c + 1 : c});
        model = moved;
        cols += 1;
        break;
      }
      case 10: {
        if (cols <= 2) break;
        fTable->RemoveCols(1, cell.col);
        CellSet moved;
        for (auto [r, c] : model)
          if (c != cell.col) moved.insert({r, c > cell.col ? c - 1 : c});
        model = moved;
        cols -= 1;
        break;
      }
      default:
        break;
    }
    // The first difference ends the test, since every later step would build on the wrong state.
    ASSERT_EQ(Selection(*fTable), model) << "step " << step;
    // Asks about each cell singly, the unselected ones too, because this lookup takes another way
    // than listing the selection.
    for (TableIndexT r = 1; r <= rows; r++)
      for (TableIndexT c = 1; c <= cols; c++)
        ASSERT_EQ(fSelector->CellIsSelected(STableCell(r, c)), model.count({r, c}) != 0) << step;
    const std::vector<SelRun> runs = fSelector->GetRuns();
    for (size_t i = 1; i < runs.size(); i++) {
      const SelRun& a = runs[i - 1];
      const SelRun& b = runs[i];
      // Strictly less means that two runs never share a row. Neighbouring runs such as 3 to 4 and
      // 5 to 5 are allowed.
      ASSERT_TRUE(a.col < b.col || (a.col == b.col && a.Last() < b.first)) << "runs overlap at step " << step;
    }
    // Column order for the first and last cell, row order for the rows.
    STableCell first, last;
    TableIndexT firstRow = 0, lastRow = 0;
    for (auto [r, c] : model) {
      // The column is compared before the row: of (5, 1) and (2, 2) the first cell is (5, 1),
      // although the first selected row is 2.
      if (first.IsNullCell() || c < first.col || (c == first.col && r < first.row)) first = STableCell(r, c);
      if (last.IsNullCell() || c > last.col || (c == last.col && r > last.row)) last = STableCell(r, c);
      firstRow = firstRow == 0 ? r : std::min(firstRow, r);
      lastRow = std::max(lastRow, r);
    }
    ASSERT_EQ(fSelector->GetFirstSelectedCell(), first) << step;
    ASSERT_EQ(fSelector->GetLastSelectedCell(), last) << step;
    ASSERT_EQ(fSelector->GetFirstSelectedRow(), firstRow) << step;
    ASSERT_EQ(fSelector->GetLastSelectedRow(), lastRow) << step;
    const TableIndexT probe = 1 + random() % rows;
    STableCell inRowFirst, inRowLast;
    // Relies on the model listing a row's cells by rising column, so the first match is the
    // leftmost and the last match the rightmost.
    for (auto [r, c] : model)
      if (r == probe) {
        if (inRowFirst.IsNullCell()) inRowFirst = STableCell(r, c);
        inRowLast = STableCell(r, c);
      }
    ASSERT_EQ(fSelector->FirstSelectedCellInRow(probe), inRowFirst) << step;
    ASSERT_EQ(fSelector->LastSelectedCellInRow(probe), inRowLast) << step;
  }
}

}  // namespace
