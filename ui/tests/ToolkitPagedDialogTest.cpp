/*
 * Builds paged dialogs from the layout text below, switches their pages by index or through an
 * icon list, and checks which page is shown, which hooks ran and what was built. The test classes
 * are created by the layouts, so they report through two shared stores: an event log and a map of
 * saved window placements. Both outlive a test and are emptied in SetUp. Classes must be
 * registered before a window is created, since the layouts name them by four-letter code. A dialog
 * that was created belongs to the test, which deletes it along with the panes inside.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ToolkitClasses.h"
#include "ui/ZDialogPage.h"
#include "ui/ZEditField.h"
#include "ui/ZDialogPageAlias.h"
#include "ui/ZIconPagedDialog.h"
#include "ui/ZPageIconListBox.h"
#include "ui/ZPagedDialog.h"
#include "platform/ui/canvas/DrawLog.h"

namespace {

using EventLog = std::vector<std::string>;

// Dialog 500: a placeholder (pane 9) for the page area and aliases for
// pages 600, 610, 610 and 620 (620's layout is missing). Its extra data: record
// select, contents follow, default 1, cancel 2, page area pane 9, initial
// page, remember page. 501 remembers nothing; 502 builds with no pages.
const char kPagedDialogResources[] = R"(
resource 'WIND' 500 { bounds { 64, 40, 264, 400 } procID 4 visible true goAway false refCon 0 title "Pages" }
resource 'WIND' 501 { bounds { 64, 40, 264, 400 } procID 4 visible true goAway false refCon 0 title "Pages" }
resource 'WIND' 502 { bounds { 64, 40, 264, 400 } procID 4 visible true goAway false refCon 0 title "Pages" }
resource 'PPob' 500 {
  dopl 'TPgD'
  object 'PgDl' { windID 500 layer 0 attributes 0 extra { int8 0 int8 0 int32 1 int32 2 int32 9 int16 2 int8 1 } }
  begin
    object 'view' { paneID 9 width 200 height 120 left 100 top 20 }
    object 'DPgA' { message 1397778291 extra { int16 600 } }
    object 'DPgA' { message 1397778291 extra { int16 610 } }
    object 'DPgA' { message 1397778291 extra { int16 610 } }
    object 'DPgA' { message 1397778291 extra { int16 620 } }
  end
}
resource 'PPob' 501 {
  dopl 'TPgD'
  object 'PgDl' { windID 501 layer 0 attributes 0 extra { int8 0 int8 0 int32 1 int32 2 int32 9 int16 2 int8 0 } }
  begin
    object 'view' { paneID 9 width 200 height 120 left 100 top 20 }
    object 'DPgA' { message 1397778291 extra { int16 600 } }
    object 'DPgA' { message 1397778291 extra { int16 610 } }
    object 'DPgA' { message 1397778291 extra { int16 600 } }
  end
}
resource 'PPob' 502 {
  dopl 'TPgD'
  object 'PgDl' { windID 502 layer 0 attributes 0 extra { int8 0 int8 0 int32 1 int32 2 int32 -1 int16 0 int8 1 } }
}
resource 'PPob' 505 {
  dopl 'TPgD'
  object 'PgDl' { windID 502 layer 0 attributes 0 extra { int8 0 int8 0 int32 1 int32 2 int32 -1 int16 1 int8 0 } }
  begin
    object 'DPgA' { message 1397778291 extra { int16 600 } }
    object 'DPgA' { message 1397778291 extra { int16 620 } }
  end
}
resource 'PPob' 503 {
  object 'PgDl' { windID 502 layer 0 attributes 0 extra { int8 0 int8 0 int32 1 int32 2 int32 9 int16 0 } }
}
resource 'WIND' 504 { bounds { 64, 40, 264, 400 } procID 4 visible true goAway false refCon 0 title "Icons" }
resource 'PPob' 504 {
  dopl 'TIPD'
  object 'PgDl' { windID 504 layer 0 attributes 0 extra { int8 0 int8 0 int32 1 int32 -1 int32 9 int16 0 int8 0 int32 77 } }
  begin
    object 'view' { paneID 9 width 200 height 120 left 100 top 20 }
    object 'TIcL' base 'pane' { paneID 77 width 62 height 200 left 10 top 10 visible true enabled true
      extra { int8 0 int8 0 int8 0 int8 0 int32 0 int16 0 int16 0 int16 0 int8 1 int8 1 int16 0 int16 -1 int16 64 int16 60 int8 0 int8 0 } }
    object 'TIPA' base 'DPgA' { message 1397778291 extra { int16 600 int16 128 hex "044469736B" } }
    object 'TIPA' base 'DPgA' { message 1397778291 extra { int16 610 int16 129 hex "0853657474696E6773" } }
    object 'TIPA' base 'DPgA' { message 1397778291 extra { int16 610 int16 130 hex "0A506172746974696F6E73" } }
  end
}
resource 'PPob' 600 {
  dopl 'TPag'
  object 'DlPg' { paneID 600 width 10 height 10 }
  begin
    dopl 'TFld'
    object 'Zedt' { paneID 601 width 80 height 16 left 16 top 16 maxChars 10 extra { int32 0 } }
  end
}
resource 'PPob' 630 {
  object 'view' { paneID 630 width 10 height 10 }
}
resource 'PPob' 610 {
  dopl 'TPag'
  object 'DlPg' { paneID 610 width 10 height 10 }
}
)";

// A function-level static, because pages and dialogs are constructed from a stream and get no
// pointer to the fixture. The entries keep the order in which the hooks ran, which is what most
// comparisons below rely on.
EventLog& PageEvents() {
  static EventLog log;
  return log;
}

// Keyed by the window's resource ID, not by the layout's. The two agree for 500, 501, 502 and 504,
// while layouts 503 and 505 both use window 502.
std::map<ResIDT, std::vector<UInt8>>& SavedPlacements() {
  static std::map<ResIDT, std::vector<UInt8>> kept;
  return kept;
}

class TestPagedDialog : public ZPagedDialog {
 public:
  explicit TestPagedDialog(LStream* stream) : ZPagedDialog(stream) {}
  // Logs the index as it is when the hook runs. A refused switch logs as well, with the index of
  // the page that stayed.
  void PageChanged() override { PageEvents().push_back("changed " + std::to_string(GetCurrentPageIndex())); }
  void SaveWindowState(ResIDT windID, const UInt8* block, UInt32 size) override {
    SavedPlacements()[windID].assign(block, block + size);
  }
  // On entry ioSize is the room in outBlock, on return the bytes copied. A short saved block
  // therefore reaches the dialog as short: eight kept bytes give ioSize 8, which is how the dialog
  // can tell that no page index was stored. False means nothing was saved for the window.
  Boolean LoadWindowState(ResIDT windID, UInt8* outBlock, UInt32& ioSize) override {
    auto kept = SavedPlacements().find(windID);
    if (kept == SavedPlacements().end()) return false;
    ioSize = std::min<UInt32>(ioSize, UInt32(kept->second.size()));
    std::copy_n(kept->second.begin(), ioSize, outBlock);
    return true;
  }
};

class TestPage : public ZDialogPage {
 public:
  explicit TestPage(LStream* stream) : ZDialogPage(stream) {}
  // Logs the pane ID, not the page index, so the pages at index 1 and 2, both from layout 610, log
  // the same text.
  void PageInstalled(ZPagedDialog*) override { PageEvents().push_back("installed " + std::to_string(GetPaneID())); }
  // Logs before it answers, so that a refusal leaves a trace too.
  Boolean CanLeavePage() override {
    PageEvents().push_back("leave " + std::to_string(GetPaneID()));
    return mayLeave;
  }
  bool mayLeave = true;
};

class PageField : public ZEditField {
 public:
  explicit PageField(LStream* stream) : ZEditField(stream) {}
  // Logs nothing. That the field was asked before the page shows only in the absence of a "leave"
  // entry.
  Boolean ValidateInput() override { return valid; }
  bool valid = true;
};

class ToolkitPagedDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    PageEvents().clear();
    SavedPlacements().clear();
    // The stock classes come first, then the test classes under codes of their own. A layout picks
    // one with 'dopl' ahead of an object, or by writing the code with a 'base', so the same object
    // data is read by the test class.
    RegisterToolkitClasses();
    URegistrar::RegisterClass<TestPagedDialog>(FourCC("TPgD"));
    URegistrar::RegisterClass<TestPage>(FourCC("TPag"));
    URegistrar::RegisterClass<PageField>(FourCC("TFld"));
    URegistrar::RegisterClass<ZIconPagedDialog>(FourCC("TIPD"));
    URegistrar::RegisterClass<ZPageIconListBox>(FourCC("TIcL"));
    URegistrar::RegisterClass<ZDialogPageIconAlias>(FourCC("TIPA"));
    fSession.UseResources(kPagedDialogResources);
  }
  // Runs before the members are destroyed, so no commander is still the target when fTop and the
  // session go.
  void TearDown() override { LCommander::SwitchTarget(nullptr); }
  // The expectation cannot end the test from here, because the ASSERT macros work only in
  // functions returning void. Callers therefore assert the result again before using it.
  TestPagedDialog* Make(ResIDT id) {
    auto* dialog = dynamic_cast<TestPagedDialog*>(LWindow::CreateWindow(id, &fTop));
    EXPECT_NE(nullptr, dialog);
    return dialog;
  }
  // Gives null for a page that has not been built yet as well as for one of another class, since a
  // dynamic_cast of null is null.
  static TestPage* Page(ZPagedDialog* dialog, UInt16 index) {
    return dynamic_cast<TestPage*>(dialog->GetPageSpec(index).pageView);
  }
  // Eight bytes of placement, then the page index with its high byte first: index 1 ends in 0, 1
  // and index 0x8001 in 0x80, 1. Size 8 cuts the index off and leaves a plain window placement.
  static void SavePage(ResIDT windID, UInt16 index, UInt32 size = kPagedWindowStateSize) {
    std::vector<UInt8> block{0, 80, 0, 50, 0, 200, 1, 0, UInt8(index >> 8), UInt8(index)};
    block.resize(size);
    SavedPlacements()[windID] = block;
  }

  // Declared before fTop so that it is set up first and destroyed last; the commander never
  // outlives the session.
  uitest::Session fSession;
  LCommander fTop;
};

TEST_F(ToolkitPagedDialog, OpensOnTheSavedOrTheInitialPage) {
  struct Case {
    const char* name;
    ResIDT layout;
    int savedPage;  // -1: nothing saved
    UInt32 savedSize;
    // Page 2 is the initial page in both layouts, so 1 is expected only where the saved index was
    // used. With bit 15 dropped, 0x8001 would be a valid 1; expecting 2 shows that the index is
    // judged as a whole.
    UInt16 opensOn;
  } cases[] = {
      {"nothing saved", 500, -1, 0, 2},
      {"saved page, remembered", 500, 1, 10, 1},
      {"saved page, not remembered", 501, 1, 10, 2},
      {"a state from before the pages", 500, 1, 8, 2},
      {"a saved index past the pages", 500, 7, 10, 2},
      {"a saved index with bit 15", 500, 0x8001, 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Placements are kept by window ID, and several cases share window 500. Without this the later
    // ones could open on a page saved by an earlier one.
    SavedPlacements().clear();
    PageEvents().clear();
    // savedPage is an int so that -1 can mean "none" while 0x8001 stays positive; the cast then
    // keeps its 16 bits.
    if (c.savedPage >= 0) SavePage(c.layout, UInt16(c.savedPage), c.savedSize);
    TestPagedDialog* dialog = Make(c.layout);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(c.opensOn, dialog->GetCurrentPageIndex());
    ASSERT_NE(nullptr, dialog->GetCurrentPage());
    EXPECT_TRUE(dialog->GetCurrentPage()->IsVisible());
    delete dialog;
  }
}
TEST_F(ToolkitPagedDialog, SwitchingAsksTheFieldAndThePageAndBuildsPagesOnce) {
  TestPagedDialog* dialog = Make(500);
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(4u, dialog->CountPages());
  EXPECT_EQ(nullptr, dialog->FindPaneByID(9)) << "the placeholder goes";
  // The page at index 2, built from the second alias for 610. The page at index 0, called first
  // below, does not exist until it is switched to.
  TestPage* second = Page(dialog, 2);
  ASSERT_NE(nullptr, second);
  // Placed in the placeholder's frame, bound on all sides.
  Rect frame;
  second->CalcLocalFrameRect(frame);
  EXPECT_EQ(100, frame.left);
  EXPECT_EQ(20, frame.top);
  // 100 + 200 and, below, 20 + 120. The placeholder's size wins over the 10 by 10 that the page
  // layout gives itself.
  EXPECT_EQ(300, frame.right);
  EXPECT_EQ(140, frame.bottom);
  const SBooleanRect bound = second->GetFrameBinding();
  EXPECT_TRUE(bound.left && bound.top && bound.right && bound.bottom);

  PageEvents().clear();
  EXPECT_FALSE(dialog->SwitchToPage(2)) << "the shown page";
  EXPECT_FALSE(dialog->SwitchToPage(4)) << "past the pages";
  EXPECT_EQ(EventLog{}, PageEvents()) << "neither asks nor tells";

  // A refusal still ends in PageChanged, with the old index 2. The hook thus means that a switch
  // was tried, not that the page differs.
  second->mayLeave = false;
  EXPECT_FALSE(dialog->SwitchToPage(0));
  EXPECT_EQ((EventLog{"leave 610", "changed 2"}), PageEvents());
  EXPECT_EQ(nullptr, dialog->GetPageSpec(0).pageView) << "not built when refused";
  // Confirming the dialog asks the shown page too, so a page that may not be left also blocks OK.
  EXPECT_FALSE(dialog->ValidateCurrentTarget()) << "nor OK";

  second->mayLeave = true;
  // Drops what the refused attempts logged, so that the next comparison sees one switch only.
  PageEvents().clear();
  EXPECT_TRUE(dialog->SwitchToPage(0));
  // The order matters: the old page agrees first, then the new one is built and installed, and
  // PageChanged comes last, when the new index can already be read.
  EXPECT_EQ((EventLog{"leave 610", "installed 600", "changed 0"}), PageEvents());
  TestPage* first = Page(dialog, 0);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, dialog->GetCurrentPage());
  EXPECT_TRUE(first->IsVisible());
  EXPECT_TRUE(first->IsEnabled());
  EXPECT_FALSE(second->IsVisible());
  EXPECT_FALSE(second->IsEnabled());

  // A field of the shown page that refuses its input keeps the page.
  auto* field = dynamic_cast<PageField*>(first->FindPaneByID(601));
  ASSERT_NE(nullptr, field);
  dialog->Activate();
  // The field has to be the target, since a switch validates the current target before it asks the
  // page.
  LCommander::SwitchTarget(field);
  field->valid = false;
  PageEvents().clear();
  EXPECT_FALSE(dialog->SwitchToPage(2));
  EXPECT_EQ(EventLog{"changed 0"}, PageEvents()) << "the page is not asked";
  field->valid = true;
  // Leaves page 0 and comes back. The same view must return, because a page is built at its first
  // showing and then only hidden and disabled.
  EXPECT_TRUE(dialog->SwitchToPage(2));
  EXPECT_TRUE(dialog->SwitchToPage(0));
  EXPECT_EQ(first, Page(dialog, 0)) << "built once";
  EXPECT_EQ(first, dialog->FindPaneByID(600));

  // The page index follows the placement.
  UInt8 block[kMaxWindowStateSize] = {};
  // An output only: the capture sets it to the bytes written, the placement plus the two index
  // bytes checked below.
  UInt32 size = 0;
  dialog->CaptureWindowState(block, size);
  EXPECT_EQ(kPagedWindowStateSize, size);
  EXPECT_EQ(0, block[8]);
  EXPECT_EQ(0, block[9]);
  delete dialog;
}

// Layout 620 does not exist, so page 3 can be listed but not built. Unlike a refusal, which
// returns false, this throws, and the dialog must be left as it was.
TEST_F(ToolkitPagedDialog, AMissingPageLayoutChangesNothing) {
  TestPagedDialog* dialog = Make(500);
  ASSERT_NE(nullptr, dialog);
  TestPage* shown = Page(dialog, 2);
  PageEvents().clear();
  try {
    dialog->SwitchToPage(3);
    ADD_FAILURE() << "no exception";
  } catch (const ToolboxException& e) {
    EXPECT_EQ(resNotFound, e.GetErrorCode());
  }
  EXPECT_EQ(2, dialog->GetCurrentPageIndex());
  EXPECT_EQ(shown, dialog->GetCurrentPage());
  EXPECT_TRUE(shown->IsVisible());
  EXPECT_TRUE(shown->IsEnabled());
  EXPECT_EQ(nullptr, dialog->GetPageSpec(3).pageView);
  // The shown page had agreed to go before the layout was looked for. The exception then leaves
  // ahead of PageChanged, so no "changed" entry follows.
  EXPECT_EQ(EventLog{"leave 610"}, PageEvents());
  delete dialog;
  // Opening on a missing page refuses the whole dialog.
  try {
    // The initial page of 505 is index 1, which is layout 620, so the exception comes out of the
    // creation itself. No pointer is returned that could be deleted.
    LWindow::CreateWindow(505, &fTop);
    ADD_FAILURE() << "no exception";
  } catch (const ToolboxException& e) {
    EXPECT_EQ(resNotFound, e.GetErrorCode());
  }
  // A commander is listed with its super commander while it lives, so an empty list shows that the
  // half-built dialog was destroyed.
  EXPECT_TRUE(fTop.GetSubCommanderList().empty()) << "nothing of it is left";
}

TEST_F(ToolkitPagedDialog, WithoutPagesNothingIsShown) {
  TestPagedDialog* dialog = Make(502);
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(0u, dialog->CountPages());
  EXPECT_EQ(nullptr, dialog->GetCurrentPage());
  EXPECT_EQ(kPageNotShown, dialog->GetCurrentPageIndex());
  // With no pages even index 0 is past the end.
  EXPECT_FALSE(dialog->SwitchToPage(0));
  // No page and no field can object, so OK goes through.
  EXPECT_TRUE(dialog->ValidateCurrentTarget());
  delete dialog;
}

TEST_F(ToolkitPagedDialog, ALayoutHeadedByAnythingButAPageIsRefused) {
  TestPagedDialog* dialog = Make(502);
  ASSERT_NE(nullptr, dialog);
  // Adding succeeds although 630 is headed by a plain view. The head is judged only when the page
  // is to be shown.
  ASSERT_EQ(noErr, dialog->AddPage(630));
  PageEvents().clear();
  EXPECT_FALSE(dialog->SwitchToPage(0));
  // 32768 is kPageNotShown in decimal: the hook ran and there is still no current page. A wrong
  // head is answered with false and this notice, a layout that cannot be found with an exception.
  EXPECT_EQ(EventLog{"changed 32768"}, PageEvents());
  EXPECT_EQ(nullptr, dialog->GetCurrentPage());
  EXPECT_EQ(nullptr, dialog->GetPageSpec(0).pageView);
  EXPECT_EQ(nullptr, dialog->FindPaneByID(630)) << "what was read goes";
  delete dialog;
}

TEST_F(ToolkitPagedDialog, AStreamCutShortIsRefused) {
  // 503 stops before the remember-page byte.
  EXPECT_THROW(LWindow::CreateWindow(503, &fTop), ToolboxException);
}

// The label is a Pascal string: label[0] holds the length and the characters start at label + 1,
// so a first byte of 8 gives the eight characters of "Settings".
std::string CellTitle(const ZIconCellSpec& cell) { return std::string(reinterpret_cast<const char*>(cell.label + 1), cell.label[0]); }

// The last number in the dialog's data, 77, is the pane ID of the list. Each page alias also
// carries an icon ID and a title, from which its cell is made.
TEST_F(ToolkitPagedDialog, TheIconListFollowsThePages) {
  auto* dialog = dynamic_cast<ZIconPagedDialog*>(LWindow::CreateWindow(504, &fTop));
  ASSERT_NE(nullptr, dialog);
  ZPageIconListBox* list = dialog->GetIconList();
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(msg_PageIconListSelection, list->GetSelectionMessage());
  // One cell for each alias, even though two of them name the same page layout.
  ASSERT_EQ(3u, list->CountCells());
  EXPECT_EQ(3, list->CountRows());
  EXPECT_EQ(1, list->CountColumns());
  EXPECT_EQ("Settings", CellTitle(list->GetCellSpec(1)));
  EXPECT_EQ(129, list->GetCellSpec(1).iconResID);
  EXPECT_EQ(3u, dialog->CountPages());
  EXPECT_EQ(0, dialog->GetCurrentPageIndex());
  Cell cell{0, 0};
  ASSERT_TRUE(list->GetFirstSelectedCell(cell));
  EXPECT_EQ(0, cell.v) << "the opening page's cell";

  // A Cell is written row first, so this selects the second row. The selection alone has to switch
  // the page.
  list->SelectOnly(Cell{1, 0});
  EXPECT_EQ(1, dialog->GetCurrentPageIndex());
  // Page 1 can be reached here only because the selection above has just built it.
  Page(dialog, 1)->mayLeave = false;
  // The list has already moved to row 2 when the page refuses, so the dialog must set the
  // selection back as well as keep its page.
  list->SelectOnly(Cell{2, 0});
  EXPECT_EQ(1, dialog->GetCurrentPageIndex()) << "refused";
  ASSERT_TRUE(list->GetFirstSelectedCell(cell));
  EXPECT_EQ(1, cell.v) << "the list goes back to the page that stays";
  EXPECT_EQ(nullptr, dialog->GetPageSpec(2).pageView);

  // The other direction: a switch by index has to move the selection, and that selection must not
  // upset the switch that caused it.
  Page(dialog, 1)->mayLeave = true;
  EXPECT_TRUE(dialog->SwitchToPage(2));
  ASSERT_TRUE(list->GetFirstSelectedCell(cell));
  EXPECT_EQ(2, cell.v) << "a switch by code selects the page's cell";
  delete dialog;
}

// Font metrics of the test canvas: ascent 12, descent 3, leading 1; 8
// pixels a character, 7 condensed. Cells are 60 x 64: 58 for the label.
TEST_F(ToolkitPagedDialog, LabelsAreCondensedThenTruncatedToTheirCell) {
  auto* dialog = dynamic_cast<ZIconPagedDialog*>(LWindow::CreateWindow(504, &fTop));
  ASSERT_NE(nullptr, dialog);
  ZPageIconListBox* list = dialog->GetIconList();
  ASSERT_NE(nullptr, list);
  struct Case {
    SInt16 row;
    const char* title;
    bool condensed;
    SInt16 labelWidth;  // -1: at most the cell's
  } cases[] = {
      {0, "Disk", false, 34},
      {1, "Settings", true, 58},
      {2, nullptr, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    StartDrawLog();
    list->FocusDraw();
    list->DrawCellNow(Cell{c.row, 0});
    const std::vector<DrawLogEntry> texts = DrawLogEntriesOf(DrawLogKind::kText);
    // Stopped before the first assertion, since a failed ASSERT leaves the function and the log
    // would go on recording.
    StopDrawLog();
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(c.condensed, (texts[0].face & condense) != 0);
    const SInt16 width = list->GetCellSpec(UInt16(c.row)).labelWidth;
    if (c.title) {
      EXPECT_EQ(c.title, texts[0].text);
      EXPECT_EQ(c.labelWidth, width);
    } else {
      // The exact cut is left open: the text must differ from the full title, its width may reach
      // 58 + 2, and something must remain besides the 2 extra pixels.
      EXPECT_NE("Partitions", texts[0].text);
      EXPECT_LE(width, 60);
      EXPECT_GT(width, 2);
    }
    Rect r;
    ASSERT_TRUE(list->GetCellPortRect(Cell{c.row, 0}, r));
    EXPECT_EQ(r.top + 53, texts[0].point.v) << "the baseline below the icon";
    // The shift gives the left edge of a box labelWidth wide, and the 1 steps over half of the 2
    // extra pixels. For "Disk" in a 60 pixel cell that is (60 - 34) / 2 + 1 = 14 from the left,
    // with 14 left over at the right.
    EXPECT_EQ(((r.left + r.right - width) >> 1) + 1, texts[0].point.h) << "centred";
  }
  // These add up down the 64 pixel cell: the icon from 7 to 39, a gap of 2, the highlight from 41,
  // the baseline 12 lower at 53, and the descent of 3 to 56. That leaves 7 pixels above and 8
  // below.
  EXPECT_EQ(7, list->GetIconTop());
  EXPECT_EQ(53, list->GetLabelBaseline());
  EXPECT_EQ(41, list->GetHiliteTop());
  EXPECT_EQ(56, list->GetHiliteBottom());
  delete dialog;
}

TEST_F(ToolkitPagedDialog, IconReferencePagesArePlottedAndReleased) {
  auto* dialog = dynamic_cast<ZIconPagedDialog*>(LWindow::CreateWindow(504, &fTop));
  ASSERT_NE(nullptr, dialog);
  // Counted after the dialog is open, so that whatever it holds itself does not enter the
  // difference.
  const size_t before = LiveIconRefCount();
  SPaneInfo info;
  info.paneID = 88;
  info.left = 80;
  info.top = 10;
  info.width = 62;
  info.height = 140;
  info.visible = true;
  info.enabled = true;
  // Places the list inside the dialog, which then deletes it. The test has no delete of its own
  // for the list.
  info.superView = dialog;
  auto* list = new ZPageIcnsListBox(info, false, false, false, false, 0, 0, true, 0, -1, false, 64, 60, 0);
  EXPECT_EQ(msg_PageIcnsListSelection, list->GetSelectionMessage());
  IconRef disk = nullptr;
  // The one reference obtained here is handed to the list below, and the test does not release it.
  ASSERT_EQ(noErr, GetIconRef(kOnSystemDisk, kSystemIconsCreator, FourCC("hdsk"), &disk));
  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // the D of "Disk" would become part of the length byte.
  const UInt8 title[] = "\x04" "Disk";
  ASSERT_EQ(noErr, list->AddIconRefCell(disk, title));
  EXPECT_EQ(1, list->CountRows());
  // Selected before the drawing, so that the logged icon carries the selected transform.
  list->SelectOnly(Cell{0, 0});
  StartDrawLog();
  list->FocusDraw();
  list->DrawCellNow(Cell{0, 0});
  const std::vector<DrawLogEntry> icons = DrawLogEntriesOf(DrawLogKind::kIcon);
  StopDrawLog();
  ASSERT_EQ(1u, icons.size());
  EXPECT_EQ(kAlignAbsoluteCenter, icons[0].extra);
  // Masked, so that other transform bits may be set beside the selected one.
  EXPECT_EQ(kTransformSelected, icons[0].value & kTransformSelected);
  EXPECT_EQ(32, icons[0].rect.right - icons[0].rect.left);
  EXPECT_EQ(before + 1, LiveIconRefCount());
  delete dialog;
  EXPECT_EQ(before, LiveIconRefCount()) << "the list releases what it was given";
}

}  // namespace
