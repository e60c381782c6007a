/*
 * Counts the dispatches in progress, so that SleepTime asks LPeriodical only when none is open and
 * otherwise answers the application's sleep time.
 */
#include "platform/ui/core/LoopPass.h"

#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LYieldAttachment.h"

namespace looppass {
namespace {
int gDispatching = 0;
}  // namespace

UInt32 SleepTime() {
  const UInt32 sleep = GetApplicationSleepTime();
  return gDispatching == 0 ? LPeriodical::SleepUntilDue(sleep) : sleep;
}

// fOutermost is read before the count goes up, so only the first holder sees 0.
StDispatching::StDispatching() : fOutermost(gDispatching == 0) { ++gDispatching; }
StDispatching::~StDispatching() { --gDispatching; }

}  // namespace looppass
