#include "platform/ui/Mouse.h"

#include "platform/ui/canvas/Ports.h"

namespace {
Point gMouse{0, 0};
}  // namespace

void GetGlobalMouse(Point* globalMouse) {
  if (globalMouse) *globalMouse = gMouse;
}

void GetMouse(Point* mouseLoc) {
  if (!mouseLoc) return;
  *mouseLoc = gMouse;
  GlobalToLocal(mouseLoc);
}

void SetGlobalMousePosition(Point globalMouse) { gMouse = globalMouse; }
