// Table views: geometry, storage, selectors, clicks and drags, drawing
// through the cell sampler, a table from a layout, and bad input.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LColumnView.h"
#include "platform/ui/core/LOutlineTable.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/tests/TablesTestSupport.h"

namespace {

using namespace tablestest;

// ---- Geometry ---------------------------------------------------------------------

struct HitCase {
  // A point in image coordinates, which don't depend on where the table sits or how it is
  // scrolled.
  SInt32 h, v;
  bool hit;
  // Read when `hit` is true; the zeros in the missing cases are fillers.
  TableIndexT row, col;
};

// One table to build and what it must answer. `multi` picks the geometry that keeps a size for
// each row and column; the other has one size for the whole table.
struct GeometryCase {
  const char* name;
  bool multi;
  TableIndexT rows, cols;
  UInt16 rowHeight, colWidth;
  // Rows given their own height (multi only): (row, height).
  std::vector<std::pair<TableIndexT, UInt16>> heights;
  // The expected sums of all column widths and all row heights.
  SInt32 imageWidth, imageHeight;
  std::vector<HitCase> hits;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures;
// without it the parameter would be dumped as bytes.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

// TablesTest already brings in the GoogleTest base class, so WithParamInterface adds just the
// parameter, where TestWithParam would add a second base.
class TablesGeometry : public TablesTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(TablesGeometry, PlacesAndFindsCells) {
  const GeometryCase& c = GetParam();
  auto* table = new TextTable(Info(2, 0, 0, 100, 100, fTop), SViewInfo{});
  // The constructors take the column width first and the row height second, the reverse of the
  // field order in GeometryCase. The geometry is in place before any row or column is inserted, so
  // the insertions below reach it.
  if (c.multi) table->SetTableGeometry(new LTableMultiGeometry(table, c.colWidth, c.rowHeight));
  else table->SetTableGeometry(new LTableMonoGeometry(table, c.colWidth, c.rowHeight));
  table->InsertCols(c.cols, 0);
  table->InsertRows(c.rows, 0);
  for (auto [row, height] : c.heights) table->SetRowHeight(height, row, row);
  EXPECT_EQ(table->GetImageSize().width, c.imageWidth);
  EXPECT_EQ(table->GetImageSize().height, c.imageHeight);
  for (const HitCase& h : c.hits) {
    // No case has a cell (99, 99), so a miss that writes to its output shows up in the check
    // below.
    STableCell cell(99, 99);
    EXPECT_EQ(table->GetCellHitBy(SPoint32{h.h, h.v}, cell), h.hit) << h.h << "," << h.v;
    if (h.hit) {
      EXPECT_EQ(cell, STableCell(h.row, h.col)) << h.h << "," << h.v;
      // The hit cell's bounds hold the point.
      SInt32 l, t, r, b;
      table->GetImageCellBounds(cell, l, t, r, b);
      // Bounds are half open: the left and top edges belong to the cell, the right and bottom ones
      // to its neighbour. In "Mono", point (50, 16) is therefore cell (2, 2) and not (1, 1).
      EXPECT_TRUE(h.h >= l && h.h < r && h.v >= t && h.v < b);
    } else {
      EXPECT_EQ(cell, STableCell(99, 99));
    }
  }
}

// The points sit on both sides of each boundary. In "MultiHeights" the rows are 10, 30, 0 and 10
// high, 50 in all: row 2 covers 10 to 39, and row 3 starts and ends at 40, so a hit at 40 must
// pass over it to row 4. In the last case the default width is 0, so its columns take no space and
// no point can hit them, although the image is 16 high.
INSTANTIATE_TEST_SUITE_P(
    Tables, TablesGeometry,
    ::testing::Values(
        GeometryCase{"Mono", false, 3, 2, 16, 50, {}, 100, 48,
                     {{0, 0, true, 1, 1}, {49, 15, true, 1, 1}, {50, 16, true, 2, 2}, {99, 47, true, 3, 2},
                      {100, 0, false, 0, 0}, {0, 48, false, 0, 0}, {-1, 0, false, 0, 0}}},
        GeometryCase{"MultiHeights", true, 4, 1, 10, 30, {{2, 30}, {3, 0}}, 30, 50,
                     {{0, 9, true, 1, 1}, {0, 10, true, 2, 2 - 1}, {0, 39, true, 2, 1}, {0, 40, true, 4, 1},
                      {0, 49, true, 4, 1}, {0, 50, false, 0, 0}}},
        GeometryCase{"NoRows", true, 0, 3, 16, 20, {}, 60, 0, {{0, 0, false, 0, 0}, {10, 5, false, 0, 0}}},
        GeometryCase{"CellSizeZero", false, 5, 5, 0, 0, {}, 0, 0, {{0, 0, false, 0, 0}, {3, 3, false, 0, 0}}},
        GeometryCase{"ZeroWidthColumnIsSkipped", true, 1, 3, 16, 0, {}, 0, 16, {{0, 0, false, 0, 0}}}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

TEST_F(TablesTest, MultiGeometryFollowsInsertionsAndRemovals) {
  auto* table = new TextTable(Info(2, 0, 0, 100, 100, fTop), SViewInfo{});
  table->SetTableGeometry(new LTableMultiGeometry(table, 40, 10));
  table->InsertCols(1, 0);
  table->InsertRows(5, 0);
  for (TableIndexT r = 1; r <= 5; r++) table->SetRowHeight(UInt16(r * 10), r, r);  // 10 20 30 40 50
  // The arguments are the count and the row to insert after, so 0 puts rows at the top. New rows
  // take the geometry's default height, 10.
  table->InsertRows(2, 2);    // 10 20 [10 10] 30 40 50
  // Here the second argument is the first row to go: rows 5 and 6, the ones 30 and 40 high.
  table->RemoveRows(2, 5);    // 10 20 10 10 50
  table->RemoveRows(9, 100);  // nothing: no such row
  std::vector<UInt16> heights;
  TableIndexT rows, cols;
  table->GetTableSize(rows, cols);
  for (TableIndexT r = 1; r <= rows; r++) heights.push_back(table->GetRowHeight(r));
  EXPECT_EQ(heights, (std::vector<UInt16>{10, 20, 10, 10, 50}));
  EXPECT_EQ(table->GetImageSize().height, 100);
  SInt32 l, t, r, b;
  table->GetImageCellBounds(STableCell(5, 1), l, t, r, b);
  // Row 5 starts below 10 + 20 + 10 + 10 = 50, so its offset must reflect both the insertion and
  // the removal.
  EXPECT_EQ(t, 50);
  EXPECT_EQ(b, 100);
}

// Random row insertions, removals and heights against a list of heights;
// and random selections against a set of cells, through the same row
// changes.
TEST_F(TablesTest, GeometryAndSelectionMatchAModelThroughRandomChanges) {
  // The seed is fixed and the values are reduced with %, not with a library distribution, so a
  // failing step comes up again on every run and with every standard library.
  std::mt19937 random(2026);
  auto* table = new TextTable(Info(2, 0, 0, 100, 100, fTop), SViewInfo{});
  table->SetTableGeometry(new LTableMultiGeometry(table, 10, 5));
  table->SetTableSelector(new LTableMultiSelector(table));
  table->InsertCols(2, 0);
  // The model: heights[i] is the height of row i + 1, and `selected` holds 1-based (row, col)
  // pairs. Each step changes the table and the model alike, then compares them.
  std::vector<UInt16> heights;
  CellSet selected;
  for (int step = 0; step < 2000; step++) {
    const TableIndexT rows = TableIndexT(heights.size());
    // The row may be one past the end. Insertion then appends and removal must do nothing; the
    // other cases skip or clamp it. For an empty table it is 1.
    const TableIndexT row = 1 + random() % (rows + 1), col = 1 + random() % 2;
    const UInt32 n = 1 + random() % 4;
    switch (random() % 6) {
      case 0: {
        table->InsertRows(n, row - 1);
        // The value 5 is the default row height given to the geometry above.
        heights.insert(heights.begin() + (row - 1), n, 5);
        CellSet moved;
        // Cells at or below the insertion point move down by n, and the new rows come unselected.
        // With n = 2 and row = 3, a selected row 3 becomes 5 while row 2 stays.
        for (auto [r, c] : selected) moved.insert({r >= row ? r + n : r, c});
        selected = moved;
        break;
      }
      case 1: {
        table->RemoveRows(n, row);
        // The table has had the call by now, but the model stays as it is: removing from past the
        // end must change nothing.
        if (row > rows) break;
        // A count that runs past the end is cut to the rows there are. With 5 rows, row = 4 and n
        // = 4, last is 5 and two rows go.
        const TableIndexT last = std::min<TableIndexT>(rows, row + n - 1);
        heights.erase(heights.begin() + (row - 1), heights.begin() + last);
        CellSet moved;
        for (auto [r, c] : selected)
          if (r < row) moved.insert({r, c});
          else if (r > last) moved.insert({r - (last - row + 1), c});
        selected = moved;
        break;
      }
      case 2:
        if (row <= rows) {
          // Heights run from 0 to 19, so rows without height turn up in the middle of the table
          // too.
          const UInt16 h = UInt16(random() % 20);
          table->SetRowHeight(h, row, row);
          heights[row - 1] = h;
        }
        break;
      case 3: {
        // A block between two cells of the table, in either order.
        if (rows == 0) break;
        // Unlike the single-cell cases, this one clamps the row, because `row` may be one past the
        // end and a block needs two real corners.
        const TableIndexT r1 = std::min(row, rows), r2 = 1 + random() % rows, c2 = 1 + random() % 2;
        table->GetTableSelector()->SelectCellBlock(STableCell(r1, col), STableCell(r2, c2));
        // The block is added to what was selected before. The model takes min and max of both
        // corners since they may come in either order.
        for (TableIndexT r = std::min(r1, r2); r <= std::max(r1, r2); r++)
          for (TableIndexT c = std::min(col, c2); c <= std::max(col, c2); c++) selected.insert({r, c});
        break;
      }
      case 4:
        if (row <= rows) {
          table->SelectCell(STableCell(row, col));
          selected.insert({row, col});
        }
        break;
      default:
        if (row <= rows) {
          table->UnselectCell(STableCell(row, col));
          selected.erase({row, col});
        }
        break;
    }
    // Comparing after each step makes the reported step the one that broke the match.
    ASSERT_EQ(Selection(*table), selected) << "step " << step;
    SInt64 top = 0;
    for (TableIndexT r = 1; r <= heights.size(); r++) {
      SInt32 l, t, rt, b;
      table->GetImageCellBounds(STableCell(r, 1), l, t, rt, b);
      ASSERT_EQ(t, top) << "step " << step << " row " << r;
      ASSERT_EQ(b - t, heights[r - 1]);
      STableCell hit;
      // A row of height 0 has no point to hit. For the others the point is the row's last pixel
      // line, where an offset wrong by one would land in the next row; h = 15 falls in column 2,
      // which covers 10 to 19.
      if (heights[r - 1]) {
        ASSERT_TRUE(table->GetCellHitBy(SPoint32{15, SInt32(top + heights[r - 1] - 1)}, hit));
        ASSERT_EQ(hit, STableCell(r, 2));
      }
      top += heights[r - 1];
    }
    ASSERT_EQ(table->GetImageSize().height, top);
  }
}

// ---- Storage ------------------------------------------------------------------------

TEST_F(TablesTest, ArrayStorageKeepsCellsWithTheirRowsAndColumns) {
  auto* table = new TextTable(Info(2, 0, 0, 100, 100, fTop), SViewInfo{});
  table->SetTableStorage(new LTableArrayStorage(table, 0));  // any size per cell
  table->InsertCols(2, 0);
  table->InsertRows(3, 0);
  auto set = [&](TableIndexT r, TableIndexT c, const std::string& s) {
    table->SetCellData(STableCell(r, c), s.data(), UInt32(s.size()));
  };
  // The size is the buffer's capacity on the way in and the cell's data size on the way out, which
  // is what the string is built from.
  auto get = [&](TableIndexT r, TableIndexT c) {
    char buffer[64];
    UInt32 size = sizeof buffer;
    table->GetCellData(STableCell(r, c), buffer, size);
    return std::string(buffer, size);
  };
  set(1, 1, "a");
  set(2, 2, "bb");
  set(3, 1, "ccc");
  table->InsertRows(1, 1, "new", 3);  // a new row 2
  // The data given with an insertion goes to the new cells. The old ones shift: "bb" goes from (2,
  // 2) to (3, 2) with the new row and to (3, 3) with this column, and "ccc" ends at (4, 2).
  table->InsertCols(1, 0, "x", 1);    // a new column 1
  EXPECT_EQ(get(1, 2), "a");
  EXPECT_EQ(get(2, 2), "new");
  EXPECT_EQ(get(2, 1), "x");
  EXPECT_EQ(get(3, 3), "bb");
  EXPECT_EQ(get(4, 2), "ccc");
  // Row 2, the inserted one, goes, and then column 1 with the "x" cells, so "bb" is back at (2, 2)
  // and "ccc" at (3, 1).
  table->RemoveRows(1, 2);
  table->RemoveCols(1, 1);
  EXPECT_EQ(get(2, 2), "bb");
  EXPECT_EQ(get(3, 1), "ccc");

  STableCell found;
  EXPECT_TRUE(table->FindCellData(found, "ccc", 3));
  EXPECT_EQ(found, STableCell(3, 1));
  EXPECT_FALSE(table->FindCellData(found, "zz", 2));

  // A buffer too short gets nothing and learns the size.
  char small[2] = {'-', '-'};
  UInt32 size = sizeof small;
  table->GetCellData(STableCell(3, 1), small, size);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::string(small, 2), "--");
  // Cells outside the table hold nothing and take nothing.
  for (STableCell outside : {STableCell(0, 1), STableCell(4, 1), STableCell(1, 3), STableCell(0, 0)}) {
    // Set again on each pass, because GetCellData overwrites it with the size it found.
    size = sizeof small;
    table->SetCellData(outside, "q", 1);
    table->GetCellData(outside, small, size);
    EXPECT_EQ(size, 0u);
  }
  // Cell <-> index, row by row from 1.
  EXPECT_EQ(table->CellToIndex(STableCell(2, 1)), 3u);
  EXPECT_EQ(table->IndexToCell(6), STableCell(3, 2));
  EXPECT_EQ(table->IndexToCell(7), STableCell());
  EXPECT_EQ(table->CellToIndex(STableCell(4, 1)), 0u);
}

TEST_F(TablesTest, FixedSizeStoragePadsAndCuts) {
  auto* table = new TextTable(Info(2, 0, 0, 100, 100, fTop), SViewInfo{});
  table->SetTableStorage(new LTableArrayStorage(table, 4));
  table->InsertCols(1, 0);
  table->InsertRows(2, 0);
  table->SetCellData(STableCell(1, 1), "ab", 2);
  table->SetCellData(STableCell(2, 1), "abcdefgh", 8);
  char out[8];
  UInt32 size = sizeof out;
  table->GetCellData(STableCell(1, 1), out, size);
  // The length is given explicitly because the padding is zero bytes, which would otherwise end
  // the literal after "ab".
  EXPECT_EQ(std::string(out, size), std::string("ab\0\0", 4));
  size = sizeof out;
  table->GetCellData(STableCell(2, 1), out, size);
  EXPECT_EQ(std::string(out, size), "abcd");
  STableCell found;
  // These are the very bytes that were set, but the cell kept the first four, so a search must use
  // the stored form.
  EXPECT_FALSE(table->FindCellData(found, "abcdefgh", 8));  // not the element size
  EXPECT_TRUE(table->FindCellData(found, "abcd", 4));
  EXPECT_EQ(found, STableCell(2, 1));
}

// ---- Selection by clicks -------------------------------------------------------------

// A 2-column table of 16-pixel rows at (8, 16) in the port, 6 rows shown.
class TablesClicks : public TablesTest {
 protected:
  // Geometry and selector go in before the rows and columns, so both see the insertions. The
  // listener is added last, so nothing sent during the set-up lands in the log. Without `multi`
  // the table keeps its default selector, which holds one cell at a time.
  void Make(TableIndexT rows, bool multi) {
    fTable = new BroadcastingTable(Info(2, 8, 16, 160, 96, fTop), SViewInfo{});
    fTable->SetTableGeometry(new LTableMonoGeometry(fTable, 80, 16));
    if (multi) fTable->SetTableSelector(new LTableMultiSelector(fTable));
    fTable->InsertCols(2, 0);
    fTable->InsertRows(rows, 0);
    fTable->SetSelectionMessage(FourCC("sel "));
    fTable->SetDoubleClickMessage(FourCC("dbl "));
    fTable->AddListener(&fLog);
  }
  // The middle of a cell in port coordinates, as the table is scrolled now.
  Point At(TableIndexT row, TableIndexT col) {
    const SPoint32 scroll = fTable->GetScrollPosition();
    // Point takes v first, then h. Unscrolled, cell (4, 1) gives v = 16 + 48 + 8 = 72 and h = 8 +
    // 0 + 40 = 48.
    return Point{SInt16(16 + SInt32(row - 1) * 16 + 8 - scroll.v), SInt16(8 + SInt32(col - 1) * 80 + 40 - scroll.h)};
  }
  BroadcastingTable* fTable = nullptr;
  MessageLog fLog;
};

// The cells selected at the start, the clicks as ((row, col), modifiers) in order, and the
// selection that must be left.
struct ClickCase {
  const char* name;
  bool multi;
  CellSet before;
  std::vector<std::pair<std::pair<TableIndexT, TableIndexT>, UInt16>> clicks;
  CellSet after;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class TablesClickSelect : public TablesClicks, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(TablesClickSelect, SelectsByModifiers) {
  const ClickCase& c = GetParam();
  Make(10, c.multi);
  for (auto [r, col] : c.before) fTable->SelectCell(STableCell(r, col));
  fLog.messages.clear();
  // Click moves the clock on before each press, so two clicks on one cell don't count as a double
  // click.
  for (auto [cell, modifiers] : c.clicks) Click({At(cell.first, cell.second)}, modifiers);
  EXPECT_EQ(Selection(*fTable), c.after);
}

// The shift cases turn on the anchor, the cell a block grows from. In "MultiShiftShrinksBlock" it
// stays at (2, 1): the first shift-click selects rows 2 to 5, the second cuts that to 2 to 3. In
// "CommandThenShiftExtendsFromLast" the command-click moves it to (3, 1), so the block covers rows
// 3 and 4 and (1, 1) is dropped.
INSTANTIATE_TEST_SUITE_P(
    Tables, TablesClickSelect,
    ::testing::Values(
        ClickCase{"SingleMoves", false, {{1, 1}}, {{{3, 2}, 0}}, {{3, 2}}},
        ClickCase{"SingleCommandUnselects", false, {{3, 2}}, {{{3, 2}, cmdKey}}, {}},
        ClickCase{"MultiPlainReplaces", true, {{1, 1}, {2, 1}}, {{{4, 1}, 0}}, {{4, 1}}},
        ClickCase{"MultiPlainOnSelectedKeeps", true, {{1, 1}, {2, 1}}, {{{2, 1}, 0}}, {{1, 1}, {2, 1}}},
        ClickCase{"MultiShiftSelectsBlock", true, {}, {{{2, 1}, 0}, {{4, 2}, shiftKey}},
                  {{2, 1}, {2, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}}},
        ClickCase{"MultiShiftShrinksBlock", true, {}, {{{2, 1}, 0}, {{5, 1}, shiftKey}, {{3, 1}, shiftKey}},
                  {{2, 1}, {3, 1}}},
        ClickCase{"MultiCommandToggles", true, {}, {{{1, 1}, 0}, {{3, 1}, cmdKey}, {{5, 2}, cmdKey}, {{1, 1}, cmdKey}},
                  {{3, 1}, {5, 2}}},
        ClickCase{"CommandThenShiftExtendsFromLast", true, {}, {{{1, 1}, 0}, {{3, 1}, cmdKey}, {{4, 1}, shiftKey}},
                  {{3, 1}, {4, 1}}}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(TablesClicks, ClicksOutsideEveryCell) {
  Make(3, true);  // rows end at port v 64; the frame goes on to 112
  fTable->SelectCell(STableCell(2, 1));
  Click({Point{100, 40}}, shiftKey);  // below the rows, extending: kept
  EXPECT_EQ(Selection(*fTable), (CellSet{{2, 1}}));
  Click({Point{100, 40}});  // below the rows: cleared
  EXPECT_EQ(Selection(*fTable), CellSet{});
  Click({Point{4, 4}});  // outside the table
  EXPECT_EQ(Selection(*fTable), CellSet{});

  // An empty table takes clicks and select-all quietly.
  auto* empty = new TextTable(Info(3, 200, 16, 80, 64, fTop), SViewInfo{});
  empty->SetTableSelector(new LTableMultiSelector(empty));
  // v 20 and h 220 lie inside this second table's frame, so the click reaches a table without rows
  // or columns.
  Click({Point{20, 220}});
  empty->SelectAllCells();
  EXPECT_EQ(Selection(*empty), CellSet{});
}

TEST_F(TablesClicks, DragBelowTheFrameScrollsAndExtends) {
  Make(20, true);
  // The frame ends at v 112, so this is 20 pixels below it. h 48 keeps the drag in column 1, and
  // the selection stays one column wide.
  const Point below{SInt16(16 + 96 + 20), 48};
  Click({At(2, 1), At(4, 1), below, below, below, below});
  // Four scroll steps of a row each past the frame's bottom row (row 6).
  EXPECT_EQ(fTable->GetScrollPosition().v, 4 * 16);
  // The drag is anchored at row 2. Scrolled by four rows, the frame shows rows 5 to 10, so the
  // block ends at row 10, although the mouse itself touched no row past 4 before leaving the
  // frame.
  EXPECT_EQ(Selection(*fTable), (CellSet{{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}));
  // One selection message for the whole drag.
  EXPECT_EQ(fLog.messages, (std::vector<MessageT>{FourCC("sel ")}));
}

TEST_F(TablesClicks, DoubleClickAndSelectionMessages) {
  Make(5, false);
  Click({At(2, 1)});
  Click({At(2, 1)}, 0, true);
  // The second press leaves the selection as it is, so it adds the double-click message and no
  // further selection message.
  EXPECT_EQ(fLog.messages, (std::vector<MessageT>{FourCC("sel "), FourCC("dbl ")}));
  fLog.messages.clear();
  // A second click elsewhere is no double click.
  Click({At(3, 1)});
  Click({At(4, 1)}, 0, true);
  EXPECT_EQ(fLog.messages, (std::vector<MessageT>{FourCC("sel "), FourCC("sel ")}));
}

TEST_F(TablesClicks, ScrollCellIntoFrame) {
  Make(30, false);
  fTable->ScrollCellIntoFrame(STableCell(20, 2));  // below: its bottom meets the frame's
  // Row 20 ends at 20 * 16 = 320, and a frame 96 high then has to start at 224.
  EXPECT_EQ(fTable->GetScrollPosition().v, 20 * 16 - 96);
  fTable->ScrollCellIntoFrame(STableCell(3, 1));  // above: its top at the frame's
  EXPECT_EQ(fTable->GetScrollPosition().v, 2 * 16);
  fTable->ScrollCellIntoFrame(STableCell(5, 1));  // in sight: no scroll
  EXPECT_EQ(fTable->GetScrollPosition().v, 2 * 16);
  fTable->ScrollCellIntoFrame(STableCell(31, 1));  // no such cell
  EXPECT_EQ(fTable->GetScrollPosition().v, 2 * 16);
}

TEST_F(TablesClicks, SelectionFollowsInsertedAndRemovedRows) {
  Make(10, true);
  for (TableIndexT r : {2, 3, 4, 8}) fTable->SelectCell(STableCell(r, 1));
  // Inserted after row 2, so selected rows 3, 4 and 8 become 5, 6 and 10.
  fTable->InsertRows(2, 2);  // inside the run 2-4: new rows come unselected
  EXPECT_EQ(Selection(*fTable), (CellSet{{2, 1}, {5, 1}, {6, 1}, {10, 1}}));
  // Both new rows and the two selected rows behind them go; row 10 moves up to 6.
  fTable->RemoveRows(4, 3);  // rows 3-6 go
  EXPECT_EQ(Selection(*fTable), (CellSet{{2, 1}, {6, 1}}));
  fTable->RemoveAllRows();
  EXPECT_EQ(Selection(*fTable), CellSet{});
}

TEST_F(TablesClicks, RowQueriesAndQuietUnselect) {
  for (bool multi : {true, false}) {
    Make(5, multi);
    // (2, 2) is selected before (2, 1), so with the multi selector the first cell in row 2 has to
    // be found by column and not by order of selection. With the single selector each call
    // replaces the cell before, and (4, 2) is the one left.
    for (STableCell c : {STableCell(2, 2), STableCell(2, 1), STableCell(4, 2)}) fTable->SelectCell(c);
    LTableSelector* selector = fTable->GetTableSelector();
    const STableCell first = multi ? STableCell(2, 1) : STableCell();
    EXPECT_EQ(selector->FirstSelectedCellInRow(2), first);
    EXPECT_EQ(selector->LastSelectedCellInRow(2), multi ? STableCell(2, 2) : STableCell());
    EXPECT_EQ(selector->FirstSelectedCellInRow(4), STableCell(4, 2));
    EXPECT_EQ(selector->FirstSelectedCellInRow(3), STableCell());
    // The table has five rows; a row past the end gives the default cell, like a row without a
    // selection.
    EXPECT_EQ(selector->FirstSelectedCellInRow(9), STableCell());
    EXPECT_EQ(selector->GetLastSelectedCell(), STableCell(4, 2));
    fLog.messages.clear();
    // The argument decides whether listeners hear of it: with false the log stays empty, with true
    // a message is sent.
    selector->UnselectAllCells(false);
    EXPECT_EQ(Selection(*fTable), CellSet{});
    EXPECT_EQ(fLog.messages, std::vector<MessageT>{});
    fTable->SelectCell(STableCell(1, 1));
    selector->UnselectAllCells(true);
    // One message comes from SelectCell and one from UnselectAllCells(true).
    EXPECT_EQ(fLog.messages, (std::vector<MessageT>{FourCC("sel "), FourCC("sel ")}));
    // Each pass makes its own table in the same place and adds the same listener, so this one is
    // unhooked and deleted before the next.
    fTable->RemoveListener(&fLog);
    delete fTable;
  }
}

// ---- Drawing --------------------------------------------------------------------------

TEST_F(TablesClicks, DrawsCellsAndHilitesTheSelection) {
  Make(10, true);
  fTable->SelectCell(STableCell(2, 2));
  fTop->UpdatePort();
  // Cell rows of the sampler: the table's rows start at cell row 1.
  EXPECT_EQ(RowText(1), " R1C1      R1C2");
  // The table starts 8 pixels in, at sampler column 1, and its second column at 88 / 8 = 11.
  // Columns 2 and 12, sampled below, therefore lie within the text of the first and second cell.
  EXPECT_EQ(RowText(2), " R2C1      R2C2");
  EXPECT_FALSE(RowInverted(2, 2));
  EXPECT_TRUE(RowInverted(2, 12));
  // A click on another cell moves the hilite at once.
  Click({At(3, 1)});
  // There is no UpdatePort between the click and this check, so the click itself must have redrawn
  // both cells.
  EXPECT_FALSE(RowInverted(2, 12));
  EXPECT_TRUE(RowInverted(3, 2));
  // Inactive: an outline instead of the inverted cell.
  fTable->Deactivate();
  fTop->UpdatePort();
  EXPECT_FALSE(cellsampler::Sample(fPort, 2, 3).inverted);
  EXPECT_EQ(cellsampler::Sample(fPort, 5, 3).background, 0xFFFFFFu);
  // Sampler column 1 is the left edge of the selected cell (3, 1), where the outline runs; column
  // 5, checked above, is inside it and stays white.
  EXPECT_NE(cellsampler::Sample(fPort, 1, 3).edges, 0);
  // Scrolled by three rows, the drawn rows follow.
  fTable->Activate();
  fTable->ScrollImageTo(0, 48, true);
  fTop->UpdatePort();
  EXPECT_EQ(RowText(1), " R4C1      R4C2");
}

// Marks a selected cell in its own drawing, as tables that draw their
// selected rows otherwise (a darker icon) do.
class MarkingTable : public TextTable {
 public:
  using TextTable::TextTable;
  // The selection is read while drawing. If the table redrew a cell before its selector had
  // recorded the change, the old mark would stay on the port, which is what the next test looks
  // for.
  void DrawCell(const STableCell& cell, const Rect& r) override {
    MoveTo(SInt16(r.left + 2), SInt16(r.top + 12));
    DrawText(CellIsSelected(cell) ? "*" : "-", 0, 1);
  }
};

// A cell drawn again as its selection changes shows the new state, with
// either selector and every way the selection moves.
TEST_F(TablesTest, CellsDrawnAgainShowTheirNewSelection) {
  for (const bool multi : {false, true}) {
    SCOPED_TRACE(multi ? "multi" : "single");
    auto* table = new MarkingTable(Info(2, 8, 16, 80, 96, fTop), SViewInfo{});
    table->SetTableGeometry(new LTableMonoGeometry(table, 80, 16));
    if (multi) table->SetTableSelector(new LTableMultiSelector(table));
    table->InsertCols(1, 0);
    table->InsertRows(4, 0);
    fTop->UpdatePort();
    // Draws whatever is waiting and reads one sampler cell for each table row, giving strings such
    // as "*-*-". RowText drops blanks, so a row that was not drawn would make the string shorter.
    auto marks = [&] {
      fTop->UpdatePort();
      std::string s;
      for (SInt32 row = 1; row <= 4; row++) s += RowText(row, 1, 2);
      return s;
    };
    table->SelectCell(STableCell(1, 1));
    EXPECT_EQ(marks(), "*---");
    table->SelectCell(STableCell(3, 1));
    // The single selector also has to redraw the cell that lost the selection, or row 1 would
    // still show its star.
    EXPECT_EQ(marks(), multi ? "*-*-" : "--*-");
    table->UnselectCell(STableCell(3, 1));
    EXPECT_EQ(marks(), multi ? "*---" : "----");
    table->SelectCell(STableCell(4, 1));
    table->UnselectAllCells();
    EXPECT_EQ(marks(), "----");
    // The next pass puts its table in the same place, so this one must not be there to draw over
    // it.
    delete table;
  }
}

TEST_F(TablesTest, LargeImageKeepsLocalCoordinatesExact) {
  // 40,000 rows of 18 pixels: the image is far taller than 16-bit
  // coordinates reach.
  auto* table = new TextTable(Info(2, 8, 16, 160, 96, fTop), SViewInfo{});
  table->SetTableGeometry(new LTableMultiGeometry(table, 160, 18));
  table->InsertCols(1, 0);
  table->InsertRows(40000, 0);
  // 40,000 * 18 = 720,000, where a signed 16-bit coordinate ends at 32,767.
  EXPECT_EQ(table->GetImageSize().height, 720000);
  table->ScrollCellIntoFrame(STableCell(39990, 1));
  SInt32 l, t, r, b;
  table->GetImageCellBounds(STableCell(39990, 1), l, t, r, b);
  Rect local;
  // Local coordinates are 16-bit, so the far row gets a usable rectangle because it has been
  // scrolled into the frame first.
  ASSERT_TRUE(table->GetLocalCellRect(STableCell(39990, 1), local));
  EXPECT_EQ(local.bottom - local.top, 18);
  // A port point in the cell hits it.
  Point port{SInt16(local.top + 2), SInt16(local.left + 2)};
  table->LocalToPortPoint(port);
  // Scrolling brought the row's bottom to the frame's bottom, port v 112. Its top is at 94, and
  // the point two pixels further down.
  EXPECT_EQ(port.v, 16 + 96 - 18 + 2);
  STableCell hit;
  // Goes back from port to image coordinates, so an error in either direction would hit another
  // row.
  ASSERT_TRUE(table->GetCellHitBy(table->PortToImage(port), hit));
  EXPECT_EQ(hit, STableCell(39990, 1));
  fTop->UpdatePort();
  EXPECT_EQ(RowText(6), " R39990C1");
}

// ---- Layouts --------------------------------------------------------------------------

TEST_F(TablesTest, TablesFromALayout) {
  RegisterModelClasses();
  RegisterTableClasses();
  const std::vector<UInt8> data = modeltest::Compile(R"(
resource 'PPob' 1 {
  object 'view' { paneID 10 width 300 height 180 imageWidth 300 imageHeight 180 }
  begin
    object 'tabv' { paneID 11 width 120 height 64 rows 5 cols 2 rowHeight 16 colWidth 60 cellDataSize 4 }
    object 'otab' { paneID 12 left 120 width 100 height 64 rows 3 cols 1 rowHeight 20 colWidth 100 indentSize 12 }
    object 'colv' { paneID 13 top 80 width 90 height 64 rows 3 rowHeight 16 colWidth 10 doubleClickMessage 7 selectionMessage 8 }
  end
}
)");
  ASSERT_FALSE(data.empty());
  LView* view = UReanimator::CreateView(data.data(), data.size(), fTop, nullptr);
  ASSERT_NE(view, nullptr);
  auto* table = dynamic_cast<LTableView*>(view->FindPaneByID(11));
  auto* outline = dynamic_cast<LOutlineTable*>(view->FindPaneByID(12));
  auto* column = dynamic_cast<LColumnView*>(view->FindPaneByID(13));
  ASSERT_TRUE(table && outline && column);
  TableIndexT rows, cols;
  table->GetTableSize(rows, cols);
  EXPECT_EQ(rows, 5u);
  EXPECT_EQ(cols, 2u);
  EXPECT_EQ(table->GetImageSize().width, 120);
  // Five rows of 16; the width above is two columns of 60.
  EXPECT_EQ(table->GetImageSize().height, 80);
  table->SetCellData(STableCell(5, 2), "abcd", 4);
  char out[4];
  UInt32 size = sizeof out;
  table->GetCellData(STableCell(5, 2), out, size);
  EXPECT_EQ(std::string(out, size), "abcd");

  outline->GetTableSize(rows, cols);
  // The layout asks for three rows, but an outline's rows stand for its items, and there are none
  // yet.
  EXPECT_EQ(rows, 0u);
  EXPECT_EQ(cols, 1u);
  EXPECT_EQ(outline->GetIndentSize(), 12);
  EXPECT_EQ(outline->GetColWidth(1), 100);
  // Row 1 doesn't exist yet, and still the height from the layout is reported.
  EXPECT_EQ(outline->GetRowHeight(1), 20);
  outline->ResizeFrameBy(20, 0, false);  // one column follows the frame
  EXPECT_EQ(outline->GetColWidth(1), 120);
  EXPECT_NE(dynamic_cast<LTableMultiSelector*>(outline->GetTableSelector()), nullptr);

  column->GetTableSize(rows, cols);
  EXPECT_EQ(rows, 3u);
  EXPECT_EQ(cols, 1u);
  // The layout's colWidth of 10 gives way to the frame's width.
  EXPECT_EQ(column->GetColWidth(1), 90);  // as wide as the frame
  EXPECT_EQ(column->GetDoubleClickMessage(), 7);
  EXPECT_EQ(column->GetSelectionMessage(), 8);
  column->SelectRow(2);
  EXPECT_EQ(column->GetSelectedRow(), 2u);
}

TEST_F(TablesTest, DamagedLayoutCountsAreNone) {
  RegisterModelClasses();
  RegisterTableClasses();
  const std::vector<UInt8> data = modeltest::Compile(R"(
resource 'PPob' 1 {
  object 'tabv' { paneID 11 width 120 height 64 rows -5 cols -1 rowHeight -16 colWidth -3 cellDataSize -9 }
}
)");
  LView* view = UReanimator::CreateView(data.data(), data.size(), fTop, nullptr);
  // The layout has a single object, so the view that comes back is the table itself.
  auto* table = dynamic_cast<LTableView*>(view);
  ASSERT_NE(table, nullptr);
  TableIndexT rows, cols;
  table->GetTableSize(rows, cols);
  // The counts are unsigned, so a -5 carried over as it stands would turn into a huge number of
  // rows; negative fields must count as zero.
  EXPECT_EQ(rows, 0u);
  EXPECT_EQ(cols, 0u);
  STableCell cell;
  EXPECT_FALSE(table->GetCellHitBy(SPoint32{0, 0}, cell));
  // Sizes no layout needs are refused, not allocated.
  for (const char* fields : {"rows 100000000 cols 1", "rows 300 cols 300", "rows 1 cols 1 cellDataSize 2000000000"}) {
    const std::vector<UInt8> big = modeltest::Compile(std::string("resource 'PPob' 1 { object 'tabv' { paneID 12 ") +
                                                      fields + " } }");
    // The refusal has to arrive as the toolbox's own exception; a failed allocation's
    // std::bad_alloc would not pass.
    EXPECT_THROW(UReanimator::CreateView(big.data(), big.size(), fTop, nullptr), ToolboxException) << fields;
  }
}

}  // namespace
