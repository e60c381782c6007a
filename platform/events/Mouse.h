// The mouse position in screen coordinates. Each event the loop delivers
// moves it to the event's place (and the tracking calls StillDown and
// WaitMouseUp follow a scripted drag); tests set it directly. GetMouse, in
// the current port's coordinates, lives with the ports (platform/ui/Mouse.h).
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

void GetGlobalMouse(Point* globalMouse);
void SetGlobalMousePosition(Point globalMouse);
