// Controls that tests (and, later, the terminal front end) set up by a part
// code alone: real Control Manager controls (platform/ui/core/Controls.h)
// whose kind answers that part over their whole rectangle, so that
// FindControl finds them as it finds any other.
#pragma once

#include "platform/ui/core/Controls.h"

class WindowHitModel {
 public:
  // A push button for kControlButtonPart, a check box for
  // kControlCheckBoxPart, a radio button for kControlRadioButtonPart; null
  // for other parts.
  static ControlRef AddControl(WindowRef window, const Rect& localBounds, ControlPartCode part);
  // Disposes every control made here.
  static void Reset();
};
