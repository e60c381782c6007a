// Graphics ports: a port's rectangle in its local coordinates, where its
// top-left corner lies on the screen, and the drawing state the suite relies
// on (visible and clip regions, pen, patterns, colours, text state) over an
// off-screen buffer of 32-bit RGB pixels. The current port starts as the
// screen's port (local equals global), which has no buffer: drawing there
// only moves the pen.
//
// Clipping: every call draws only where the shape, the port's visible
// region, its clip region and its buffer meet, whatever its coordinates.
// Patterns are aligned to the buffer (pixel (0, 0) starts every pattern).
#pragma once

#include <vector>

#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/canvas/QuickDrawTypes.h"

struct GDevice;

// The pixels behind a port, with the cells changed since the cell sampler
// last looked (cells of 8 x 16 pixels, see CellSampler.h).
struct PortCanvas {
  SInt32 width = 0;
  SInt32 height = 0;
  std::vector<UInt32> pixels;  // row-major 0x00RRGGBB
  GlyphPlane glyphs;
  SInt32 cellsAcross = 0;
  SInt32 cellsDown = 0;
  // What changed in each cell: its pixels, or only its glyphs. A cell's
  // sample reads pixels up to kCellSampleReach beyond its edges: changed
  // pixels that near an edge are marked as reaching the neighbour there.
  enum : UInt8 {
    kPixelsChanged = 1,
    kGlyphsChanged = 2,
    kReachesLeft = 4,
    kReachesRight = 8,
    kReachesUp = 16,
    kReachesDown = 32,
  };
  static constexpr SInt32 kCellSampleReach = 3;
  std::vector<UInt8> cellChanged;
  std::vector<UInt32> changedCells;  // indexes of the cells marked in cellChanged
  // Marks the cells touched by [left, right) x [top, bottom) (buffer coordinates).
  void MarkChanged(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom, UInt8 what = kPixelsChanged);
};

struct GrafPort {
  GrafPort();
  ~GrafPort();
  GrafPort(const GrafPort&) = delete;
  GrafPort& operator=(const GrafPort&) = delete;

  Rect portRect{0, 0, 0, 0};  // local coordinates
  Point globalTopLeft{0, 0};  // the screen position of (portRect.left, portRect.top)

  PixMap portPixMap{};         // bounds: the buffer's rectangle in local coordinates
  PixMapPtr portPixMapMaster;  // so that the pixel map has a handle
  PortCanvas canvas;

  RgnHandle visRgn;   // in buffer coordinates (see GetPortVisibleRegion)
  RgnHandle clipRgn;  // in local coordinates
  Point pnLoc{0, 0};
  Point pnSize{1, 1};
  SInt16 pnMode = patCopy;
  Pattern pnPat{};
  Pattern bkPat{};
  PixPatHandle bkPixPat = nullptr;  // the port's copy, when a pixel pattern was set
  RGBColor rgbFgColor{0, 0, 0};
  RGBColor rgbBkColor{0xFFFF, 0xFFFF, 0xFFFF};
  SInt16 txFont = 0;
  Style txFace = normal;
  SInt16 txMode = srcOr;
  SInt16 txSize = 0;
  GDevice** device = nullptr;  // the device of an off-screen world
};
typedef GrafPort* GrafPtr;
typedef GrafPort* CGrafPtr;

void GetPort(GrafPtr* port);
void SetPort(GrafPtr port);
// Moves the current port's local coordinates so that its top-left corner is
// (h, v). The buffer and the visible region move with it; the clip region
// stays in local coordinates. Moving far out and back is exact.
void SetOrigin(SInt16 h, SInt16 v);
void GlobalToLocal(Point* pt);
void LocalToGlobal(Point* pt);
// The screen's port.
GrafPtr ScreenPort();

// A new port with an empty rectangle and no buffer; DisposePort frees it.
CGrafPtr CreateNewPort();
void DisposePort(CGrafPtr port);
// Gives the port a buffer of width x height pixels filled with white; its
// rectangle, pixel map bounds and visible region become (0, 0, height,
// width) and its glyphs are dropped. False when the size is refused (above
// kMaxCanvasSide a side or kMaxCanvasPixels in all); the port then has no buffer.
constexpr SInt32 kMaxCanvasSide = 16384;
constexpr SInt64 kMaxCanvasPixels = SInt64(32) << 20;
bool SetPortCanvasSize(CGrafPtr port, SInt16 width, SInt16 height);
// Gives the port the rectangle (0, 0, height, width) with a white buffer
// behind `area` of it only (cut to the rectangle): the pixel map's bounds
// are the area, drawing elsewhere goes nowhere and reads back as outside
// the buffer. What a window shows of a port larger than the screens. False
// when the area is empty or its size is refused (the port then has no
// buffer, as with SetPortCanvasSize).
bool SetPortCanvasArea(CGrafPtr port, SInt16 width, SInt16 height, const Rect& area);

Rect* GetPortBounds(CGrafPtr port, Rect* rect);
RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn);
void SetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn);
RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle clipRgn);
PixMapHandle GetPortPixMap(CGrafPtr port);
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);
void GetClip(RgnHandle rgn);
void SetClip(RgnHandle rgn);
void ClipRect(const Rect* r);
// Nothing to do for a headless buffer: the sampler reads it when it likes.
void QDFlushPortBuffer(CGrafPtr port, RgnHandle region);

// Pen.
void PenNormal();
void PenSize(SInt16 width, SInt16 height);
void PenMode(SInt16 mode);
void PenPat(const Pattern* pat);
void GetPenState(PenState* state);
void SetPenState(const PenState* state);
void GetPen(Point* pt);
void MoveTo(SInt16 h, SInt16 v);
void Move(SInt16 dh, SInt16 dv);
void LineTo(SInt16 h, SInt16 v);
void Line(SInt16 dh, SInt16 dv);

// The system patterns.
Pattern* GetQDGlobalsBlack(Pattern* pat);
Pattern* GetQDGlobalsWhite(Pattern* pat);
Pattern* GetQDGlobalsGray(Pattern* pat);
Pattern* GetQDGlobalsLightGray(Pattern* pat);
Pattern* GetQDGlobalsDarkGray(Pattern* pat);

// Background patterns. The port keeps its own copy of a pixel pattern.
void BackPat(const Pattern* pat);
PixPatHandle NewPixPat();
void DisposePixPat(PixPatHandle pp);
void CopyPixPat(PixPatHandle src, PixPatHandle dst);
void MakeRGBPat(PixPatHandle pp, const RGBColor* color);
void BackPixPat(PixPatHandle pp);
// Copies the port's background pattern into `pp` (an old-style pattern when
// the port has only BackPat's).
PixPatHandle GetPortBackPixPat(CGrafPtr port, PixPatHandle pp);

// Colours.
enum : SInt32 {
  whiteColor = 30,
  blackColor = 33,
  yellowColor = 69,
  magentaColor = 137,
  redColor = 205,
  cyanColor = 273,
  greenColor = 341,
  blueColor = 409,
};
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* color);
void GetBackColor(RGBColor* color);
void ForeColor(SInt32 color);
void BackColor(SInt32 color);
// The highlight colour and the hilite-mode flag: clearing bit pHiliteBit of
// the mode makes the next InvertRect (or Invert...) swap the background and
// highlight colours instead of inverting; every drawing call sets it again.
enum : UInt8 { pHiliteBit = 0, hiliteBit = 7 };
UInt8 LMGetHiliteMode();
void LMSetHiliteMode(UInt8 mode);
void LMGetHiliteRGB(RGBColor* color);
void LMSetHiliteRGB(const RGBColor* color);
// The system's highlight colour (light blue), what LMGetHiliteRGB starts with.
constexpr RGBColor kDefaultHiliteRGB{0xB3B3, 0xD9D9, 0xFFFF};

// Text state.
void TextFont(SInt16 font);
void TextSize(SInt16 size);
void TextFace(StyleParameter face);
void TextMode(SInt16 mode);
SInt16 GetPortTextFont(CGrafPtr port);
SInt16 GetPortTextSize(CGrafPtr port);
Style GetPortTextFace(CGrafPtr port);
SInt16 GetPortTextMode(CGrafPtr port);

// Platform extras for tests and the front end.
// The pixel at a local point of the port; 0xFFFFFFFF outside the buffer.
UInt32 GetPortPixel(CGrafPtr port, SInt16 h, SInt16 v);
// An RGBColor as a pixel and back (high bytes).
constexpr UInt32 PixelOf(const RGBColor& c) {
  return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
}
constexpr RGBColor ColorOfPixel(UInt32 p) {
  return RGBColor{UInt16(((p >> 16) & 0xFF) * 0x101), UInt16(((p >> 8) & 0xFF) * 0x101),
                  UInt16((p & 0xFF) * 0x101)};
}
