// Rectangle arithmetic and the shapes drawn in the current port.
//
// Frame and Paint draw with the pen (its size, pattern and mode), Erase with
// the background pattern in copy mode, Invert inverts each pixel (or swaps
// the background and highlight colours after the hilite-mode bit was
// cleared), Fill with the given pattern in copy mode. A frame lies inside its
// shape, pen size thick. Rectangle results are kept inside 16 bits (cut at
// the edge, never wrapped).
#pragma once

#include "platform/ui/canvas/QuickDrawTypes.h"
#include "platform/ui/canvas/Regions.h"

void SetRect(Rect* r, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom);
void OffsetRect(Rect* r, SInt16 dh, SInt16 dv);
// An inset that leaves nothing makes the rectangle (0, 0, 0, 0).
void InsetRect(Rect* r, SInt16 dh, SInt16 dv);
// False, and dst (0, 0, 0, 0), when they do not meet.
Boolean SectRect(const Rect* a, const Rect* b, Rect* dst);
void UnionRect(const Rect* a, const Rect* b, Rect* dst);
Boolean PtInRect(Point pt, const Rect* r);
Boolean EqualRect(const Rect* a, const Rect* b);
Boolean EmptyRect(const Rect* r);

void FrameRect(const Rect* r);
void PaintRect(const Rect* r);
void EraseRect(const Rect* r);
void InvertRect(const Rect* r);
void FillRect(const Rect* r, const Pattern* pat);

void FrameRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void PaintRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void EraseRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void InvertRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void FillRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight, const Pattern* pat);

void FrameOval(const Rect* r);
void PaintOval(const Rect* r);
void EraseOval(const Rect* r);

namespace shapes {
// The pixels of a rounded rectangle (an oval when the oval fills it).
rgn::Bands RoundRectBands(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom, SInt32 ovalWidth,
                          SInt32 ovalHeight);
// The pixels the pen covers going from (h0, v0) to (h1, v1), limited to rows
// [rowMin, rowMax).
rgn::Bands LineBands(SInt32 h0, SInt32 v0, SInt32 h1, SInt32 v1, SInt32 penWidth, SInt32 penHeight,
                     SInt32 rowMin, SInt32 rowMax);
}  // namespace shapes
