// Drives the test clock for a scope and puts it back as it found it: real
// again when it was real, else driven with the date it had (moved on by the
// ticks that passed), whatever the scope set. A case that fails half-way
// leaves no driven clock behind for the next case of the same process.
#pragma once

#include "platform/toolbox/Clock.h"

namespace testsupport {

class DrivenClock {
 public:
  DrivenClock() : fWasDriven(IsClockDriven()), fTicks(TickCount()), fDate(CurrentDateTime1904()) {
    DriveClock(true);
  }
  ~DrivenClock() {
    if (!fWasDriven) {
      DriveClock(false);
      return;
    }
    SetDrivenDateTime(fDate + (TickCount() - fTicks) / 60);
  }
  DrivenClock(const DrivenClock&) = delete;
  DrivenClock& operator=(const DrivenClock&) = delete;

 private:
  bool fWasDriven;
  UInt32 fTicks;
  UInt32 fDate;
};

}  // namespace testsupport
