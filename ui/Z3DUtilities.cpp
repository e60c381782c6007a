/*
 * Draws grooved lines and frames in greys picked by screen depth, and wraps the pen and back
 * patterns. A line goes to the theme separator when theme drawing applies, while a frame takes the
 * classic path in either case. The classic paths hold a StColorPenState so that the caller's pen
 * and colour come back, whereas the pattern setters change the current port and leave it changed.
 */
#include "ui/Z3DUtilities.h"

#include <algorithm>
#include <cstdlib>

#include "platform/toolbox/Gestalt.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/UDrawingState.h"

namespace {

RGBColor Grey(UInt16 level) { return RGBColor{level, level, level}; }

// The getter fills the local pattern and returns its address; PenPat copies it into the port, so
// the local may go out of scope afterwards.
void SetPen(Pattern* (*get)(Pattern*)) {
  Pattern pat;
  PenPat(get(&pat));
}

void SetBack(Pattern* (*get)(Pattern*)) {
  Pattern pat;
  BackPat(get(&pat));
}

void ForeGrey(UInt16 level) {
  const RGBColor c = Grey(level);
  RGBForeColor(&c);
}

void Line(SInt32 h1, SInt32 v1, SInt32 h2, SInt32 v2) {
  MoveTo(SInt16(h1), SInt16(v1));
  LineTo(SInt16(h2), SInt16(v2));
}

// Pins a 32-bit sum to the range of a Rect edge, so 32767 + 2 stays 32767 and does not wrap to a
// negative edge.
SInt16 Clamp16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

}  // namespace

void Z3DUtilities::PenGray() { SetPen(&GetQDGlobalsGray); }
void Z3DUtilities::PenDarkGray() { SetPen(&GetQDGlobalsDarkGray); }
void Z3DUtilities::PenLightGray() { SetPen(&GetQDGlobalsLightGray); }
void Z3DUtilities::PenBlack() { SetPen(&GetQDGlobalsBlack); }
void Z3DUtilities::PenWhite() { SetPen(&GetQDGlobalsWhite); }
void Z3DUtilities::BackGray() { SetBack(&GetQDGlobalsGray); }
void Z3DUtilities::BackDarkGray() { SetBack(&GetQDGlobalsDarkGray); }
void Z3DUtilities::BackLightGray() { SetBack(&GetQDGlobalsLightGray); }
void Z3DUtilities::BackBlack() { SetBack(&GetQDGlobalsBlack); }
void Z3DUtilities::BackWhite() { SetBack(&GetQDGlobalsWhite); }

SInt16 Z3DUtilities::CurrentDeviceDepth() {
  GDHandle device = GetGDevice();
  // A missing device or pixel map counts as one bit deep, which leads the drawing code to its
  // pattern branch.
  if (!device || !*device || !(*device)->gdPMap || !*(*device)->gdPMap) return 1;
  return (*(*device)->gdPMap)->pixelSize;
}

Boolean Z3DUtilities::UseThemeDrawing() {
  long attributes = 0;
  if (Gestalt(gestaltAppearanceAttr, &attributes) != noErr) return false;
  // The gestalt constants are bit numbers, hence the shifts. Compatibility mode rules theme
  // drawing out even when Appearance is present.
  return (attributes & (1 << gestaltAppearanceExists)) != 0 && (attributes & (1 << gestaltAppearanceCompatMode)) == 0;
}

void Z3DUtilities::Draw3DLine(Point from, Point to, Boolean dimmed) {
  if (UseThemeDrawing()) {
    // The points may come in either order. A flat line at v 10 from h 5 to h 50 gives top 10, left
    // 5, bottom 12 and right 52, which leaves the separator two pixels of thickness.
    const Rect r{std::min(from.v, to.v), std::min(from.h, to.h), Clamp16(SInt32(std::max(from.v, to.v)) + 2),
                 Clamp16(SInt32(std::max(from.h, to.h)) + 2)};
    DrawThemeSeparator(&r, dimmed ? kThemeStateInactive : kThemeStateActive);
    return;
  }
  StColorPenState saved;
  PenNormal();
  const SInt16 depth = CurrentDeviceDepth();
  if (depth >= 4) {
    if (!dimmed) {
      // The highlight beside the groove: right of a steep line, below a flat one.
      const bool steep = std::abs(SInt32(to.v) - from.v) > std::abs(SInt32(to.h) - from.h);
      ForeGrey(k3DGrayWhite);
      if (steep)
        Line(SInt32(from.h) + 1, from.v, SInt32(to.h) + 1, to.v);
      else
        Line(from.h, SInt32(from.v) + 1, to.h, SInt32(to.v) + 1);
    }
  }
  if (depth >= 2) {
    // From two bits up a grey colour is set; a one-bit screen gets the grey pattern, dimmed or
    // not.
    ForeGrey(dimmed ? k3DGrayDDDD : k3DGrayMid);
  } else {
    PenGray();
  }
  // Drawn after the highlight, so the groove wins wherever the two lines share pixels.
  Line(from.h, from.v, to.h, to.v);
}

void Z3DUtilities::Draw3DFrame(const Rect& frame, Boolean dimmed) {
  StColorPenState saved;
  PenNormal();
  const SInt16 depth = CurrentDeviceDepth();
  Rect inner = frame;
  InsetRect(&inner, 1, 1);
  if (dimmed) {
    if (depth >= 2)
      ForeGrey(k3DGrayMid);
    else
      PenGray();
  }
  FrameRect(&inner);
  PenNormal();
  // At one or two bits the inner frame stands alone.
  if (depth > 2) {
    if (dimmed) {
      ForeGrey(k3DGrayLight);
      FrameRect(&frame);
    } else {
      ForeGrey(k3DGrayMid);
      // Grey at the left and top with white at the right and bottom makes the frame look sunken.
      // The white lines stop one pixel short of the grey ones: in a frame from 0 to 10 both ways,
      // the right edge runs at h 9 from v 1 to v 9.
      Line(frame.left, SInt32(frame.bottom) - 1, frame.left, frame.top);
      Line(frame.left, frame.top, SInt32(frame.right) - 1, frame.top);
      ForeGrey(k3DGrayWhite);
      Line(SInt32(frame.right) - 1, SInt32(frame.top) + 1, SInt32(frame.right) - 1, SInt32(frame.bottom) - 1);
      Line(SInt32(frame.right) - 1, SInt32(frame.bottom) - 1, SInt32(frame.left) + 1, SInt32(frame.bottom) - 1);
    }
  }
}

OSErr Z3DUtilities::SetBevelButtonIconRef(LPane* pane, OSType creator, OSType type, SInt16 resID,
                                          const FSSpec* file) {
  // A null pane fails the cast just as a pane of another class does.
  auto* button = dynamic_cast<LBevelButton*>(pane);
  if (!button) return paramErr;
  IconRef icon = nullptr;
  const OSErr err = RegisterIconRefFromResource(creator, type, file, resID, &icon);
  if (err != noErr) return err;
  ControlButtonContentInfo info{};
  info.contentType = kControlContentIconRef;
  info.u.iconRef = icon;
  button->SetDataTag(kControlButtonPart, kControlBevelButtonContentTag, sizeof info, &info);
  // Registering gave this function a reference of its own, which it returns here; the result is
  // that of the release.
  return ReleaseIconRef(icon);
}
