// A terminal's click arrives as a mouse-down with its mouse-up already
// queued: an arrow or page part of a scroll bar still acts once, through
// TrackControl and HandleControlClick alike.
#include <gtest/gtest.h>

#include <vector>

#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/Windows.h"

namespace {

// The action procedure gets no user data, so its calls are recorded in a global that each case
// clears first.
std::vector<ControlPartCode> gActionParts;
void RecordAction(ControlRef c, ControlPartCode part) {
  gActionParts.push_back(part);
  // The action moves the value itself, so the final value also shows how often it ran: one page up
  // from 50 gives 40, two would give 30.
  const SInt32 step = part == kControlUpButtonPart     ? -1
                      : part == kControlDownButtonPart ? 1
                      : part == kControlPageUpPart     ? -10
                      : part == kControlPageDownPart   ? 10
                                                       : 0;
  SetControl32BitValue(c, GetControl32BitValue(c) + step);
}

class WidgetsQuickClick : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(true);
    SetDrivenTicks(1000);
    ResetScreens();
    ResetWindows();
    ResetControls();
    // The content's corner is at global (100, 100), which is why the test adds 100 to each local
    // coordinate when it posts the mouse.
    const Rect content{100, 100, 300, 500};
    ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, 0, &content, &window));
    ShowWindow(window);
    SetPortWindowPort(window);
  }
  void TearDown() override {
    ResetControls();
    ResetWindows();
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(false);
  }
  WindowRef window = nullptr;
};

TEST_F(WidgetsQuickClick, ArrowsAndPagesActOnceWhenTheMouseIsAlreadyUp) {
  // A vertical bar 160 high at value 50 of 0..100: arrows at 0..16 and
  // 144..160, the thumb at 72..88.
  const Rect bar{0, 200, 160, 216};
  // The page points fall between an arrow and the thumb: v 30 lies in 16..72, v 120 in 88..144.
  struct Case {
    Point local;
    ControlPartCode part;
    SInt32 value;
  } cases[] = {
      {{8, 208}, kControlUpButtonPart, 49},
      {{150, 208}, kControlDownButtonPart, 51},
      {{30, 208}, kControlPageUpPart, 40},
      {{120, 208}, kControlPageDownPart, 60},
  };
  for (bool handleClick : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.part << (handleClick ? " HandleControlClick" : " TrackControl"));
      gActionParts.clear();
      // A new bar for each case starts again at 50, so no result depends on the case before.
      ControlRef sb = NewControl(window, &bar, nullptr, true, 50, 0, 100, scrollBarProc, 0);
      // One point makes a press and release in the same place. Taking just the mouse-down leaves
      // the mouse-up queued, so tracking begins with the button already released.
      PostMouseDrag({Point{SInt16(c.local.v + 100), SInt16(c.local.h + 100)}});
      EventRecord down;
      ASSERT_TRUE(GetNextEvent(mDownMask, &down));
      const ControlPartCode part =
          handleClick ? HandleControlClick(sb, c.local, 0, RecordAction) : TrackControl(sb, c.local, RecordAction);
      EXPECT_EQ(c.part, part);
      // Comparing the whole list catches both an action that was skipped and one that repeated.
      EXPECT_EQ(std::vector<ControlPartCode>{c.part}, gActionParts);
      EXPECT_EQ(c.value, GetControl32BitValue(sb));
      DisposeControl(sb);
    }
  }
}

}  // namespace
