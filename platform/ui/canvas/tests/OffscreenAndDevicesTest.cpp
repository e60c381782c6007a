#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Offscreen.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/canvas/tests/CanvasTestSupport.h"

namespace {

const UInt8 kHello[] = {5, 'h', 'e', 'l', 'l', 'o'};

TEST(Offscreen, CopyBitsMovesPixelsAndGlyphsFromAWorld) {
  ScratchPort window(64, 48);
  GWorldPtr world = nullptr;
  Rect bounds{100, 200, 132, 264};  // local coordinates of the world
  ASSERT_EQ(noErr, NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0));
  EXPECT_EQ(32, (*GetGWorldPixMap(world))->pixelSize);
  EXPECT_TRUE(LockPixels(GetGWorldPixMap(world)));
  CGrafPtr savedPort;
  GDHandle savedDevice;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  EXPECT_EQ(GetGWorldDevice(world), GetGDevice());
  Rect block{100, 200, 104, 208};
  PaintRect(&block);
  MoveTo(208, 112);
  DrawString(kHello);
  SetGWorld(savedPort, savedDevice);

  // Copy the world's top 16 rows into the window at (8, 16).
  Rect src{100, 200, 116, 264};
  Rect dst{16, 8, 32, 72};
  Rect clip{0, 0, 48, 40};  // the window's clip cuts the copy at h = 40
  ClipRect(&clip);
  CopyBits(GetPortBitMapForCopyBits(world), GetPortBitMapForCopyBits(window.get()), &src, &dst, srcCopy, nullptr);
  EXPECT_EQ(0u, window.Pixel(8, 16));
  EXPECT_EQ(0u, window.Pixel(15, 19));
  EXPECT_EQ(0xFFFFFFu, window.Pixel(16, 19));
  EXPECT_EQ(0xFFFFFFu, window.Pixel(8, 20));
  EXPECT_EQ("hel", GlyphTextInRect(window.get(), window.get()->portRect));

  // With a mask region, and scaled to twice the size.
  Rect all{-100, -100, 300, 300};
  ClipRect(&all);
  EraseRect(&all);
  ScopedRgn mask;
  SetRectRgn(mask, 0, 0, 4, 48);
  Rect small{100, 200, 104, 204};
  Rect big{0, 0, 8, 8};
  CopyBits(GetPortBitMapForCopyBits(world), GetPortBitMapForCopyBits(window.get()), &small, &big, srcCopy, mask);
  EXPECT_EQ(0u, window.Pixel(3, 7));
  EXPECT_EQ(0xFFFFFFu, window.Pixel(4, 0));
  // srcOr leaves the white of the source alone.
  Rect stripe{0, 10, 48, 11};
  PaintRect(&stripe);
  Rect whiteSrc{120, 250, 130, 260};
  Rect onStripe{0, 5, 10, 15};
  CopyBits(GetPortBitMapForCopyBits(world), GetPortBitMapForCopyBits(window.get()), &whiteSrc, &onStripe, srcOr,
           nullptr);
  EXPECT_EQ(0u, window.Pixel(10, 5));
  DisposeGWorld(world);
  Rect empty{5, 5, 5, 5};
  EXPECT_EQ(paramErr, NewGWorld(&world, 32, &empty, nullptr, nullptr, 0));
  Rect huge{-32768, -32768, 32767, 32767};
  EXPECT_EQ(memFullErr, NewGWorld(&world, 32, &huge, nullptr, nullptr, 0));
  EXPECT_EQ(cDepthErr, NewGWorld(&world, 3, &bounds, nullptr, nullptr, 0));
}

TEST(Offscreen, ScrollRectMovesPixelsAndGlyphsAndAnswersTheUpdate) {
  ScratchPort port(64, 64);
  for (SInt16 line = 0; line < 4; ++line) {
    MoveTo(0, SInt16(12 + 16 * line));
    const UInt8 text[] = {2, UInt8('A' + line), UInt8('a' + line)};
    DrawString(text);
  }
  Rect mark{16, 40, 20, 44};
  PaintRect(&mark);
  Rect area{0, 0, 48, 64};
  ScopedRgn update;
  ScrollRect(&area, 0, -16, update);
  EXPECT_EQ("Bb\nCc\nDd", GlyphTextInRect(port.get(), port.get()->portRect));
  EXPECT_EQ(1u, GlyphRunsOnLine(port.get(), 12).size());  // "Bb" one line up
  EXPECT_EQ(0u, port.Pixel(40, 0));
  EXPECT_EQ(0xFFFFFFu, port.Pixel(40, 16));
  Rect box;
  GetRegionBounds(update, &box);
  EXPECT_EQ(32, box.top);
  EXPECT_EQ(48, box.bottom);
  EXPECT_EQ(64, box.right);
  EXPECT_TRUE(IsRegionRectangular(update));
  // Sideways: what leaves the area is gone; below it nothing moves.
  ScrollRect(&area, 40, 0, update);
  EXPECT_EQ("", GlyphTextInRect(port.get(), Rect{0, 0, 48, 40}));
  EXPECT_EQ("Bb\nCc", GlyphTextInRect(port.get(), Rect{0, 40, 48, 64}));
  EXPECT_EQ("Dd", GlyphTextInRect(port.get(), Rect{48, 0, 64, 64}));
  ScrollRect(&area, 16, 0, update);
  EXPECT_EQ("B\nC", GlyphTextInRect(port.get(), Rect{0, 0, 48, 64}));
  ScrollRect(&area, 32767, -32768, update);
  GetRegionBounds(update, &box);
  EXPECT_EQ(64, box.right);
  EXPECT_EQ(48, box.bottom);
  EXPECT_EQ("Dd", GlyphTextInRect(port.get(), port.get()->portRect));
}

struct Visit {
  SInt16 depth;
  SInt16 flags;
  GDHandle device;
  Rect clip;
};

void RecordVisit(SInt16 depth, SInt16 deviceFlags, GDHandle targetDevice, long userData) {
  auto* visits = reinterpret_cast<std::vector<Visit>*>(userData);
  ScopedRgn clip;
  GetClip(clip);
  Rect box;
  GetRegionBounds(clip, &box);
  visits->push_back(Visit{depth, deviceFlags, targetDevice, box});
}

TEST(Devices, TwoScreensOfDifferentDepthsThroughDeviceLoop) {
  SetScreenConfiguration({ScreenConfig{Rect{0, 0, 480, 640}, 32, true, false, true},
                          ScreenConfig{Rect{0, 640, 600, 1440}, 2, false, true, true},
                          ScreenConfig{Rect{0, -300, 100, -200}, 4, true, false, false}});
  GDHandle first = GetDeviceList();
  GDHandle second = GetNextDevice(first);
  GDHandle third = GetNextDevice(second);
  ASSERT_NE(nullptr, third);
  EXPECT_EQ(nullptr, GetNextDevice(third));
  EXPECT_EQ(second, GetMainDevice());
  // The gdFlags bits the window placement reads: 15 active, 11 main.
  EXPECT_NE(0, (*first)->gdFlags & (1 << 15));
  EXPECT_EQ(0, (*first)->gdFlags & (1 << 11));
  EXPECT_NE(0, (*second)->gdFlags & (1 << 11));
  EXPECT_EQ(0, (*third)->gdFlags & (1 << 15));
  EXPECT_TRUE(TestDeviceAttribute(first, gdDevType));
  EXPECT_FALSE(TestDeviceAttribute(second, gdDevType));
  EXPECT_EQ(16, GetMBarHeight());
  Rect avail;
  GetAvailableWindowPositioningBounds(second, &avail);
  EXPECT_EQ(16, avail.top);
  GetAvailableWindowPositioningBounds(first, &avail);
  EXPECT_EQ(0, avail.top);
  Rect gray;
  GetRegionBounds(GetGrayRgn(), &gray);
  EXPECT_EQ(0, gray.left);
  EXPECT_EQ(1440, gray.right);
  EXPECT_FALSE(PtInRgn(Point{5, 700}, GetGrayRgn()));  // the main screen's menu bar
  EXPECT_TRUE(PtInRgn(Point{5, 100}, GetGrayRgn()));

  // A window port at global (100, 600) spanning both screens.
  ScratchPort window(80, 40);
  window.get()->globalTopLeft = Point{100, 600};
  ScopedRgn drawing;
  SetRectRgn(drawing, 0, 0, 80, 40);
  std::vector<Visit> visits;
  DeviceLoop(drawing, RecordVisit, reinterpret_cast<long>(&visits), 0);
  ASSERT_EQ(2u, visits.size());
  EXPECT_EQ(32, visits[0].depth);
  EXPECT_EQ(first, visits[0].device);
  EXPECT_EQ(40, visits[0].clip.right);
  EXPECT_EQ(2, visits[1].depth);
  EXPECT_EQ(40, visits[1].clip.left);
  EXPECT_NE(0, visits[1].flags & (1 << mainScreen));
  ScopedRgn after;
  GetClip(after);
  Rect clipBox;
  GetRegionBounds(after, &clipBox);
  EXPECT_EQ(-32768, clipBox.left);  // restored
  // Only the second screen when the drawing stays on it.
  SetRectRgn(drawing, 50, 0, 80, 40);
  visits.clear();
  DeviceLoop(drawing, RecordVisit, reinterpret_cast<long>(&visits), 0);
  ASSERT_EQ(1u, visits.size());
  EXPECT_EQ(second, visits[0].device);

  // Depths 1 and 4 for the classic branches.
  SetScreenConfiguration({ScreenConfig{Rect{0, 0, 342, 512}, 1, false, true, true}});
  EXPECT_EQ(1, (*(*GetMainDevice())->gdPMap)->pixelSize);
  SetScreenConfiguration({ScreenConfig{Rect{0, 0, 342, 512}, 4, true, true, true}});
  EXPECT_EQ(4, (*(*GetMainDevice())->gdPMap)->pixelSize);
  ResetScreens();
  EXPECT_EQ(1024, (*GetMainDevice())->gdRect.right);
}

TEST(CellSampler, CellsFromPixelsGlyphsAndLines) {
  ScratchPort port(64, 64);
  cellsampler::ForgetChanges(port.get());
  Rect frame{8, 8, 41, 33};  // a one-pixel frame from cell (1, 0) to cell (4, 2)
  FrameRect(&frame);
  RGBColor blue{0, 0, 0xFFFF};
  RGBForeColor(&blue);
  Rect fill{0, 48, 16, 64};
  PaintRect(&fill);
  RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  MoveTo(16, 28);
  const UInt8 hi[] = {2, 'h', 'i'};
  DrawString(hi);
  auto changes = cellsampler::TakeChanges(port.get());
  EXPECT_FALSE(changes.empty());
  EXPECT_TRUE(cellsampler::TakeChanges(port.get()).empty());
  std::u32string rows[4];
  for (SInt32 row = 0; row < 4; ++row) {
    for (SInt32 col = 0; col < 8; ++col) {
      SampledCell c = cellsampler::Sample(port.get(), col, row);
      char32_t ch = U'.';
      if (!c.glyph.empty()) {
        ch = c.glyph[0];
      } else if (c.edges) {
        ch = cellsampler::BoxCharacter(c.edges);
      } else if (c.background == 0x0000FF) {
        ch = U'#';
      }
      rows[row] += ch;
    }
  }
  EXPECT_EQ(U".┌──┐.##", rows[0]);
  EXPECT_EQ(U".│hi│...", rows[1]);
  EXPECT_EQ(U".└──┘...", rows[2]);
  EXPECT_EQ(U"........", rows[3]);
  // One changed pixel marks one cell.
  Rect dot{50, 60, 51, 61};
  PaintRect(&dot);
  changes = cellsampler::TakeChanges(port.get());
  ASSERT_EQ(1u, changes.size());
  EXPECT_EQ(UInt32(3 * 8 + 7), changes[0].first);
}

}  // namespace

namespace {

// Cells are marked changed only where drawing changed them: drawing what is
// there already marks none (a control redrawn with one new part costs the
// terminal that part), while a glyph taken away or inverted marks its cell
// even where the pixels stay as they were.
TEST(TerminalCellChanges, OnlyCellsWhoseLookChangedAreMarked) {
  ScratchPort port(64, 64);
  const UInt8 hi[] = {2, 'h', 'i'}, ho[] = {2, 'h', 'o'};
  const Rect frame{8, 8, 41, 33}, glyphRow{16, 16, 32, 32};  // the text inside the frame
  MoveTo(16, 28);
  DrawString(hi);
  FrameRect(&frame);
  cellsampler::ForgetChanges(port.get());
  const struct {
    const char* what;
    std::function<void()> draw;
    std::vector<UInt32> cells;  // row * 8 + col
  } cases[] = {
      {"the same frame again", [&] { FrameRect(&frame); }, {}},
      {"the same text again", [&] { MoveTo(16, 28); DrawString(hi); }, {}},
      {"one letter other", [&] { MoveTo(16, 28); DrawString(ho); }, {8 + 3}},
      {"white erased on white, over text", [&] { EraseRect(&glyphRow); }, {8 + 2, 8 + 3}},
      {"a pixel", [&] { const Rect dot{50, 60, 51, 61}; PaintRect(&dot); }, {3 * 8 + 7}},
  };
  for (const auto& c : cases) {
    c.draw();
    std::vector<UInt32> got;
    for (const auto& change : cellsampler::TakeChanges(port.get())) got.push_back(change.first);
    EXPECT_EQ(got, c.cells) << c.what;
  }
}

}  // namespace
