// The application loop's passes. A pass taken while another dispatches its
// event is nested: a step a long operation takes from inside a command to
// keep the screen and the Stop key alive. Only an outermost pass may sleep
// until a periodical is due; a nested one sleeps no longer than the
// program's sleep time, or the operation would wait for input.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

namespace looppass {

// How long the pass about to wait may sleep.
UInt32 SleepTime();

// Held while a pass dispatches its event and gives its periodicals time.
class StDispatching {
 public:
  StDispatching();
  ~StDispatching();
  StDispatching(const StDispatching&) = delete;
  StDispatching& operator=(const StDispatching&) = delete;
  bool Outermost() const { return fOutermost; }

 private:
  bool fOutermost;
};

}  // namespace looppass
