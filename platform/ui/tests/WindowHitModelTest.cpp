#include <gtest/gtest.h>

#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/Mouse.h"
#include "platform/ui/WindowHitModel.h"

namespace {

TEST(WindowHitModel, FindsPartsWindowsAndControlsInLocalCoordinates) {
  WindowHitModel::Reset();
  WindowHitModel::SetMenuBarHeight(20);
  WindowRef back = WindowHitModel::AddWindow({40, 10, 300, 400}, {60, 10, 300, 400}, false);
  WindowRef front = WindowHitModel::AddWindow({100, 100, 200, 300}, {120, 100, 200, 300}, true);
  WindowHitModel::AddFramePart(front, {102, 102, 112, 112}, inGoAway);
  ControlRef button = WindowHitModel::AddControl(front, {10, 20, 30, 80}, kControlButtonPart);

  struct Case {
    Point at;
    WindowPartCode part;
    WindowRef window;
  } cases[] = {
      {{5, 50}, inMenuBar, nullptr},   {{50, 500}, inDesk, nullptr}, {{105, 105}, inGoAway, front},
      {{105, 150}, inDrag, front},     {{150, 150}, inContent, front}, {{150, 50}, inContent, back},
      {{45, 50}, inDrag, back},
  };
  for (const Case& c : cases) {
    WindowRef hit = nullptr;
    EXPECT_EQ(c.part, FindWindow(c.at, &hit)) << c.at.v << "," << c.at.h;
    EXPECT_EQ(c.window, hit);
  }
  EXPECT_TRUE(IsWindowHilited(front));
  EXPECT_FALSE(IsWindowHilited(back));

  // The screen point (135, 125) is (15, 25) in the front window's content.
  GrafPtr saved;
  GetPort(&saved);
  SetPortWindowPort(front);
  Point p{135, 125};
  GlobalToLocal(&p);
  EXPECT_EQ(15, p.v);
  EXPECT_EQ(25, p.h);
  ControlRef found = nullptr;
  EXPECT_EQ(kControlButtonPart, FindControl(p, front, &found));
  EXPECT_EQ(button, found);
  SetOrigin(100, 100);
  Point q{135, 125};
  GlobalToLocal(&q);
  EXPECT_EQ(115, q.v);
  LocalToGlobal(&q);
  EXPECT_EQ(135, q.v);
  SetOrigin(0, 0);
  SetPort(saved);
  SetGlobalMousePosition({135, 125});
  SetPortWindowPort(front);
  Point local;
  GetMouse(&local);
  EXPECT_EQ(25, local.h);
  SetPort(saved);
  WindowHitModel::Reset();
}

TEST(Cursors, TheModelRecordsTheShownCursor) {
  Cursor c{};
  UInt32 before = CursorChangeCount();
  SetCursor(&c);
  EXPECT_EQ(&c, ShownCursor());
  InitCursor();
  EXPECT_EQ(nullptr, ShownCursor());
  EXPECT_EQ(before + 2, CursorChangeCount());
  EXPECT_EQ(nullptr, GetCursor(31000));
}

}  // namespace
