#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/tests/CanvasTestSupport.h"

namespace {

constexpr UInt32 kWhite = 0xFFFFFF;
constexpr UInt32 kBlack = 0x000000;

std::vector<UInt32> Snapshot(CGrafPtr port) { return port->canvas.pixels; }

TEST(PortDrawing, PenModesAndPatternsByPixel) {
  ScratchPort port(16, 8);
  Pattern gray;
  GetQDGlobalsGray(&gray);
  RGBColor red{0xFFFF, 0, 0};
  Rect all{0, 0, 8, 16};
  struct Case {
    SInt16 mode;
    UInt32 before;  // the whole buffer before painting
    UInt32 onOne;   // a pixel where the grey pattern has a one (h = 0, v = 0)
    UInt32 onZero;  // where it has a zero (h = 1, v = 0)
  } cases[] = {
      {patCopy, kWhite, 0xFF0000, kWhite},  {patOr, 0x00FF00, 0xFF0000, 0x00FF00},
      {patXor, 0x00FF00, 0xFF00FF, 0x00FF00}, {patBic, 0x00FF00, kWhite, 0x00FF00},
      {notPatCopy, kBlack, kWhite, 0xFF0000}, {notPatOr, kBlack, kBlack, 0xFF0000},
  };
  for (const Case& c : cases) {
    std::fill(port.get()->canvas.pixels.begin(), port.get()->canvas.pixels.end(), c.before);
    PenNormal();
    PenPat(&gray);
    PenMode(c.mode);
    RGBForeColor(&red);
    PaintRect(&all);
    EXPECT_EQ(c.onOne, port.Pixel(0, 0)) << "mode " << c.mode;
    EXPECT_EQ(c.onZero, port.Pixel(1, 0)) << "mode " << c.mode;
    EXPECT_EQ(c.onOne, port.Pixel(1, 1)) << "mode " << c.mode;  // the pattern's next row is shifted
  }
}

TEST(PortDrawing, XorTwiceRestoresEveryPixel) {
  ScratchPort port(40, 30);
  Rect r{2, 3, 20, 25};
  RGBColor blue{0, 0, 0xFFFF};
  RGBForeColor(&blue);
  PaintRect(&r);
  PenNormal();
  PenSize(3, 2);
  std::vector<UInt32> before = Snapshot(port.get());
  PenMode(patXor);
  Pattern dark;
  GetQDGlobalsDarkGray(&dark);
  PenPat(&dark);
  for (int pass = 0; pass < 2; ++pass) {
    Rect frame{5, 1, 28, 38};
    FrameRect(&frame);
    FrameRoundRect(&frame, 12, 10);
    MoveTo(0, 0);
    LineTo(39, 29);  // a diagonal whose pen squares overlap: each pixel once
    if (pass == 0) { EXPECT_NE(before, Snapshot(port.get())); }
  }
  EXPECT_EQ(before, Snapshot(port.get()));
}

TEST(PortDrawing, FramesLinesAndPenSize) {
  ScratchPort port(20, 20);
  Rect r{2, 2, 10, 12};
  PenSize(2, 1);
  FrameRect(&r);
  EXPECT_EQ(kBlack, port.Pixel(2, 2));
  EXPECT_EQ(kBlack, port.Pixel(3, 5));   // left side two wide
  EXPECT_EQ(kWhite, port.Pixel(4, 5));
  EXPECT_EQ(kBlack, port.Pixel(11, 9));  // bottom-right corner inside the rectangle
  EXPECT_EQ(kWhite, port.Pixel(12, 9));
  EXPECT_EQ(kWhite, port.Pixel(5, 3));  // top side one high
  EraseRect(&port.get()->portRect);
  PenNormal();
  MoveTo(1, 15);
  LineTo(6, 15);
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(6, pen.h);
  for (int h = 1; h <= 6; ++h) EXPECT_EQ(kBlack, port.Pixel(SInt16(h), 15)) << h;
  EXPECT_EQ(kWhite, port.Pixel(7, 15));
  EXPECT_EQ(6u, port.Marked().size());
}

TEST(PortDrawing, ClipVisibleRegionAndOrigin) {
  ScratchPort port(30, 20);
  Rect clip{5, 5, 10, 10};
  ClipRect(&clip);
  Rect all{-100, -100, 100, 100};
  PaintRect(&all);
  EXPECT_EQ(25u, port.Marked().size());
  EXPECT_EQ(kBlack, port.Pixel(5, 5));
  EXPECT_EQ(kWhite, port.Pixel(10, 5));

  // The origin moves the local coordinates and the visible region, not the clip.
  Rect wide{-32768, -32768, 32767, 32767};
  ClipRect(&wide);
  EraseRect(&all);
  SetOrigin(100, 50);
  Rect bounds;
  GetPortBounds(port.get(), &bounds);
  EXPECT_EQ(100, bounds.left);
  EXPECT_EQ(70, bounds.bottom);
  Rect dot{50, 100, 51, 101};
  PaintRect(&dot);
  EXPECT_EQ(kBlack, port.Pixel(100, 50));
  ScopedRgn vis;
  GetPortVisibleRegion(port.get(), vis);
  Rect visBox;
  GetRegionBounds(vis, &visBox);
  EXPECT_EQ(100, visBox.left);
  EXPECT_EQ(50, visBox.top);
  // Far out and back is exact, and a port at the edge of the plane still clips.
  SetOrigin(32760, -32768);
  Rect edge{-32768, 32760, -32767, 32767};
  PaintRect(&edge);
  SetOrigin(0, 0);
  GetPortVisibleRegion(port.get(), vis);
  GetRegionBounds(vis, &visBox);
  EXPECT_EQ(30, visBox.right);
  EXPECT_EQ(20, visBox.bottom);
  EXPECT_EQ(kBlack, port.Pixel(0, 0));
  EXPECT_EQ(kBlack, port.Pixel(6, 0));
  EXPECT_EQ(kWhite, port.Pixel(7, 0));
  EXPECT_EQ(kBlack, port.Pixel(0, 0));
}

TEST(PortDrawing, ExtremeArgumentsStayInsideTheBuffer) {
  ScratchPort port(24, 24);
  PenSize(32767, 32767);
  MoveTo(-32768, -32768);
  LineTo(32767, 32767);
  EXPECT_EQ(24u * 24u, port.Marked().size());
  EraseRect(&port.get()->portRect);
  PenSize(-5, 3);
  LineTo(0, 0);
  Rect inverted{20, 20, 2, 2};
  PaintRect(&inverted);
  FrameRoundRect(&inverted, 32767, -1);
  EXPECT_TRUE(port.Marked().empty());
  Rect huge{-32768, -32768, 32767, 32767};
  PenNormal();
  FrameRoundRect(&huge, 32767, 32767);
  InvertRect(&huge);
  EXPECT_EQ(kBlack, port.Pixel(12, 12));
}

TEST(PortDrawing, BackgroundPatternsAndHilite) {
  ScratchPort port(16, 16);
  RGBColor green{0, 0xFFFF, 0};
  PixPatHandle pp = NewPixPat();
  MakeRGBPat(pp, &green);
  BackPixPat(pp);
  DisposePixPat(pp);
  Rect r{0, 0, 4, 4};
  EraseRect(&r);
  EXPECT_EQ(0x00FF00u, port.Pixel(3, 3));
  // The port's pattern copied out, then old-style patterns again.
  PixPatHandle saved = GetPortBackPixPat(port.get(), NewPixPat());
  EXPECT_EQ(kRGBPixPat, (*saved)->patType);
  Pattern white;
  BackPat(GetQDGlobalsWhite(&white));
  EraseRect(&r);
  EXPECT_EQ(kWhite, port.Pixel(3, 3));
  BackPixPat(saved);
  DisposePixPat(saved);
  EraseRect(&r);
  EXPECT_EQ(0x00FF00u, port.Pixel(3, 3));

  // Hilite: with the mode bit cleared, InvertRect swaps background and highlight.
  BackPat(&white);
  RGBColor whiteColor{0xFFFF, 0xFFFF, 0xFFFF};
  RGBBackColor(&whiteColor);
  Rect row{8, 0, 9, 16};
  LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~(1 << hiliteBit)));
  InvertRect(&row);
  EXPECT_EQ(PixelOf(kDefaultHiliteRGB), port.Pixel(5, 8));
  EXPECT_NE(0, LMGetHiliteMode() & (1 << hiliteBit));  // taken by the one call
  InvertRect(&row);
  EXPECT_EQ(0x000000u, port.Pixel(5, 8) & 0xFF000000u);
  EXPECT_EQ(PixelOf(kDefaultHiliteRGB) ^ 0xFFFFFF, port.Pixel(5, 8));
}

}  // namespace
