/*
 * Holds the drawing state of ports and the buffer each one paints into. Most calls act on the
 * current port, which Cur supplies, falling back to a shared screen port when none is set. Three
 * coordinate systems meet here: local ones, set by the origin; buffer ones, which are local minus
 * portPixMap.bounds; and global ones, reached through globalTopLeft. Sizing a canvas rebuilds the
 * buffer, its cell table and the visible region, so a visible region must be set after it. The
 * hilite flag and colour are global, not per port.
 */
#include "platform/ui/canvas/Ports.h"

#include <algorithm>

#include "platform/ui/canvas/Painter.h"
#include "platform/ui/canvas/Regions.h"

namespace {
constexpr Pattern kBlack{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr Pattern kWhite{{0, 0, 0, 0, 0, 0, 0, 0}};
constexpr Pattern kGray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
constexpr Pattern kLightGray{{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}};
constexpr Pattern kDarkGray{{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}};

// Made on first use and held by pointer, so no destructor runs for it at program exit.
GrafPort& Screen() {
  static GrafPort* screen = [] {
    auto* p = new GrafPort;
    p->portRect = Rect{0, 0, 32767, 32767};
    return p;
  }();
  return *screen;
}
GrafPtr gCurrent = nullptr;

GrafPort* Cur() { return gCurrent ? gCurrent : &Screen(); }

// A set hilite bit means no request is pending, which is the starting state.
UInt8 gHiliteMode = 0xFF;
RGBColor gHiliteRGB = kDefaultHiliteRGB;

void SetWideOpen(RgnHandle rgn) { SetRectRgn(rgn, -32768, -32768, 32767, 32767); }
}  // namespace

// Takes buffer pixels with right and bottom exclusive, cuts them to the canvas and flags each 8 x
// 16 cell they meet. A one-pixel change at (9, 20) flags column 1, row 1, which is index
// cellsAcross + 1.
void PortCanvas::MarkChanged(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom, UInt8 what) {
  left = std::max<SInt32>(left, 0);
  top = std::max<SInt32>(top, 0);
  right = std::min(right, width);
  bottom = std::min(bottom, height);
  if (left >= right || top >= bottom) return;
  const bool pixels = what & kPixelsChanged;
  // The - 1 keeps an edge that ends exactly on a cell border out of the next cell: a bottom of 32
  // stops at row 31 / 16 = 1.
  for (SInt32 cy = top / 16; cy <= (bottom - 1) / 16; ++cy) {
    UInt8 rowWhat = what;
    // The reach flags tell that changed pixels lie within kCellSampleReach of that side of the
    // cell. A change that started in an earlier cell row passes this test as well. Glyph-only
    // changes carry no reach flags.
    if (pixels && top < cy * 16 + kCellSampleReach) rowWhat |= kReachesUp;
    if (pixels && bottom > cy * 16 + 16 - kCellSampleReach) rowWhat |= kReachesDown;
    for (SInt32 cx = left / 8; cx <= (right - 1) / 8; ++cx) {
      UInt8 cellWhat = rowWhat;
      if (pixels && left < cx * 8 + kCellSampleReach) cellWhat |= kReachesLeft;
      if (pixels && right > cx * 8 + 8 - kCellSampleReach) cellWhat |= kReachesRight;
      UInt32 index = UInt32(cy * cellsAcross + cx);
      // A cell is queued only while its flags are zero, which keeps the list free of duplicates.
      // Code that empties the list must zero these flags too, or the cells will not be queued
      // again.
      if (!cellChanged[index]) changedCells.push_back(index);
      cellChanged[index] |= cellWhat;
    }
  }
}

// The master pointer and the pixel map's owner point into this very object, so a port must stay at
// one address and must not be copied.
GrafPort::GrafPort() : portPixMapMaster(&portPixMap), visRgn(NewRgn()), clipRgn(NewRgn()) {
  SetWideOpen(visRgn);
  SetWideOpen(clipRgn);
  pnPat = kBlack;
  bkPat = kWhite;
  portPixMap.owner = this;
  portPixMap.pixelType = 16;
  portPixMap.pixelSize = 32;
  portPixMap.cmpCount = 3;
  portPixMap.cmpSize = 8;
}

GrafPort::~GrafPort() {
  // Without this Cur would go on returning the deleted port; now drawing falls back to the screen
  // port.
  if (gCurrent == this) gCurrent = nullptr;
  DisposeRgn(visRgn);
  DisposeRgn(clipRgn);
  DisposePixPat(bkPixPat);
}

GrafPtr ScreenPort() { return &Screen(); }

void GetPort(GrafPtr* port) {
  if (port) *port = Cur();
}

// Null is allowed and selects the screen port. The port is not owned, so its creator still
// disposes of it.
void SetPort(GrafPtr port) { gCurrent = port; }

// Renames the top-left corner to (h, v) without moving pixels. Moving portRect.left from 0 to 20
// also moves bounds.left from 0 to 20, so local x 25 now means buffer column 5. The clip region is
// local and keeps its numbers, so it covers other pixels afterwards.
void SetOrigin(SInt16 h, SInt16 v) {
  GrafPort* p = Cur();
  SInt32 dh = SInt32(h) - p->portRect.left;
  SInt32 dv = SInt32(v) - p->portRect.top;
  Rect& r = p->portRect;
  // The far edges are worked out first because they need the old left and top.
  r.right = SInt16(r.right - r.left + h);
  r.bottom = SInt16(r.bottom - r.top + v);
  r.left = h;
  r.top = v;
  p->portPixMap.bounds.left = SInt16(p->portPixMap.bounds.left + dh);
  p->portPixMap.bounds.top = SInt16(p->portPixMap.bounds.top + dv);
  p->portPixMap.bounds.right = SInt16(p->portPixMap.bounds.right + dh);
  p->portPixMap.bounds.bottom = SInt16(p->portPixMap.bounds.bottom + dv);
}

// With the port at global 100 and portRect.left = 20, global h 150 becomes 150 - 100 + 20 = 70.
// LocalToGlobal undoes exactly this, and both depend on the current port.
void GlobalToLocal(Point* pt) {
  GrafPort* p = Cur();
  pt->h = SInt16(pt->h - p->globalTopLeft.h + p->portRect.left);
  pt->v = SInt16(pt->v - p->globalTopLeft.v + p->portRect.top);
}

void LocalToGlobal(Point* pt) {
  GrafPort* p = Cur();
  pt->h = SInt16(pt->h - p->portRect.left + p->globalTopLeft.h);
  pt->v = SInt16(pt->v - p->portRect.top + p->globalTopLeft.v);
}

CGrafPtr CreateNewPort() { return new GrafPort; }

void DisposePort(CGrafPtr port) { delete port; }

// Replaces the canvas with a white one, dropping its glyphs and pending changes. A size that is
// refused answers false but still leaves the port with an empty canvas, not the earlier one.
bool SetPortCanvasSize(CGrafPtr port, SInt16 width, SInt16 height) {
  if (!port) return false;
  PortCanvas& c = port->canvas;
  c = PortCanvas();
  port->portPixMap.baseAddr = nullptr;
  port->portPixMap.rowBytes = 0;
  bool ok = width > 0 && height > 0 && width <= kMaxCanvasSide && height <= kMaxCanvasSide &&
            SInt64(width) * height <= kMaxCanvasPixels;
  if (!ok) width = height = 0;
  c.width = width;
  c.height = height;
  c.pixels.assign(size_t(width) * size_t(height), 0xFFFFFF);
  // Rounded up so that a partial cell at the edge counts: 100 x 100 pixels need 13 x 7 cells.
  c.cellsAcross = (width + 7) / 8;
  c.cellsDown = (height + 15) / 16;
  c.cellChanged.assign(size_t(c.cellsAcross) * size_t(c.cellsDown), 0);
  // Needs the size and the cell table set above; it queues the whole new canvas.
  c.MarkChanged(0, 0, width, height);
  port->portRect = Rect{0, 0, height, width};
  port->portPixMap.bounds = port->portRect;
  // Points into the pixel vector, so it goes stale when the canvas is sized again or the port is
  // disposed of.
  port->portPixMap.baseAddr = reinterpret_cast<Ptr>(c.pixels.data());
  // The top bit marks a pixel map, and the length must fit in 14 bits. A width of 640 gives 2560 |
  // 0x8000; from 4096 pixels on, the field is 0 and cannot be used as a stride.
  port->portPixMap.rowBytes = width * 4 <= 0x3FFF ? SInt16((width * 4) | 0x8000) : 0;
  SetRectRgn(port->visRgn, 0, 0, width, height);
  return ok;
}

// Gives a port of width x height a buffer for just the part of it inside area. For a port 200 wide
// and an area from 150 to 250, the buffer is 50 wide, bounds run from 150 to 200 and portRect
// still runs from 0 to 200.
bool SetPortCanvasArea(CGrafPtr port, SInt16 width, SInt16 height, const Rect& area) {
  if (!port) return false;
  width = std::max<SInt16>(width, 0);
  height = std::max<SInt16>(height, 0);
  Rect cut{std::max<SInt16>(area.top, 0), std::max<SInt16>(area.left, 0), std::min(area.bottom, height),
           std::min(area.right, width)};
  if (cut.right <= cut.left || cut.bottom <= cut.top) cut = Rect{0, 0, 0, 0};
  const bool ok = SetPortCanvasSize(port, SInt16(cut.right - cut.left), SInt16(cut.bottom - cut.top));
  // Must follow SetPortCanvasSize, which sets both rectangles to the buffer's own size.
  port->portRect = Rect{0, 0, height, width};
  port->portPixMap.bounds = ok ? cut : Rect{0, 0, 0, 0};
  return ok;
}

Rect* GetPortBounds(CGrafPtr port, Rect* rect) {
  if (rect) *rect = port ? port->portRect : Rect{0, 0, 0, 0};
  return rect;
}

// The port keeps its visible region in buffer coordinates, so that moving the
// origin never cuts it; callers see it in local coordinates.
RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn) {
  if (port && visRgn) {
    rgn::Assign(visRgn, rgn::Offset(painter::BandsOf(port->visRgn), port->portPixMap.bounds.left,
                                    port->portPixMap.bounds.top));
  }
  return visRgn;
}

// Converts with the bounds in force now, so the origin and buffer area should be in place before
// the call.
void SetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn) {
  if (port && visRgn) {
    rgn::Assign(port->visRgn, rgn::Offset(painter::BandsOf(visRgn), -SInt32(port->portPixMap.bounds.left),
                                          -SInt32(port->portPixMap.bounds.top)));
  }
}

RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle clipRgn) {
  if (port && clipRgn) CopyRgn(port->clipRgn, clipRgn);
  return clipRgn;
}

// Hands out a pointer into the port itself: the caller must not free it, and it ends with the
// port.
PixMapHandle GetPortPixMap(CGrafPtr port) { return port ? &port->portPixMapMaster : nullptr; }

const BitMap* GetPortBitMapForCopyBits(CGrafPtr port) { return port ? &port->portPixMap : nullptr; }

void GetClip(RgnHandle rgn) { CopyRgn(Cur()->clipRgn, rgn); }
void SetClip(RgnHandle rgn) { CopyRgn(rgn, Cur()->clipRgn); }
void ClipRect(const Rect* r) { RectRgn(Cur()->clipRgn, r); }

void QDFlushPortBuffer(CGrafPtr, RgnHandle) {}

// Resets size, mode and pattern but leaves the pen where it is.
void PenNormal() {
  GrafPort* p = Cur();
  p->pnSize = Point{1, 1};
  p->pnMode = patCopy;
  p->pnPat = kBlack;
}

// Point holds v before h, hence height first.
void PenSize(SInt16 width, SInt16 height) { Cur()->pnSize = Point{height, width}; }
void PenMode(SInt16 mode) { Cur()->pnMode = mode; }
void PenPat(const Pattern* pat) {
  if (pat) Cur()->pnPat = *pat;
}

void GetPenState(PenState* state) {
  if (!state) return;
  GrafPort* p = Cur();
  *state = PenState{p->pnLoc, p->pnSize, p->pnMode, p->pnPat};
}

void SetPenState(const PenState* state) {
  if (!state) return;
  GrafPort* p = Cur();
  p->pnLoc = state->pnLoc;
  p->pnSize = state->pnSize;
  p->pnMode = state->pnMode;
  p->pnPat = state->pnPat;
}

void GetPen(Point* pt) {
  if (pt) *pt = Cur()->pnLoc;
}

void MoveTo(SInt16 h, SInt16 v) { Cur()->pnLoc = Point{v, h}; }
void Move(SInt16 dh, SInt16 dv) {
  Point& p = Cur()->pnLoc;
  p.h = SInt16(p.h + dh);
  p.v = SInt16(p.v + dv);
}

Pattern* GetQDGlobalsBlack(Pattern* pat) {
  if (pat) *pat = kBlack;
  return pat;
}
Pattern* GetQDGlobalsWhite(Pattern* pat) {
  if (pat) *pat = kWhite;
  return pat;
}
Pattern* GetQDGlobalsGray(Pattern* pat) {
  if (pat) *pat = kGray;
  return pat;
}
Pattern* GetQDGlobalsLightGray(Pattern* pat) {
  if (pat) *pat = kLightGray;
  return pat;
}
Pattern* GetQDGlobalsDarkGray(Pattern* pat) {
  if (pat) *pat = kDarkGray;
  return pat;
}

void BackPat(const Pattern* pat) {
  if (!pat) return;
  GrafPort* p = Cur();
  p->bkPat = *pat;
  // A coloured pixel pattern would win over bkPat in painter::Background, so it has to go for the
  // new pattern to show.
  DisposePixPat(p->bkPixPat);
  p->bkPixPat = nullptr;
}

PixPatHandle NewPixPat() {
  auto* pp = new PixPat{};
  pp->patType = kOldPixPat;
  std::fill(std::begin(pp->pixels), std::end(pp->pixels), 0xFFFFFF);
  return new PixPatPtr(pp);
}

void DisposePixPat(PixPatHandle pp) {
  if (!pp) return;
  delete *pp;
  delete pp;
}

// Copies the contents, not the pointer, so each handle keeps its own record and both must be
// disposed of.
void CopyPixPat(PixPatHandle src, PixPatHandle dst) {
  if (src && dst && src != dst) **dst = **src;
}

void MakeRGBPat(PixPatHandle pp, const RGBColor* color) {
  if (!pp || !color) return;
  (*pp)->patType = kRGBPixPat;
  (*pp)->pat1Data = kBlack;
  std::fill(std::begin((*pp)->pixels), std::end((*pp)->pixels), PixelOf(*color));
}

// The port keeps its own copy, made on first need, so the caller may change or dispose of pp
// afterwards.
void BackPixPat(PixPatHandle pp) {
  if (!pp) return;
  GrafPort* p = Cur();
  if (!p->bkPixPat) p->bkPixPat = NewPixPat();
  CopyPixPat(pp, p->bkPixPat);
  // For an old-style pattern the painter ignores the pixels and draws bkPat, so the bits must be
  // carried over.
  if ((*pp)->patType == kOldPixPat) p->bkPat = (*pp)->pat1Data;
}

// Fills a pattern the caller already owns. When the port has only a bit pattern, the pixels in pp
// are left untouched and do not describe the background.
PixPatHandle GetPortBackPixPat(CGrafPtr port, PixPatHandle pp) {
  if (!port || !pp) return pp;
  if (port->bkPixPat) {
    CopyPixPat(port->bkPixPat, pp);
  } else {
    (*pp)->patType = kOldPixPat;
    (*pp)->pat1Data = port->bkPat;
  }
  return pp;
}

void RGBForeColor(const RGBColor* color) {
  if (color) Cur()->rgbFgColor = *color;
}
void RGBBackColor(const RGBColor* color) {
  if (color) Cur()->rgbBkColor = *color;
}
void GetForeColor(RGBColor* color) {
  if (color) *color = Cur()->rgbFgColor;
}
void GetBackColor(RGBColor* color) {
  if (color) *color = Cur()->rgbBkColor;
}

namespace {
RGBColor ClassicColor(SInt32 color) {
  switch (color) {
    case whiteColor: return {0xFFFF, 0xFFFF, 0xFFFF};
    case yellowColor: return {0xFFFF, 0xFFFF, 0};
    case magentaColor: return {0xFFFF, 0, 0xFFFF};
    case redColor: return {0xFFFF, 0, 0};
    case cyanColor: return {0, 0xFFFF, 0xFFFF};
    case greenColor: return {0, 0xFFFF, 0};
    case blueColor: return {0, 0, 0xFFFF};
    // Black, and also any number that is not a classic colour.
    default: return {0, 0, 0};
  }
}
}  // namespace

void ForeColor(SInt32 color) { Cur()->rgbFgColor = ClassicColor(color); }
void BackColor(SInt32 color) { Cur()->rgbBkColor = ClassicColor(color); }

UInt8 LMGetHiliteMode() { return gHiliteMode; }
void LMSetHiliteMode(UInt8 mode) { gHiliteMode = mode; }
void LMGetHiliteRGB(RGBColor* color) {
  if (color) *color = gHiliteRGB;
}
void LMSetHiliteRGB(const RGBColor* color) {
  if (color) gHiliteRGB = *color;
}

void TextFont(SInt16 font) { Cur()->txFont = font; }
void TextSize(SInt16 size) { Cur()->txSize = size; }
void TextFace(StyleParameter face) { Cur()->txFace = Style(face); }
void TextMode(SInt16 mode) { Cur()->txMode = mode; }
SInt16 GetPortTextFont(CGrafPtr port) { return port ? port->txFont : 0; }
SInt16 GetPortTextSize(CGrafPtr port) { return port ? port->txSize : 0; }
Style GetPortTextFace(CGrafPtr port) { return port ? port->txFace : Style(normal); }
SInt16 GetPortTextMode(CGrafPtr port) { return port ? port->txMode : SInt16(srcOr); }

// Takes local coordinates: with bounds.left = 150, h = 160 reads column 10. Points outside the
// buffer give 0xFFFFFFFF, which differs from white, 0xFFFFFF.
UInt32 GetPortPixel(CGrafPtr port, SInt16 h, SInt16 v) {
  if (!port) return 0xFFFFFFFF;
  SInt32 x = SInt32(h) - port->portPixMap.bounds.left;
  SInt32 y = SInt32(v) - port->portPixMap.bounds.top;
  const PortCanvas& c = port->canvas;
  if (x < 0 || y < 0 || x >= c.width || y >= c.height) return 0xFFFFFFFF;
  return c.pixels[size_t(y) * size_t(c.width) + size_t(x)];
}

namespace painter {
// A cleared bit is the request. Setting it again here means one request turns a single invert into
// a hilite, and the next is a plain invert unless the bit is cleared anew.
bool TakeHiliteRequest() {
  if (gHiliteMode & (1 << hiliteBit)) return false;
  gHiliteMode |= (1 << hiliteBit);
  return true;
}
UInt32 HiliteColor() { return PixelOf(gHiliteRGB); }
}  // namespace painter
