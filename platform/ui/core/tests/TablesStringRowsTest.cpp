// Tables that take their rows from the 'STR#' their pane IDs name, built
// from a layout: cells filled row by row, an outline nested by leading
// spaces, the text cut at each cell's edge, and damaged or missing lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/core/LTableStringRows.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/tests/ModelTestSupport.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Compiles this script into a resource file, opens it and builds its layout inside a top view, so
// the tables under test come about the way a program's would. A pane's ID is also the ID of the
// string list that fills it: panes 11 to 14 have a list, pane 15 has none. The fixture repeats all
// this before each test, which then finds a pane by ID. Rows and texts are checked through the
// table's own queries, and the drawing through glyphs sampled from the port.
const char* const kSource = R"(
resource 'STR#' 11 { "alpha" "b" "a very long name" "d" "e" }
resource 'STR#' 12 { "one" "two" }
resource 'STR#' 13 { "Top" "  Child" "      Grandchild" "  Second" "Next, a name too long for the outline" }
data 'STR#' 14 { hex "0009" pstring "whole" hex "05" text "cut" }
resource 'PPob' 1 {
  object 'tabv' { paneID 11 width 128 height 64 left 0 top 0 imageWidth 128 imageHeight 64 rows 1 cols 2
                  rowHeight 16 colWidth 64 }
  object 'colv' { paneID 12 width 80 height 64 left 136 top 0 imageWidth 80 imageHeight 64 rowHeight 16 colWidth 80 }
  object 'otab' { paneID 13 width 128 height 80 left 0 top 80 imageWidth 128 imageHeight 80 cols 1 rowHeight 16
                  colWidth 128 indentSize 16 }
  object 'colv' { paneID 14 width 80 height 32 left 136 top 80 rowHeight 16 colWidth 80 }
  object 'tabv' { paneID 15 width 80 height 32 left 136 top 128 rows 2 cols 1 rowHeight 16 colWidth 80 }
}
)";

// The size goes in as the buffer's capacity and comes back as the cell's data size, so zero means
// an empty cell. Otherwise the bytes are a Pascal string: the length in s[0], the text from s + 1.
std::string CellText(const LTableView* table, TableIndexT row, TableIndexT col) {
  Str255 s{0};
  UInt32 size = sizeof s;
  table->GetCellData(STableCell(row, col), s, size);
  return size ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : "";
}

class TablesStringRows : public modeltest::TopViewTest {
 protected:
  void SetUp() override {
    TopViewTest::SetUp();
    RezCompiler rez;
    rez.AddSource("rows.r", kSource);
    std::vector<uint8_t> fork;
    ASSERT_EQ(rez.BuildFork(&fork), noErr);
    testsupport::WriteFile(fDir / "rows.rsrc", fork);
    fRef = OpenResFileAtPath((fDir / "rows.rsrc").c_str(), kResFileDataFork, fsRdPerm);
    ASSERT_GT(fRef, 0);
    RegisterModelClasses();
    RegisterTableClasses();
    // The layout uses the plain codes 'tabv', 'colv' and 'otab', yet the tests expect the
    // string-row classes for them. This registration therefore follows the plain one and comes
    // before the layout is read.
    RegisterStringRowTables();
    UReanimator::ReadObjects(1, fTop, nullptr);
  }
  void TearDown() override {
    TopViewTest::TearDown();
    // TearDown also runs when an ASSERT ended SetUp early; fRef is then still 0 or an error value,
    // and there is nothing to close.
    if (fRef > 0) CloseResFile(fRef);
  }
  template <class T>
  T* Find(PaneIDT id) {
    // A missing pane and a pane of another class both end as null here. EXPECT doesn't stop the
    // test, so callers assert before they use the pointer.
    T* p = dynamic_cast<T*>(fTop->FindPaneByID(id));
    EXPECT_NE(p, nullptr) << id;
    return p;
  }
  // The glyphs of one cell row from column `col`, `n` cells.
  std::string Row(SInt32 row, SInt32 col, SInt32 n) const {
    std::u32string line;
    for (SInt32 c = col; c < col + n; ++c) {
      const SampledCell cell = cellsampler::Sample(fPort, c, row);
      line += cell.glyph.empty() ? U" " : cell.glyph;
    }
    while (!line.empty() && line.back() == U' ') line.pop_back();
    return ToUTF8(line);
  }

  testsupport::TempDir fDir;
  SInt16 fRef = 0;
};

TEST_F(TablesStringRows, TablesFillRowByRowAndDrawCutAtTheCellEdge) {
  auto* table = Find<LStringRowsTable>(11);
  ASSERT_NE(table, nullptr);
  TableIndexT rows = 0, cols = 0;
  table->GetTableSize(rows, cols);
  EXPECT_EQ(rows, 3u) << "five strings in two columns need three rows";
  EXPECT_EQ(cols, 2u);
  // Five strings fill two columns as 2 + 2 + 1, which leaves cell (3, 2) without data.
  const std::vector<std::vector<std::string>> want{{"alpha", "b"}, {"a very long name", "d"}, {"e", ""}};
  for (TableIndexT r = 1; r <= 3; ++r)
    for (TableIndexT c = 1; c <= 2; ++c) EXPECT_EQ(CellText(table, r, c), want[r - 1][c - 1]) << r << "," << c;

  auto* column = Find<LStringRowsColumn>(12);
  ASSERT_NE(column, nullptr);
  column->GetTableSize(rows, cols);
  EXPECT_EQ(rows, 2u);
  EXPECT_EQ(CellText(column, 2, 1), "two");

  fTop->UpdatePort();
  struct Case {
    SInt32 row;
    // Sampler cells are 8 pixels wide: the second column starts at 64 / 8 = 8, and pane 12 at 136
    // / 8 = 17.
    const char* text;
  } cases[] = {
      {0, "alpha   b        one"},
      {1, "a very\u2026 d        two"},  // cut short of the next column
      {2, "e"},
  };
  for (const Case& c : cases) EXPECT_EQ(Row(c.row, 0, 27), c.text) << c.row;
}

TEST_F(TablesStringRows, OutlinesNestByLeadingSpacesAndStartExpanded) {
  auto* outline = Find<LStringRowsOutline>(13);
  ASSERT_NE(outline, nullptr);
  // "      Grandchild" asks for three levels under a depth-1 item: it goes
  // one level deeper, under "Child".
  struct Case {
    TableIndexT row;
    const char* text;
    // Two leading spaces ask for one level, and the item's text loses them. "  Second" returns to
    // depth 1, beside "Child".
    UInt32 depth;
  } cases[] = {{1, "Top", 0}, {2, "Child", 1}, {3, "Grandchild", 2}, {4, "Second", 1},
               {5, "Next, a name too long for the outline", 0}};
  TableIndexT rows = 0, cols = 0;
  outline->GetTableSize(rows, cols);
  EXPECT_EQ(rows, 5u);
  for (const Case& c : cases) {
    LOutlineItem* item = outline->FindItemForRow(c.row);
    ASSERT_NE(item, nullptr) << c.row;
    SOutlineDrawContents contents;
    item->GetDrawContentsSelf(STableCell(c.row, 1), contents);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(contents.outTextString + 1), contents.outTextString[0]),
              c.text);
    EXPECT_EQ(item->GetIndentDepth(), c.depth) << c.text;
  }
  // The text stops at the outline's edge (column 16), not in the pane
  // beside it.
  fTop->UpdatePort();
  // The outline starts at pixel 80, cell row 5, so its fifth row is cell row 9. Seventeen cells
  // reach one past its 128 / 8 = 16, where an overrun would show.
  const std::string last = Row(9, 0, 17);
  EXPECT_EQ(last.substr(last.size() - 3), "\u2026") << last;
  EXPECT_LE(last.size(), 16u + 2) << last;  // the ellipsis takes three bytes
  EXPECT_TRUE(outline->FindItemForRow(1)->IsExpanded());
  EXPECT_FALSE(outline->FindItemForRow(5)->IsExpandable());
  EXPECT_EQ(outline->GetImageSize().height, 80);
  outline->FindItemForRow(1)->Collapse();
  outline->GetTableSize(rows, cols);
  // Collapsing "Top" hides its three descendants; "Top" and "Next" remain.
  EXPECT_EQ(rows, 2u);
}

TEST_F(TablesStringRows, DamagedOrMissingListsGiveWhatIsWhole) {
  // 'STR#' 14 counts nine strings but holds one whole and one cut short.
  auto* damaged = Find<LStringRowsColumn>(14);
  ASSERT_NE(damaged, nullptr);
  TableIndexT rows = 0, cols = 0;
  damaged->GetTableSize(rows, cols);
  // The second string's length byte says 5 but three bytes follow, so it makes no row.
  EXPECT_EQ(rows, 1u);
  EXPECT_EQ(CellText(damaged, 1, 1), "whole");
  // No 'STR#' 15: the layout's two empty rows stay.
  auto* plain = Find<LStringRowsTable>(15);
  ASSERT_NE(plain, nullptr);
  plain->GetTableSize(rows, cols);
  EXPECT_EQ(rows, 2u);
  EXPECT_EQ(CellText(plain, 1, 1), "");
  // Nothing is compared after this: drawing cells without data just has to finish.
  fTop->UpdatePort();
}

}  // namespace
