// The mouse position. The event layer sets it as the mouse moves; tests set
// it directly.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// In screen coordinates.
void GetGlobalMouse(Point* globalMouse);
// In the current port's local coordinates.
void GetMouse(Point* mouseLoc);
void SetGlobalMousePosition(Point globalMouse);
