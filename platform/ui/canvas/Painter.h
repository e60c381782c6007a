// The one place that writes pixels of a port: a shape (bands in local
// coordinates) is cut to the port's visible and clip regions and its buffer,
// then each pixel is combined with a source by a transfer mode. Glyphs whose
// anchors are covered are cleared or inverted, and the touched cells marked
// changed. Canvas-internal.
#pragma once

#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"

namespace painter {

// 8 x 8 source pixels with, for each, whether it is a "one" of the pattern
// (drawn by the or, xor and bic modes).
struct Source {
  UInt32 color[64];
  bool one[64];
  bool twoColor = false;  // a bit pattern in fg and bg (the not modes swap them)
  UInt32 fg = 0;
  UInt32 bg = 0;
};

// The bit pattern in the port's foreground and background colours.
Source FromPattern(const Pattern& pat, const RGBColor& fg, const RGBColor& bg);
// The port's background (its pixel pattern, or BackPat in its colours).
Source Background(GrafPort* port);
Source Solid(UInt32 color);

// What drawing does to the glyphs it covers.
enum class GlyphEffect { kClear, kInvert, kKeep };

// The shape cut to what the port may draw on, in local coordinates.
rgn::Bands DrawableArea(GrafPort* port, const rgn::Bands& shape);

// Draws `shape` with `mode` (pattern or source modes, hilite, or kInvertMode).
// Answers nothing; nothing outside the buffer is ever touched.
constexpr SInt16 kInvertMode = -1;
void Paint(GrafPort* port, const rgn::Bands& shape, const Source& src, SInt16 mode);

// The hilite-mode flag: true (and the flag set again) when the next invert is a hilite.
bool TakeHiliteRequest();
UInt32 HiliteColor();

rgn::Bands RectBands(const Rect& r);
// The region handle's bands (empty for null).
const rgn::Bands& BandsOf(RgnHandle h);
}  // namespace painter
