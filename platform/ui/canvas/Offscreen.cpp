/*
 * Creates off-screen ports with a device of their own and moves pixels, with the glyphs anchored
 * among them, between ports or within one. Rectangles and regions arrive in a port's local
 * coordinates; subtracting the top left corner of portPixMap.bounds gives buffer coordinates, in
 * which pixels are indexed and glyphs are kept. CopyBits and ScrollRect both read what they need
 * before they write, because source and destination can overlap. SetGWorld makes a world's device
 * current along with its port, and DisposeGWorld disposes of both.
 */
#include "platform/ui/canvas/Offscreen.h"

#include <algorithm>
#include <vector>

#include "platform/ui/canvas/Painter.h"
#include "platform/ui/canvas/Regions.h"

namespace {
constexpr UInt32 kWhitePixel = 0xFFFFFF;

bool KnownDepth(SInt16 d) { return d == 0 || d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 32; }

// Bit 2 of the mode inverts the source first and the low two bits choose the rule; higher bits
// have no effect. With srcXor a black source gives d ^ 0xFFFFFF, the inverse of d.
UInt32 Combine(SInt16 mode, UInt32 s, UInt32 d, UInt32 bg) {
  if (mode & 4) s ^= kWhitePixel;
  switch (mode & 3) {
    case srcCopy: return s;
    case srcOr: return s != kWhitePixel ? s : d;
    case srcXor: return d ^ (s ^ kWhitePixel);
    default: return s != kWhitePixel ? bg : d;  // srcBic
  }
}

// The glyphs of a buffer rectangle mapped into another, scaled like the pixels.
struct GlyphMap {
  SInt32 sl, st, sw, sh, dl, dt, dw, dh;
  void Map(Glyph* g) const {
    // Multiplies in 64 bits before dividing, to keep precision. With sl 10, sw 20, dl 0 and dw 40,
    // an anchor at h 15 lands at 10. CopyBits has already turned away empty rectangles, so sw and
    // sh are never zero here.
    g->h = dl + SInt32(SInt64(g->h - sl) * dw / sw);
    g->v = dt + SInt32(SInt64(g->v - st) * dh / sh);
  }
};
}  // namespace

QDErr NewGWorld(GWorldPtr* offscreenGWorld, SInt16 pixelDepth, const Rect* boundsRect, CTabHandle, GDHandle,
                GWorldFlags) {
  if (!offscreenGWorld) return paramErr;
  *offscreenGWorld = nullptr;
  if (!boundsRect || boundsRect->left >= boundsRect->right || boundsRect->top >= boundsRect->bottom) return paramErr;
  if (!KnownDepth(pixelDepth)) return cDepthErr;
  SInt32 width = SInt32(boundsRect->right) - boundsRect->left;
  SInt32 height = SInt32(boundsRect->bottom) - boundsRect->top;
  // Tested on 32-bit values, since two 16-bit edges can lie 65535 apart, and before the sides are
  // narrowed to SInt16 below.
  if (width > kMaxCanvasSide || height > kMaxCanvasSide || SInt64(width) * height > kMaxCanvasPixels) {
    return memFullErr;
  }
  CGrafPtr port = CreateNewPort();
  SetPortCanvasSize(port, SInt16(width), SInt16(height));
  // Local coordinates are the bounds: move the origin there.
  GrafPtr saved;
  // SetOrigin acts on the current port, so the new port is current just for that call and the
  // caller's is then put back.
  GetPort(&saved);
  SetPort(port);
  SetOrigin(boundsRect->left, boundsRect->top);
  SetPort(saved);
  SInt16 depth = pixelDepth == 0 ? 32 : pixelDepth;
  port->portPixMap.pixelSize = depth;
  port->device = NewOffscreenDevice(depth, *boundsRect);
  *offscreenGWorld = port;
  return noErr;
}

void DisposeGWorld(GWorldPtr offscreenWorld) {
  if (!offscreenWorld) return;
  DisposeOffscreenDevice(offscreenWorld->device);
  DisposePort(offscreenWorld);
}

void GetGWorld(CGrafPtr* port, GDHandle* gdh) {
  if (port) GetPort(port);
  if (gdh) *gdh = GetGDevice();
}

void SetGWorld(CGrafPtr port, GDHandle gdh) {
  SetPort(port);
  // A port with its own device uses that and ignores gdh; with neither, the current device stays.
  if (port && port->device) {
    SetGDevice(port->device);
  } else if (gdh) {
    SetGDevice(gdh);
  }
}

GDHandle GetGWorldDevice(GWorldPtr offscreenWorld) { return offscreenWorld ? offscreenWorld->device : nullptr; }
PixMapHandle GetGWorldPixMap(GWorldPtr offscreenWorld) { return GetPortPixMap(offscreenWorld); }
Boolean LockPixels(PixMapHandle pm) { return pm != nullptr; }
void UnlockPixels(PixMapHandle) {}

void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect, SInt16 mode,
              RgnHandle maskRgn) {
  if (!srcBits || !dstBits || !srcRect || !dstRect || !srcBits->owner || !dstBits->owner) return;
  GrafPort* src = srcBits->owner;
  GrafPort* dst = dstBits->owner;
  if (src->canvas.pixels.empty() || dst->canvas.pixels.empty()) return;
  SInt32 sw = SInt32(srcRect->right) - srcRect->left, sh = SInt32(srcRect->bottom) - srcRect->top;
  SInt32 dw = SInt32(dstRect->right) - dstRect->left, dh = SInt32(dstRect->bottom) - dstRect->top;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;

  // The destination area in its buffer's coordinates.
  SInt32 dox = dst->portPixMap.bounds.left, doy = dst->portPixMap.bounds.top;
  SInt32 sox = src->portPixMap.bounds.left, soy = src->portPixMap.bounds.top;
  rgn::Bands shape = painter::RectBands(*dstRect);
  if (maskRgn) shape = rgn::Combine(shape, painter::BandsOf(maskRgn), rgn::Op::kSect);
  GrafPtr current;
  GetPort(&current);
  rgn::Bands area;
  // Any other port's area is shifted to buffer coordinates and cut to the buffer, so that the
  // pixel indexes below stay in range.
  if (dst == current) {
    area = painter::DrawableArea(dst, shape);
  } else {
    area = rgn::Combine(rgn::Offset(shape, -dox, -doy), rgn::FromRect(0, 0, dst->canvas.width, dst->canvas.height),
                        rgn::Op::kSect);
  }
  if (area.empty()) return;

  // Source rectangle in its buffer; pixels outside the buffer read as white.
  SInt32 sl = SInt32(srcRect->left) - sox, st = SInt32(srcRect->top) - soy;
  SInt32 dl = SInt32(dstRect->left) - dox, dt = SInt32(dstRect->top) - doy;
  // Read the source first: it may be the destination.
  auto srcPixel = [&](SInt32 x, SInt32 y) -> UInt32 {
    if (x < 0 || y < 0 || x >= src->canvas.width || y >= src->canvas.height) return kWhitePixel;
    return src->canvas.pixels[size_t(y) * size_t(src->canvas.width) + size_t(x)];
  };
  // Holds every pixel read until the reading is done; writing at once would let an overlapping
  // copy within one port read pixels it had just changed.
  std::vector<std::pair<size_t, UInt32>> writes;
  for (const RgnBand& band : area) {
    for (SInt32 y = band.top; y < band.bottom; ++y) {
      // Scaling takes one source pixel per destination pixel, rounding down: from 2 rows to 4,
      // offsets 0, 1, 2, 3 read rows 0, 0, 1, 1.
      SInt32 sy = st + SInt32(SInt64(y - dt) * sh / dh);
      // Walls pair up as the left and right edges of a span, the right edge excluded.
      for (size_t k = 0; k + 1 < band.walls.size(); k += 2) {
        for (SInt32 x = band.walls[k]; x < band.walls[k + 1]; ++x) {
          SInt32 sx = sl + SInt32(SInt64(x - dl) * sw / dw);
          writes.emplace_back(size_t(y) * size_t(dst->canvas.width) + size_t(x), srcPixel(sx, sy));
        }
      }
    }
  }
  UInt32 bg = PixelOf(dst->rgbBkColor);
  for (const auto& [index, s] : writes) {
    UInt32& d = dst->canvas.pixels[index];
    d = Combine(mode, s, d, bg);
  }
  for (const RgnBand& band : area) dst->canvas.MarkChanged(band.walls.front(), band.top, band.walls.back(), band.bottom);

  // Glyphs: copies of the source's, placed where their anchors land.
  std::vector<Glyph> moving = src->canvas.glyphs.In(sl, st, sl + sw, st + sh);
  if ((mode & 3) == srcCopy) dst->canvas.glyphs.ClearIn(area);
  GlyphMap map{sl, st, sw, sh, dl, dt, dw, dh};
  for (Glyph g : moving) {
    map.Map(&g);
    // A glyph is judged by its anchor alone: if that lands outside the area, the glyph is not
    // copied.
    if (rgn::Contains(area, g.h, g.v)) dst->canvas.glyphs.Put(g);
  }
}

void ScrollRect(const Rect* r, SInt16 dh, SInt16 dv, RgnHandle updateRgn) {
  // Emptied first, so that the early returns below report nothing uncovered.
  if (updateRgn) SetEmptyRgn(updateRgn);
  GrafPtr port;
  GetPort(&port);
  if (!r) return;
  rgn::Bands area = painter::DrawableArea(port, painter::RectBands(*r));
  if (area.empty()) return;
  SInt32 ox = port->portPixMap.bounds.left, oy = port->portPixMap.bounds.top;
  // For an area from 0 to 100 across and dh 10, landed is 10 to 100 and uncovered 0 to 10; what
  // moves past 100 is lost.
  rgn::Bands landed = rgn::Combine(area, rgn::Offset(area, dh, dv), rgn::Op::kSect);
  rgn::Bands uncovered = rgn::Combine(area, landed, rgn::Op::kDiff);
  PortCanvas& c = port->canvas;
  std::vector<Glyph> glyphs = c.glyphs.Take(area);
  // A copy of the area's box only: the work follows the rectangle, not the buffer.
  Rect box = rgn::Bounds(area);
  SInt32 bw = box.right - box.left;
  std::vector<UInt32> before(size_t(bw) * size_t(box.bottom - box.top));
  for (SInt32 y = box.top; y < box.bottom; ++y) {
    std::copy_n(&c.pixels[size_t(y) * size_t(c.width) + size_t(box.left)], bw,
                &before[size_t(y - box.top) * size_t(bw)]);
  }
  for (const RgnBand& band : landed) {
    for (SInt32 y = band.top; y < band.bottom; ++y) {
      for (size_t k = 0; k + 1 < band.walls.size(); k += 2) {
        for (SInt32 x = band.walls[k]; x < band.walls[k + 1]; ++x) {
          // The pixel comes from (x - dh, y - dv), which lies in the copied box because landed is
          // part of the shifted area.
          c.pixels[size_t(y) * size_t(c.width) + size_t(x)] =
              before[size_t(y - dv - box.top) * size_t(bw) + size_t(x - dh - box.left)];
        }
      }
    }
    c.MarkChanged(band.walls.front(), band.top, band.walls.back(), band.bottom);
  }
  // Erase what was uncovered, in local coordinates as drawing calls take them.
  rgn::Bands uncoveredLocal = rgn::Offset(uncovered, ox, oy);
  painter::Paint(port, uncoveredLocal, painter::Background(port), patCopy);
  for (Glyph g : glyphs) {
    g.h += dh;
    g.v += dv;
    if (rgn::Contains(landed, g.h, g.v)) c.glyphs.Put(g);
  }
  if (updateRgn) rgn::Assign(updateRgn, uncoveredLocal);
}
