/*
 * Keeps sets of pixels as rows of x intervals and does set arithmetic, offsetting and insetting on
 * them. The functions in namespace rgn work on plain Bands values in 32-bit coordinates; the
 * handle functions that change a region read operands through BandsOf, compute a new value and
 * store it through Assign. Because the result is complete before it is stored, a destination may
 * also be an operand. Searches and comparisons rely on one canonical form: bands in order, none
 * without walls, touching equal bands merged.
 */
#include "platform/ui/canvas/Regions.h"

#include <algorithm>

namespace rgn {
namespace {
// Both limits are edges, and right and bottom edges are exclusive, so column or row 32767 itself
// can't belong to a stored region.
constexpr SInt32 kMin16 = -32768;
constexpr SInt32 kMax16 = 32767;

SInt32 Clamp(SInt32 v) { return v < kMin16 ? kMin16 : (v > kMax16 ? kMax16 : v); }

// Two false inputs give false for each operation. MergeWalls needs that: past the last wall of
// both rows the result is outside, so walls come out in pairs.
bool Apply(Op op, bool a, bool b) {
  switch (op) {
    case Op::kUnion: return a || b;
    case Op::kSect: return a && b;
    case Op::kDiff: return a && !b;
    case Op::kXor: return a != b;
  }
  return false;
}

// The walls of one row of a op b.
void MergeWalls(const std::vector<SInt32>& a, const std::vector<SInt32>& b, Op op,
                std::vector<SInt32>* out) {
  out->clear();
  size_t i = 0, j = 0;
  bool inA = false, inB = false, in = false;
  while (i < a.size() || j < b.size()) {
    SInt32 x = INT32_MAX;
    if (i < a.size()) x = a[i];
    if (j < b.size() && b[j] < x) x = b[j];
    // Walls at x are toggled in both rows before the result is judged. For [0, 5) union [5, 10)
    // the two changes at 5 cancel out, which gives [0, 10) instead of two touching intervals.
    while (i < a.size() && a[i] == x) {
      inA = !inA;
      ++i;
    }
    while (j < b.size() && b[j] == x) {
      inB = !inB;
      ++j;
    }
    bool now = Apply(op, inA, inB);
    // A wall is written only where membership flips: [0, 10) xor [5, 15) flips at 0, 5, 10 and 15
    // and gives [0, 5) and [10, 15).
    if (now != in) {
      out->push_back(x);
      in = now;
    }
  }
}

// Appends a band, merging it into the last one when they touch and agree.
void Push(Bands* out, SInt32 top, SInt32 bottom, const std::vector<SInt32>& walls) {
  // Rows without walls are dropped, so a gap shows only as a jump from one band's bottom to the
  // next one's top. Callers must push from top to bottom, since only the last band is considered
  // for merging.
  if (walls.empty() || top >= bottom) return;
  if (!out->empty() && out->back().bottom == top && out->back().walls == walls) {
    out->back().bottom = bottom;
    return;
  }
  out->push_back(RgnBand{top, bottom, walls});
}

// Merges intervals that overlap or touch; input pairs sorted by left edge.
void NormalizeWalls(std::vector<SInt32>* walls) {
  std::vector<SInt32> out;
  for (size_t k = 0; k + 1 < walls->size(); k += 2) {
    SInt32 l = (*walls)[k], r = (*walls)[k + 1];
    // Shrinking can turn an interval inside out, and clamping can flatten one against a limit;
    // both vanish here.
    if (l >= r) continue;
    if (!out.empty() && l <= out.back()) {
      out.back() = std::max(out.back(), r);
    } else {
      out.push_back(l);
      out.push_back(r);
    }
  }
  *walls = std::move(out);
}

// A negative d shrinks. Growing {0, 4, 6, 10} by 1 gives {-1, 5, 5, 11}, which normalizes to {-1,
// 11}.
Bands DilateH(const Bands& a, SInt32 d) {
  Bands out;
  for (const RgnBand& b : a) {
    std::vector<SInt32> w = b.walls;
    for (size_t k = 0; k + 1 < w.size(); k += 2) {
      w[k] -= d;
      w[k + 1] += d;
    }
    NormalizeWalls(&w);
    Push(&out, b.top, b.bottom, w);
  }
  return out;
}

Bands ErodeH(const Bands& a, SInt32 d) { return DilateH(a, -d); }

// Union of the region shifted down by 0 ... n rows, in O(log n) unions.
Bands DilateDown(const Bands& a, SInt32 n) {
  if (n <= 0 || a.empty()) return a;
  Bands s = a;
  SInt32 covered = 1;  // s covers shifts [0, covered - 1]
  // Each pass doubles the shifts covered. For n = 4, covered goes 1, 2, 4, and the union after the
  // loop, with s moved by 1, adds shift 4.
  while (covered * 2 <= n + 1) {
    s = Combine(s, Offset(s, 0, covered), Op::kUnion);
    covered *= 2;
  }
  if (covered - 1 < n) s = Combine(s, Offset(s, 0, n - (covered - 1)), Op::kUnion);
  return s;
}

// Growing down by 2 * d and moving up by d spreads rows both ways: d = 2 gives shifts 0 ... 4,
// then -2 ... 2.
Bands DilateV(const Bands& a, SInt32 d) { return Offset(DilateDown(a, 2 * d), 0, -d); }

// A pixel survives when nothing outside the region lies within d rows of it in its column, so the
// outside is grown and taken away from the box. Holes therefore grow as the outer edge shrinks.
Bands ErodeV(const Bands& a, SInt32 d) {
  if (a.empty()) return a;
  Rect box = Bounds(a);
  // The complement within a frame wide enough that the erosion never sees its edge.
  Bands frame = FromRect(SInt32(box.left) - 1, SInt32(box.top) - d - 1, SInt32(box.right) + 1,
                         SInt32(box.bottom) + d + 1);
  Bands outside = Combine(frame, a, Op::kDiff);
  Bands grown = DilateV(outside, d);
  return Combine(FromRect(box.left, box.top, box.right, box.bottom), grown, Op::kDiff);
}
}  // namespace

Bands FromRect(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom) {
  Bands out;
  if (left < right && top < bottom) out.push_back(RgnBand{top, bottom, {left, right}});
  return out;
}

Bands Combine(const Bands& a, const Bands& b, Op op) {
  // Between two neighbouring edges in ys neither operand changes, so one merge of walls settles
  // the whole strip.
  std::vector<SInt32> ys;
  ys.reserve(2 * (a.size() + b.size()));
  for (const RgnBand& band : a) {
    ys.push_back(band.top);
    ys.push_back(band.bottom);
  }
  for (const RgnBand& band : b) {
    ys.push_back(band.top);
    ys.push_back(band.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Bands out;
  static const std::vector<SInt32> kNone;
  std::vector<SInt32> walls;
  size_t ia = 0, ib = 0;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    SInt32 y0 = ys[k], y1 = ys[k + 1];
    while (ia < a.size() && a[ia].bottom <= y0) ++ia;
    while (ib < b.size() && b[ib].bottom <= y0) ++ib;
    // The current band ends below y0. If it also starts at or above y0 it covers the whole strip;
    // otherwise the strip lies in a gap and counts as empty.
    const auto& wa = (ia < a.size() && a[ia].top <= y0) ? a[ia].walls : kNone;
    const auto& wb = (ib < b.size() && b[ib].top <= y0) ? b[ib].walls : kNone;
    MergeWalls(wa, wb, op, &walls);
    Push(&out, y0, y1, walls);
  }
  return out;
}

Bands Offset(const Bands& a, SInt32 dh, SInt32 dv) {
  Bands out = a;
  for (RgnBand& b : out) {
    b.top += dv;
    b.bottom += dv;
    for (SInt32& x : b.walls) x += dh;
  }
  return out;
}

Bands Inset(const Bands& a, SInt32 dh, SInt32 dv) {
  Bands out = dh >= 0 ? ErodeH(a, dh) : DilateH(a, -dh);
  out = dv >= 0 ? ErodeV(out, dv) : DilateV(out, -dv);
  return out;
}

Bands Clip16(Bands a) {
  bool inside = true;
  for (const RgnBand& b : a) {
    if (b.top < kMin16 || b.bottom > kMax16 || b.walls.front() < kMin16 || b.walls.back() > kMax16) {
      inside = false;
      break;
    }
  }
  if (inside) return a;
  Bands out;
  for (RgnBand& b : a) {
    SInt32 top = Clamp(b.top), bottom = Clamp(b.bottom);
    // A band wholly beyond a limit has both ends clamped to the same value, such as -40000 and
    // -35000 to -32768.
    if (top >= bottom) continue;
    for (SInt32& x : b.walls) x = Clamp(x);
    NormalizeWalls(&b.walls);
    Push(&out, top, bottom, b.walls);
  }
  return out;
}

bool Contains(const Bands& a, SInt32 h, SInt32 v) {
  // Finds the first band that ends below row v; v may still lie in the gap above it.
  auto it = std::upper_bound(a.begin(), a.end(), v, [](SInt32 y, const RgnBand& b) { return y < b.bottom; });
  if (it == a.end() || it->top > v) return false;
  auto w = std::upper_bound(it->walls.begin(), it->walls.end(), h);
  // An odd number of walls at or left of h means inside: with {2, 5, 8, 10}, h = 5 counts two and
  // is outside, h = 8 counts three and is inside.
  return (w - it->walls.begin()) % 2 == 1;
}

Rect Bounds(const Bands& a) {
  if (a.empty()) return Rect{0, 0, 0, 0};
  SInt32 left = INT32_MAX, right = INT32_MIN;
  for (const RgnBand& b : a) {
    left = std::min(left, b.walls.front());
    right = std::max(right, b.walls.back());
  }
  return Rect{SInt16(Clamp(a.front().top)), SInt16(Clamp(left)), SInt16(Clamp(a.back().bottom)),
              SInt16(Clamp(right))};
}

void Assign(RgnHandle rgn, Bands bands) {
  if (!rgn || !*rgn) return;
  MacRegion& r = **rgn;
  // Clipping comes first, as box and size have to describe what is stored.
  r.bands = Clip16(std::move(bands));
  r.rgnBBox = Bounds(r.bands);
  bool rectangular = r.bands.size() <= 1 && (r.bands.empty() || r.bands[0].walls.size() == 2);
  size_t words = 0;
  for (const RgnBand& b : r.bands) words += b.walls.size() + 2;
  // Two bands with one interval each count 8 words and give 26; the cap keeps large regions from
  // wrapping the 16-bit field.
  r.rgnSize = rectangular ? 10 : UInt16(std::min<size_t>(10 + 2 * words, 0xFFFF));
}

Bands FromRows(SInt32 top, const std::vector<std::pair<SInt32, SInt32>>& spans) {
  Bands out;
  std::vector<SInt32> walls;
  for (size_t i = 0; i < spans.size(); ++i) {
    walls.clear();
    if (spans[i].first < spans[i].second) {
      walls.push_back(spans[i].first);
      walls.push_back(spans[i].second);
    }
    Push(&out, top + SInt32(i), top + SInt32(i) + 1, walls);
  }
  return out;
}
}  // namespace rgn

namespace {
// A null handle or master pointer reads as the empty region. Otherwise the reference points into
// the region itself, so don't hold it across an Assign or DisposeRgn.
const rgn::Bands& BandsOf(RgnHandle h) {
  static const rgn::Bands kEmpty;
  return (h && *h) ? (*h)->bands : kEmpty;
}
}  // namespace

RgnHandle NewRgn() {
  RgnHandle h = new RgnPtr(new MacRegion{10, {0, 0, 0, 0}, {}});
  return h;
}

void DisposeRgn(RgnHandle rgn) {
  if (!rgn) return;
  delete *rgn;
  delete rgn;
}

void CopyRgn(RgnHandle src, RgnHandle dst) {
  if (src == dst) return;
  rgn::Assign(dst, BandsOf(src));
}

void SetEmptyRgn(RgnHandle rgn) { rgn::Assign(rgn, {}); }

void SetRectRgn(RgnHandle rgn, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
  rgn::Assign(rgn, rgn::FromRect(left, top, right, bottom));
}

void RectRgn(RgnHandle rgn, const Rect* r) {
  if (r) SetRectRgn(rgn, r->left, r->top, r->right, r->bottom);
}

// What crosses a limit is lost: columns [32000, 32100) moved by 700 become [32700, 32767), and
// moving back gives [32000, 32067).
void OffsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv) { rgn::Assign(rgn, rgn::Offset(BandsOf(rgn), dh, dv)); }

void InsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv) { rgn::Assign(rgn, rgn::Inset(BandsOf(rgn), dh, dv)); }

void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  rgn::Assign(dst, rgn::Combine(BandsOf(a), BandsOf(b), rgn::Op::kSect));
}
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  rgn::Assign(dst, rgn::Combine(BandsOf(a), BandsOf(b), rgn::Op::kUnion));
}
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  rgn::Assign(dst, rgn::Combine(BandsOf(a), BandsOf(b), rgn::Op::kDiff));
}
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  rgn::Assign(dst, rgn::Combine(BandsOf(a), BandsOf(b), rgn::Op::kXor));
}

Boolean EmptyRgn(RgnHandle rgn) { return BandsOf(rgn).empty(); }

Boolean PtInRgn(Point pt, RgnHandle rgn) { return rgn::Contains(BandsOf(rgn), pt.h, pt.v); }

Boolean RectInRgn(const Rect* r, RgnHandle rgn) {
  if (!r) return false;
  return !rgn::Combine(rgn::FromRect(r->left, r->top, r->right, r->bottom), BandsOf(rgn), rgn::Op::kSect).empty();
}

// Equal pixel sets have equal bands thanks to the canonical form, so no region arithmetic is
// needed. A null handle equals an empty region.
Boolean EqualRgn(RgnHandle a, RgnHandle b) {
  const rgn::Bands& x = BandsOf(a);
  const rgn::Bands& y = BandsOf(b);
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i].top != y[i].top || x[i].bottom != y[i].bottom || x[i].walls != y[i].walls) return false;
  }
  return true;
}

Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds) {
  if (bounds) *bounds = rgn::Bounds(BandsOf(rgn));
  return bounds;
}

// An empty region answers false here, although Assign gives it the same size of 10 as a rectangle.
Boolean IsRegionRectangular(RgnHandle rgn) {
  const rgn::Bands& b = BandsOf(rgn);
  return b.size() == 1 && b[0].walls.size() == 2;
}
