// The controls of windows as tests (and, later, the terminal front end) set
// them up by hand, for FindControl, until the Control Manager comes. The
// windows themselves are the Window Manager's (platform/ui/core/Windows.h).
#pragma once

#include <vector>

#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/Windows.h"

typedef SInt16 ControlPartCode;

enum : ControlPartCode {
  kControlNoPart = 0,
  kControlButtonPart = 10,
  kControlCheckBoxPart = 11,
};

struct OpaqueControlRef {
  UInt32 window;  // the window's event number: a later window at the same address is another
  Rect bounds;  // in the window's local coordinates
  ControlPartCode part;
};
typedef OpaqueControlRef* ControlRef;

// The control part at a point in the window's local coordinates; 0 when none.
// The control added last is on top.
ControlPartCode FindControl(Point testPoint, WindowRef theWindow, ControlRef* theControl);

// Setting up the model.
class WindowHitModel {
 public:
  static ControlRef AddControl(WindowRef window, const Rect& localBounds, ControlPartCode part);
  // Removes every control.
  static void Reset();
};
