// Keyboard navigation of tables: the commander table's arrow, Home, End
// and page keys through its selector, and the navigator mix-in's paging, Home and End and its
// type-ahead on the driven tick clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolbox/Clock.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/UModelTypes.h"
#include "platform/ui/core/tests/TablesTestSupport.h"
#include "ui/LNavigableTable.h"
#include "ui/ZArrayTableStorage.h"
#include "ui/ZCommanderTable.h"
#include "ui/ZTableMultiSelector.h"

namespace {

using namespace tablestest;

// Only the character code is filled in; the key-code bits of the message stay zero. The tables
// therefore have to recognise keys by character: 28 to 31 for Left, Right, Up and Down, 1 for
// Home, 4 for End, 11 for Page Up and 12 for Page Down.
EventRecord KeyPress(UInt8 code, UInt16 modifiers = 0) {
  EventRecord e{};
  e.what = keyDown;
  e.message = code;
  e.modifiers = modifiers;
  return e;
}

// One key press on a table with a given selection. Cells are written {row, column}, counted from
// 1.
struct ArrowCase {
  const char* name;
  // Chooses the selector: the multiple one can extend with Shift, while the single one treats a
  // Shift-arrow as a plain move.
  bool multiple;
  CellSet before;
  UInt8 key;
  UInt16 modifiers;
  CellSet after;
};

// googletest finds this overload through the type's namespace and prints the case's name instead
// of its raw bytes.
void PrintTo(const ArrowCase& c, std::ostream* os) { *os << c.name; }

class ToolkitTableArrows : public TablesTest, public ::testing::WithParamInterface<ArrowCase> {};

// A 4 x 3 table.
TEST_P(ToolkitTableArrows, MoveExtendAndJump) {
  const ArrowCase& c = GetParam();
  // At 10 pixels a row the 80-pixel frame has room for all four rows. A page of the rows shown
  // less one is then at least three rows, enough to take row 4 to row 1 and to stop row 2 at row
  // 4.
  auto* table = new ZCommanderTable(Info(2, 0, 0, 120, 80, fTop), SViewInfo{});
  table->SetTableGeometry(new LTableMultiGeometry(table, 20, 10));
  if (c.multiple)
    table->SetTableSelector(new ZTableMultiSelector(table));
  else
    table->SetTableSelector(new LTableSingleSelector(table));
  // The second argument is the row or column to insert after, so 0 puts them at the start.
  table->InsertCols(3, 0);
  table->InsertRows(4, 0);
  for (auto [r, col] : c.before) table->SelectCell(STableCell(r, col));
  // The key counts as handled even if the selection cannot move, as for Down in the last row.
  EXPECT_TRUE(table->HandleKeyPress(KeyPress(c.key, c.modifiers)));
  EXPECT_EQ(Selection(*table), c.after);
}

// With nothing selected, Right and Down start at the bottom right cell, and Left and Up at the top
// left. Command jumps to the edge, and Shift adds the cells passed: from (2, 2),
// Shift-Command-Down gives rows 2, 3 and 4. Case names become test names, so they must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Toolkit, ToolkitTableArrows,
    ::testing::Values(ArrowCase{"RightFromNothingTakesBottomRight", true, {}, 29, 0, {{4, 3}}},
                      ArrowCase{"DownFromNothingTakesBottomRight", true, {}, 31, 0, {{4, 3}}},
                      ArrowCase{"LeftFromNothingTakesTopLeft", true, {}, 28, 0, {{1, 1}}},
                      ArrowCase{"UpFromNothingTakesTopLeft", true, {}, 30, 0, {{1, 1}}},
                      ArrowCase{"RightMoves", true, {{2, 2}}, 29, 0, {{2, 3}}},
                      ArrowCase{"ShiftRightExtends", true, {{2, 2}}, 29, shiftKey, {{2, 2}, {2, 3}}},
                      ArrowCase{"UpLeavesFromTheFirstCell", true, {{2, 2}, {3, 2}}, 30, 0, {{1, 2}}},
                      ArrowCase{"DownInTheLastRowStays", true, {{4, 2}}, 31, 0, {{4, 2}}},
                      ArrowCase{"CommandDownJumpsToTheLastRow", true, {{2, 2}}, 31, cmdKey, {{4, 2}}},
                      ArrowCase{"ShiftCommandDownFillsTheColumn", true, {{2, 2}}, 31, cmdKey | shiftKey,
                                {{2, 2}, {3, 2}, {4, 2}}},
                      ArrowCase{"ShiftCommandLeftFillsTheRow", true, {{3, 3}}, 28, cmdKey | shiftKey,
                                {{3, 1}, {3, 2}, {3, 3}}},
                      ArrowCase{"ShiftMovesWithASingleSelector", false, {{2, 2}}, 31, shiftKey, {{3, 2}}},
                      ArrowCase{"HomeTakesTheFirstRow", true, {{2, 2}}, 1, 0, {{1, 2}}},
                      ArrowCase{"ShiftEndFillsTheColumnDown", true, {{2, 2}}, 4, shiftKey, {{2, 2}, {3, 2}, {4, 2}}},
                      ArrowCase{"PageDownStopsAtTheLastRow", true, {{2, 2}}, 12, 0, {{4, 2}}},
                      ArrowCase{"PageUpMovesTheRowsShownLessOne", true, {{4, 1}}, 11, 0, {{1, 1}}},
                      ArrowCase{"PageDownFromNothingTakesTheFirstRow", true, {}, 12, 0, {{1, 1}}}),
    [](const ::testing::TestParamInfo<ArrowCase>& info) { return std::string(info.param.name); });

class ToolkitTableCommander : public TablesTest {};

TEST_F(ToolkitTableCommander, SelectAllTabAndFocus) {
  LCommander super;
  // The default commander is set just while the table is constructed, so that the table reports to
  // super. It is cleared straight after so that later commanders do not do the same.
  LCommander::SetDefaultCommander(&super);
  auto* table = new ZCommanderTable(Info(2, 0, 0, 120, 80, fTop), SViewInfo{});
  LCommander::SetDefaultCommander(nullptr);
  table->SetTableGeometry(new LTableMultiGeometry(table, 20, 10));
  table->InsertCols(2, 0);
  table->InsertRows(3, 0);

  Boolean enabled = true, usesMark = false;
  UInt16 mark = 0;
  // Starts with enabled true, so the false checked next must have been written by the table.
  // Select All becomes available once a selector is set.
  table->FindCommandStatus(cmd_SelectAll, enabled, usesMark, mark, nullptr);
  EXPECT_FALSE(enabled) << "no selector";
  table->SetTableSelector(new ZTableMultiSelector(table));
  table->FindCommandStatus(cmd_SelectAll, enabled, usesMark, mark, nullptr);
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(table->ObeyCommand(cmd_SelectAll, nullptr));
  // Two columns by three rows.
  EXPECT_EQ(Selection(*table).size(), 6u);

  // The return value says only that the message was understood; whether the table accepts focus
  // comes back through the Boolean. That is why ObeyCommand is true both here and after
  // SetWantsFocus(false), while tab differs.
  Boolean tab = false;
  EXPECT_TRUE(table->ObeyCommand(msg_TabSelect, &tab));
  EXPECT_TRUE(tab);
  // A click makes the table the target; giving up focus hands it back.
  Click({Point{5, 5}});
  EXPECT_TRUE(table->IsTarget());
  EXPECT_EQ(Selection(*table), (CellSet{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}))
      << "a click on a selected cell keeps the selection";
  // Giving up focus while being the target passes the target to the supercommander set at
  // construction.
  table->SetWantsFocus(false);
  EXPECT_TRUE(super.IsTarget());
  EXPECT_TRUE(table->ObeyCommand(msg_TabSelect, &tab));
  EXPECT_FALSE(tab);
  // Emptied first, since a click on a selected cell would keep the old selection and hide what
  // this click does.
  table->UnselectAllCells();
  Click({Point{15, 25}});  // (v, h): row 2, column 2
  EXPECT_FALSE(table->IsTarget());
  EXPECT_EQ(Selection(*table), (CellSet{{2, 2}})) << "the click still selects";
  // Printable keys are taken (type-ahead is empty here); Command keys pass.
  EXPECT_TRUE(table->HandleKeyPress(KeyPress('a')));
  EXPECT_FALSE(table->HandleKeyPress(KeyPress('a', cmdKey)));
}

// The table's fields, then the wants-focus byte.
TEST_F(ToolkitTableCommander, ReadsItsLayout) {
  // Both registrations must come before CreateView, which looks up each object's class by its
  // four-character code.
  RegisterModelClasses();
  URegistrar::RegisterClass<ZCommanderTable>(FourCC("Tcmd"));
  const std::vector<UInt8> data = modeltest::Compile(R"(
resource 'PPob' 1 {
  object 'view' { paneID 10 width 300 height 180 imageWidth 300 imageHeight 180 }
  begin
    object 'Tcmd' base 'tabv' { paneID 11 width 120 height 64 rows 5 cols 2 rowHeight 16 colWidth 60 extra { int8 0 } }
    object 'Tcmd' base 'tabv' { paneID 12 top 70 width 120 height 64 rows 1 cols 1 extra { int8 1 } }
  end
}
)");
  ASSERT_FALSE(data.empty());
  // The views are placed in fTop and get no supercommander.
  LView* view = UReanimator::CreateView(data.data(), data.size(), fTop, nullptr);
  ASSERT_NE(view, nullptr);
  auto* quiet = dynamic_cast<ZCommanderTable*>(view->FindPaneByID(11));
  auto* focused = dynamic_cast<ZCommanderTable*>(view->FindPaneByID(12));
  ASSERT_TRUE(quiet && focused);
  EXPECT_FALSE(quiet->GetWantsFocus());
  EXPECT_TRUE(focused->GetWantsFocus());
  // The size comes from the table's own fields, so this also shows that they were read before the
  // extra byte.
  TableIndexT rows = 0, cols = 0;
  quiet->GetTableSize(rows, cols);
  EXPECT_EQ(rows, 5u);
  EXPECT_EQ(cols, 2u);
}

// A table with the navigator mixed in, noting the texts typed.
class TypedTable : public TextTable, public LNavigableTable {
 public:
  // LNavigableTable receives the table as its base classes are being built. TextTable is listed
  // first and so is already constructed by then.
  TypedTable(const SPaneInfo& pane, const SViewInfo& view) : TextTable(pane, view), LNavigableTable(this) {}
  // Notes the text, then passes it on, so the navigator's own response, the scrolling checked
  // below, still happens. The text is copied by its length and needs no terminator.
  void HandleTypedText(const char* text, UInt32 length) override {
    typed.emplace_back(text, length);
    LNavigableTable::HandleTypedText(text, length);
  }
  std::vector<std::string> typed;
};

class ToolkitTableNavigator : public TablesTest {
 protected:
  // 20 rows of 10 pixels under a frame of `height`.
  TypedTable* Make(SInt16 height, TableIndexT cols = 1) {
    // The image is 20 * 10 = 200 pixels high, so a frame of 100 can scroll by at most 100. Each
    // scroll unit is one row high.
    auto* table = new TypedTable(Info(2, 0, 0, 100, height, fTop), SViewInfo{});
    table->SetTableGeometry(new LTableMultiGeometry(table, 20, 10));
    table->SetTableStorage(new ZArrayTableStorage(table, 2, 16));
    table->SetScrollUnit(SPoint32{20, 10});
    table->InsertCols(cols, 0);
    table->InsertRows(20, 0);
    return table;
  }
  // Scrolling down moves the image up relative to the frame, so the difference grows from 0.
  static SInt32 Scrolled(TypedTable* t) { return t->GetFrameLocation().v - t->GetImageLocation().v; }
  // Sets the clock before giving the repeaters time, so a timeout that is due fires within this
  // call. Keys pressed afterwards see the same tick until the next At.
  void At(UInt32 ticks) {
    SetDrivenTicks(ticks);
    EventRecord idle{};
    LPeriodical::DevoteTimeToRepeaters(idle);
  }
};

// The steps build on one another. A page is (100 - 1) / 10 = 9 units, or 90 pixels: 0 goes to 90,
// the next page stops at 200 - 100 = 100, and Page Up returns to 10. A key that cannot scroll any
// further is still handled.
TEST_F(ToolkitTableNavigator, PagesScrollByWholeUnitsWithinTheImage) {
  TypedTable* table = Make(100);
  struct Step {
    UInt8 key;
    SInt32 scrolled;
  };
  const Step steps[] = {
      {11, 0},    // Page Up at the top: nothing
      {12, 90},   // (100 - 1) / 10 units
      {12, 100},  // no further than the image's bottom
      {12, 100},
      {11, 10},
      {1, 0},     // Home
      {4, 100},   // End: the last row, counted in rows of the table's width
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(table->HandleKeyPress(KeyPress(s.key)));
    EXPECT_EQ(Scrolled(table), s.scrolled) << int(s.key);
  }
}

// Three columns by 20 rows make 60 cells, but End must aim at row 20. Its bottom is at 200, so a
// frame of 100 scrolls by 100, just as with one column.
TEST_F(ToolkitTableNavigator, EndFindsTheLastRowOfAWideTable) {
  TypedTable* table = Make(100, 3);
  EXPECT_TRUE(table->HandleKeyPress(KeyPress(4)));
  EXPECT_EQ(Scrolled(table), 100);
}

// (5 - 1) / 10 is 0 units, which would leave the table stuck, so the page is raised to one unit of
// 10 pixels.
TEST_F(ToolkitTableNavigator, FrameLowerThanAUnitPagesOneUnit) {
  TypedTable* table = Make(5);
  table->HandleKeyPress(KeyPress(12));
  EXPECT_EQ(Scrolled(table), 10);
}

// The wait restarts with every key. The gaps of 10 and 19 ticks join a, b and c; the last key is
// at 1029, so the text is due at 1029 + 30 = 1059 and not yet at 1058.
TEST_F(ToolkitTableNavigator, TypingGathersUntilThirtyTicksPass) {
  TypedTable* table = Make(100);
  At(1000);
  table->HandleKeyPress(KeyPress('a'));
  At(1010);
  table->HandleKeyPress(KeyPress('b'));
  At(1029);
  table->HandleKeyPress(KeyPress('c'));
  At(1058);
  EXPECT_TRUE(table->typed.empty());
  At(1059);
  EXPECT_EQ(table->typed, (std::vector<std::string>{"abc"}));
  EXPECT_EQ(Scrolled(table), 100) << "nothing selected: the last row shows";
  At(1200);
  table->HandleKeyPress(KeyPress('x'));
  // The repeaters run before y is pressed. By then x has waited 31 ticks and is delivered alone,
  // so y starts a new text.
  At(1231);
  table->HandleKeyPress(KeyPress('y'));
  At(1270);
  EXPECT_EQ(table->typed, (std::vector<std::string>{"abc", "x", "y"}));
  // Once the text is delivered the timer stops repeating, until another key starts it.
  EXPECT_FALSE(table->GetTypingTimeout()->IsRepeating());
  // Command keys are not typed.
  EXPECT_FALSE(table->HandleKeyPress(KeyPress('z', cmdKey)));
}

TEST_F(ToolkitTableNavigator, TypedTextKeepsItsFirst255Characters) {
  TypedTable* table = Make(100);
  At(500);
  // All 300 keys fall in the same tick, so no timeout divides them and the length limit alone
  // shortens the text.
  for (int i = 0; i < 300; i++) table->HandleKeyPress(KeyPress(UInt8('a' + i % 26)));
  At(600);
  ASSERT_EQ(table->typed.size(), 1u);
  EXPECT_EQ(table->typed[0].size(), 255u);
}

TEST_F(ToolkitTableNavigator, FocusPaneShowsWhileTarget) {
  TypedTable* table = Make(100);
  auto* focus = new LPane(Info(3, 0, 0, 10, 10, fTop));
  // Hidden first, so being visible later can only come from the table becoming the target.
  focus->Hide();
  table->SetFocusPane(focus);
  LCommander::SwitchTarget(table);
  EXPECT_TRUE(focus->IsVisible());
  // With no target at all, the table has lost focus and must hide the pane again.
  LCommander::SwitchTarget(nullptr);
  EXPECT_FALSE(focus->IsVisible());
}

}  // namespace
