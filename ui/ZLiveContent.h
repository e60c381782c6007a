// The busy cursor's test of what lies under the mouse in a window of the
// class library: whether a click there would reach a control that takes
// it, so that the cursor shows the arrow over it while work goes on.
#pragma once

#include "platform/ui/core/Windows.h"

// False (not handled) for a window that is not the class library's; else
// true, with *live set when the pane under the point (port coordinates)
// is a control that is active and enabled.
Boolean IsLiveContentAt(WindowRef window, Point localPoint, Boolean* live);
