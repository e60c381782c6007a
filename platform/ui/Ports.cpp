/*
 * Tracks the current port and converts points between its local coordinates and the screen.
 */
#include "platform/ui/Ports.h"

namespace {
GrafPort gScreen{{0, 0, 32767, 32767}, {0, 0}};
GrafPtr gCurrent = &gScreen;
}  // namespace

GrafPtr ScreenPort() { return &gScreen; }

void GetPort(GrafPtr* port) {
  if (port) *port = gCurrent;
}

// Null selects the screen's port, so gCurrent is never null.
void SetPort(GrafPtr port) { gCurrent = port ? port : &gScreen; }

void SetOrigin(SInt16 h, SInt16 v) {
  Rect& r = gCurrent->portRect;
  // Needs the old left, so left is set last: 10..110 moved to 50 becomes 50..150.
  r.right = SInt16(r.right - r.left + h);
  r.bottom = SInt16(r.bottom - r.top + v);
  r.left = h;
  r.top = v;
}

void GlobalToLocal(Point* pt) {
  pt->h = SInt16(pt->h - gCurrent->globalTopLeft.h + gCurrent->portRect.left);
  pt->v = SInt16(pt->v - gCurrent->globalTopLeft.v + gCurrent->portRect.top);
}

void LocalToGlobal(Point* pt) {
  pt->h = SInt16(pt->h - gCurrent->portRect.left + gCurrent->globalTopLeft.h);
  pt->v = SInt16(pt->v - gCurrent->portRect.top + gCurrent->globalTopLeft.v);
}
