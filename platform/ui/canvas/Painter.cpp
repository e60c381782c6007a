/*
 * Combines a shape with an 8 x 8 source pixel by pixel and records which parts of the port
 * changed. A caller builds the source from a pattern, a plain colour or the port's background and
 * hands it to Paint, which has DrawableArea cut the shape, applies the transfer mode, and then
 * clears or inverts the glyphs in the same area. The hilite flag is state shared with the port
 * calls: painting reads it and then sets it again.
 */
#include "platform/ui/canvas/Painter.h"

namespace painter {
namespace {
constexpr UInt32 kAllOnes = 0xFFFFFF;

// The low two bits of a classic mode number hold the operation, so patXor (10) and notPatXor (14)
// both give 2, srcXor. kInvertMode needs its own test: -1 & 3 is 3, which would clear the glyphs.
GlyphEffect EffectOf(SInt16 mode) {
  if (mode == kInvertMode || mode == hilite) return GlyphEffect::kInvert;
  switch (mode & 3) {
    case srcXor: return GlyphEffect::kInvert;
    default: return GlyphEffect::kClear;
  }
}
}  // namespace

Source FromPattern(const Pattern& pat, const RGBColor& fg, const RGBColor& bg) {
  Source s;
  UInt32 f = PixelOf(fg), b = PixelOf(bg);
  s.twoColor = true;
  s.fg = f;
  s.bg = b;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The high bit is the leftmost pixel: a row of 0x88 has its ones at x = 0 and x = 4.
      bool one = (pat.pat[y] >> (7 - x)) & 1;
      s.one[y * 8 + x] = one;
      s.color[y * 8 + x] = one ? f : b;
    }
  }
  return s;
}

// All 64 pixels are ones, so bic paints background over the whole shape and the not form of or
// draws nothing.
Source Solid(UInt32 color) {
  Source s;
  for (int i = 0; i < 64; ++i) {
    s.one[i] = true;
    s.color[i] = color;
  }
  return s;
}

Source Background(GrafPort* port) {
  // Colours from a pixel pattern leave twoColor false, so a not copy inverts them instead of
  // swapping foreground and background.
  if (port->bkPixPat && (*port->bkPixPat)->patType != kOldPixPat) {
    Source s;
    for (int i = 0; i < 64; ++i) {
      s.one[i] = true;
      s.color[i] = (*port->bkPixPat)->pixels[i];
    }
    return s;
  }
  return FromPattern(port->bkPat, port->rgbFgColor, port->rgbBkColor);
}

rgn::Bands RectBands(const Rect& r) { return rgn::FromRect(r.left, r.top, r.right, r.bottom); }

const rgn::Bands& BandsOf(RgnHandle h) {
  static const rgn::Bands kEmpty;
  return (h && *h) ? (*h)->bands : kEmpty;
}

// The result is in buffer coordinates and can index the pixels directly: with bounds.left = 10, a
// local span 12..20 becomes 2..10. The visible region is already kept that way; the clip region is
// local and has to be shifted first.
rgn::Bands DrawableArea(GrafPort* port, const rgn::Bands& shape) {
  if (!port || port->canvas.pixels.empty() || shape.empty()) return {};
  SInt32 ox = port->portPixMap.bounds.left, oy = port->portPixMap.bounds.top;
  // In buffer coordinates: the buffer, then the visible region, then the clip.
  rgn::Bands area = rgn::Combine(rgn::Offset(shape, -ox, -oy),
                                 rgn::FromRect(0, 0, port->canvas.width, port->canvas.height), rgn::Op::kSect);
  if (area.empty()) return area;
  area = rgn::Combine(area, BandsOf(port->visRgn), rgn::Op::kSect);
  if (area.empty()) return area;
  area = rgn::Combine(area, rgn::Offset(BandsOf(port->clipRgn), -ox, -oy), rgn::Op::kSect);
  return area;
}

void Paint(GrafPort* port, const rgn::Bands& shape, const Source& src, SInt16 mode) {
  bool hiliteNow = (mode == kInvertMode && TakeHiliteRequest()) || mode == hilite;
  // Done for every mode and before the early return, so a pending request does not outlast one
  // paint, even one that draws nothing.
  LMSetHiliteMode(LMGetHiliteMode() | (1 << hiliteBit));
  rgn::Bands area = DrawableArea(port, shape);
  if (area.empty()) return;
  PortCanvas& c = port->canvas;
  UInt32 fg = PixelOf(port->rgbFgColor), bg = PixelOf(port->rgbBkColor), hl = HiliteColor();
  // Bit 2 selects the not form: notPatCopy (12) has op 0 with notFlag set. Modes outside 0 to 15
  // get op -1 and reach the default case.
  bool notFlag = mode >= 0 && mode < 16 && (mode & 4);
  int op = (mode >= 0 && mode < 16) ? (mode & 3) : -1;
  for (const RgnBand& band : area) {
    SInt32 left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
    for (SInt32 y = band.top; y < band.bottom; ++y) {
      UInt32* row = &c.pixels[size_t(y) * size_t(c.width)];
      // The source is aligned to the buffer, not to the shape, so neighbouring shapes continue one
      // pattern without a seam.
      const int py = (y & 7) * 8;
      for (size_t k = 0; k + 1 < band.walls.size(); k += 2) {
        for (SInt32 x = band.walls[k]; x < band.walls[k + 1]; ++x) {
          UInt32 d = row[x];
          const int i = py + (x & 7);
          [&] {
            if (hiliteNow) {
              if (mode == hilite && !src.one[i]) return;
              // Only the background and hilite colours trade places. Other pixels, such as drawn
              // lines, stay, and a second pass brings the first state back.
              if (d == bg) {
                d = hl;
              } else if (d == hl) {
                d = bg;
              }
              return;
            }
            if (mode == kInvertMode) {
              d ^= kAllOnes;
              return;
            }
            bool one = src.one[i] != notFlag;
            switch (op) {
              case srcCopy:
                if (!notFlag) {
                  d = src.color[i];
                } else {
                  d = src.twoColor ? (one ? src.fg : src.bg) : (src.color[i] ^ kAllOnes);
                }
                break;
              case srcOr:
                // In the not form the pixels drawn are the pattern's zeros, whose own colour is
                // the background, so they take the foreground.
                if (one) d = src.one[i] ? src.color[i] : fg;
                break;
              case srcXor:
                if (one) d ^= kAllOnes;
                break;
              case srcBic:
                if (one) d = bg;
                break;
              default:  // grayishTextOr and unknown modes draw like or
                if (src.one[i]) d = src.color[i];
                break;
            }
          }();
          if (d != row[x]) {
            row[x] = d;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = y + 1;
          }
        }
      }
    }
    // Only the cells whose pixels changed: drawing what is there already
    // (a control redrawn with one part new) costs the terminal nothing.
    if (left < right) c.MarkChanged(left, top, right, bottom);
  }
  std::vector<std::pair<SInt32, SInt32>> touched;
  switch (hiliteNow ? GlyphEffect::kInvert : EffectOf(mode)) {
    case GlyphEffect::kClear: c.glyphs.ClearIn(area, &touched); break;
    case GlyphEffect::kInvert: c.glyphs.InvertIn(area, &touched); break;
    case GlyphEffect::kKeep: break;
  }
  // A glyph taken away or inverted changes its cell, its pixels or not.
  for (const auto& [h, v] : touched) c.MarkChanged(h, v, h + 1, v + 1, PortCanvas::kGlyphsChanged);
}
}  // namespace painter
