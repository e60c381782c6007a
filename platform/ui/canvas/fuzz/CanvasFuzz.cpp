// Bytes into a sequence of canvas calls with extreme arguments: any 16-bit
// coordinates, origins near the edges of the plane, inverted rectangles,
// huge pens, many-band regions, long and malformed text. The sanitizers
// catch any write outside a buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/Offscreen.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"

namespace {

// Hands out the input byte by byte. Past the end Byte answers 0, so a call whose arguments run
// over the end still gets values.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  // Mostly extremes and small values, sometimes anything.
  SInt16 Coord() {
    static const SInt16 kPicks[] = {-32768, -32767, -1, 0, 1, 7, 8, 15, 16, 63, 64, 100, 32766, 32767};
    uint8_t k = Byte();
    // Each of the 14 picks has eight of the 256 byte values; for example k = 17 gives kPicks[3],
    // which is 0. From k = 112 up, two more bytes make a free 16-bit value.
    if (k < 14 * 8) return kPicks[k % 14];
    return SInt16(uint16_t(Byte() << 8 | Byte()));
  }
  // The edges are not sorted, so right may be less than left and bottom less than top.
  Rect R() {
    Rect r;
    r.top = Coord();
    r.left = Coord();
    r.bottom = Coord();
    r.right = Coord();
    return r;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  CGrafPtr port = CreateNewPort();
  // The canvas is 1 to 96 wide and 1 to 64 high, never empty.
  SetPortCanvasSize(port, SInt16(1 + in.Byte() % 96), SInt16(1 + in.Byte() % 64));
  GWorldPtr world = nullptr;
  Rect wb{0, 0, 24, 40};
  NewGWorld(&world, 32, &wb, nullptr, nullptr, 0);
  SetPort(port);
  RgnHandle a = NewRgn(), b = NewRgn();
  Pattern pat;
  GetQDGlobalsGray(&pat);
  // Each step takes a rectangle and a selector even where the case does not use r, so the input
  // runs down; the limit of 64 steps bounds the time of a long one.
  for (int step = 0; step < 64 && in.pos < in.size; ++step) {
    Rect r = in.R();
    switch (in.Byte() % 24) {
      case 0: SetOrigin(in.Coord(), in.Coord()); break;
      case 1: ClipRect(&r); break;
      case 2: PenSize(in.Coord(), in.Coord()); break;
      case 3: PenMode(SInt16(in.Byte() % 64)); break;
      case 4: MoveTo(in.Coord(), in.Coord()); LineTo(in.Coord(), in.Coord()); break;
      case 5: FrameRect(&r); break;
      case 6: PaintRect(&r); InvertRect(&r); break;
      case 7: FillRect(&r, &pat); EraseRect(&r); break;
      case 8: FrameRoundRect(&r, in.Coord(), in.Coord()); break;
      case 9: PaintRoundRect(&r, in.Coord(), in.Coord()); break;
      case 10: {
        // b holds just the new rectangle while a is both operand and result, so a gathers bands
        // over the steps for the region, clip and copy cases.
        RectRgn(b, &r);
        switch (in.Byte() % 4) {
          case 0: UnionRgn(a, b, a); break;
          case 1: DiffRgn(a, b, a); break;
          case 2: XorRgn(a, b, a); break;
          default: SectRgn(a, b, a); break;
        }
        break;
      }
      case 11: OffsetRgn(a, in.Coord(), in.Coord()); break;
      // The remainder keeps each inset within -199 to 199; -32768 becomes -168.
      case 12: InsetRgn(a, SInt16(in.Coord() % 200), SInt16(in.Coord() % 200)); break;
      case 13: FrameRgn(a); PaintRgn(a); InvertRgn(a); break;
      case 14: SetClip(a); break;
      case 15: {
        Str255 s;
        // A length of 255 fills the Str255 to its last byte.
        s[0] = in.Byte();
        for (int i = 1; i <= s[0]; ++i) s[i] = in.Byte();
        MoveTo(in.Coord(), in.Coord());
        DrawString(s);
        TruncString(in.Coord(), s, in.Byte() & 1 ? truncMiddle : truncEnd);
        break;
      }
      case 16: {
        UniChar u[64];
        size_t n = in.Byte() % 64;
        for (size_t i = 0; i < n; ++i) u[i] = UniChar(in.Byte() << 8 | in.Byte());
        DrawUnicodeText(u, n, nullptr);
        break;
      }
      case 17: {
        RgnHandle update = NewRgn();
        ScrollRect(&r, in.Coord(), in.Coord(), update);
        DisposeRgn(update);
        break;
      }
      case 18:
        if (world) {
          Rect d = in.R();
          CopyBits(GetPortBitMapForCopyBits(world), GetPortBitMapForCopyBits(port), &r, &d,
                   SInt16(in.Byte() % 8), in.Byte() & 1 ? a : nullptr);
        }
        break;
      case 19: {
        ThemeButtonDrawInfo info{ThemeDrawState(in.Byte() % 9), ThemeButtonValue(in.Byte() % 3), 1};
        DrawThemeButton(&r, ThemeButtonKind(in.Byte() % 16), &info, nullptr, nullptr, nullptr, 0);
        DrawThemeFocusRect(&r, in.Byte() & 1);
        DrawThemeEditTextFrame(&r, 1);
        break;
      }
      case 20: {
        Fixed w = Fixed(uint32_t(in.Byte()) << 16);
        SInt32 offset = 1;
        char text[32];
        for (char& c : text) c = char(in.Byte());
        // Start and end go up to 39, past the 32 bytes and in either order, to reach the clamps.
        // The offset of 1 says that the run starts the line.
        StyledLineBreak(text, 32, in.Byte() % 40, in.Byte() % 40, 0, &w, &offset);
        break;
      }
      case 21: cellsampler::TakeChanges(port); break;
      case 22: LMSetHiliteMode(0); InvertRect(&r); break;
      default: TextFace(StyleParameter(in.Byte())); break;
    }
  }
  DisposeRgn(a);
  DisposeRgn(b);
  // The current port is let go before it is disposed of, so that no later call draws through a
  // dead port.
  SetPort(nullptr);
  DisposeGWorld(world);
  DisposePort(port);
  return 0;
}
