// The List Manager: clicks per selection flag and double clicks, cell data,
// scrolling and bad input, on a text list drawn into a canvas port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/events/EventModifiers.h"
#include "platform/events/EventQueue.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/Lists.h"

namespace {

// An ordered set, so expected and actual selections compare equal whatever order the cells were
// added in.
typedef std::set<std::pair<int, int>> ListCellSet;  // (row, column)

constexpr SInt16 kCellHeight = 16;
constexpr SInt16 kCellWidth = 80;
constexpr SInt16 kViewRows = 10;

// Builds a port of 320 by 240 and, through Make, a list in it. Most tests then act by cell, using
// Local and Global to turn cells into mouse positions. A test that disposes of the list itself
// must clear `list_`, or TearDown disposes of it again.
class ListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEventQueue();
    DriveClock(true);
    SetDrivenTicks(1000);
    port_ = CreateNewPort();
    ASSERT_TRUE(SetPortCanvasSize(port_, 320, 240));
    // Puts the port away from the global origin, so that mixing up local and global points misses
    // the intended cell.
    port_->globalTopLeft = Point{100, 40};
    GetPort(&saved_);
    SetPort(port_);
  }
  void TearDown() override {
    // The list goes before the port it draws into, and the saved port is made current before this
    // one is disposed of.
    if (list_) LDispose(list_);
    SetPort(saved_);
    DisposePort(port_);
    ResetEventQueue();
    DriveClock(false);
  }

  // A text list at (8, 8) showing kViewRows rows of the given columns.
  void Make(int rows, int columns, bool scrollVert = true, ListDefUPP def = nullptr) {
    // The view is ten rows high whatever the data: one column gives {8, 8, 168, 88}. It is one
    // column wide even for a list without columns, so there is still an area to click in.
    const Rect view{8, 8, SInt16(8 + kViewRows * kCellHeight), SInt16(8 + std::max(columns, 1) * kCellWidth)};
    const ListBounds data{0, 0, SInt16(rows), SInt16(columns)};
    ListDefSpec definition{};
    // Without a definition procedure this is the standard text list; with one, the procedure
    // receives the list's messages.
    definition.defType = def ? kListDefUserProcType : kListDefStandardTextType;
    definition.u.userProc = def;
    ASSERT_EQ(noErr, CreateCustomList(&view, &data, Point{kCellHeight, kCellWidth}, &definition, port_, true, false,
                                      false, scrollVert, &list_));
    for (int r = 0; r < rows; r++)
      for (int c = 0; c < columns; c++) Set(r, c, "R" + std::to_string(r) + "C" + std::to_string(c));
  }
  void Set(int row, int column, const std::string& text) {
    LSetCell(text.data(), SInt16(text.size()), Cell{SInt16(row), SInt16(column)}, list_);
  }
  std::string Get(int row, int column) {
    char buffer[300];
    // Goes in as the room in the buffer and comes back as the bytes copied, so text with NULs is
    // returned whole and longer text is cut at 300.
    SInt16 len = sizeof buffer;
    LGetCell(buffer, &len, Cell{SInt16(row), SInt16(column)}, list_);
    return std::string(buffer, size_t(len));
  }
  ListCellSet Selection() {
    ListCellSet out;
    Cell c{0, 0};
    // LGetSelect moves `c` to the next selected cell, starting with `c` itself. LNextCell then
    // steps past it, without which the same cell would be found for ever; it answers false after
    // the last cell, which ends the walk.
    while (LGetSelect(true, &c, list_)) {
      out.insert({c.v, c.h});
      if (!LNextCell(true, true, &c, list_)) break;
    }
    return out;
  }
  void Select(const ListCellSet& cells) {
    // Adds to the selection and clears nothing, so a test starts from exactly these cells only on
    // a fresh list.
    for (auto [r, c] : cells) LSetSelect(true, Cell{SInt16(r), SInt16(c)}, list_);
  }
  // The middle of a cell of the view, local and global.
  Point Local(int row, int column) {
    Rect r;
    GetListViewBounds(list_, &r);
    ListBounds visible;
    GetListVisibleCells(list_, &visible);
    // Measured from the first visible row, so the answer follows scrolling. Row 2 unscrolled gives
    // 8 + 32 + 8 = 48. The cell need not exist: row 9 of an eight-row list is a point in the empty
    // part of the view.
    return Point{SInt16(r.top + (row - visible.top) * kCellHeight + kCellHeight / 2),
                 SInt16(r.left + (column - visible.left) * kCellWidth + kCellWidth / 2)};
  }
  Point Global(Point local) {
    LocalToGlobal(&local);
    return local;
  }
  // Posts a drag along the cells and runs LClick on its mouse-down.
  Boolean Drag(const std::vector<Point>& localPath, UInt16 modifiers = 0) {
    std::vector<Point> path;
    // Mouse events carry global points while LClick takes a local one, so the path is converted on
    // the way in and the mouse-down on the way back.
    for (Point p : localPath) path.push_back(Global(p));
    PostMouseDrag(path, modifiers);
    EventRecord event;
    EXPECT_TRUE(GetNextEvent(mDownMask, &event));
    Point where = event.where;
    GlobalToLocal(&where);
    const Boolean result = LClick(where, event.modifiers, list_);
    // Tracking may stop before the path is used up, as with a click loop that answers false. What
    // is left must not reach the next drag.
    FlushEvents(everyEvent, 0);
    return result;
  }
  SInt16 Top() {
    ListBounds visible;
    GetListVisibleCells(list_, &visible);
    return visible.top;
  }

  GrafPtr saved_ = nullptr;
  CGrafPtr port_ = nullptr;
  ListHandle list_ = nullptr;
};

// ---- LClick per selection flag ------------------------------------------------

struct ListClickCase {
  // The clicks are made in turn on a list with `before` selected, and `after` is the selection
  // following the last one.
  const char* name;
  SInt8 flags;
  int columns;
  ListCellSet before;
  std::vector<std::pair<Cell, UInt16>> clicks;  // cells (row, column) and modifiers
  ListCellSet after;
};

// Gives the test framework a name to print instead of the bytes of the struct.
void PrintTo(const ListClickCase& c, std::ostream* os) { *os << c.name; }

class ListsClick : public ListsTest, public ::testing::WithParamInterface<ListClickCase> {};

TEST_P(ListsClick, SelectsAsTheFlagsSay) {
  const ListClickCase& c = GetParam();
  // Eight rows in a view of ten leave rows 8 and 9 as visible space without cells, which the cases
  // that click on row 9 use.
  Make(8, c.columns);
  Set(7, 0, "");  // an empty cell for lNoNilHilite
  SetListSelectionFlags(list_, UInt8(c.flags));
  Select(c.before);
  for (auto [cell, modifiers] : c.clicks) {
    EXPECT_FALSE(LClick(Local(cell.v, cell.h), modifiers, list_));
    AdvanceTicks(120);  // never a double click
  }
  EXPECT_EQ(c.after, Selection());
}

// With lUseSense, a Shift-click on selected row 4 of 2 to 5 takes that cell's new state, off, and
// applies it to rows 2 to 4, leaving 5. Without the flag the range is selected whatever the cell
// was. The last case clicks at 128 across, right of a view that ends at 88, and row 1 stays
// selected.
INSTANTIATE_TEST_SUITE_P(
    ListsFlags, ListsClick,
    ::testing::Values(
        ListClickCase{"PlainSelectsOnlyTheCell", 0, 1, {{1, 0}, {3, 0}}, {{{5, 0}, 0}}, {{5, 0}}},
        ListClickCase{"ShiftExtendsDown", 0, 1, {{2, 0}}, {{{5, 0}, shiftKey}}, {{2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        ListClickCase{"ShiftExtendsUpFromTheLast", 0, 1, {{4, 0}, {5, 0}}, {{{1, 0}, shiftKey}},
                  {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        ListClickCase{"ShiftAlwaysSelectsWithoutUseSense", 0, 1, {{2, 0}, {5, 0}}, {{{5, 0}, shiftKey}},
                  {{2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        ListClickCase{"ShiftWithUseSenseTakesTheCellsNewState", lUseSense, 1, {{2, 0}, {3, 0}, {4, 0}, {5, 0}},
                  {{{4, 0}, shiftKey}}, {{5, 0}}},
        ListClickCase{"ShiftSelectsARectangle", 0, 2, {{0, 0}}, {{{2, 1}, shiftKey}},
                  {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        ListClickCase{"CommandTogglesOneCell", 0, 1, {{1, 0}, {3, 0}}, {{{3, 0}, cmdKey}, {{4, 0}, cmdKey}},
                  {{1, 0}, {4, 0}}},
        ListClickCase{"OnlyOneIgnoresShiftAndCommand", lOnlyOne, 1, {}, {{{2, 0}, 0}, {{5, 0}, shiftKey}, {{6, 0}, cmdKey}},
                  {{6, 0}}},
        ListClickCase{"NoDisjointMakesCommandPlain", lNoDisjoint, 1, {{1, 0}}, {{{4, 0}, cmdKey}}, {{4, 0}}},
        ListClickCase{"NoExtendMakesShiftToggle", lNoExtend, 1, {{1, 0}}, {{{4, 0}, shiftKey}}, {{1, 0}, {4, 0}}},
        ListClickCase{"NoNilHiliteNeverSelectsAnEmptyCell", lNoNilHilite, 1, {{1, 0}}, {{{7, 0}, 0}}, {}},
        ListClickCase{"PlainClickBelowTheRowsDeselects", 0, 1, {{1, 0}, {2, 0}}, {{{9, 0}, 0}}, {}},
        ListClickCase{"ShiftClickBelowTheRowsKeeps", 0, 1, {{1, 0}, {2, 0}}, {{{9, 0}, shiftKey}}, {{1, 0}, {2, 0}}},
        ListClickCase{"ClickPastTheLastColumnDeselects", 0, 1, {{1, 0}}, {{{1, 1}, 0}}, {{1, 0}}}),
    [](const ::testing::TestParamInfo<ListClickCase>& info) { return std::string(info.param.name); });

// The mouse goes down on the first of `rows` and is released on the last, with the modifiers held
// throughout.
struct DragCase {
  const char* name;
  SInt8 flags;
  UInt16 modifiers;
  ListCellSet before;
  std::vector<int> rows;  // the rows the mouse goes through, down on the first
  ListCellSet after;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class ListsDrag : public ListsTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ListsDrag, TracksTheMouse) {
  const DragCase& c = GetParam();
  Make(8, 1);
  SetListSelectionFlags(list_, UInt8(c.flags));
  Select(c.before);
  std::vector<Point> path;
  for (int row : c.rows) path.push_back(Local(row, 0));
  EXPECT_FALSE(Drag(path, c.modifiers));
  EXPECT_EQ(c.after, Selection());
  // The last click is the cell the mouse ended on, not the one where it went down.
  EXPECT_EQ(c.rows.back(), LLastClick(list_).v);
}

// Going 3, 4, 3 with Shift from row 1 shows the difference: the rectangle is worked out anew at
// each step, so row 4 is dropped again, while lNoRect keeps 3 and 4 and does not fill in row 2,
// which the mouse did not cross. In the Command case row 1 was selected, so the drag turns off
// what it passes.
INSTANTIATE_TEST_SUITE_P(
    ListsFlags, ListsDrag,
    ::testing::Values(DragCase{"PlainFollowsTheMouse", 0, 0, {{6, 0}}, {1, 2, 3, 4}, {{4, 0}}},
                      DragCase{"ExtendDragSelectsTheRange", lExtendDrag, 0, {{6, 0}}, {1, 2, 3, 4},
                               {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
                      DragCase{"ShiftRectangleShrinksBack", 0, shiftKey, {{1, 0}}, {3, 4, 3},
                               {{1, 0}, {2, 0}, {3, 0}}},
                      DragCase{"ShiftNoRectKeepsWhatItPassed", lNoRect, shiftKey, {{1, 0}}, {3, 4, 3},
                               {{1, 0}, {3, 0}, {4, 0}}},
                      DragCase{"CommandDragSpreadsTheFirstCellsSense", 0, cmdKey, {{1, 0}, {2, 0}, {3, 0}}, {1, 2, 3},
                               {}},
                      DragCase{"OnlyOneMovesTheSelection", lOnlyOne, shiftKey, {{0, 0}}, {2, 5}, {{5, 0}}}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST_F(ListsTest, DragBelowTheViewAutoscrolls) {
  Make(40, 1);
  // Five pixels below the view, which ends at 168, and within the column. With 40 rows there are
  // 30 to scroll, so the end of the list does not limit this drag.
  const Point below{SInt16(8 + kViewRows * kCellHeight + 5), 20};
  EXPECT_FALSE(Drag({Local(2, 0), below, below, below, below}));
  EXPECT_EQ(4, Top());  // one row a step, the last step over the edge row
  // The row at the view's bottom edge is the one selected.
  EXPECT_EQ((ListCellSet{{4 + kViewRows - 1, 0}}), Selection());
}

TEST_F(ListsTest, ClickLoopStopsTracking) {
  Make(8, 1);
  // Static because a lambda turned into a plain function pointer cannot capture a local. It is set
  // to 0 separately since the value would outlive a run of the test.
  static int calls;
  calls = 0;
  // Answers true the first time and false the second. Tracking has to end there, with the mouse on
  // row 2, although rows 3 and 4 are still queued.
  SetListClickLoop(list_, [] { return Boolean(++calls < 2); });
  EXPECT_FALSE(Drag({Local(1, 0), Local(2, 0), Local(3, 0), Local(4, 0)}));
  EXPECT_EQ(2, calls);
  EXPECT_EQ((ListCellSet{{2, 0}}), Selection());
}

TEST_F(ListsTest, TrackingEndsWhenNobodyLetsGo) {
  Make(8, 1);
  // Only a press is posted, so the button still counts as down and no release will come. LClick
  // has to return by itself and keep the cell it selected.
  PostMouseDown(Global(Local(3, 0)));
  EventRecord event;
  ASSERT_TRUE(GetNextEvent(mDownMask, &event));
  EXPECT_TRUE(StillDown());
  EXPECT_FALSE(LClick(Local(3, 0), 0, list_));
  EXPECT_EQ((ListCellSet{{3, 0}}), Selection());
}

// Two plain clicks, with the clock moved between them; `expect` is the answer of the second.
struct DoubleCase {
  const char* name;
  int firstRow;
  int secondRow;
  UInt32 ticks;  // between the two clicks; GetDblTime() when 0xFFFF
  bool expect;
};

void PrintTo(const DoubleCase& c, std::ostream* os) { *os << c.name; }

class ListsDoubleClick : public ListsTest, public ::testing::WithParamInterface<DoubleCase> {};

TEST_P(ListsDoubleClick, SameCellWithinTheTime) {
  const DoubleCase& c = GetParam();
  Make(8, 1);
  EXPECT_FALSE(LClick(Local(c.firstRow, 0), 0, list_));
  // A wait of exactly GetDblTime() still makes a double click. The slow case waits 0x10000 ticks,
  // one more than the marker value, so it is taken as a real time.
  AdvanceTicks(c.ticks == 0xFFFF ? GetDblTime() : c.ticks);
  EXPECT_EQ(c.expect, bool(LClick(Local(c.secondRow, 0), 0, list_)));
  // Holds for the row 9 case too: there is no cell there and so no double click, but the place is
  // still remembered.
  EXPECT_EQ(c.secondRow, LLastClick(list_).v);
}

INSTANTIATE_TEST_SUITE_P(ListsClicks, ListsDoubleClick,
                         ::testing::Values(DoubleCase{"Quick", 3, 3, 5, true},
                                           DoubleCase{"AtTheLimit", 3, 3, 0xFFFF, true},
                                           DoubleCase{"TooSlow", 3, 3, 0x10000, false},
                                           DoubleCase{"OtherCell", 3, 4, 5, false},
                                           DoubleCase{"NoCellTwice", 9, 9, 5, false}),
                         [](const ::testing::TestParamInfo<DoubleCase>& info) { return std::string(info.param.name); });

// ---- cell data ----------------------------------------------------------------

TEST_F(ListsTest, CellDataFollowRowAndColumnEdits) {
  Make(4, 2);
  // The answer is the index of the first new row. Old row 2 moves to 4.
  EXPECT_EQ(2, LAddRow(2, 2, list_));  // rows 2 and 3 are new
  EXPECT_EQ("R1C1", Get(1, 1));
  EXPECT_EQ("", Get(2, 0));
  EXPECT_EQ("R2C0", Get(4, 0));
  // There are six rows by now, so the appended one is row 6; the answer is where it went, not the
  // 999 asked for.
  EXPECT_EQ(6, LAddRow(1, 999, list_));  // past the end: appended
  // Takes out the two blank rows again, which brings old row 2 back to its place and leaves five
  // rows.
  LDelRow(2, 2, list_);
  EXPECT_EQ("R2C1", Get(2, 1));
  // Old column 1 becomes column 2, with a blank column before it. Deleting column 0 further down
  // moves the blank one to 0 and the old one back to 1.
  EXPECT_EQ(1, LAddColumn(1, 1, list_));
  EXPECT_EQ("R3C1", Get(3, 2));
  EXPECT_EQ("", Get(3, 1));
  LDelColumn(1, 0, list_);
  EXPECT_EQ("R3C1", Get(3, 1));
  ListBounds data;
  GetListDataBounds(list_, &data);
  EXPECT_EQ((std::vector<int>{0, 0, 5, 2}), (std::vector<int>{data.top, data.left, data.bottom, data.right}));

  LAddToCell("+x", 2, Cell{0, 0}, list_);
  EXPECT_EQ("+x", Get(0, 0));  // column 0 was the new, empty one
  LSetCell("abc", 3, Cell{0, 0}, list_);
  LAddToCell("de", 2, Cell{0, 0}, list_);
  EXPECT_EQ("abcde", Get(0, 0));
  SInt16 offset, len;
  LGetCellDataLocation(&offset, &len, Cell{0, 0}, list_);
  EXPECT_EQ(0, offset);
  EXPECT_EQ(5, len);
  LClrCell(Cell{0, 0}, list_);
  EXPECT_EQ("", Get(0, 0));
  const std::string nul("a\0b", 3);
  LSetCell(nul.data(), 3, Cell{1, 1}, list_);
  EXPECT_EQ(nul, Get(1, 1));

  // Selection moves with the rows.
  LSetSelect(true, Cell{3, 1}, list_);
  LAddRow(1, 0, list_);
  EXPECT_EQ((ListCellSet{{4, 1}}), Selection());
  // A count of 0 deletes every row, and the selection goes with them.
  LDelRow(0, 0, list_);
  GetListDataBounds(list_, &data);
  EXPECT_EQ(0, data.bottom);
  EXPECT_EQ(ListCellSet{}, Selection());
}

TEST_F(ListsTest, CellsAreDrawnWithTheirSelection) {
  Make(12, 1);
  LSetSelect(true, Cell{2, 0}, list_);
  Rect r;
  LRect(&r, Cell{2, 0}, list_);
  // Reads back the text drawn inside the rectangle, so this checks the canvas and not the cell
  // data.
  EXPECT_EQ("R2C0", GlyphTextInRect(port_, r));
  // Samples two pixels in from the right edge and one down, clear of the short text at the left,
  // so the colour is that of the cell's background.
  EXPECT_EQ(PixelOf(kDefaultHiliteRGB), GetPortPixel(port_, r.right - 2, r.top + 1));
  LRect(&r, Cell{3, 0}, list_);
  EXPECT_EQ(0xFFFFFFu, GetPortPixel(port_, r.right - 2, r.top + 1));

  LActivate(false, list_);  // inactive lists show no highlight
  LRect(&r, Cell{2, 0}, list_);
  EXPECT_EQ(0xFFFFFFu, GetPortPixel(port_, r.right - 2, r.top + 1));
  LSetSelect(true, Cell{5, 0}, list_);  // nor does a cell selected meanwhile
  Rect five;
  LRect(&five, Cell{5, 0}, list_);
  EXPECT_EQ(0xFFFFFFu, GetPortPixel(port_, five.right - 2, five.top + 1));
  // Both highlights come back, including that of row 5, which was selected while the list was
  // inactive.
  LActivate(true, list_);
  EXPECT_EQ(PixelOf(kDefaultHiliteRGB), GetPortPixel(port_, r.right - 2, r.top + 1));
  EXPECT_EQ(PixelOf(kDefaultHiliteRGB), GetPortPixel(port_, five.right - 2, five.top + 1));

  // With drawing off nothing changes on the canvas until LUpdate.
  LSetDrawingMode(false, list_);
  // The cell's data changes here, but the canvas must go on showing the old text.
  Set(4, 0, "later");
  LRect(&r, Cell{4, 0}, list_);
  EXPECT_EQ("R4C0", GlyphTextInRect(port_, r));
  LSetDrawingMode(true, list_);
  LUpdate(nullptr, list_);
  EXPECT_EQ("later", GlyphTextInRect(port_, r));
}

// A definition that records its messages.
std::vector<std::pair<SInt16, Cell>> gMessages;
// The procedure is given no context pointer, so it records into a global that the test clears
// before each part.
void RecordingDefinition(SInt16 message, Boolean, Rect*, Cell cell, SInt16, SInt16, ListHandle) {
  gMessages.push_back({message, cell});
}

TEST_F(ListsTest, CustomDefinitionGetsEveryMessage) {
  // Must come before Make, since creating the list already sends messages and the first of them is
  // checked.
  gMessages.clear();
  Make(3, 1, true, RecordingDefinition);
  ASSERT_FALSE(gMessages.empty());
  EXPECT_EQ(lInitMsg, gMessages.front().first);
  // Creation drew the whole view: 3 rows of data and 7 empty ones.
  ASSERT_GE(gMessages.size(), size_t(1 + kViewRows));
  // Message 0 is the initialisation, so the drawing of row n is message n + 1, from the top down.
  for (int row = 0; row < kViewRows; row++) {
    EXPECT_EQ(lDrawMsg, gMessages[size_t(1 + row)].first);
    EXPECT_EQ(row, gMessages[size_t(1 + row)].second.v);
  }
  gMessages.clear();
  LSetSelect(true, Cell{1, 0}, list_);
  // Exactly one message: a change of selection asks for a highlight and not for the cell to be
  // drawn again.
  ASSERT_EQ(1u, gMessages.size());
  EXPECT_EQ(lHiliteMsg, gMessages[0].first);
  EXPECT_EQ(1, gMessages[0].second.v);
  LDispose(list_);
  // Keeps TearDown from disposing of the list a second time.
  list_ = nullptr;
  EXPECT_EQ(lCloseMsg, gMessages.back().first);
}

// ---- scrolling ----------------------------------------------------------------

TEST_F(ListsTest, ScrollingIsPinnedAndKeepsTheBarExact) {
  Make(25, 1);
  // The record's address is kept across edits and resizing below, so the test relies on the
  // handle's block staying where it is.
  ListRec* rec = *list_;
  EXPECT_EQ(25 - kViewRows, rec->vScrollBar.maximum);
  EXPECT_TRUE(rec->vScrollBar.present);
  EXPECT_FALSE(rec->hScrollBar.present);
  // The arguments are columns, then rows.
  LScroll(0, 4, list_);
  EXPECT_EQ(4, Top());
  EXPECT_EQ(4, rec->vScrollBar.value);
  Rect r;
  LRect(&r, Cell{4, 0}, list_);
  EXPECT_EQ(8, r.top);
  EXPECT_EQ("R4C0", GlyphTextInRect(port_, r));
  // Far more than the list has: with 25 rows and 10 in view the top stops at 15, and the scroll
  // back stops at 0.
  LScroll(0, 16000, list_);
  EXPECT_EQ(25 - kViewRows, Top());
  LScroll(-16000, -16000, list_);
  EXPECT_EQ(0, Top());

  LSetSelect(true, Cell{20, 0}, list_);
  LAutoScroll(list_);
  EXPECT_EQ(15, Top());  // pinned: row 20 cannot reach the top
  LScroll(0, 12, list_);
  LAutoScroll(list_);  // in view already: no move
  EXPECT_EQ(15, Top());

  // Fewer rows pin the scroll again; the bar's range follows.
  LDelRow(10, 0, list_);
  EXPECT_EQ(5, Top());
  EXPECT_EQ(5, rec->vScrollBar.maximum);

  // A larger view shows more rows and needs less scrolling.
  LSize(kCellWidth, 12 * kCellHeight + 4, list_);
  ListBounds visible;
  GetListVisibleCells(list_, &visible);
  EXPECT_EQ(3, visible.top);
  EXPECT_EQ(16, visible.bottom);  // 12 whole rows and part of one
  EXPECT_EQ(SInt16(8 + 12 * kCellHeight + 4 + 1), rec->vScrollBar.bounds.bottom);
  // 196 / 32 is 6 whole rows, so the bar's range grows to 15 - 6 = 9 and the top may stay at 3.
  LCellSize(Point{32, kCellWidth}, list_);
  GetListVisibleCells(list_, &visible);
  EXPECT_EQ(3, visible.top);
  EXPECT_EQ(3 + 7, visible.bottom);  // 196 pixels: 6 rows of 32 and part of one
  EXPECT_EQ(15 - 6, rec->vScrollBar.maximum);
}

// A stand-in for the Control Manager: counts what the list tells it and
// scrolls a row for each click on the vertical bar.
class FakeBarHost : public ListScrollBarHost {
 public:
  // Takes the value from the list record, so the record has to be up to date before the host is
  // told.
  void Sync(ListHandle list, bool vertical, bool dispose) override {
    if (dispose) disposed++;
    if (vertical && !dispose) lastValue = (*list)->vScrollBar.value;
    syncs++;
  }
  // True means the host dealt with the click. The scroll inside it leads back to Sync while the
  // click is still being handled.
  bool Click(ListHandle list, bool vertical, Point, UInt16) override {
    if (vertical) LScroll(0, 1, list);
    return vertical;
  }
  int syncs = 0;
  int disposed = 0;
  // Starts at -1, which no scroll position has, so a missing Sync shows.
  int lastValue = -1;
};

TEST_F(ListsTest, ScrollBarsHaveAPlaceForTheirControls) {
  FakeBarHost host;
  // Set before the list is made, so that the calls during creation are counted.
  SetListScrollBarHost(&host);
  Make(30, 1);
  ListRec* rec = *list_;
  // A copy, because the record's own bounds are altered below and compared with these.
  const Rect bar = rec->vScrollBar.bounds;
  // In numbers {7, 88, 169, 104}: the bar starts at the view's right edge, is 16 wide, and reaches
  // one pixel beyond the view at top and bottom.
  EXPECT_EQ((std::vector<int>{7, 8 + kCellWidth, 8 + kViewRows * kCellHeight + 1, 8 + kCellWidth + 16}),
            (std::vector<int>{bar.top, bar.left, bar.bottom, bar.right}));
  EXPECT_GT(host.syncs, 0);
  // A click on the bar goes to the host, not to the cells.
  EXPECT_FALSE(LClick(Point{SInt16(bar.top + 20), SInt16(bar.left + 8)}, 0, list_));
  EXPECT_EQ(1, Top());
  EXPECT_EQ(1, host.lastValue);
  EXPECT_EQ(ListCellSet{}, Selection());
  // A bar shortened by its owner stays so while the list scrolls, and is
  // laid out again when the view moves.
  rec->vScrollBar.bounds.bottom -= 14;
  LScroll(0, 3, list_);
  EXPECT_EQ(bar.bottom - 14, rec->vScrollBar.bounds.bottom);
  Rect moved = rec->rView;
  // The horizontal offset comes first, so the view goes 16 right and 32 down. The bottom is then
  // compared with the original bar, which shows that the shortening is gone after the new layout.
  OffsetRect(&moved, 16, 32);
  SetListViewBounds(list_, &moved);
  EXPECT_EQ(bar.bottom + 32, rec->vScrollBar.bounds.bottom);
  EXPECT_EQ(bar.left + 16, rec->vScrollBar.bounds.left);
  LActivate(false, list_);
  EXPECT_FALSE(rec->vScrollBar.active);
  LDispose(list_);
  list_ = nullptr;
  // One call for the one bar this list has.
  EXPECT_EQ(1, host.disposed);
  // The host is a local, so it is unhooked before it goes out of scope. The list was disposed of
  // above, while the host could still be told.
  SetListScrollBarHost(nullptr);
}

// ---- bad input ----------------------------------------------------------------

TEST_F(ListsTest, BadInputTouchesNothingOutsideTheCells) {
  Make(3, 1);
  char buffer[8];
  // A known filler, so that a stray write shows up when the buffer is compared.
  std::memset(buffer, '#', sizeof buffer);
  // Row 3 and column 1 are the first past the end of three rows and one column; the others are
  // negative or at the limits of the 16-bit coordinates.
  const std::vector<Cell> outside{{3, 0}, {0, 1}, {-1, 0}, {0, -1}, {32767, 32767}, {-32768, 0}};
  // A copy of the cell, since LGetSelect takes a pointer it may write through.
  for (Cell c : outside) {
    SCOPED_TRACE(testing::Message() << c.v << "," << c.h);
    LSetCell("zz", 2, c, list_);
    LAddToCell("zz", 2, c, list_);
    LClrCell(c, list_);
    LSetSelect(true, c, list_);
    EXPECT_FALSE(LGetSelect(false, &c, list_));
    SInt16 len = 4;
    LGetCell(buffer, &len, c, list_);
    EXPECT_EQ(0, len);
    SInt16 offset = 0;
    LGetCellDataLocation(&offset, &len, c, list_);
    // Offset and length of -1 mean there is no such cell, as distinct from an empty cell, whose
    // length would be 0.
    EXPECT_EQ(-1, offset);
    EXPECT_EQ(-1, len);
    // Starts with ones, so the zeros checked next must have been written by LRect.
    Rect r{1, 1, 1, 1};
    LRect(&r, c, list_);
    EXPECT_TRUE(r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0);
  }
  EXPECT_EQ(std::string(8, '#'), std::string(buffer, 8));
  EXPECT_EQ(ListCellSet{}, Selection());

  // A short buffer gets what fits, and says how much.
  SInt16 len = 2;
  LGetCell(buffer, &len, Cell{1, 0}, list_);
  EXPECT_EQ(2, len);
  // Two bytes of "R1C0" were copied and the filler behind them is intact.
  EXPECT_EQ("R1##", std::string(buffer, 4));
  // A negative room counts as none: nothing is copied and the length comes back as 0.
  len = -5;
  LGetCell(buffer, &len, Cell{1, 0}, list_);
  EXPECT_EQ(0, len);
  LSetCell("abc", -1, Cell{1, 0}, list_);
  LSetCell(nullptr, 3, Cell{1, 0}, list_);
  EXPECT_EQ("R1C0", Get(1, 0));

  // Clicks outside the view or past every cell change nothing.
  LSetSelect(true, Cell{0, 0}, list_);
  // The first point is above and left of the view, the second far past it. A plain click in the
  // view but below the rows would deselect; these must not.
  EXPECT_FALSE(LClick(Point{2, 2}, 0, list_));
  EXPECT_FALSE(LClick(Point{300, 300}, 0, list_));
  EXPECT_EQ((ListCellSet{{0, 0}}), Selection());

  // Row counts past the 16-bit bounds and bad counts add nothing.
  EXPECT_EQ(-1, LAddRow(32767, 0, list_));
  EXPECT_EQ(-1, LAddRow(0, 0, list_));
  EXPECT_EQ(-1, LAddRow(-3, 0, list_));
  LDelRow(-1, 0, list_);
  LDelRow(5, 7, list_);
  // Rows 1 and 2 go and row 0 stays, so one row remains of three.
  LDelRow(50, 1, list_);  // past the end: to the end
  ListBounds data;
  GetListDataBounds(list_, &data);
  EXPECT_EQ(1, data.bottom);
  // Row 1 is gone by now, so there is no data to point at, and the length is set to 0 as well.
  EXPECT_EQ(nullptr, LGetCellDataPointer(Cell{1, 0}, list_, &len));
  EXPECT_EQ(0, len);

  // A cell grows to 32,767 bytes at most.
  std::string big(30000, 'x');
  LSetCell(big.data(), SInt16(big.size()), Cell{0, 0}, list_);
  // 30,000 and 30,000 would make 60,000, beyond what the 16-bit length can express; the addition
  // is cut to fit instead of being refused or wrapping.
  LAddToCell(big.data(), SInt16(big.size()), Cell{0, 0}, list_);
  SInt16 offset;
  LGetCellDataLocation(&offset, &len, Cell{0, 0}, list_);
  EXPECT_EQ(32767, len);
}

TEST_F(ListsTest, EmptyListsAndZeroSizes) {
  Make(0, 0);
  // No rows, no columns: clicks, scrolls and searches find nothing.
  EXPECT_FALSE(LClick(Local(0, 0), shiftKey, list_));
  // Both the plain click and the one with Shift must cope with a list that has no cell to anchor
  // on.
  EXPECT_FALSE(LClick(Local(0, 0), 0, list_));
  LScroll(3, 3, list_);
  EXPECT_EQ(0, Top());
  LAutoScroll(list_);
  Cell c{0, 0};
  EXPECT_FALSE(LGetSelect(true, &c, list_));
  EXPECT_FALSE(LNextCell(true, true, &c, list_));
  // Rows without columns hold no cells.
  EXPECT_EQ(0, LAddRow(2, 0, list_));
  // Row 0 exists but has no columns, so there is nowhere to keep the text and it is dropped. After
  // the column is added below, the same call on row 1 works.
  LSetCell("a", 1, Cell{0, 0}, list_);
  EXPECT_EQ("", Get(0, 0));
  EXPECT_EQ(0, LAddColumn(1, 0, list_));
  LSetCell("a", 1, Cell{1, 0}, list_);
  EXPECT_EQ("a", Get(1, 0));

  // A cell size of 0 takes the defaults; a view of 0 still works.
  LCellSize(Point{0, 0}, list_);
  Point size;
  GetListCellSize(list_, &size);
  EXPECT_EQ(16, size.v);  // the font's line
  EXPECT_EQ(kCellWidth, size.h);  // the view's width over one column
  LSize(0, 0, list_);
  EXPECT_FALSE(LClick(Point{8, 8}, 0, list_));
  // With a height of 0 not one whole row fits, yet the two rows must still be reachable by
  // scrolling.
  LScroll(0, 1, list_);
  EXPECT_EQ(1, Top());  // one row at a time still reachable
  LUpdate(nullptr, list_);

  ListDefSpec definition{};
  definition.defType = kListDefUserProcType;
  // Not null to begin with, so the null found afterwards shows that a failed creation clears the
  // result.
  ListHandle other = reinterpret_cast<ListHandle>(1);
  const Rect view{0, 0, 10, 10};
  const ListBounds none{0, 0, 0, 0};
  // Three definitions are refused: a user procedure that is null, a type that is neither of those
  // used in Make, and no definition at all.
  EXPECT_EQ(paramErr, CreateCustomList(&view, &none, Point{0, 0}, &definition, port_, true, false, false, false,
                                       &other));
  EXPECT_EQ(nullptr, other);
  definition.defType = 7;
  EXPECT_EQ(paramErr, CreateCustomList(&view, &none, Point{0, 0}, &definition, port_, true, false, false, false,
                                       &other));
  EXPECT_EQ(paramErr, CreateCustomList(&view, &none, Point{0, 0}, nullptr, port_, true, false, false, false, &other));
}

// ---- the keyboard and the wheel ------------------------------------------------

EventRecord KeyPress(UInt8 ch, UInt16 modifiers = 0) {
  EventRecord e{};
  e.what = keyDown;
  // Just the character in the low byte; the key code bits stay 0, so the list has to go by the
  // character.
  e.message = ch;
  e.modifiers = modifiers;
  return e;
}

// Arrows select (the first row when nothing is), Shift extends, Command
// goes to an end; Home, End and the pages scroll without selecting; the
// selection is scrolled into view.
TEST_F(ListsTest, KeysMoveTheSelectionAndScroll) {
  // The expected tops come from 30 rows with 10 in view. The end is 20, and a page moves 9,
  // keeping one row of the previous page in sight.
  const struct {
    const char* name;
    std::vector<std::pair<UInt8, UInt16>> keys;
    ListCellSet selected;
    SInt16 top;
  } cases[] = {
      {"Down, nothing selected", {{kDownArrowCharCode, 0}}, {{0, 0}}, 0},
      {"Up, nothing selected", {{kUpArrowCharCode, 0}}, {{0, 0}}, 0},
      {"Down twice", {{kDownArrowCharCode, 0}, {kDownArrowCharCode, 0}}, {{1, 0}}, 0},
      {"Up at the top", {{kDownArrowCharCode, 0}, {kUpArrowCharCode, 0}}, {{0, 0}}, 0},
      {"Shift-Down", {{kDownArrowCharCode, 0}, {kDownArrowCharCode, shiftKey}}, {{0, 0}, {1, 0}}, 0},
      {"Command-Down", {{kDownArrowCharCode, 0}, {kDownArrowCharCode, cmdKey}}, {{29, 0}}, 20},
      {"Page Down", {{kDownArrowCharCode, 0}, {kPageDownCharCode, 0}}, {{0, 0}}, 9},
      {"End, Home", {{kEndCharCode, 0}, {kHomeCharCode, 0}}, {}, 0},
      {"End", {{kEndCharCode, 0}}, {}, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new list for each case, as selection and scroll position would otherwise carry over. The
    // last one stays for the checks after the loop and for TearDown.
    if (list_) LDispose(list_);
    list_ = nullptr;
    Make(30, 1);
    for (auto [ch, modifiers] : c.keys) {
      const EventRecord e = KeyPress(ch, modifiers);
      EXPECT_TRUE(LHandleKey(&e, list_));
    }
    EXPECT_EQ(Selection(), c.selected);
    EXPECT_EQ(Top(), c.top);
  }
  // Keys the list has no use for are answered with false, which leaves them for the caller to
  // handle.
  const EventRecord tab = KeyPress(kTabCharCode), command = KeyPress('a', cmdKey);
  EXPECT_FALSE(LHandleKey(&tab, list_));
  EXPECT_FALSE(LHandleKey(&command, list_));
}

// Typed letters select the first row beginning with them, a pause starting
// a new prefix; the wheel scrolls three rows a step over the list only.
TEST_F(ListsTest, TypeAheadAndTheWheel) {
  Make(30, 1);
  Set(3, 0, "apple");
  Set(12, 0, "Banana");
  Set(20, 0, "blue");
  // "b" finds "Banana" at 12, ignoring case. "l" comes 10 ticks later and makes the prefix "bl",
  // so "blue" at 20. After 100 ticks "a" starts anew and finds "apple" at 3. "zz" matches no row,
  // so 3 stays selected.
  const struct {
    const char* typed;
    UInt32 pause;  // ticks before
    int row;
  } cases[] = {{"b", 0, 12}, {"l", 10, 20}, {"a", 100, 3}, {"zz", 100, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The driven clock stands still between these calls, so the pause before the first letter is
    // exactly the one given.
    SetDrivenTicks(TickCount() + c.pause);
    for (const char* p = c.typed; *p; ++p) {
      const EventRecord e = KeyPress(UInt8(*p));
      EXPECT_TRUE(LHandleKey(&e, list_));
    }
    EXPECT_EQ(Selection(), (ListCellSet{{c.row, 0}}));
  }
  // Typing may have scrolled the list; this goes back to the top so that the wheel's three rows
  // can be checked from 0.
  LScroll(0, -100, list_);
  EXPECT_TRUE(LHandleWheel(Global(Local(2, 0)), -1, list_));
  EXPECT_EQ(Top(), 3);
  // The top is now 3, so row 5 is in view and the point is over the list. A positive step scrolls
  // back up.
  EXPECT_TRUE(LHandleWheel(Global(Local(5, 0)), 1, list_));
  EXPECT_EQ(Top(), 0);
  // Outside the view the wheel is not taken, and the false answer lets the caller pass it
  // elsewhere.
  EXPECT_FALSE(LHandleWheel(Global(Point{300, 300}), -1, list_));
  EXPECT_EQ(Top(), 0);
}

}  // namespace
