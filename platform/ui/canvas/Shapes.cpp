/*
 * Turns rectangles, round rectangles, ovals, lines and regions into bands in the current port's
 * local coordinates and hands them to painter::Paint. The band builders decide which pixels a
 * shape covers; PenDraw, EraseShape, InvertShape and FillShape decide the source and the transfer
 * mode, so a drawing call pairs a builder with one of these. Pen size, patterns and colours are
 * read from the port at the time of the call. The rectangle calculations work on their arguments
 * alone and need no port.
 */
#include "platform/ui/canvas/Shapes.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/canvas/Painter.h"
#include "platform/ui/canvas/Ports.h"

namespace {
SInt16 Clamp16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

GrafPort* ShapePort() {
  GrafPtr p;
  GetPort(&p);
  return p;
}

painter::Source PenSource(GrafPort* p) { return painter::FromPattern(p->pnPat, p->rgbFgColor, p->rgbBkColor); }

void PenDraw(const rgn::Bands& shape) {
  GrafPort* p = ShapePort();
  painter::Paint(p, shape, PenSource(p), p->pnMode);
}

// Copies the background whatever the pen mode is, so erasing doesn't depend on the pen.
void EraseShape(const rgn::Bands& shape) {
  GrafPort* p = ShapePort();
  painter::Paint(p, shape, painter::Background(p), patCopy);
}

void InvertShape(const rgn::Bands& shape) {
  painter::Paint(ShapePort(), shape, painter::Solid(0), painter::kInvertMode);
}

// Takes the port's colours but neither its pen pattern nor its pen mode; without a pattern nothing
// is drawn.
void FillShape(const rgn::Bands& shape, const Pattern* pat) {
  if (!pat) return;
  GrafPort* p = ShapePort();
  painter::Paint(p, shape, painter::FromPattern(*pat, p->rgbFgColor, p->rgbBkColor), patCopy);
}

rgn::Bands Bands(const Rect* r) { return r ? painter::RectBands(*r) : rgn::Bands(); }

// The frame of a rectangle: the rectangle less its inside, pen size thick.
rgn::Bands RectFrame(const Rect* r) {
  GrafPort* p = ShapePort();
  if (!r || p->pnSize.h <= 0 || p->pnSize.v <= 0) return {};
  rgn::Bands outer = Bands(r);
  // A pen at least half as thick as the rectangle leaves no inside, so the whole rectangle is
  // drawn: a width of 10 with a pen of 5 leaves columns 5 to 5. Sums in 32 bits keep edges near
  // the limits from wrapping.
  rgn::Bands inner = rgn::FromRect(SInt32(r->left) + p->pnSize.h, SInt32(r->top) + p->pnSize.v,
                                   SInt32(r->right) - p->pnSize.h, SInt32(r->bottom) - p->pnSize.v);
  return rgn::Combine(outer, inner, rgn::Op::kDiff);
}

rgn::Bands RoundRect(const Rect* r, SInt16 ow, SInt16 oh) {
  if (!r) return {};
  return shapes::RoundRectBands(r->left, r->top, r->right, r->bottom, ow, oh);
}

rgn::Bands RoundRectFrame(const Rect* r, SInt16 ow, SInt16 oh) {
  GrafPort* p = ShapePort();
  if (!r || p->pnSize.h <= 0 || p->pnSize.v <= 0) return {};
  SInt32 w = p->pnSize.h, h = p->pnSize.v;
  rgn::Bands outer = RoundRect(r, ow, oh);
  // The inner corner ovals lose the pen's thickness on both sides: 16 wide with a pen of 3 becomes
  // 10, so the inner edge follows the outer curve. RoundRectBands clamps a negative size to 0,
  // which gives square inner corners.
  rgn::Bands inner = shapes::RoundRectBands(SInt32(r->left) + w, SInt32(r->top) + h, SInt32(r->right) - w,
                                            SInt32(r->bottom) - h, SInt32(ow) - 2 * w, SInt32(oh) - 2 * h);
  return rgn::Combine(outer, inner, rgn::Op::kDiff);
}
}  // namespace

namespace shapes {
rgn::Bands RoundRectBands(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom, SInt32 ow, SInt32 oh) {
  if (left >= right || top >= bottom) return {};
  SInt32 width = right - left, height = bottom - top;
  ow = std::clamp<SInt32>(ow, 0, width);
  oh = std::clamp<SInt32>(oh, 0, height);
  // The ovals are first cut to the rectangle's size, so opposite corners can meet but not cross.
  // Below 2 in either direction the corners stay square.
  if (ow < 2 || oh < 2) return rgn::FromRect(left, top, right, bottom);
  double a = ow / 2.0, b = oh / 2.0;
  // How far each of the top rows of a corner is cut in; the bottom rows mirror them.
  SInt32 cornerRows = (oh + 1) / 2;
  std::vector<SInt32> cut(static_cast<size_t>(cornerRows));
  for (SInt32 i = 0; i < cornerRows; ++i) {
    // The ellipse is sampled at row centres. With ow = oh = 8 the four rows have dy 3.5, 2.5, 1.5
    // and 0.5 and are cut by 2, 1, 0 and 0.
    double dy = b - (i + 0.5);
    double dx = a * std::sqrt(std::max(0.0, 1.0 - (dy / b) * (dy / b)));
    cut[size_t(i)] = SInt32(std::lround(a - dx));
  }
  rgn::Bands out;
  // Corner rows one band each, the straight middle as one band.
  std::vector<std::pair<SInt32, SInt32>> topRows, bottomRows;
  for (SInt32 i = 0; i < cornerRows && i < height; ++i) {
    topRows.emplace_back(left + cut[size_t(i)], right - cut[size_t(i)]);
  }
  for (SInt32 i = cornerRows - 1; i >= 0; --i) {
    bottomRows.emplace_back(left + cut[size_t(i)], right - cut[size_t(i)]);
  }
  rgn::Bands t = rgn::FromRows(top, topRows);
  // When oh equals an odd height the corners share the middle row: height 5 gives 3 rows to each,
  // both holding row 2 with the same cut. This rectangle is then reversed and so empty, and the
  // union takes the shared row once.
  rgn::Bands m = rgn::FromRect(left, top + cornerRows, right, bottom - cornerRows);
  rgn::Bands bo = rgn::FromRows(bottom - cornerRows, bottomRows);
  return rgn::Combine(rgn::Combine(t, m, rgn::Op::kUnion), bo, rgn::Op::kUnion);
}

// Covers what a pw x ph pen touches while its top-left corner follows the line. Only rows in
// [rowMin, rowMax) are returned, though the whole line is walked.
rgn::Bands LineBands(SInt32 h0, SInt32 v0, SInt32 h1, SInt32 v1, SInt32 pw, SInt32 ph, SInt32 rowMin,
                     SInt32 rowMax) {
  if (pw <= 0 || ph <= 0) return {};
  // Going downwards keeps dy from being negative and lets y - v0 index the row tables.
  if (v1 < v0) {
    std::swap(h0, h1);
    std::swap(v0, v1);
  }
  SInt32 rows = v1 - v0 + 1;
  std::vector<SInt32> minX(size_t(rows), INT32_MAX), maxX(size_t(rows), INT32_MIN);
  // Bresenham from (h0, v0) to (h1, v1).
  SInt32 dx = std::abs(h1 - h0), dy = v1 - v0, sx = h0 < h1 ? 1 : -1;
  SInt32 err = dx - dy, x = h0, y = v0;
  // From (0, 0) to (4, 2) the points are (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2), so the point
  // rows span 0 to 1, 2 to 3 and 4 to 4. Both tests use the same e2, which lets one pass step in x
  // and y together.
  for (;;) {
    size_t i = size_t(y - v0);
    minX[i] = std::min(minX[i], x);
    maxX[i] = std::max(maxX[i], x);
    if (x == h1 && y == v1) break;
    SInt32 e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += 1;
    }
  }
  // Row y is covered by the pen at the points of rows y - ph + 1 ... y; the
  // line is monotone in x, so the ends of that window bound it.
  SInt32 first = std::max(v0, rowMin), last = std::min(v1 + ph, rowMax);
  std::vector<std::pair<SInt32, SInt32>> spans;
  if (first < last) spans.reserve(size_t(last - first));
  for (SInt32 row = first; row < last; ++row) {
    // With a 2 x 2 pen on that line, row 1 looks at point rows 0 and 1 and gets [0, 5); row 3,
    // below the last point, looks at point row 2 alone and gets [4, 6).
    SInt32 lo = std::max(row - ph + 1, v0) - v0, hi = std::min(row, v1) - v0;
    // Heading right, the leftmost point is in the window's top row and the rightmost in its bottom
    // row; heading left, it is the other way round.
    SInt32 l = sx > 0 ? minX[size_t(lo)] : minX[size_t(hi)];
    SInt32 r = sx > 0 ? maxX[size_t(hi)] : maxX[size_t(lo)];
    spans.emplace_back(l, r + pw);
  }
  return rgn::FromRows(first, spans);
}
}  // namespace shapes

// The arguments come left first, but Rect stores top first. Reversed edges are stored as given.
void SetRect(Rect* r, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
  if (r) *r = Rect{top, left, bottom, right};
}

// Edges stop at the 16-bit limits one by one, so a rectangle pushed against a limit gets narrower:
// 32700 to 32760 moved by 100 ends as 32767 to 32767.
void OffsetRect(Rect* r, SInt16 dh, SInt16 dv) {
  if (!r) return;
  r->left = Clamp16(SInt32(r->left) + dh);
  r->right = Clamp16(SInt32(r->right) + dh);
  r->top = Clamp16(SInt32(r->top) + dv);
  r->bottom = Clamp16(SInt32(r->bottom) + dv);
}

void InsetRect(Rect* r, SInt16 dh, SInt16 dv) {
  if (!r) return;
  SInt32 l = SInt32(r->left) + dh, rt = SInt32(r->right) - dh;
  SInt32 t = SInt32(r->top) + dv, b = SInt32(r->bottom) - dv;
  // Tested before clamping, on the exact 32-bit edges. A width of 10 inset by 5 leaves nothing,
  // and the result is all zeros, not an empty rectangle in place.
  if (l >= rt || t >= b) {
    *r = Rect{0, 0, 0, 0};
    return;
  }
  *r = Rect{Clamp16(t), Clamp16(l), Clamp16(b), Clamp16(rt)};
}

// Rectangles that only share an edge don't meet. The result is built before dst is written, so dst
// may be a or b, or null when only the answer matters.
Boolean SectRect(const Rect* a, const Rect* b, Rect* dst) {
  if (!a || !b) return false;
  Rect s{std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
         std::min(a->right, b->right)};
  bool meet = s.left < s.right && s.top < s.bottom;
  if (dst) *dst = meet ? s : Rect{0, 0, 0, 0};
  return meet;
}

// Empty inputs count like others: joining {0, 0, 0, 0} with columns 50 to 60 gives columns 0 to
// 60.
void UnionRect(const Rect* a, const Rect* b, Rect* dst) {
  if (!a || !b || !dst) return;
  *dst = Rect{std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
              std::max(a->right, b->right)};
}

Boolean PtInRect(Point pt, const Rect* r) {
  return r && pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

// Compares coordinates, so two empty rectangles at different places differ; a null pointer equals
// nothing, not even another null.
Boolean EqualRect(const Rect* a, const Rect* b) {
  return a && b && a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

Boolean EmptyRect(const Rect* r) { return !r || r->left >= r->right || r->top >= r->bottom; }

void FrameRect(const Rect* r) { PenDraw(RectFrame(r)); }
void PaintRect(const Rect* r) { PenDraw(Bands(r)); }
void EraseRect(const Rect* r) { EraseShape(Bands(r)); }
void InvertRect(const Rect* r) { InvertShape(Bands(r)); }
void FillRect(const Rect* r, const Pattern* pat) { FillShape(Bands(r), pat); }

void FrameRoundRect(const Rect* r, SInt16 ow, SInt16 oh) { PenDraw(RoundRectFrame(r, ow, oh)); }
void PaintRoundRect(const Rect* r, SInt16 ow, SInt16 oh) { PenDraw(RoundRect(r, ow, oh)); }
void EraseRoundRect(const Rect* r, SInt16 ow, SInt16 oh) { EraseShape(RoundRect(r, ow, oh)); }
void InvertRoundRect(const Rect* r, SInt16 ow, SInt16 oh) { InvertShape(RoundRect(r, ow, oh)); }
void FillRoundRect(const Rect* r, SInt16 ow, SInt16 oh, const Pattern* pat) { FillShape(RoundRect(r, ow, oh), pat); }

// An oval is a round rectangle whose corner ovals fill it. A width can reach 65535, so it is
// capped before the cast to 16 bits; beyond 32767 a straight part remains between the corners.
void FrameOval(const Rect* r) {
  if (r) FrameRoundRect(r, SInt16(std::min(32767, r->right - r->left)), SInt16(std::min(32767, r->bottom - r->top)));
}
void PaintOval(const Rect* r) {
  if (r) PaintRoundRect(r, SInt16(std::min(32767, r->right - r->left)), SInt16(std::min(32767, r->bottom - r->top)));
}
void EraseOval(const Rect* r) {
  if (r) EraseRoundRect(r, SInt16(std::min(32767, r->right - r->left)), SInt16(std::min(32767, r->bottom - r->top)));
}

void LineTo(SInt16 h, SInt16 v) {
  GrafPort* p = ShapePort();
  Point from = p->pnLoc;
  // The pen moves before the check for a buffer, so a port without pixels still tracks its
  // position.
  p->pnLoc = Point{v, h};
  if (p->canvas.pixels.empty()) return;
  // Buffer row 0 lies at bounds.top in local coordinates: a top of -20 and a height of 100 limit
  // the line to rows -20 to 79.
  SInt32 top = p->portPixMap.bounds.top;
  rgn::Bands line =
      shapes::LineBands(from.h, from.v, h, v, p->pnSize.h, p->pnSize.v, top, top + p->canvas.height);
  PenDraw(line);
}

void Line(SInt16 dh, SInt16 dv) {
  Point at = ShapePort()->pnLoc;
  LineTo(Clamp16(SInt32(at.h) + dh), Clamp16(SInt32(at.v) + dv));
}

void FrameRgn(RgnHandle rgn) {
  GrafPort* p = ShapePort();
  // Without this check a pen of 0 x 3 would still draw the horizontal edges.
  if (p->pnSize.h <= 0 || p->pnSize.v <= 0) return;
  const rgn::Bands& outer = painter::BandsOf(rgn);
  // The inset also works inwards from holes, so these get a frame too, and parts too thin to
  // survive it are painted whole.
  PenDraw(rgn::Combine(outer, rgn::Inset(outer, p->pnSize.h, p->pnSize.v), rgn::Op::kDiff));
}
void PaintRgn(RgnHandle rgn) { PenDraw(painter::BandsOf(rgn)); }
void EraseRgn(RgnHandle rgn) { EraseShape(painter::BandsOf(rgn)); }
void InvertRgn(RgnHandle rgn) { InvertShape(painter::BandsOf(rgn)); }
void FillRgn(RgnHandle rgn, const Pattern* pat) { FillShape(painter::BandsOf(rgn), pat); }
