// The list box: clicks and keep-selection, double clicks, navigation keys,
// the three-quarter scroll rule, Select All and the stream.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/events/Events.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LDecorations.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UModelTypes.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/ZListBox.h"
#include "ui/ZPageIconListBox.h"
#include "ui/tests/ToolkitFieldTestSupport.h"

namespace {

using fieldtest::Bytes;
using fieldtest::Key;

// A text list that counts selection changes and remembers the cells drawn.
class TextList : public ZListBox {
 public:
  using ZListBox::ZListBox;
  // Counts calls of SelectionChanged. Selections that a test makes straight through the List
  // Manager do not add to it, so it starts at 0 after Select.
  int changes = 0;
  int hilites = 0;
  // Cells as "row,col" in the order they were drawn. A test that wants one particular drawing
  // clears it first.
  std::vector<std::string> drawn;
  using ZListBox::FindClickZone;

 protected:
  // Only records the cell and draws no text, so text found in a draw log comes from the list's own
  // parts, such as the scroll bar's arrows.
  void DrawCell(Boolean, const Rect&, Cell cell, SInt16, SInt16) override {
    drawn.push_back(std::to_string(cell.v) + "," + std::to_string(cell.h));
  }
  // Counts the call and then lets the base class do the real highlighting, so the list behaves as
  // it would without the counter.
  void HiliteCell(Boolean selected, const Rect& r, Cell cell, SInt16 offset, SInt16 len) override {
    hilites++;
    ZListBox::HiliteCell(selected, r, cell, offset, len);
  }
  void SelectionChanged() override {
    changes++;
    ZListBox::SelectionChanged();
  }
};

// "row,col;row,col" of the selected cells, in order.
std::string Selected(const ZListBox* list) {
  std::string out;
  Cell c{0, 0};
  ListHandle h = list->GetMacListH();
  // LGetSelect searches from c onwards and leaves c on the selected cell it finds, which may be c
  // itself.
  while (LGetSelect(true, &c, h)) {
    if (!out.empty()) out += ";";
    out += std::to_string(c.v) + "," + std::to_string(c.h);
    // Stepping past the found cell is what ends the loop: without it the next search would find
    // the same cell again. With both directions on, the step runs along a row and then to the next
    // one, which gives the order "1,0;2,0;2,1".
    if (!LNextCell(true, true, &c, h)) break;
  }
  return out;
}

// The lists stand at (10, 10) with a one-pixel frame, so their view starts at (11, 11) and,
// unscrolled, row n runs from 11 + 16n to 27 + 16n. The click positions in the tests are worked
// out from this.
class ToolkitListBoxTest : public fieldtest::FieldFixture {
 protected:
  // A list at (10, 10) whose view (the frame inset by 1) is `viewWidth` x
  // `viewHeight`, with 16-pixel rows, `rows` x `columns` cells.
  TextList* Make(SInt16 rows, SInt16 columns, bool many, bool keep = false, SInt16 viewHeight = 96,
                 SInt16 viewWidth = 150, MessageT doubleClick = 0) {
    // The frame takes a pixel on both sides, hence the 2: a view 96 high needs a pane 98 high.
    SPaneInfo info = Info(5, 10, 10, SInt16(viewWidth + 2), SInt16(viewHeight + 2));
    // The columns share the view's width, for example 150 / 3 = 50. Without columns the width is
    // passed as 0, which also avoids dividing by zero.
    auto* list = new TextList(info, false, false, false, false, doubleClick, 0, false, keep, 0, -1, false, 16,
                              SInt16(columns > 0 ? viewWidth / columns : 0));
    ListHandle h = list->GetMacListH();
    if (columns > 0) LAddColumn(columns, 0, h);
    if (rows > 0) LAddRow(rows, 0, h);
    // The single-selection flag is added to the flags the list already has, so the others stay as
    // the constructor left them.
    if (!many) SetListSelectionFlags(h, GetListSelectionFlags(h) | UInt8(lOnlyOne));
    return list;
  }
  // Sets cells directly in the List Manager, past the list box's own selection code. This gives a
  // test its starting state without counting as a change.
  static void Select(ZListBox* list, const std::vector<Cell>& cells) {
    for (Cell c : cells) LSetSelect(true, c, list->GetMacListH());
  }
  // A click at a point of the port (the list's local coordinates are the
  // port's here).
  void ClickAt(ZListBox* list, SInt16 h, SInt16 v, UInt16 modifiers = 0) {
    SMouseDownEvent md;
    md.macEvent.what = mouseDown;
    // The event carries the current tick count, so two calls in a row are close enough in time to
    // make a double click.
    md.macEvent.when = TickCount();
    md.macEvent.modifiers = modifiers;
    // Point holds v before h, the reverse of this method's parameters.
    md.macEvent.where = Point{v, h};
    md.wherePort = Point{v, h};
    list->Click(md);
  }
  static SInt16 Top(const ZListBox* list) { return (**list->GetMacListH()).visible.top; }
};

// Keep-selection is tried three ways: a click below the cells, a Command-click on the last
// selected cell and DeselectAll. The cell stays selected in all of them, but only the
// Command-click beeps.
TEST_F(ToolkitListBoxTest, KeepSelectionHoldsOneCellAndBeepsOnce) {
  TextList* list = Make(3, 1, true, true);
  Select(list, {{1, 0}});
  // Below the three rows (the view runs to 107).
  ClickAt(list, 40, 100);
  EXPECT_EQ(Selected(list), "1,0");
  EXPECT_EQ(list->changes, 0);
  EXPECT_EQ(fSession.Beeps(), 0u);
  // Command-click on the only selected cell would leave none.
  ClickAt(list, 40, 11 + 16 + 4, cmdKey);
  EXPECT_EQ(Selected(list), "1,0");
  EXPECT_EQ(fSession.Beeps(), 1u);
  list->DeselectAll();
  EXPECT_EQ(Selected(list), "1,0");
}

// The same click as in the keep-selection test, at v 100 where the rows end at 59, now clears the
// selection and counts as one change.
TEST_F(ToolkitListBoxTest, ClickBelowCellsWithoutKeepDeselects) {
  TextList* list = Make(3, 1, true, false);
  Select(list, {{1, 0}});
  ClickAt(list, 40, 100);
  EXPECT_EQ(Selected(list), "");
  EXPECT_EQ(list->changes, 1);
}

TEST_F(ToolkitListBoxTest, ClickZones) {
  TextList* list = Make(3, 1, true, false);
  Cell cell{0, 0};
  // 46 is 35 pixels into the view, and 35 / 16 gives row 2, the last of the three.
  EXPECT_EQ(list->FindClickZone(Point{11 + 16 * 2 + 3, 40}, cell), ZListBox::ClickZone::kCells);
  EXPECT_EQ(cell.v, 2);
  // 78 is 67 pixels into the view, which gives row 4. The cell is reported although the list has
  // no such row, so a caller must look at the zone before using it.
  EXPECT_EQ(list->FindClickZone(Point{11 + 16 * 4 + 3, 40}, cell), ZListBox::ClickZone::kBelowCells);
  EXPECT_EQ(cell.v, 4);
  EXPECT_EQ(list->FindClickZone(Point{10, 40}, cell), ZListBox::ClickZone::kHeader);  // the top edge
  // h 10 is the frame's left line, one pixel before the view.
  EXPECT_EQ(list->FindClickZone(Point{50, 10}, cell), ZListBox::ClickZone::kOutside);
}

// Two clicks on one cell must select it once, so the second adds no change. A message of 0 means
// that nothing is broadcast, while the selection behaves the same.
TEST_F(ToolkitListBoxTest, DoubleClickBroadcastsOnceWithoutSecondChange) {
  for (MessageT message : {MessageT(1234), MessageT(0)}) {
    SCOPED_TRACE(message);
    TextList* list = Make(4, 1, false, false, 96, 150, message);
    uitest::SpyListener spy;
    list->AddListener(&spy);
    // 48 lies in row 2, which runs from 43 to 59.
    const SInt16 v = 11 + 16 * 2 + 5;
    ClickAt(list, 40, v);
    ClickAt(list, 40, v);
    EXPECT_EQ(Selected(list), "2,0");
    EXPECT_EQ(list->changes, 1);
    if (message) {
      ASSERT_EQ(spy.GetHeard().size(), 1u);
      EXPECT_EQ(spy.GetHeard()[0].message, message);
      EXPECT_EQ(spy.GetHeard()[0].param, static_cast<void*>(list));
    } else {
      EXPECT_TRUE(spy.GetHeard().empty());
    }
    // The list goes while its listener is still in scope, and the next round starts with a new
    // one.
    delete list;
  }
}

// Runs the arrow keys over a grid of five rows and three columns, so row 4 and column 2 are the
// far edges. Shift extends the selection only in a list that allows several cells; in a
// single-selection list it is ignored. Command goes to the edge. With nothing selected, Up and
// Down pick the first and last row, while Left and Right do nothing.
TEST_F(ToolkitListBoxTest, NavigationKeys) {
  constexpr UInt8 kLeft = 28, kRight = 29, kUp = 30, kDown = 31;
  struct Case {
    const char* name;
    bool many;
    std::vector<Cell> start;
    UInt8 key;
    UInt16 modifiers;
    const char* expected;
    // How often SelectionChanged is expected: once however many cells the key adds, and not at all
    // when the selection stays as it was.
    int changes;
  };
  const Case cases[] = {
      {"down", false, {{1, 0}}, kDown, 0, "2,0", 1},
      {"shift down, single", false, {{1, 0}}, kDown, shiftKey, "2,0", 1},
      {"shift down, many", true, {{1, 0}}, kDown, shiftKey, "1,0;2,0", 1},
      {"command down", true, {{1, 0}}, kDown, cmdKey, "4,0", 1},
      {"shift command down", true, {{1, 0}}, kDown, shiftKey | cmdKey, "1,0;2,0;3,0;4,0", 1},
      {"shift command down, single", false, {{1, 0}}, kDown, shiftKey | cmdKey, "4,0", 1},
      {"command up", true, {{3, 1}}, kUp, cmdKey, "0,1", 1},
      {"shift command up", true, {{2, 1}}, kUp, shiftKey | cmdKey, "0,1;1,1;2,1", 1},
      {"command left", true, {{2, 2}}, kLeft, cmdKey, "2,0", 1},
      {"command right", true, {{2, 0}}, kRight, cmdKey, "2,2", 1},
      {"shift command right", true, {{2, 0}}, kRight, shiftKey | cmdKey, "2,0;2,1;2,2", 1},
      {"right from the last selected", true, {{1, 0}, {3, 1}}, kRight, 0, "3,2", 1},
      {"up at the top", true, {{0, 0}}, kUp, 0, "0,0", 0},
      {"right at the edge", true, {{1, 2}}, kRight, 0, "1,2", 0},
      {"up, none selected", true, {}, kUp, 0, "0,0", 1},
      {"down, none selected", true, {}, kDown, 0, "4,0", 1},
      {"left, none selected", true, {}, kLeft, 0, "", 0},
      {"right, none selected", true, {}, kRight, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextList* list = Make(5, 3, c.many);
    Select(list, c.start);
    // An arrow key counts as handled even when it cannot move, so it does not travel on up the
    // chain of command.
    EXPECT_TRUE(list->ProcessKeyPress(Key(c.key, c.modifiers)));
    EXPECT_EQ(Selected(list), c.expected);
    EXPECT_EQ(list->changes, c.changes);
    delete list;
  }
}

// With no rows and no columns there is no cell to go to, but the arrows are still taken.
TEST_F(ToolkitListBoxTest, EmptyListIgnoresArrows) {
  TextList* list = Make(0, 0, true);
  for (UInt8 key : {UInt8(28), UInt8(29), UInt8(30), UInt8(31)}) EXPECT_TRUE(list->ProcessKeyPress(Key(key)));
  EXPECT_EQ(Selected(list), "");
  EXPECT_EQ(list->changes, 0);
}

TEST_F(ToolkitListBoxTest, PagesHomeAndEndScrollWithoutSelecting) {
  TextList* list = Make(30, 1, true, false, 160);  // ten rows in view
  Select(list, {{3, 0}});
  list->ProcessKeyPress(Key(12));  // Page Down
  // A page is one row less than the ten in view, so row 9, the last one shown before, becomes the
  // first.
  EXPECT_EQ(Top(list), 9);
  list->ProcessKeyPress(Key(11));  // Page Up
  EXPECT_EQ(Top(list), 0);
  list->ProcessKeyPress(Key(4));  // End
  // The last page is full: 30 rows less the 10 in view.
  EXPECT_EQ(Top(list), 20);
  list->ProcessKeyPress(Key(1));  // Home
  EXPECT_EQ(Top(list), 0);
  // Row 3 stays selected through all the scrolling, in or out of view.
  EXPECT_EQ(Selected(list), "3,0");
  EXPECT_EQ(list->changes, 0);
}

// A row counts as visible when at least three quarters of it show, and otherwise the list scrolls
// just far enough. In a view of 100, row 6 starts at 96 and shows 4 pixels, so the top becomes 1.
// In a view of 109, row 7 needs only one step as well: from top 1 it shows 13 pixels, which meets
// the 12.
TEST_F(ToolkitListBoxTest, ScrollIntoViewByThreeQuarters) {
  // 16-pixel rows: the threshold is 12.
  struct Case {
    SInt16 viewHeight;
    SInt16 row;
    SInt16 top;
  };
  const Case cases[] = {
      {100, 5, 0},  // fully shown
      {100, 6, 1},  // the last row shows 4 pixels
      {100, 7, 2},
      {108, 6, 0},  // 12 pixels: three quarters
      {109, 6, 0},
      {109, 7, 1},
      {96, 5, 0},   // rows end with the view
      {96, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.viewHeight) + " row " + std::to_string(c.row));
    TextList* list = Make(20, 1, true, false, c.viewHeight);
    EXPECT_EQ(list->GetRowScrollThreshold(), 12);
    list->ScrollCellIntoView(Cell{c.row, 0});
    EXPECT_EQ(Top(list), c.top);
    delete list;
  }
  TextList* list = Make(20, 1, true, false, 100);
  // Scrolls down eight rows, so that row 3 lies above the view. It then becomes the top row
  // itself.
  LScroll(0, 8, list->GetMacListH());
  list->ScrollCellIntoView(Cell{3, 0});  // above the first visible row
  EXPECT_EQ(Top(list), 3);
}

// Select All is offered only when the list allows several cells and has rows. The command is taken
// in the other cases too, but selects nothing and reports no change.
TEST_F(ToolkitListBoxTest, SelectAllStatusAndCommand) {
  struct Case {
    bool many;
    SInt16 rows;
    bool enabled;
  };
  for (const Case& c : {Case{true, 3, true}, Case{false, 3, false}, Case{true, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.many) + " " + std::to_string(c.rows));
    TextList* list = Make(c.rows, 1, c.many);
    // Both flags start at the opposite of what is expected, so the test passes only if the call
    // really writes them.
    Boolean enabled = !c.enabled, usesMark = true;
    UInt16 mark = 0;
    list->FindCommandStatus(cmd_SelectAll, enabled, usesMark, mark, nullptr);
    EXPECT_EQ(bool(enabled), c.enabled);
    EXPECT_FALSE(usesMark);
    EXPECT_TRUE(list->ObeyCommand(cmd_SelectAll, nullptr));
    EXPECT_EQ(Selected(list), c.enabled ? "0,0;1,0;2,0" : "");
    EXPECT_EQ(list->changes, c.enabled ? 1 : 0);
    delete list;
  }
}

TEST_F(ToolkitListBoxTest, TypeAheadOnlyWithoutCommand) {
  struct Spy : TextList {
    using TextList::TextList;
    int typed = 0;
    // Counts the key instead of searching for it, so the test sees only whether a key got this
    // far.
    void HandleTypeAhead(const EventRecord&) override { typed++; }
  };
  SPaneInfo info = Info(5, 10, 10, 100, 100);
  auto* list = new Spy(info, false, false, false, false, 0, 0, true, false, 0, -1, false, 16, 0);
  EXPECT_TRUE(list->ProcessKeyPress(Key('a')));
  EXPECT_EQ(list->typed, 1);
  EXPECT_FALSE(list->ProcessKeyPress(Key('a', cmdKey)));  // up the chain: nobody takes it
  EXPECT_EQ(list->typed, 1);
}

// The value is the selected row, or -1 for none. Setting the row that is already selected is not a
// change.
TEST_F(ToolkitListBoxTest, ValueAndDescriptor) {
  TextList* list = Make(3, 1, false);
  EXPECT_EQ(list->GetValue(), -1);
  LSetCell("beta", 4, Cell{1, 0}, list->GetMacListH());
  list->SetValue(1);
  EXPECT_EQ(list->GetValue(), 1);
  EXPECT_EQ(list->changes, 1);
  list->SetValue(1);
  EXPECT_EQ(list->changes, 1);
  Str255 text;
  // The descriptor is the text of the selected cell, as a Pascal string.
  list->GetDescriptor(text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "beta");
}

// The list box data after the pane's.
Bytes ListData(SInt16 count, const std::vector<std::string>& items, SInt16 cellHeight, SInt16 cellWidth,
               UInt8 wantsFocus = 1, UInt8 keepSelection = 1) {
  Bytes b;
  // The pane is 122 wide, which leaves 120 for the view inside the one-pixel frame.
  b.Pane(7, 122, 82, 10, 10);
  // Four flag bytes, the double-click message 99 and two zero words come before the item count.
  // The count is written from its own argument rather than from the items, so a test can make the
  // two disagree.
  b.U8(0).U8(0).U8(0).U8(0).U32(99).U16(0).U16(0).U16(UInt16(count));
  for (const std::string& s : items) b.PString(s);
  b.U8(wantsFocus).U8(keepSelection).U16(0).U16(UInt16(-1)).U16(UInt16(cellHeight)).U16(UInt16(cellWidth)).U8(1).U8(0);
  return b;
}

// Two items give two rows in a single column. Cell sizes of 0 ask for defaults: the view's width
// across and a height the list chooses. Reaching the stream's end shows that the constructor reads
// all the data.
TEST_F(ToolkitListBoxTest, StreamReadsItemsAndDefaultCellSize) {
  const Bytes b = ListData(2, {"one", "two"}, 0, 0);
  LDataStream stream(b.Data().data(), SInt32(b.Data().size()));
  TextList list(&stream);
  EXPECT_TRUE(stream.AtEnd());
  EXPECT_EQ(list.CountRows(), 2);
  EXPECT_EQ(list.CountColumns(), 1);
  EXPECT_EQ(list.GetDoubleClickMessage(), 99u);
  EXPECT_TRUE(list.GetKeepSelection());
  // Appearance: the outset frame is dropped and theme activation is on.
  EXPECT_FALSE(list.GetOutsetFrame());
  EXPECT_TRUE(list.GetThemeActivation());
  Point size;
  GetListCellSize(list.GetMacListH(), &size);
  EXPECT_EQ(size.h, 120);  // the view's width
  EXPECT_GT(size.v, 0);
  // LGetCell takes the room available in len and returns the number of bytes copied, so len must
  // be set before the call.
  SInt16 len = 255;
  char data[255];
  LGetCell(data, &len, Cell{1, 0}, list.GetMacListH());
  EXPECT_EQ(std::string(data, size_t(len)), "two");
}

// Both settings take effect at once. Turning keep-selection off lets the next DeselectAll clear
// the list, and turning focus off makes a list that is the target give it up.
TEST_F(ToolkitListBoxTest, WantsFocusAndKeepSelectionCanBeSetLater) {
  TextList* list = Make(3, 1, true, false);
  Select(list, {{1, 0}});
  list->SetKeepSelection(true);
  list->DeselectAll();
  EXPECT_EQ(Selected(list), "1,0");
  list->SetKeepSelection(false);
  list->DeselectAll();
  EXPECT_EQ(Selected(list), "");

  LCommander::SwitchTarget(list);
  ASSERT_TRUE(list->IsTarget());
  list->SetWantsFocus(true);
  EXPECT_TRUE(list->IsTarget());
  Boolean wants = false;
  // The list answers whether Tab may stop here through the Boolean passed along with the command.
  list->ObeyCommand(msg_TabSelect, &wants);
  EXPECT_TRUE(wants);
  list->SetWantsFocus(false);
  EXPECT_FALSE(list->IsTarget()) << "the super commander takes the target";
  // wants is still true from the last question, so a false here must have been written by the
  // list.
  list->ObeyCommand(msg_TabSelect, &wants);
  EXPECT_FALSE(wants);
}

// Page choosers always keep a page chosen and take the focus, whatever
// their layout's flags.
TEST_F(ToolkitListBoxTest, PageIconListsFromAStreamKeepSelectionAndWantFocus) {
  // The last two arguments turn both flags off in the data, so the values read back below can only
  // come from the classes themselves.
  const Bytes b = ListData(0, {}, 64, 0, 0, 0);
  for (bool icns : {false, true}) {
    SCOPED_TRACE(icns ? "icns" : "icon families");
    // Reading uses a stream up, so both classes get a fresh one over the same bytes.
    LDataStream stream(b.Data().data(), SInt32(b.Data().size()));
    std::unique_ptr<ZPageIconListBox> list(icns ? new ZPageIcnsListBox(&stream) : new ZPageIconListBox(&stream));
    EXPECT_TRUE(list->GetKeepSelection());
    EXPECT_TRUE(list->GetWantsFocus());
    EXPECT_EQ(list->CountColumns(), 1);
    EXPECT_EQ(GetListSelectionFlags(list->GetMacListH()), 0xB0);
    EXPECT_EQ(list->GetSelectionMessage(), icns ? msg_PageIcnsListSelection : msg_PageIconListSelection);
  }
}

TEST_F(ToolkitListBoxTest, StreamKeepsClassicFlagsWithoutAppearance) {
  SetGestaltValue('appr', 3);  // compatibility mode
  const Bytes b = ListData(0, {}, 16, 40);
  LDataStream stream(b.Data().data(), SInt32(b.Data().size()));
  TextList list(&stream);
  EXPECT_TRUE(list.GetOutsetFrame());
  EXPECT_FALSE(list.GetThemeActivation());
  // With no items the plain list gets no column either, unlike the page lists above.
  EXPECT_EQ(list.CountRows(), 0);
  EXPECT_EQ(list.CountColumns(), 0);
  // Three quarters of the cell width 40, the same rule as for rows.
  EXPECT_EQ(list.GetColumnScrollThreshold(), 30);
  // The Gestalt value outlives the list, so it is set back for whatever runs next.
  SetGestaltValue('appr', 1);
}

// A negative count, strings that run out and a missing tail must all end in an eofErr exception
// from the constructor, not in a half-read list.
TEST_F(ToolkitListBoxTest, DamagedStreamRaisesStreamError) {
  struct Case {
    const char* name;
    std::vector<UInt8> data;
  };
  const Bytes negative = ListData(-1, {}, 0, 0);
  Bytes past;
  past.Pane(7, 122, 82, 10, 10);
  // Promises three items but holds one whole string. The second claims 40 characters and has one.
  past.U8(0).U8(0).U8(0).U8(0).U32(0).U16(0).U16(0).U16(3).PString("one").U8(40).U8('x');
  std::vector<UInt8> cut = ListData(1, {"one"}, 0, 0).Data();
  // Takes away the two closing flag bytes and half of the cell width, so the items are read well
  // before the data runs out.
  cut.resize(cut.size() - 3);
  for (const Case& c : {Case{"negative count", negative.Data()}, Case{"strings past the end", past.Data()},
                        Case{"cut short", cut}}) {
    SCOPED_TRACE(c.name);
    LDataStream stream(c.data.data(), SInt32(c.data.size()));
    try {
      TextList list(&stream);
      // Reached only if the constructor returns without throwing.
      ADD_FAILURE() << "built";
    } catch (const ToolboxException& e) {
      EXPECT_EQ(e.GetErrorCode(), eofErr);
    }
  }
}

TEST_F(ToolkitListBoxTest, LayoutBuildsTheListInItsView) {
  URegistrar::RegisterClass<TextList>(FourCC("tLst"));
  std::vector<UInt8> record = ListData(3, {"alpha", "beta", "gamma"}, 16, 0).Data();
  std::fill_n(record.begin() + 26, 4, UInt8(0xFF));  // in the default view
  Bytes layout;
  // The object's length covers the four-byte class tag as well as the record, hence the + 4.
  layout.U16(2).U32(FourCC("objd")).U32(UInt32(record.size() + 4)).U32(FourCC("tLst"));
  std::vector<UInt8> data = layout.Data();
  data.insert(data.end(), record.begin(), record.end());
  for (char c : std::string("end.")) data.push_back(UInt8(c));
  const SReanimated built = UReanimator::ReadObjects(data.data(), data.size(), fTop, fCommander);
  auto* list = dynamic_cast<TextList*>(built.pane);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->CountRows(), 3);
  Rect view;
  GetListViewBounds(list->GetMacListH(), &view);
  EXPECT_EQ(view.left, 11);
  // The pane's width of 122 less the frame line on both sides.
  EXPECT_EQ(view.right - view.left, 120);
}

// The copy has its own cells, selection and flags, equal to the source's. It starts inactive.
TEST_F(ToolkitListBoxTest, CopyKeepsCellsSelectionAndFlags) {
  TextList* source = Make(3, 2, false, true, 96, 150, 77);
  LSetCell("x", 1, Cell{2, 1}, source->GetMacListH());
  Select(source, {{2, 1}});
  TextList copy(*source);
  EXPECT_EQ(copy.CountRows(), 3);
  EXPECT_EQ(copy.CountColumns(), 2);
  EXPECT_EQ(Selected(&copy), "2,1");
  EXPECT_EQ(copy.GetDoubleClickMessage(), 77u);
  EXPECT_TRUE(copy.GetKeepSelection());
  EXPECT_EQ(GetListSelectionFlags(copy.GetMacListH()), GetListSelectionFlags(source->GetMacListH()));
  EXPECT_FALSE(GetListActive(copy.GetMacListH()));
  Str255 text;
  copy.GetDescriptor(text);
  EXPECT_EQ(text[0], 1);
  EXPECT_EQ(text[1], 'x');
}

// Without Appearance the focus shows as a separate box, visible only while the list is the target,
// and the frame is drawn without the theme.
TEST_F(ToolkitListBoxTest, ClassicLookUsesAFocusBoxAndOwnFrame) {
  SetGestaltValue('appr', 0);
  SPaneInfo info = Info(5, 10, 10, 102, 82);
  auto* list = new TextList(info, false, false, false, true, 0, 0, true, false, 12, -1, true, 16, 0);
  ASSERT_NE(list->GetFocusBox(), nullptr);
  EXPECT_TRUE(list->GetOutsetFrame());
  EXPECT_FALSE(list->GetFocusBox()->IsVisible());
  LCommander::SwitchTarget(list);
  EXPECT_TRUE(list->GetFocusBox()->IsVisible());
  const auto log = uitest::Session::DrawLogOf([&] {
    list->FocusDraw();
    list->Draw(nullptr);
  });
  for (const DrawLogEntry& e : log) EXPECT_NE(e.kind, DrawLogKind::kThemeFrame) << e.call;
  LCommander::SwitchTarget(nullptr);
  EXPECT_FALSE(list->GetFocusBox()->IsVisible());
  SetGestaltValue('appr', 1);
}

// With theme activation the selected cell is drawn again on the next update instead of being
// highlighted in place. In the classic look one selected cell costs two highlight calls, one to
// turn it off and one to turn it on.
TEST_F(ToolkitListBoxTest, ActivationRedrawsInsteadOfHighlighting) {
  for (long appearance : {1L, 0L}) {
    SCOPED_TRACE(appearance);
    SetGestaltValue('appr', appearance);
    TextList* list = Make(3, 1, true);
    Select(list, {{1, 0}});
    // Setting up the list may already have highlighted or drawn cells, so both records start
    // afresh here.
    list->hilites = 0;
    list->drawn.clear();
    list->Deactivate();
    list->Activate();
    // The redraw waits for the window's update, so nothing could be checked before this call.
    fTop->UpdatePort();
    if (appearance) {
      EXPECT_EQ(list->hilites, 0);  // theme activation: the list is drawn again
      EXPECT_FALSE(list->drawn.empty());
    } else {
      EXPECT_EQ(list->hilites, 2);  // the List Manager's highlight, off and on
    }
    EXPECT_TRUE(GetListActive(list->GetMacListH()));
    delete list;
  }
  SetGestaltValue('appr', 1);
}

TEST_F(ToolkitListBoxTest, DrawsFrameFocusAndHeader) {
  SPaneInfo info = Info(5, 10, 10, 102, 82);
  auto* list = new TextList(info, false, false, false, false, 0, 0, true, false, 18, -1, false, 16, 0);
  LAddColumn(1, 0, list->GetMacListH());
  LAddRow(2, 0, list->GetMacListH());
  list->Show();
  LCommander::SwitchTarget(list);
  list->drawn.clear();
  const auto log = uitest::Session::DrawLogOf([&] {
    list->FocusDraw();
    list->Draw(nullptr);
  });
  std::vector<std::string> calls;
  for (const DrawLogEntry& e : log)
    if (e.kind == DrawLogKind::kThemeFrame || e.kind == DrawLogKind::kFocusRing) calls.push_back(e.call);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawThemeListBoxFrame"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawThemePlacard"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawThemeFocusRect"), calls.end());
  EXPECT_EQ(list->drawn, (std::vector<std::string>{"0,0", "1,0"}));
  // The view starts below the header.
  Rect view;
  GetListViewBounds(list->GetMacListH(), &view);
  // The pane's top, the frame line and the 18-pixel header add up to 29.
  EXPECT_EQ(view.top, 10 + 1 + 18);
  LCommander::SwitchTarget(nullptr);
}

TEST_F(ToolkitListBoxTest, ResizeAndMoveKeepTheViewInsideTheFrame) {
  TextList* list = Make(4, 1, true, false, 96, 150);
  list->ResizeFrameBy(20, 16, false);
  Rect view;
  GetListViewBounds(list->GetMacListH(), &view);
  // The view was 150 wide and takes the whole growth of 20. The frame stays one pixel on all
  // sides.
  EXPECT_EQ(view.right - view.left, 170);
  EXPECT_EQ(view.bottom - view.top, 112);
  Point size;
  GetListCellSize(list->GetMacListH(), &size);
  EXPECT_EQ(size.h, 170);  // one column as wide as the view follows it
  list->MoveBy(5, 7, false);
  GetListViewBounds(list->GetMacListH(), &view);
  // 10 + 1 + 5 across and 10 + 1 + 7 down.
  EXPECT_EQ(view.left, 16);
  EXPECT_EQ(view.top, 18);
}

}  // namespace

// A text list whose rows stand on the cell grid.
class GridList : public TextList {
 public:
  GridList(const SPaneInfo& info, SInt16 header)
      : TextList(info, false, true, false, false, 0, 0, true, false, header, -1, false, 16, 0) {
    // Called while the list is still empty, so the cells a test adds later are laid out in the
    // view already set on the grid.
    KeepRowsOnCellGrid();
  }
};

// On the cell grid the frame's lines take whole cells: the rows start on
// the first line below the top line and the header band and end on the
// last whole line above the bottom one; the bar is one cell wide inside
// the right line; a moved or resized list keeps to the grid.
TEST_F(ToolkitListBoxTest, OnTheCellGridRowsAndBarStandInsideTheFrame) {
  // Cells are 8 wide and 16 high here, and view lists top, left, bottom, right. The frame runs
  // from 32 to 160, so a line's cell at both ends leaves 48 to 144. A header of 15 fits in the top
  // cell, 1 + 15 = 16, while 31 needs a second one and moves the top to 64. On the right, 176 less
  // a cell for the line and one for the bar is 160.
  struct Case {
    SInt16 header, height;
    Rect view;
  } cases[] = {
      {0, 128, {48, 17, 144, 160}},
      {15, 128, {48, 17, 144, 160}},   // a band inside the top line's cell
      {31, 144, {64, 17, 160, 160}},   // a line of titles below it
      {0, 120, {48, 17, 128, 160}},    // no part row above the bottom line
  };
  for (const Case& c : cases) {
    auto* list = new GridList(Info(5, 16, 32, 160, c.height), c.header);
    ListHandle h = list->GetMacListH();
    LAddColumn(1, 0, h);
    Rect view;
    GetListViewBounds(h, &view);
    EXPECT_TRUE(EqualRect(&view, &c.view)) << c.header << ": " << view.top << "," << view.left << ","
                                           << view.bottom << "," << view.right;
    const Rect bar = (**h).vScrollBar.bounds;
    EXPECT_EQ(bar.left, view.right);
    EXPECT_EQ(bar.right, view.right + 8);
    EXPECT_EQ(bar.top, view.top);
    EXPECT_EQ(bar.bottom, view.bottom);
    Point size;
    GetListCellSize(h, &size);
    EXPECT_EQ(size.h, view.right - view.left);
    list->MoveBy(8, 16, false);
    list->ResizeFrameBy(8, 16, false);
    GetListViewBounds(h, &view);
    // The top follows only the move, while the right and bottom edges take both the move and the
    // growth, 8 + 8 and 16 + 16.
    EXPECT_EQ(view.top, c.view.top + 16);
    EXPECT_EQ(view.right, c.view.right + 16);
    EXPECT_EQ(view.bottom, c.view.bottom + 32);
    delete list;
  }
}

// The bar shows only when the rows do not fit: its arrows in its first and
// last cells; a click on an arrow scrolls a row, on the track a page.
TEST_F(ToolkitListBoxTest, OnTheCellGridTheBarShowsWhenRowsDoNotFit) {
  auto* list = new GridList(Info(5, 16, 32, 160, 128), 0);
  ListHandle h = list->GetMacListH();
  LAddColumn(1, 0, h);
  LAddRow(4, 0, h);
  list->Show();
  // Draws the list and returns its text with positions. The cells draw no text in this class, so
  // what is left are the bar's arrows.
  auto drawnTexts = [&] {
    std::vector<std::string> texts;
    for (const DrawLogEntry& e : uitest::Session::DrawLogOf([&] {
           list->FocusDraw();
           list->Draw(nullptr);
         }))
      if (e.kind == DrawLogKind::kText) texts.push_back(e.text + "@" + std::to_string(e.point.h) + "," +
                                                        std::to_string(e.point.v));
    return texts;
  };
  // The view from 48 to 144 holds six rows, so four rows need no bar.
  EXPECT_TRUE(drawnTexts().empty());
  LAddRow(16, 4, h);
  // Both arrows sit on a baseline 12 pixels down their cell: the first cell starts at 48 and the
  // last at 128.
  EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"\u25B2@160,60", "\u25BC@160,140"}));
  // v 130 is in the last cell, 128 to 144, the down arrow.
  ClickAt(list, 162, 130);
  EXPECT_EQ(Top(list), 1);
  ClickAt(list, 162, 100);
  // A click on the track moves five rows, one less than the six in view.
  EXPECT_EQ(Top(list), 6);
  ClickAt(list, 162, 50);
  EXPECT_EQ(Top(list), 5);
  delete list;
}
