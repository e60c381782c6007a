// Graphics ports as far as coordinates go: a port's rectangle in its local
// coordinates and where its top-left corner lies on the screen. The current
// port starts as the screen's port (local equals global).
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

struct GrafPort {
  Rect portRect;        // local coordinates
  Point globalTopLeft;  // the screen position of (portRect.left, portRect.top)
};
typedef GrafPort* GrafPtr;
typedef GrafPort* CGrafPtr;

void GetPort(GrafPtr* port);
void SetPort(GrafPtr port);
// Moves the current port's local coordinates so that its top-left corner is (h, v).
void SetOrigin(SInt16 h, SInt16 v);
void GlobalToLocal(Point* pt);
void LocalToGlobal(Point* pt);
// The screen's port.
GrafPtr ScreenPort();
