// A drag between two windows of a scripted session: a pane of one window
// starts a drag task when clicked, a drop-area pane of the other receives
// it; the areas under the mouse are entered and left as the drag moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/core/LDragTask.h"
#include "platform/ui/core/LDropArea.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiTestSession.h"

namespace {

std::vector<std::string>& DragLog() {
  static std::vector<std::string> log;
  return log;
}

// Drags "sector" as 'TEXT' (item 1) and 'hfs ' (item 2), outlined by its frame.
class SourcePane : public LPane {
 public:
  explicit SourcePane(LStream* stream) : LPane(stream) {}
  void ClickSelf(const SMouseDownEvent& mouseDown) override {
    Rect frame;
    CalcLocalFrameRect(frame);
    FocusDraw();
    LDragTask task(mouseDown.macEvent, frame, 1, 'TEXT', "sec\0tor", 7, 0);
    task.AddFlavor(2, 'hfs ', "", 0, flavorSenderOnly);
    DragLog().push_back("drag " + std::to_string(task.DoDrag()));
  }
};

// Takes drags whose items all have 'TEXT' when its user constant is 1.
class TargetPane : public LPane, public LDropArea {
 public:
  explicit TargetPane(LStream* stream)
      : LPane(stream), LDropArea(GetWindowFromPort(GetMacPort())) {}
  Boolean PointInDropArea(Point global) override {
    Rect content;
    GetWindowBounds(GetDropWindow(), kWindowContentRgn, &content);
    return PointIsInFrame(global.h - content.left, global.v - content.top);
  }
  Boolean ItemIsAcceptable(DragRef drag, DragItemRef item) override {
    Size size = 0;
    return GetUserCon() == 1 && (item != 1 || GetFlavorDataSize(drag, item, 'TEXT', &size) == noErr);
  }
  void EnterDropArea(DragRef drag, Boolean left) override {
    DragLog().push_back("enter " + std::to_string(GetPaneID()) + (left ? " left sender" : ""));
    LDropArea::EnterDropArea(drag, left);
  }
  void LeaveDropArea(DragRef drag) override {
    if (IsHilited()) DragLog().push_back("leave " + std::to_string(GetPaneID()));
    LDropArea::LeaveDropArea(drag);
  }
  void ReceiveDragItem(DragRef drag, DragAttributes, DragItemRef item, Rect& bounds) override {
    std::string data(16, '\0');
    Size size = Size(data.size());
    FlavorType type = 0;
    GetFlavorType(drag, item, 1, &type);
    GetFlavorData(drag, item, type, data.data(), &size, 0);
    data.resize(size_t(size));
    DragLog().push_back("receive " + std::to_string(GetPaneID()) + " item " + std::to_string(item) + " " + data +
                    " at " + std::to_string(bounds.left) + "," + std::to_string(bounds.top));
  }
};

// Window A at (20, 40) holds the source; window B at (300, 40) two targets,
// the upper accepting, the lower refusing.
const char kDragResources[] = R"(
resource 'WIND' 128 { bounds { 40, 20, 200, 220 } procID 0 visible true goAway true refCon 0 title "A" }
resource 'WIND' 129 { bounds { 40, 300, 200, 500 } procID 0 visible true goAway true refCon 0 title "B" }
resource 'PPob' 200 {
  object 'wind' { windID 128 }
  begin
    object 'Wsrc' base 'pane' { paneID 1 width 50 height 20 left 10 top 10 }
  end
}
resource 'PPob' 201 {
  object 'wind' { windID 129 }
  begin
    object 'Wdst' base 'pane' { paneID 2 width 100 height 40 left 10 top 10 userCon 1 }
    object 'Wdst' base 'pane' { paneID 3 width 100 height 40 left 10 top 80 userCon 0 }
  end
}
)";

class WidgetsDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    DragLog().clear();
    URegistrar::RegisterClass<SourcePane>(FourCC("Wsrc"));
    URegistrar::RegisterClass<TargetPane>(FourCC("Wdst"));
    session.UseResources(kDragResources);
    app = session.MakeApplication();
    LWindow::CreateWindow(201, app);
    LWindow::CreateWindow(200, app);  // in front: its clicks go to its panes
    session.RunUntilIdle();
  }
  uitest::Session session;
  LApplication* app = nullptr;
};

TEST_F(WidgetsDrag, BetweenTwoWindowsReachesTheReceiver) {
  using Strings = std::vector<std::string>;
  struct Case {
    const char* name;
    std::vector<Point> path;  // global (v, h), from the source pane
    Strings log;
  };
  const Case cases[] = {
      {"onto the accepting area",
       {{55, 35}, {60, 200}, {60, 320}, {130, 320}, {60, 330}},
       {"enter 2 left sender", "leave 2", "enter 2 left sender", "leave 2",
        std::string("receive 2 item 1 sec\0tor at 30,50", 33), "receive 2 item 2  at 0,0", "drag 0"}},
      {"onto the refusing area", {{55, 35}, {130, 320}}, {"drag -1857"}},
      {"outside every window", {{55, 35}, {300, 700}}, {"drag -1857"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DragLog().clear();
    session.Drag(c.path);
    session.RunUntilIdle();
    EXPECT_EQ(c.log, DragLog());
  }
}

}  // namespace
