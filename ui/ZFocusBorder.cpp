/*
 * Draws a themed frame and focus ring around an inset pane, or falls back to the base class when
 * no themed kind is set or the Appearance Manager is too old. DrawSelf draws the frame through
 * DrawBorder and then the ring; both get their rectangle from InsetLocalFrame.
 */
#include "ui/ZFocusBorder.h"

#include "platform/toolbox/Gestalt.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LStream.h"

ZFocusBorder::ZFocusBorder() : LGAFocusBorder(SPaneInfo{}, 0, 0) {}

ZFocusBorder::ZFocusBorder(LStream* stream) : LGAFocusBorder(stream) { *stream >> fFrameKind; }

Boolean ZFocusBorder::AppearanceAfter101() {
  long version = 0;
  return Gestalt(gestaltAppearanceVersion, &version) == noErr && version > 0x0100;
}

// Converts the inset pane's port frame to local coordinates corner by corner. On false, outLocal
// is not set and must not be used.
bool ZFocusBorder::InsetLocalFrame(Rect& outLocal) const {
  LPane* inset = GetInsetSubPane();
  Rect frame;
  if (!inset || !inset->CalcPortFrameRect(frame)) return false;
  Point topLeft{frame.top, frame.left}, bottomRight{frame.bottom, frame.right};
  PortToLocalPoint(topLeft);
  PortToLocalPoint(bottomRight);
  outLocal = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  return true;
}

void ZFocusBorder::DrawSelf() {
  if (fFrameKind == kFocusFrameBase || !AppearanceAfter101()) {
    LGAFocusBorder::DrawSelf();
    return;
  }
  PenNormal();
  DrawBorder();
  LPane* inset = GetInsetSubPane();
  // The ring needs an inset pane that is both enabled and active, besides the focus itself.
  if (!ShowsFocus() || !inset || !inset->IsEnabled() || !inset->IsActive()) return;
  // The theme draws the ring just outside the rectangle it is given.
  Rect local;
  if (InsetLocalFrame(local)) DrawThemeFocusRect(&local, true);
}

void ZFocusBorder::DrawBorder() {
  LPane* inset = GetInsetSubPane();
  Rect local;
  if (fFrameKind == kFocusFrameBase || !inset || !AppearanceAfter101() || !InsetLocalFrame(local)) {
    LGAFocusBorder::DrawBorder();
    return;
  }
  const ThemeDrawState state = inset->IsEnabled() && inset->IsActive() ? kThemeStateActive : kThemeStateInactive;
  if (fFrameKind == kFocusFrameListBox) DrawThemeListBoxFrame(&local, state);
  else DrawThemeEditTextFrame(&local, state);
}

void ZFocusBorder::RefreshFocusBorder() {
  LPane* inset = GetInsetSubPane();
  Rect frame;
  if (!inset || !inset->CalcPortFrameRect(frame)) return;
  // Stays 0 if the metric cannot be read, which still leaves a one-pixel margin.
  SInt32 outset = 0;
  GetThemeMetric(kThemeMetricFocusRectOutset, &outset);
  Rect inner = frame, outer = frame;
  InsetRect(&inner, 1, 1);
  // With an outset of 3, the outer edge lies 4 pixels outside the frame and the inner edge 1
  // inside, a band of 5.
  InsetRect(&outer, SInt16(-(outset + 1)), SInt16(-(outset + 1)));
  RgnHandle ring = NewRgn(), hole = NewRgn();
  RectRgn(ring, &outer);
  RectRgn(hole, &inner);
  DiffRgn(ring, hole, ring);
  InvalPortRgn(ring);
  DisposeRgn(hole);
  DisposeRgn(ring);
}
