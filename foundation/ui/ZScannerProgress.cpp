/*
 * Lets long work give time to other threads and learn that it was cancelled. Check measures from a
 * last-yield tick common to all progresses, so a yield made through one delays the next yield of
 * the others too. Cancel only sets a flag, which the work sees at its next Check or on return from
 * a yield.
 */
#include "foundation/ui/ZScannerProgress.h"

#include "platform/events/Events.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/core/LThread.h"

namespace {

UInt32 gLastYield = 0;  // of every progress: the threads share one budget

bool InputPending() {
  EventRecord event;
  return EventAvail(mDownMask | mUpMask | keyDownMask | keyUpMask, &event);
}

}  // namespace

ZScannerProgress::ZScannerProgress(UInt32 yieldInterval, SInt32 inputInterval)
    : fYieldInterval(yieldInterval), fInputInterval(inputInterval) {}

void ZScannerProgress::SetLastYieldTick(UInt32 tick) { gLastYield = tick; }

OSErr ZScannerProgress::Check() {
  if (fCancelled) return userCanceledErr;
  UInt32 now = TickCount();
  // Unsigned subtraction stays right when the tick count wraps past zero.
  UInt32 elapsed = now - gLastYield;
  if (elapsed < fYieldInterval) {
    // With a yield interval of 6 and an input interval of 2, 1 tick returns at once, 3 ticks yield
    // only if input waits, and 6 yield regardless.
    if (fInputInterval >= 0 && elapsed < UInt32(fInputInterval)) return noErr;
    if (!InputPending()) return noErr;
  }
  // Stored before yielding, so checks made by other threads meanwhile already count from this
  // yield.
  gLastYield = now;
  if (InputPending()) {
    LThread::Yield(LThread::GetMainThread());
  } else {
    LThread::Yield();
  }
  // Asked again because another thread may have cancelled during the yield.
  return fCancelled ? userCanceledErr : noErr;
}

void ZScannerProgress::Cancel() { fCancelled = true; }

void ZScannerProgress::Finished() {}
