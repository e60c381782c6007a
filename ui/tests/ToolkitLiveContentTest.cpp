// The busy cursor's live-content test over a window of the class library.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ZLiveContent.h"

namespace {

// Asks IsLiveContentAt about points over a button, a caption and empty space while the window and
// the button change state. The return value tells whether the window belongs to the library, and
// the answer itself comes back through live. A point is live only over a control that is both
// active and enabled.
const char kLayout[] = R"(
resource 'WIND' 700 { bounds { 64, 64, 224, 464 } procID 5 visible true goAway false refCon 0 title "Live" }
resource 'PPob' 700 {
  object 'wind' { windID 700 layer 0 }
  begin
    object 'capt' { paneID 10 width 120 height 16 left 16 top 16 text "Caption" }
    object 'push' { paneID 1 width 80 height 16 left 16 top 48 valueMessage 900 title "OK" }
  end
}
)";

// The centre in port coordinates, v first. The button runs from 48 to 64 and from 16 to 96, which
// gives {56, 56}.
Point Middle(LPane* pane) {
  Rect frame;
  pane->CalcPortFrameRect(frame);
  return Point{SInt16((frame.top + frame.bottom) / 2), SInt16((frame.left + frame.right) / 2)};
}

TEST(ToolkitLiveContent, OnlyAnActiveEnabledControlIsLive) {
  uitest::Session session;
  session.UseResources(kLayout);
  LApplication* app = session.MakeApplication();
  std::unique_ptr<LWindow> window(LWindow::CreateWindow(700, app));
  ASSERT_NE(window, nullptr);
  auto* button = dynamic_cast<LControl*>(window->FindPaneByID(1));
  LPane* caption = window->FindPaneByID(10);
  ASSERT_TRUE(button && caption);
  WindowRef ref = window->GetMacWindow();

  Boolean live = false;
  EXPECT_TRUE(IsLiveContentAt(ref, Middle(button), &live));
  EXPECT_EQ(live, button->IsActive()) << "live only while its window is active";
  window->Activate();
  EXPECT_TRUE(IsLiveContentAt(ref, Middle(button), &live));
  EXPECT_TRUE(live);
  button->Disable();
  EXPECT_TRUE(IsLiveContentAt(ref, Middle(button), &live));
  EXPECT_FALSE(live);
  button->Enable();
  EXPECT_TRUE(IsLiveContentAt(ref, Middle(caption), &live));
  EXPECT_FALSE(live) << "a caption takes no click";
  EXPECT_TRUE(IsLiveContentAt(ref, Point{-5, -5}, &live));
  // A point outside any pane is still handled, with the answer false.
  EXPECT_FALSE(live);
  // Not a window of the class library: not handled.
  EXPECT_FALSE(IsLiveContentAt(nullptr, Middle(button), &live));
  EXPECT_FALSE(live);
}

}  // namespace
