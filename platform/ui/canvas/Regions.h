// Regions as bands of rectangles: each band is a run of rows [top, bottom)
// holding the same disjoint x intervals, bands sorted top to bottom, touching
// bands with equal intervals merged. Arithmetic runs in 32 bits; every
// result is clipped to the 16-bit coordinate space, so offsetting a region
// far out cuts it at the edge instead of wrapping.
#pragma once

#include <vector>

#include "platform/ui/canvas/QuickDrawTypes.h"

RgnHandle NewRgn();
void DisposeRgn(RgnHandle rgn);
void CopyRgn(RgnHandle src, RgnHandle dst);
void SetEmptyRgn(RgnHandle rgn);
void SetRectRgn(RgnHandle rgn, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom);
void RectRgn(RgnHandle rgn, const Rect* r);
void OffsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv);
// Positive values shrink the region, negative ones grow it.
void InsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv);
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
Boolean EmptyRgn(RgnHandle rgn);
Boolean PtInRgn(Point pt, RgnHandle rgn);
// True when any pixel of the rectangle is in the region.
Boolean RectInRgn(const Rect* r, RgnHandle rgn);
Boolean EqualRgn(RgnHandle a, RgnHandle b);
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds);
Boolean IsRegionRectangular(RgnHandle rgn);

// Drawing a region in the current port (see Shapes.h for the modes).
void FrameRgn(RgnHandle rgn);
void PaintRgn(RgnHandle rgn);
void EraseRgn(RgnHandle rgn);
void InvertRgn(RgnHandle rgn);
void FillRgn(RgnHandle rgn, const Pattern* pat);

// The banded form, for the canvas and for tests.
namespace rgn {
typedef std::vector<RgnBand> Bands;

Bands FromRect(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom);
enum class Op { kUnion, kSect, kDiff, kXor };
Bands Combine(const Bands& a, const Bands& b, Op op);
Bands Offset(const Bands& a, SInt32 dh, SInt32 dv);
Bands Inset(const Bands& a, SInt32 dh, SInt32 dv);
// Cuts the bands to the 16-bit coordinate space and merges what then touches.
Bands Clip16(Bands a);
bool Contains(const Bands& a, SInt32 h, SInt32 v);
// The bounding box, {0, 0, 0, 0} when empty (clipped to 16 bits).
Rect Bounds(const Bands& a);
// Sets a region from bands (clipping them) and keeps its box and size current.
void Assign(RgnHandle rgn, Bands bands);
// Rows [top, top + spans.size()) each with one interval [first, second) (empty
// when first >= second): lines and rounded shapes are built this way.
Bands FromRows(SInt32 top, const std::vector<std::pair<SInt32, SInt32>>& spans);
}  // namespace rgn
