/*
 * Turns picture data into handles the caller owns and draws their bitmaps scaled into the current
 * port. Both ways of making a picture decode first and wrap the result only on success, so a
 * handle always holds a decoded record. Drawing maps the bitmap's place in the frame to the port,
 * then walks the drawable pixels and looks up the source pixel for each.
 */
#include "platform/ui/canvas/Pictures.h"

#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/canvas/Painter.h"
#include "platform/ui/canvas/Ports.h"

namespace {
PicHandle Wrap(Picture decoded, size_t size) {
  // picSize keeps just the low 16 bits, so 70000 bytes reads as 4464. Braces evaluate left to
  // right, so the frame is copied before the record is moved from.
  auto* p = new MacPicture{SInt16(size & 0xFFFF), decoded.frame, std::move(decoded)};
  return new PicPtr(p);
}
}  // namespace

PicHandle GetPicture(SInt16 pictureID) {
  Handle h = GetResource(kPictureType, pictureID);
  if (!h || !*h) return nullptr;
  Picture decoded;
  if (ReadPicture(h, &decoded) != noErr) return nullptr;
  return Wrap(std::move(decoded), size_t(GetHandleSize(h)));
}

PicHandle NewPictureFromData(const UInt8* data, size_t size) {
  Picture decoded;
  if (!data || ReadPicture(data, size, &decoded) != noErr) return nullptr;
  return Wrap(std::move(decoded), size);
}

void KillPicture(PicHandle picture) {
  if (!picture) return;
  delete *picture;
  delete picture;
}

// The handle is one Wrap allocated, not the resource's own, so it is freed in the same way.
void ReleasePicture(PicHandle picture) { KillPicture(picture); }

Rect* QDGetPictureBounds(PicHandle picture, Rect* outRect) {
  if (outRect) *outRect = (picture && *picture) ? (*picture)->picFrame : Rect{0, 0, 0, 0};
  return outRect;
}

void DrawPicture(PicHandle picture, const Rect* dstRect) {
  if (!picture || !*picture || !dstRect) return;
  const Picture& pic = (*picture)->decoded;
  GrafPtr port;
  GetPort(&port);
  bool drawn = false;
  SInt32 fw = SInt32(pic.frame.right) - pic.frame.left, fh = SInt32(pic.frame.bottom) - pic.frame.top;
  SInt32 dw = SInt32(dstRect->right) - dstRect->left, dh = SInt32(dstRect->bottom) - dstRect->top;
  if (pic.hasBitmap && fw > 0 && fh > 0 && dw > 0 && dh > 0) {
    // The bitmap's destination, from frame coordinates to the port's.
    auto mapH = [&](SInt32 h) { return SInt32(dstRect->left) + SInt32(SInt64(h - pic.frame.left) * dw / fw); };
    auto mapV = [&](SInt32 v) { return SInt32(dstRect->top) + SInt32(SInt64(v - pic.frame.top) * dh / fh); };
    // Mapping goes from frame to destination: with a frame 100 wide starting at 0 and a
    // destination 50 wide starting at 10, h = 40 lands at 10 + 40 * 50 / 100 = 30. The 64-bit
    // product matters because two 16-bit extents can multiply past 32 bits.
    SInt32 l = mapH(pic.destRect.left), r = mapH(pic.destRect.right);
    SInt32 t = mapV(pic.destRect.top), b = mapV(pic.destRect.bottom);
    SInt32 sw = SInt32(pic.sourceRect.right) - pic.sourceRect.left;
    SInt32 sh = SInt32(pic.sourceRect.bottom) - pic.sourceRect.top;
    rgn::Bands area = painter::DrawableArea(port, rgn::FromRect(l, t, r, b));
    // The last two tests also keep the divisions by r - l and b - t below from dividing by zero.
    if (!area.empty() && sw > 0 && sh > 0 && r > l && b > t) {
      drawn = true;
      SInt32 ox = port->portPixMap.bounds.left, oy = port->portPixMap.bounds.top;
      PortCanvas& c = port->canvas;
      bool orMode = (pic.mode & 3) == srcOr;
      for (const RgnBand& band : area) {
        for (SInt32 y = band.top; y < band.bottom; ++y) {
          SInt32 sy = pic.sourceRect.top - pic.bitmapBounds.top + SInt32(SInt64(y + oy - t) * sh / (b - t));
          for (size_t k = 0; k + 1 < band.walls.size(); k += 2) {
            for (SInt32 x = band.walls[k]; x < band.walls[k + 1]; ++x) {
              // Measured from the uncut left edge, so clipping hides part of the picture without
              // shifting the rest. With l = 10, r = 30 and sw = 10, local x 15 reads source column
              // 5 * 10 / 20 = 2.
              SInt32 sx = pic.sourceRect.left - pic.bitmapBounds.left + SInt32(SInt64(x + ox - l) * sw / (r - l));
              bool black = pic.bitmap.Pixel(sx, sy);
              if (orMode && !black) continue;
              c.pixels[size_t(y) * size_t(c.width) + size_t(x)] = black ? 0x000000 : 0xFFFFFF;
            }
          }
        }
        c.MarkChanged(band.walls.front(), band.top, band.walls.back(), band.bottom);
      }
      c.glyphs.ClearIn(area);
    }
  }
  // Logged even if nothing was drawn; only a null picture or rectangle leaves no entry.
  DrawLogEntry e{DrawLogKind::kPicture, "DrawPicture", pic.otherContent};
  e.port = port;
  e.rect = *dstRect;
  e.value = drawn ? 1 : 0;
  LogDraw(std::move(e));
}
