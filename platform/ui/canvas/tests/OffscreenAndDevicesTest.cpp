#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <set>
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

// A change alters no cell's sample beyond the cells its marks reach. On
// pictures of a few lines and bands, most ending near a cell's corner
// where a sample reads its neighbours' pixels: every pixel flipped and
// flipped back, then blocks, lines and letters drawn over; the samples of
// every cell compared before and after each change.
TEST(TerminalCellChanges, ChangedSamplesLieWithinTheMarkedReach) {
  ScratchPort port(24, 48);  // 3 x 3 cells
  const PortCanvas& canvas = port.get()->canvas;
  const SInt32 cells = canvas.cellsAcross * canvas.cellsDown;
  std::mt19937 pictures(11), shapes(12);  // apart, so that each stays as it was tried
  std::mt19937* rng = &pictures;
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(*rng); };
  const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF}, blue{0, 0, 0xFFFF};
  auto paint = [](SInt16 h, SInt16 v, SInt16 width, SInt16 height, const RGBColor& color) {
    RGBForeColor(&color);
    const Rect r{v, h, SInt16(v + height), SInt16(h + width)};
    PaintRect(&r);
  };
  // A line across or down from near a corner, one pixel thick or a band.
  auto line = [&](const RGBColor& color) {
    const SInt16 h = SInt16(pick(1, 2) * 8 + pick(-3, 2)), v = SInt16(pick(1, 2) * 16 + pick(-3, 2));
    const int length = pick(1, 12), thick = pick(0, 3) == 0 ? pick(2, 3) : 1;
    if (pick(0, 1)) paint(h, v, SInt16(length), SInt16(thick), color);
    else paint(h, v, SInt16(thick), SInt16(length), color);
  };
  auto same = [](const SampledCell& a, const SampledCell& b) {
    return a.background == b.background && a.glyph == b.glyph && a.glyphColor == b.glyphColor &&
           a.glyphMode == b.glyphMode && a.glyphFace == b.glyphFace && a.inverted == b.inverted &&
           a.continuation == b.continuation && a.edges == b.edges && a.lineColor == b.lineColor &&
           a.lineRow == b.lineRow && a.heavy == b.heavy;
  };
  std::vector<SampledCell> before(static_cast<size_t>(cells));
  auto sampleAll = [&] {
    for (SInt32 i = 0; i < cells; ++i) before[size_t(i)] = cellsampler::Sample(port.get(), i % 3, i / 3);
  };
  int neighbours = 0, diagonals = 0;  // changed samples of cells that drawing did not touch
  auto check = [&](const char* what) {
    std::set<UInt32> reached, marked(canvas.changedCells.begin(), canvas.changedCells.end());
    for (UInt32 index : canvas.changedCells) cellsampler::ForCellsReached(canvas, index, [&](UInt32 i) { reached.insert(i); });
    for (SInt32 i = 0; i < cells; ++i) {
      const SampledCell now = cellsampler::Sample(port.get(), i % 3, i / 3);
      if (same(before[size_t(i)], now)) continue;
      before[size_t(i)] = now;
      ASSERT_TRUE(reached.count(UInt32(i))) << what << ": cell " << i % 3 << "," << i / 3 << " changed unmarked";
      if (marked.count(UInt32(i))) continue;
      ++neighbours;
      bool diagonal = true;
      for (UInt32 m : marked) diagonal = diagonal && SInt32(m) % 3 != i % 3 && SInt32(m) / 3 != i / 3;
      diagonals += diagonal;
    }
    cellsampler::ForgetChanges(port.get());
  };
  for (int round = 0; round < 8; ++round) {
    paint(0, 0, 24, 48, white);
    rng = &pictures;
    for (int i = 0; i < 5; ++i) line(black);
    rng = &shapes;
    cellsampler::ForgetChanges(port.get());
    sampleAll();
    for (SInt16 v = 0; v < 48; ++v) {
      for (SInt16 h = 0; h < 24; ++h) {
        const bool wasWhite = GetPortPixel(port.get(), h, v) == 0xFFFFFF;
        paint(h, v, 1, 1, wasWhite ? black : white);
        check("a pixel flipped");
        paint(h, v, 1, 1, wasWhite ? white : black);
        check("a pixel flipped back");
      }
    }
    for (int i = 0; i < 300; ++i) {
      const int kind = pick(0, 2);
      if (kind == 0) {
        paint(SInt16(pick(-2, 24)), SInt16(pick(-2, 48)), SInt16(pick(1, 9)), SInt16(pick(1, 12)), pick(0, 1) ? blue : white);
      } else if (kind == 1) {
        line(pick(0, 1) ? black : blue);
      } else {
        RGBForeColor(&black);
        MoveTo(SInt16(pick(-4, 24)), SInt16(pick(0, 50)));
        DrawChar(SInt16('a' + pick(0, 25)));
      }
      check("a block, line or letter");
    }
  }
  EXPECT_GT(neighbours, 0);  // the reach was put to the test
  EXPECT_GT(diagonals, 0);
}

}  // namespace
