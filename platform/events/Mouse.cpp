/*
 * Holds one shared point, initially (0, 0); reading into null does nothing.
 */
#include "platform/events/Mouse.h"

namespace {
Point gMouse{0, 0};
}  // namespace

void GetGlobalMouse(Point* globalMouse) {
  if (globalMouse) *globalMouse = gMouse;
}

void SetGlobalMousePosition(Point globalMouse) { gMouse = globalMouse; }
