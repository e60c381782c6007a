// The mouse in the current port's local coordinates. Its screen position is
// the event layer's (platform/events/Mouse.h).
#pragma once

#include "platform/events/Mouse.h"
#include "platform/toolbox/ToolboxTypes.h"

void GetMouse(Point* mouseLoc);
