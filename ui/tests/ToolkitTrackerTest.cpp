// The mouse tracker: enter, within and leave from scripted mouse-moved
// events, over a window with two hover panes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/WindowDefinition.h"
#include "platform/ui/core/Windows.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/LMouseTracker.h"

namespace {

using Strings = std::vector<std::string>;

// The 'WIND' bounds are top 40, left 20, bottom 240, right 320, so the content is 300 wide and 200
// high and both hover panes fit in it with bare content around them.
const char kHoverResources[] = R"(
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "Hover" }
resource 'PPob' 200 { object 'wind' { windID 128 attributes 0x07000000 userCon 1 } }
)";

// One log shared by both panes and the test bodies. It lives until the program ends, so a test
// clears it before the pass it wants to look at.
Strings& HoverLog() {
  static Strings log;
  return log;
}

class HoverPane : public LPane, public LMouseTracker {
 public:
  // A pane gets its turn in DevoteTimeToIdlers, which Pass calls, because it starts idling here;
  // no test calls the tracker directly.
  explicit HoverPane(const SPaneInfo& info) : LPane(info) { StartIdling(); }
  void MouseEnter(Point, const EventRecord&) override { HoverLog().push_back("enter:" + std::to_string(GetPaneID())); }
  void MouseWithin(Point, const EventRecord&) override { HoverLog().push_back("within:" + std::to_string(GetPaneID())); }
  void MouseLeave() override { HoverLog().push_back("leave:" + std::to_string(GetPaneID())); }
};

class ToolkitTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterWindowClasses();
    fSession.UseResources(kHoverResources);
    fSession.MakeApplication();
    fWindow = LWindow::CreateWindow(200, fSession.GetApplication());
    fSession.RunUntilIdle();
    fA = new HoverPane(Info(11, 10, 10));
    fB = new HoverPane(Info(12, 100, 10));
    // Cleared last, so that nothing logged while the window and panes were set up counts in a
    // test.
    HoverLog().clear();
  }
  // Every pane is 50 x 20: A (left 10, top 10) covers 10 to 60 across and 10 to 30 down, B (left
  // 100) covers 100 to 150. Global(20, 20) is thus in A and Global(110, 20) in B.
  SPaneInfo Info(PaneIDT id, SInt32 left, SInt32 top) {
    SPaneInfo info;
    info.paneID = id;
    info.left = left;
    info.top = top;
    info.width = 50;
    info.height = 20;
    info.superView = fWindow;
    return info;
  }
  // The global point of a point in the window's port.
  Point Global(SInt16 h, SInt16 v) const {
    Rect bounds;
    fWindow->GetGlobalBounds(bounds);
    return Point{SInt16(bounds.top + v), SInt16(bounds.left + h)};
  }
  // One idle pass with the mouse at a global point.
  static void Pass(Point where, EventKind what = osEvt) {
    EventRecord event{};
    event.what = what;
    // The kind of an osEvt stands in the top byte of its message, hence the shift by 24; other
    // events carry no message.
    event.message = what == osEvt ? UInt32(mouseMovedMessage) << 24 : 0;
    event.where = where;
    LPeriodical::DevoteTimeToIdlers(event);
  }

  uitest::Session fSession;
  LWindow* fWindow = nullptr;
  HoverPane* fA = nullptr;
  HoverPane* fB = nullptr;
};

TEST_F(ToolkitTrackerTest, EnterWithinAndLeaveInOrder) {
  Rect bounds;
  fWindow->GetGlobalBounds(bounds);
  // Five rows above the content, so inside the window's frame but not over its panes.
  const Point titleBar{SInt16(bounds.top - 5), SInt16(bounds.left + 100)};
  WindowRef hit = nullptr;
  ASSERT_NE(FindWindow(titleBar, &hit), inContent);
  const Point growBox{SInt16(bounds.bottom - 2), SInt16(bounds.right - 2)};
  ASSERT_EQ(FindWindow(growBox, &hit), inGrow);
  // Both panes track: the first of a pass says enter or leave, the second
  // then finds the same pane and says within.
  struct Step {
    const char* what;
    Point where;
    EventKind kind;
    Strings logged;
    // The pane the tracker holds after the pass, null when there is none. It carries over to the
    // next step.
    LPane* under;
  } steps[] = {
      {"onto A", Global(20, 20), osEvt, {"enter:11", "within:11"}, fA},
      {"within A", Global(21, 22), osEvt, {"within:11", "within:11"}, fA},
      {"A to B", Global(110, 20), osEvt, {"leave:11", "enter:12", "within:12"}, fB},
      {"a high-level event", Global(20, 20), EventKind(kHighLevelEvent), {}, fB},
      {"title bar", titleBar, osEvt, {"leave:12"}, nullptr},
      {"grow box", growBox, osEvt, {}, fWindow},
      {"title bar again", titleBar, osEvt, {}, nullptr},
      {"bare content", Global(200, 100), osEvt, {}, fWindow},
      {"null event onto B", Global(120, 25), nullEvent, {"enter:12", "within:12"}, fB},
      {"off every window", Point{700, 900}, osEvt, {"leave:12"}, nullptr},
  };
  // The steps build on each other and must stay in order. The high-level event points at A but
  // leaves B as the pane under the mouse, which is why the title bar step then logs "leave:12".
  for (const Step& s : steps) {
    HoverLog().clear();
    Pass(s.where, s.kind);
    EXPECT_EQ(HoverLog(), s.logged) << s.what;
    EXPECT_EQ(LMouseTracker::GetPaneUnderMouse(), s.under) << s.what;
  }
}

TEST_F(ToolkitTrackerTest, APaneDeletedUnderTheMouseIsForgottenWithoutALeave) {
  Pass(Global(20, 20));
  // Deleting the pane takes it out of the idlers and also clears the tracker's record of it, so
  // the next pass has no old pane to tell about a leave.
  delete fA;
  EXPECT_EQ(LMouseTracker::GetPaneUnderMouse(), nullptr);
  HoverLog().clear();
  Pass(Global(110, 20));  // the one tracker left delivers enter alone
  EXPECT_EQ(HoverLog(), (Strings{"enter:12"}));
  HoverLog().clear();
  delete fB;
  // With both panes gone no tracker is left to idle, so this pass logs nothing.
  Pass(Global(200, 100));
  EXPECT_TRUE(HoverLog().empty());
}

}  // namespace
