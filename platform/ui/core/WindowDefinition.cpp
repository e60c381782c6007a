/*
 * Sorts window definition IDs into a class and attributes, classes into a frame and a layer, and
 * works out the frame's geometry from the content rectangle alone. PartsOf is the single source of
 * the boxes: HitTest asks it where a click fell and DrawFrame where to paint, so the two agree. No
 * state is kept here, and rectangles come back in whatever coordinates the content was given in.
 * The drawing functions borrow the port's pen and foreground colour and put them back before they
 * return.
 */
#include "platform/ui/core/WindowDefinition.h"

#include <algorithm>

#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/FontMetrics.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"

namespace windowdef {

namespace {

constexpr RGBColor kTitleActive{0xDDDD, 0xDDDD, 0xDDDD};
constexpr RGBColor kTitleInactive{0xEEEE, 0xEEEE, 0xEEEE};
constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kLineInactive{0x8888, 0x8888, 0x8888};
constexpr char32_t kEllipsis = U'\u2026';

// A part the window lacks is a zero rectangle, and this is how DrawFrame tells that a box is
// absent.
bool Empty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The right and bottom edges are outside, so neighbouring cells never share a point and a zero
// rectangle holds none. HitTest relies on that to test absent parts without asking first.
bool Inside(const Rect& r, Point p) { return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right; }

// Takes wide integers and narrows at the end, so callers can add and subtract freely. Rect is
// ordered top, left, bottom, right: Cell(8, 0) gives {0, 8, 16, 16}.
Rect Cell(SInt32 left, SInt32 top) {
  return Rect{SInt16(top), SInt16(left), SInt16(top + kCellHeight), SInt16(left + kCellWidth)};
}

// PaintRect uses the current pen, so DrawFrame calls PenNormal before it gets here; only the
// foreground colour is restored.
void Fill(const Rect& r, const RGBColor& color) {
  RGBColor savedFore;
  GetForeColor(&savedFore);
  RGBForeColor(&color);
  PaintRect(&r);
  RGBForeColor(&savedFore);
}

void Frame(const Rect& r, const RGBColor& color) {
  RGBColor savedFore;
  GetForeColor(&savedFore);
  RGBForeColor(&color);
  FrameRect(&r);
  RGBForeColor(&savedFore);
}

// The widest prefix of the title that fits, with an ellipsis when cut.
std::u32string Fitted(const std::u32string& title, SInt32 width) {
  auto widthOf = [](const std::u32string& s) {
    SInt32 w = 0;
    for (char32_t c : s) w += fontmodel::AdvanceOf(c, normal);
    return w;
  };
  if (widthOf(title) <= width) return title;
  // The ellipsis is budgeted at one kAdvance. If that were 8, ten characters of 8 in a width of 40
  // would be cut to four, since 32 + 8 just fits.
  std::u32string cut = title;
  while (!cut.empty() && widthOf(cut) + fontmodel::kAdvance > width) cut.pop_back();
  // When not even the ellipsis fits, nothing is drawn. The width may be negative here, because a
  // very narrow row leaves less than its two margin cells.
  if (fontmodel::kAdvance > width) return std::u32string();
  return cut + kEllipsis;
}

}  // namespace

// Only document and floating kinds listen to goAway; dialogs and alerts come out without a close
// box whatever the caller passes.
WindowKind KindOfDefinitionID(SInt16 procID, bool goAway) {
  const WindowAttributes close = goAway ? WindowAttributes(kWindowCloseBoxAttribute) : 0u;
  switch (procID) {
    case documentProc:
      return {kDocumentWindowClass, close | kWindowResizableAttribute};
    case noGrowDocProc:
      return {kDocumentWindowClass, close};
    case zoomDocProc:
      return {kDocumentWindowClass, close | kWindowFullZoomAttribute | kWindowResizableAttribute};
    case zoomNoGrow:
      return {kDocumentWindowClass, close | kWindowFullZoomAttribute};
    case dBoxProc:
      return {kModalWindowClass, 0};
    case plainDBox:
      return {kPlainWindowClass, 0};
    case altDBoxProc:
      return {kAltPlainWindowClass, 0};
    case movableDBoxProc:
      return {kMovableModalWindowClass, 0};
    case kWindowPlainDialogProc:
      return {kPlainWindowClass, 0};
    case kWindowShadowDialogProc:
      return {kAltPlainWindowClass, 0};
    case kWindowModalDialogProc:
      return {kModalWindowClass, 0};
    case kWindowMovableModalDialogProc:
      return {kMovableModalWindowClass, 0};
    case kWindowAlertProc:
      return {kAlertWindowClass, 0};
    case kWindowMovableAlertProc:
      return {kMovableAlertWindowClass, 0};
    case kWindowMovableModalGrowProc:
      return {kMovableModalWindowClass, kWindowResizableAttribute};
    case kWindowFloatProc:
      return {kFloatingWindowClass, close};
    case kWindowFloatGrowProc:
      return {kFloatingWindowClass, close | kWindowResizableAttribute};
    default:
      break;
  }
  // The eight IDs from 1024 encode their attributes in the low bits. For example 1029 gives
  // variant 5, bits 0 and 2: resizable with horizontal zoom. ProcIDOfClass in Windows.cpp builds
  // the same bits, so the two must change together.
  if (procID >= kWindowDocumentProc && procID <= kWindowFullZoomGrowDocumentProc) {
    const SInt16 variant = SInt16(procID - kWindowDocumentProc);
    WindowAttributes a = close;
    if (variant & 1) a |= kWindowResizableAttribute;
    if (variant & 2) a |= kWindowVerticalZoomAttribute;
    if (variant & 4) a |= kWindowHorizontalZoomAttribute;
    return {kDocumentWindowClass, a};
  }
  return {kDocumentWindowClass, close};
}

// A class not listed gets a title row, which covers the document, floating and movable dialog
// classes as well as unknown numbers.
WindowFrameKind FrameOf(WindowClass windowClass) {
  switch (windowClass) {
    case kAlertWindowClass:
    case kModalWindowClass:
    case kAltPlainWindowClass:
      return WindowFrameKind::kBordered;
    case kPlainWindowClass:
    case kOverlayWindowClass:
    case kHelpWindowClass:
    case kSheetWindowClass:
    case kSheetAlertWindowClass:
    case kDrawerWindowClass:
      return WindowFrameKind::kPlain;
    default:
      return WindowFrameKind::kTitled;
  }
}

// Plain windows, sheets and drawers fall to the document layer with the documents. The window list
// is sorted by this value, so it also decides which windows can cover which.
WindowLayer LayerOf(WindowClass windowClass) {
  switch (windowClass) {
    case kFloatingWindowClass:
    case kUtilityWindowClass:
    case kToolbarWindowClass:
      return WindowLayer::kFloating;
    case kAlertWindowClass:
    case kMovableAlertWindowClass:
    case kModalWindowClass:
    case kMovableModalWindowClass:
      return WindowLayer::kModal;
    case kOverlayWindowClass:
    case kHelpWindowClass:
      return WindowLayer::kOverlay;
    default:
      return WindowLayer::kDocument;
  }
}

// Derived from the layer rather than from a list of classes, so a plain window or a sheet can be
// active too.
bool ClassTakesActivation(WindowClass windowClass) {
  const WindowLayer layer = LayerOf(windowClass);
  return layer == WindowLayer::kDocument || layer == WindowLayer::kModal;
}

bool IsMovable(WindowClass windowClass) { return FrameOf(windowClass) == WindowFrameKind::kTitled; }

Outsets OutsetsOf(WindowFrameKind frame) {
  switch (frame) {
    case WindowFrameKind::kTitled:
      return {0, kCellHeight, 0, 0};
    case WindowFrameKind::kBordered:
      return {kCellWidth, kCellHeight, kCellWidth, kCellHeight};
    case WindowFrameKind::kPlain:
      break;
  }
  return {0, 0, 0, 0};
}

// The sums are made in int and then clamped: a titled content top of -32760 gives a structure top
// of -32768 instead of wrapping round to a large positive number.
Rect StructureOf(WindowFrameKind frame, const Rect& content) {
  const Outsets o = OutsetsOf(frame);
  auto clamp = [](SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); };
  return Rect{clamp(content.top - o.top), clamp(content.left - o.left), clamp(content.bottom + o.bottom),
              clamp(content.right + o.right)};
}

FrameParts PartsOf(WindowFrameKind frame, WindowAttributes attributes, const Rect& content) {
  FrameParts parts;
  const SInt32 width = SInt32(content.right) - content.left;
  const SInt32 height = SInt32(content.bottom) - content.top;
  if (frame == WindowFrameKind::kTitled) {
    parts.titleBar = Rect{SInt16(content.top - kCellHeight), content.left, content.top, content.right};
    // At the smallest width of 16 the close box fills the second of two cells. The zoom box waits
    // for 32, where the boxes take [8, 16) and [16, 24) and touch without overlapping.
    if ((attributes & kWindowCloseBoxAttribute) && width >= 2 * kCellWidth)
      parts.closeBox = Cell(content.left + kCellWidth, content.top - kCellHeight);
    // The mask holds both zoom bits and either one passes the test, so a window that zooms in one
    // direction only has the box as well.
    if ((attributes & kWindowFullZoomAttribute) && width >= 4 * kCellWidth)
      parts.zoomBox = Cell(content.right - 2 * kCellWidth, content.top - kCellHeight);
  }
  // This stands outside the titled case because the grow box lies in the content, and a window of
  // any frame kind may be resizable.
  if ((attributes & kWindowResizableAttribute) && width >= kCellWidth && height >= kCellHeight)
    parts.growBox = Cell(content.right - kCellWidth, content.bottom - kCellHeight);
  return parts;
}

// The order of the tests carries the meaning: the boxes lie within the title row and the grow box
// within the content, so the small parts must be asked before the large ones that contain them.
// What then remains of the structure is the border of a bordered frame.
WindowPartCode HitTest(WindowFrameKind frame, WindowAttributes attributes, const Rect& content, Point pt,
                       bool inStandardState) {
  if (!Inside(StructureOf(frame, content), pt)) return inNoWindow;
  const FrameParts parts = PartsOf(frame, attributes, content);
  if (Inside(parts.closeBox, pt)) return inGoAway;
  if (Inside(parts.zoomBox, pt)) return inStandardState ? inZoomIn : inZoomOut;
  if (Inside(parts.titleBar, pt)) return inDrag;
  if (Inside(parts.growBox, pt)) return inGrow;
  if (Inside(content, pt)) return inContent;
  return inStructure;
}

void DrawFrame(GrafPtr port, const FrameLook& look) {
  if (!port || look.frame == WindowFrameKind::kPlain) return;
  GrafPtr saved;
  GetPort(&saved);
  SetPort(port);
  PenState pen;
  GetPenState(&pen);
  // The port may carry any pen from earlier drawing; the one-pixel lines and solid fills below
  // need the normal one.
  PenNormal();
  Rect bounds;
  GetPortBounds(port, &bounds);
  if (look.frame == WindowFrameKind::kTitled) {
    const FrameParts parts = PartsOf(look.frame, look.attributes, look.content);
    const Rect& row = parts.titleBar;
    Fill(row, look.hilited ? kTitleActive : kTitleInactive);
    // The title between the boxes (or the row's edge cells), on the grid.
    SInt32 left = row.left + kCellWidth;
    SInt32 right = row.right - kCellWidth;
    if (!Empty(parts.closeBox)) left = parts.closeBox.right + kCellWidth;
    if (!Empty(parts.zoomBox)) right = parts.zoomBox.left - kCellWidth;
    const std::u32string title = Fitted(look.title, right - left);
    SInt32 titleWidth = 0;
    for (char32_t c : title) titleWidth += fontmodel::AdvanceOf(c, normal);
    if (!title.empty()) {
      // Halving the spare width and dividing by the cell rounds the start down to a cell boundary.
      // With left 24, right 96 and a title 48 wide, the spare 24 halves to 12, rounds to 8, and
      // the title starts at 32.
      const SInt32 start = left + ((right - left - titleWidth) / 2) / kCellWidth * kCellWidth;
      RGBColor savedFore;
      GetForeColor(&savedFore);
      SetThemeTextColor(look.hilited ? kThemeTextColorDocumentWindowTitleActive
                                     : kThemeTextColorDocumentWindowTitleInactive,
                        32, true);
      // Text is drawn from its baseline, hence the ascent below the row's top.
      MoveTo(SInt16(start), SInt16(row.top + fontmodel::kAscent));
      DrawCharacters(title, "DrawWindowTitle");
      RGBForeColor(&savedFore);
    }
    if (look.hilited && !Empty(parts.closeBox)) {
      const Rect& c = parts.closeBox;
      // Seven pixels square, leaving the cell's first column free and ending on its last.
      Frame(Rect{SInt16(c.top + 4), SInt16(c.left + 1), SInt16(c.top + 11), SInt16(c.left + 8)}, kBlack);
    }
    if (look.hilited && !Empty(parts.zoomBox)) {
      const Rect& z = parts.zoomBox;
      Frame(Rect{SInt16(z.top + 4), SInt16(z.left + 1), SInt16(z.top + 11), SInt16(z.left + 8)}, kBlack);
      Frame(Rect{SInt16(z.top + 4), SInt16(z.left + 1), SInt16(z.top + 8), SInt16(z.left + 5)}, kBlack);
    }
  } else {
    RGBColor grey;
    GetThemeBrushAsColor(kThemeBrushDialogBackgroundActive, 32, true, &grey);
    // The border is the port's bounds less the content, so painting it cannot touch the content's
    // area. Both regions are ours to dispose of.
    RgnHandle border = NewRgn();
    RgnHandle inner = NewRgn();
    RectRgn(border, &bounds);
    RectRgn(inner, &look.content);
    DiffRgn(border, inner, border);
    RGBColor savedFore;
    GetForeColor(&savedFore);
    RGBForeColor(&grey);
    PaintRgn(border);
    RGBForeColor(&savedFore);
    DisposeRgn(border);
    DisposeRgn(inner);
    // The added 1 makes up for the excluded right and bottom edges. With bounds 64 high the
    // rectangle ends at 57, so the last line drawn is 56, which is 8 pixels into the bottom cell
    // just as the first line is 8 into the top one.
    const Rect line{SInt16(bounds.top + kCellHeight / 2), SInt16(bounds.left + kCellWidth / 2),
                    SInt16(bounds.bottom - kCellHeight / 2 + 1), SInt16(bounds.right - kCellWidth / 2 + 1)};
    Frame(line, look.hilited ? kBlack : kLineInactive);
  }
  // The pen belongs to the current port, so it must be restored before the port is switched back.
  SetPenState(&pen);
  SetPort(saved);
}

// The cell is erased first in either state, so losing the hilite removes the old box. The smaller
// square shares the bottom-right corner of the larger one.
void DrawGrowBox(const Rect& cell, bool hilited) {
  PenState pen;
  GetPenState(&pen);
  PenNormal();
  EraseRect(&cell);
  if (hilited) {
    Frame(Rect{SInt16(cell.top + 5), SInt16(cell.left + 1), SInt16(cell.top + 12), SInt16(cell.left + 8)}, kBlack);
    Frame(Rect{SInt16(cell.top + 8), SInt16(cell.left + 4), SInt16(cell.top + 12), SInt16(cell.left + 8)}, kBlack);
  }
  SetPenState(&pen);
}

}  // namespace windowdef
