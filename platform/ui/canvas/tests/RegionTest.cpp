/*
 * Checks region arithmetic against a plain model, a set of pixels small enough to compute by brute
 * force. Random shapes are built twice, as a region and as a pixel set, each operation is applied
 * to both, and the region is read back point by point for comparison. Fixed cases then cover what
 * random shapes do not reach: equal regions built in different ways, coordinates at the 16-bit
 * limits and a region with thousands of bands.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/tests/CanvasTestSupport.h"

namespace {

// Pairs are (h, v), the reverse of Point, whose first field is v.
typedef std::set<std::pair<int, int>> PixelSet;

// Scans the half-open square lo..hi in both directions, so pixels outside it go unnoticed. Callers
// pick a window wider than the shape to catch any spill.
PixelSet PixelsOf(RgnHandle r, int lo, int hi) {
  PixelSet out;
  for (int v = lo; v < hi; ++v) {
    for (int h = lo; h < hi; ++h) {
      if (PtInRgn(Point{SInt16(v), SInt16(h)}, r)) out.insert({h, v});
    }
  }
  return out;
}

// An inverted or empty rectangle skips the loops and gives an empty set, which matches the empty
// region RectRgn makes of it.
PixelSet PixelsOfRect(const Rect& r) {
  PixelSet out;
  for (int v = r.top; v < r.bottom; ++v) {
    for (int h = r.left; h < r.right; ++h) out.insert({h, v});
  }
  return out;
}

// Each region is a union of a few random rectangles, its model the same pixels.
struct Shape {
  ScopedRgn rgn;
  PixelSet pixels;
};

// Corners are drawn unordered, so a piece may be empty: l = 10 with r = 4 adds nothing to either
// side.
void RandomShape(std::mt19937& rng, Shape* s) {
  std::uniform_int_distribution<int> coord(0, 24), count(1, 4);
  int n = count(rng);
  ScopedRgn piece;
  for (int i = 0; i < n; ++i) {
    // Separate statements: the order of argument evaluation differs between compilers.
    int l = coord(rng);
    int t = coord(rng);
    int r = coord(rng);
    int b = coord(rng);
    Rect rect{SInt16(t), SInt16(l), SInt16(b), SInt16(r)};
    RectRgn(piece, &rect);
    // The destination is also a source, so this exercises a union in place.
    UnionRgn(s->rgn, piece, s->rgn);
    PixelSet p = PixelsOfRect(rect);
    s->pixels.insert(p.begin(), p.end());
  }
}

TEST(Regions, OperationsMatchASetOfPixels) {
  // The fixed seed makes a failing round come back on the next run.
  std::mt19937 rng(2024);
  for (int round = 0; round < 80; ++round) {
    Shape a, b;
    RandomShape(rng, &a);
    RandomShape(rng, &b);
    // The starting shapes must agree first, or the comparisons below would mean nothing.
    ASSERT_EQ(a.pixels, PixelsOf(a.rgn, -1, 26));
    // One region takes every result, so each operation has to replace what the last one left.
    ScopedRgn out;
    PixelSet expect;

    SectRgn(a.rgn, b.rgn, out);
    expect.clear();
    for (auto p : a.pixels) {
      if (b.pixels.count(p)) expect.insert(p);
    }
    EXPECT_EQ(expect, PixelsOf(out, -1, 26)) << "sect, round " << round;

    DiffRgn(a.rgn, b.rgn, out);
    expect.clear();
    for (auto p : a.pixels) {
      if (!b.pixels.count(p)) expect.insert(p);
    }
    EXPECT_EQ(expect, PixelsOf(out, -1, 26)) << "diff, round " << round;

    XorRgn(a.rgn, b.rgn, out);
    expect.clear();
    for (auto p : a.pixels) {
      if (!b.pixels.count(p)) expect.insert(p);
    }
    for (auto p : b.pixels) {
      if (!a.pixels.count(p)) expect.insert(p);
    }
    EXPECT_EQ(expect, PixelsOf(out, -1, 26)) << "xor, round " << round;
    EXPECT_EQ(expect.empty(), bool(EmptyRgn(out)));

    // Inset: a pixel stays when the whole (2d+1)-square around it is inside;
    // outset: a pixel joins when any pixel of the square is inside.
    for (int d : {1, 2, -1, -3}) {
      // InsetRgn changes its argument, and `a` is needed again for the next distance.
      CopyRgn(a.rgn, out);
      InsetRgn(out, SInt16(d), SInt16(d));
      expect.clear();
      int r = d > 0 ? d : -d;
      // Shapes reach from 0 to 23, so growing by 3 gives -3 to 26, inside this window.
      for (int v = -5; v < 30; ++v) {
        for (int h = -5; h < 30; ++h) {
          bool all = true, any = false;
          for (int dv = -r; dv <= r; ++dv) {
            for (int dh = -r; dh <= r; ++dh) {
              bool in = a.pixels.count({h + dh, v + dv}) > 0;
              all = all && in;
              any = any || in;
            }
          }
          if (d > 0 ? all : any) expect.insert({h, v});
        }
      }
      EXPECT_EQ(expect, PixelsOf(out, -5, 30)) << "inset " << d << ", round " << round;
    }

    Rect box;
    GetRegionBounds(out, &box);
    // The remainders by 20 and 17 move a 3 by 3 probe about the shape; a single shared pixel is
    // enough for RectInRgn.
    Rect probe{SInt16(round % 20), SInt16(round % 17), SInt16(round % 20 + 3), SInt16(round % 17 + 3)};
    bool any = false;
    for (auto p : PixelsOfRect(probe)) any = any || a.pixels.count(p) > 0;
    EXPECT_EQ(any, bool(RectInRgn(&probe, a.rgn)));
  }
}

TEST(Regions, EqualityBoundsAndBandsAreCanonical) {
  // The same pixels built two ways are equal regions with the same bands.
  ScopedRgn a, b, piece;
  SetRectRgn(a, 0, 0, 10, 10);
  SetRectRgn(piece, 10, 0, 20, 10);
  UnionRgn(a, piece, a);
  SetRectRgn(b, 0, 0, 20, 5);
  SetRectRgn(piece, 0, 5, 20, 10);
  UnionRgn(b, piece, b);
  EXPECT_TRUE(EqualRgn(a, b));
  EXPECT_TRUE(IsRegionRectangular(a));
  // A rectangular region takes ten bytes: two for the size and eight for the bounds.
  EXPECT_EQ(10, (*a.get())->rgnSize);
  Rect box;
  GetRegionBounds(a, &box);
  EXPECT_EQ((Rect{0, 0, 10, 20}).right, box.right);
  EXPECT_EQ(10, box.bottom);
  // Inverted and empty rectangles make empty regions.
  SetRectRgn(a, 10, 10, 5, 20);
  EXPECT_TRUE(EmptyRgn(a));
  Rect none{0, 0, 0, 0};
  RectRgn(b, &none);
  EXPECT_TRUE(EqualRgn(a, b));
}

TEST(Regions, ArithmeticIsClippedToSixteenBits) {
  ScopedRgn r;
  SetRectRgn(r, 30000, 30000, 32000, 32000);
  OffsetRgn(r, 2000, 2000);
  Rect box;
  GetRegionBounds(r, &box);
  EXPECT_EQ(32000, box.left);
  // 32000 + 2000 does not fit, so the right edge is held at 32767 while the left moves in full.
  EXPECT_EQ(32767, box.right);
  EXPECT_EQ(32767, box.bottom);
  OffsetRgn(r, 32767, 0);  // all of it beyond the edge: nothing is left
  EXPECT_TRUE(EmptyRgn(r));
  SetRectRgn(r, -32768, -32768, 32767, 32767);
  InsetRgn(r, -100, -100);  // grows nowhere
  GetRegionBounds(r, &box);
  EXPECT_EQ(-32768, box.left);
  EXPECT_EQ(32767, box.bottom);
  InsetRgn(r, 32767, 0);  // 65535 wide less twice 32767
  GetRegionBounds(r, &box);
  // The left edge goes to -32768 + 32767 = -1 and the right to 0, leaving a single column that the
  // next inset removes.
  EXPECT_EQ(-1, box.left);
  EXPECT_EQ(0, box.right);
  InsetRgn(r, 1, 0);
  EXPECT_TRUE(EmptyRgn(r));
  // Many bands: a staircase of 2000 steps keeps every step.
  ScopedRgn stairs, step;
  for (int i = 0; i < 2000; ++i) {
    // Each step is 5 wide and 2 high and starts one pixel further right than the last.
    // Neighbouring bands therefore differ and cannot merge, which gives exactly 2000.
    SetRectRgn(step, SInt16(i), SInt16(i * 2), SInt16(i + 5), SInt16(i * 2 + 2));
    UnionRgn(stairs, step, stairs);
  }
  EXPECT_EQ(2000u, (*stairs.get())->bands.size());
  InsetRgn(stairs, -3, -3);
  // The last step covers v 3998 to 3999, so row 4000 belongs to the region only after the outset.
  EXPECT_TRUE(PtInRgn(Point{4000, 2001}, stairs));
}

}  // namespace
