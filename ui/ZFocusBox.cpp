/*
 * Takes one pixel off each dimension after the base sizes the box, both when read from the stream
 * and at each placement, since placing computes the frame anew; without theme drawing the base
 * does everything.
 */
#include "ui/ZFocusBox.h"

#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Shapes.h"
#include "ui/ZEditField.h"

ZFocusBox::ZFocusBox(LStream* stream) : LFocusBox(stream) {
  if (ZEditField::ThemeDrawingAvailable()) ResizeFrameBy(-1, -1, false);
}

void ZFocusBox::PlaceAround(LPane* host, Boolean refresh) {
  LFocusBox::PlaceAround(host, refresh);
  if (ZEditField::ThemeDrawingAvailable()) ResizeFrameBy(-1, -1, refresh);
}

void ZFocusBox::DrawSelf() {
  if (!ZEditField::ThemeDrawingAvailable()) {
    LFocusBox::DrawSelf();
    return;
  }
  Rect frame;
  if (!CalcLocalFrameRect(frame)) return;
  // The theme's ring lies outside the rectangle it is given, so the inset leaves it room.
  InsetRect(&frame, 3, 3);
  DrawThemeFocusRect(&frame, true);
}
