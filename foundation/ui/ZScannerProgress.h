// A worker's progress: Check yields to the other threads at most once a
// yield interval (at once when a mouse or key event waits, which then goes
// to the main thread first) and answers -128 once cancelled. The values of
// the progress are left to subclasses.
#pragma once

#include "foundation/ZProgress.h"

class ZScannerProgress : public ZProgress {
 public:
  // Ticks. A negative input interval looks for input at every check.
  ZScannerProgress(UInt32 yieldInterval, SInt32 inputInterval);
  OSErr Check() override;
  virtual void Cancel();
  // Called when the worker's thread is deleted; nothing here.
  virtual void Finished();

  bool IsCancelled() const { return fCancelled; }

  // Tests: the tick of the last yield made by any progress.
  static void SetLastYieldTick(UInt32 tick);

 protected:
  UInt32 fYieldInterval;
  SInt32 fInputInterval;
  bool fCancelled = false;
};
