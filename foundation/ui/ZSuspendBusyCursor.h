// Shows the arrow for as long as it lives: the busy cursor does not spin
// while it is the innermost entry, and afterwards the animation waits its
// start delay again.
#pragma once

#include "foundation/ui/ZBusyCursorBase.h"

class ZSuspendBusyCursor : public ZBusyCursorBase {
 public:
  ZSuspendBusyCursor();
  ~ZSuspendBusyCursor();
};
