/*
 * Puts two document windows on screen, one lying inside the other, and checks what a screen point
 * hits, how points convert between screen and port coordinates, and that cursor calls are
 * recorded. Windows, controls and the current port are global state, so the window test resets the
 * models at both ends and puts back the port it found.
 */
#include <gtest/gtest.h>

#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/Mouse.h"
#include "platform/ui/WindowHitModel.h"

namespace {

// Document windows of the Window Manager: a 16-pixel title row above the
// content, the close box in its second cell.
WindowRef ShownDocument(const Rect& content) {
  WindowRef w = nullptr;
  // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
  EXPECT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowCloseBoxAttribute, &content, &w));
  ShowWindow(w);
  return w;
}

TEST(WindowHitModel, FindsPartsWindowsAndControlsInLocalCoordinates) {
  ResetWindows();
  WindowHitModel::Reset();
  WindowRef back = ShownDocument({48, 8, 304, 400});
  WindowRef front = ShownDocument({128, 96, 208, 304});
  ControlRef button = WindowHitModel::AddControl(front, {10, 20, 30, 80}, kControlButtonPart);

  // The front content starts at (128, 96), so its title row covers v 112 to 127. (118, 106) is 10
  // pixels in and hits the close box; (150, 150) lies in both contents and the front window must
  // win.
  struct Case {
    Point at;
    WindowPartCode part;
    WindowRef window;
  } cases[] = {
      {{5, 50}, inMenuBar, nullptr},   {{50, 500}, inDesk, nullptr}, {{118, 106}, inGoAway, front},
      {{118, 150}, inDrag, front},     {{150, 150}, inContent, front}, {{150, 50}, inContent, back},
      {{40, 50}, inDrag, back},
  };
  for (const Case& c : cases) {
    WindowRef hit = nullptr;
    EXPECT_EQ(c.part, FindWindow(c.at, &hit)) << c.at.v << "," << c.at.h;
    EXPECT_EQ(c.window, hit);
  }
  EXPECT_TRUE(IsWindowHilited(front));
  EXPECT_FALSE(IsWindowHilited(back));

  // The screen point (143, 121) is (15, 25) in the front window's content.
  GrafPtr saved;
  GetPort(&saved);
  SetPortWindowPort(front);
  Point p{143, 121};
  GlobalToLocal(&p);
  EXPECT_EQ(15, p.v);
  EXPECT_EQ(25, p.h);
  ControlRef found = nullptr;
  EXPECT_EQ(kControlButtonPart, FindControl(p, front, &found));
  EXPECT_EQ(button, found);
  // The content's corner is now local (100, 100), so the point 15 below it reads 115.
  SetOrigin(100, 100);
  Point q{143, 121};
  GlobalToLocal(&q);
  EXPECT_EQ(115, q.v);
  LocalToGlobal(&q);
  EXPECT_EQ(143, q.v);
  // SetOrigin acts on the current port, so the origin goes back before the port does.
  SetOrigin(0, 0);
  SetPort(saved);
  SetGlobalMousePosition({143, 121});
  SetPortWindowPort(front);
  Point local;
  GetMouse(&local);
  EXPECT_EQ(25, local.h);
  SetPort(saved);
  WindowHitModel::Reset();
  ResetWindows();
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
