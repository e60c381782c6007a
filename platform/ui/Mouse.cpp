/*
 * Converts the global mouse position in place to current-port coordinates.
 */
#include "platform/ui/Mouse.h"

#include "platform/ui/canvas/Ports.h"

void GetMouse(Point* mouseLoc) {
  if (!mouseLoc) return;
  GetGlobalMouse(mouseLoc);
  GlobalToLocal(mouseLoc);
}
