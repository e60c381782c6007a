// Windows from layouts that say they are larger than the screens: their
// buffers hold what the screens show and no more, that part is drawn and
// answers clicks, and a part that comes onto the screens (by a move, or a
// larger screen) is drawn then.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Windows.h"
#include "platform/ui/core/tests/support/UiTestSession.h"

namespace {

// Dialogs over the screen (1024 x 768): 1 spans the whole coordinate space,
// 2 reaches 16000 beyond the screen's corner each way, 3 is 16000 x 2000
// from (16, 48). Button 10 sits 100 pixels right of and below the screen's
// corner (layout 3: of the window's corner); layout 3 has button 11 ("Far")
// 8000 pixels right and button 12 ("Wide") 1500 pixels right.
const char kBufferResources[] = R"(
resource 'WIND' 1 { bounds { -32768, -32768, 32767, 32767 } procID 1 visible true goAway false refCon 0 title "" }
resource 'WIND' 2 { bounds { -16000, -16000, 16000, 16000 } procID 1 visible true goAway false refCon 0 title "" }
resource 'WIND' 3 { bounds { 48, 16, 2048, 16016 } procID 0 visible true goAway true refCon 0 title "Wide" }
resource 'PPob' 1 { object 'dlog' { windID 1 }
  begin object 'push' { paneID 10 width 64 height 16 left 32767 top 32767 valueMessage 900 title "Near" } end }
resource 'PPob' 2 { object 'dlog' { windID 2 }
  begin object 'push' { paneID 10 width 64 height 16 left 16096 top 16096 valueMessage 900 title "Near" } end }
resource 'PPob' 3 { object 'dlog' { windID 3 }
  begin
    object 'push' { paneID 10 width 64 height 16 left 96 top 96 valueMessage 900 title "Near" }
    object 'push' { paneID 11 width 64 height 16 left 8096 top 96 valueMessage 901 title "Far" }
    object 'push' { paneID 12 width 64 height 16 left 1504 top 96 valueMessage 902 title "Wide" }
  end }
)";

class WindowBuffers : public ::testing::Test {
 protected:
  void SetUp() override {
    session.UseResources(kBufferResources);
    app = session.MakeApplication();
  }
  LWindow* Open(ResIDT id) {
    LWindow* w = LWindow::CreateWindow(id, app);
    session.RunUntilIdle();
    return w;
  }
  // The glyphs of the screen cell at a global point (v, h), from the
  // window's buffer.
  static std::string TextAt(LWindow* w, Point global) {
    GrafPtr port = w->GetMacPort();
    const Rect& buffer = port->portPixMap.bounds;
    Rect content;
    w->GetGlobalBounds(content);
    const SInt32 h = global.h - content.left + port->portRect.left - buffer.left;
    const SInt32 v = global.v - content.top + port->portRect.top - buffer.top;
    if (h < 0 || v < 0) return "";
    std::string text;
    for (char32_t c : cellsampler::Sample(port, h / 8, v / 16).glyph) text += char(c);
    return text;
  }
  static SInt64 BufferPixels(LWindow* w) {
    const PortCanvas& c = w->GetMacPort()->canvas;
    return SInt64(c.width) * c.height;
  }

  uitest::Session session;
  LApplication* app = nullptr;
};

TEST_F(WindowBuffers, HoldWhatTheScreenShows) {
  const SInt64 screen = 1024 * 768;
  // The whole coordinate space: its port is what a port can be, its corner
  // far off the screen, so nothing of it shows and it has no buffer.
  LWindow* all = Open(1);
  Rect port;
  GetWindowPortBounds(all->GetMacWindow(), &port);
  EXPECT_EQ(port.right - port.left, 32767);
  EXPECT_EQ(BufferPixels(all), 0);
  delete all;

  // Across the screen: the screen's part is drawn and clicked.
  LWindow* across = Open(2);
  EXPECT_LE(BufferPixels(across), screen);
  EXPECT_EQ(TextAt(across, Point{100, 104}), "N");
  uitest::SpyListener spy;
  dynamic_cast<LControl*>(across->FindPaneByID(10))->AddListener(&spy);
  session.Click(Point{104, 120});  // v, h
  session.RunUntilIdle();
  EXPECT_EQ(spy.Messages(), std::vector<MessageT>{900});
  delete across;

  // Wide: only its part on the screen is held.
  LWindow* wide = Open(3);
  EXPECT_LE(BufferPixels(wide), screen);
  EXPECT_EQ(TextAt(wide, Point{150, 120}), "N");
  delete wide;
}

TEST_F(WindowBuffers, PartsComingOnScreenAreDrawn) {
  LWindow* wide = Open(3);
  // Moved 8000 pixels left, button 11 comes onto the screen where 10 was.
  MoveWindow(wide->GetMacWindow(), -7984, 48, false);
  session.RunUntilIdle();
  EXPECT_LE(BufferPixels(wide), 1024 * 768);
  EXPECT_EQ(TextAt(wide, Point{150, 124}), "F");
  // Back, then a screen twice as wide: button 12 is drawn on its new part.
  MoveWindow(wide->GetMacWindow(), 16, 48, false);
  session.RunUntilIdle();
  EXPECT_EQ(TextAt(wide, Point{150, 120}), "N");
  EXPECT_EQ(TextAt(wide, Point{150, 1528}), "");
  session.SetScreens({ScreenConfig{Rect{0, 0, 768, 2048}, 32, true, true, true}});
  session.RunUntilIdle();
  EXPECT_LE(BufferPixels(wide), 2048 * 768);
  EXPECT_EQ(TextAt(wide, Point{150, 1528}), "W");
  EXPECT_EQ(TextAt(wide, Point{150, 120}), "N");
  delete wide;
}

}  // namespace
