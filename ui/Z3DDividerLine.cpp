/*
 * Draws a pane as one grooved line and repaints it whenever activation changes, because dimming is
 * decided at draw time.
 */
#include "ui/Z3DDividerLine.h"

#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/ToolkitClasses.h"

Z3DDividerLine::Z3DDividerLine(LStream* stream) : LPane(stream) {}

Z3DDividerLine::Z3DDividerLine(const SPaneInfo& info) : LPane(info) {}

void Z3DDividerLine::DrawSelf() {
  Rect frame;
  CalcLocalFrameRect(frame);
  if (EmptyRect(&frame)) return;
  const SInt32 width = SInt32(frame.right) - frame.left, height = SInt32(frame.bottom) - frame.top;
  const Point start{frame.top, frame.left};
  // The end lies one pixel inside the frame: a left edge of 0 and a width of 100 end at 99. A
  // square frame gets an upright line.
  Point end = start;
  if (width > height)
    end.h = SInt16(frame.left + width - 1);
  else
    end.v = SInt16(frame.top + height - 1);
  Draw3DLine(start, end, !IsActive());
}

void Z3DDividerLine::ActivateSelf() { Refresh(); }

void Z3DDividerLine::DeactivateSelf() { Refresh(); }

void RegisterZ3DDividerLineClass() { URegistrar::RegisterClass<Z3DDividerLine>(kZ3DDividerLineClassID); }
