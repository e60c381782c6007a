/*
 * Draws a colour swatch inside a two-pixel frame and lets a click change the colour. DrawSelf
 * draws the frame and then fills the inside, while enabling and disabling redraw the frame alone.
 * A choice made in the picker goes through SetColor, so an override of it sees clicks as well as
 * calls from code.
 */
#include "ui/ZPickColorPane.h"

#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/ColorPicker.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UDrawingState.h"
#include "ui/Z3DUtilities.h"

namespace {

constexpr RGBColor kEnabledFrame{0, 0, 0};
constexpr RGBColor kDisabledFrame{0x8888, 0x8888, 0x8888};
constexpr RGBColor kLight{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kShadow{0x5555, 0x5555, 0x5555};

bool SameColor(const RGBColor& a, const RGBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

void ColorLine(const RGBColor& color, SInt16 h1, SInt16 v1, SInt16 h2, SInt16 v2) {
  RGBForeColor(&color);
  MoveTo(h1, v1);
  LineTo(h2, v2);
}

}  // namespace

ZPickColorPane::ZPickColorPane() = default;

ZPickColorPane::ZPickColorPane(const SPaneInfo& info, const RGBColor& color) : LPane(info), fColor(color) {}

ZPickColorPane::ZPickColorPane(LStream* stream) : LPane(stream) {
  *stream >> fColor.red >> fColor.green >> fColor.blue;
}

void ZPickColorPane::SetColor(const RGBColor& color) {
  if (SameColor(color, fColor)) return;
  fColor = color;
  Refresh();
}

void ZPickColorPane::DrawColorFrame() {
  Rect frame;
  if (!CalcLocalFrameRect(frame)) return;
  PenNormal();
  const bool enabled = IsEnabled();
  Rect inner = frame;
  InsetRect(&inner, 1, 1);
  RGBForeColor(enabled ? &kEnabledFrame : &kDisabledFrame);
  FrameRect(&inner);
  // At 2 bits per pixel or less the outer ring is left out and only the plain inner frame is
  // drawn.
  if (Z3DUtilities::CurrentDeviceDepth() <= 2) return;
  // The pen paints to the right of and below its point, so the last pixel inside the frame is one
  // less than its edge.
  const SInt16 right = SInt16(frame.right - 1), bottom = SInt16(frame.bottom - 1);
  if (enabled) {
    // The order settles the corners: the light lines come last and cover the shadow's ends at
    // bottom left and top right.
    ColorLine(kShadow, frame.left, frame.top, right, frame.top);
    ColorLine(kShadow, frame.left, frame.top, frame.left, bottom);
    ColorLine(kLight, frame.left, bottom, right, bottom);
    ColorLine(kLight, right, frame.top, right, bottom);
  } else {
    RGBForeColor(&kDisabledFrame);
    FrameRect(&frame);
  }
}

void ZPickColorPane::DrawSelf() {
  StColorPenState saved;
  DrawColorFrame();
  // DrawColorFrame is virtual and may leave another pen behind, so the pen is reset before the
  // fill.
  PenNormal();
  Rect frame;
  if (!CalcLocalFrameRect(frame)) return;
  // Leaves the two frame pixels on each side uncovered.
  InsetRect(&frame, 2, 2);
  RGBForeColor(&fColor);
  PaintRect(&frame);
}

void ZPickColorPane::ClickSelf(const SMouseDownEvent&) {
  const Point where{-1, -1};
  RGBColor chosen = fColor;
  // The picker writes to a copy, so SetColor can still compare the choice with the old colour, and
  // cancelling changes nothing.
  if (::GetColor(where, reinterpret_cast<ConstStr255Param>("\0"), &fColor, &chosen)) SetColor(chosen);
}

// Only the frame shows the state: redrawn alone when the pane is exposed.
void ZPickColorPane::EnableSelf() {
  if (!IsVisible() || !FocusDraw()) return;
  StColorPenState saved;
  DrawColorFrame();
}

void ZPickColorPane::DisableSelf() {
  if (!IsVisible() || !FocusDraw()) return;
  StColorPenState saved;
  DrawColorFrame();
}
