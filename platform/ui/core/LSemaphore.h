// A counting semaphore for the cooperative threads (LThread.h): a count of
// banked signals and a queue of waiting threads. Wait times are in
// milliseconds (-1 without limit, 0 not at all), measured on the tick clock.
// Destroy a semaphore only when no thread waits on it.
#pragma once

#include <deque>

#include "platform/toolbox/ToolboxTypes.h"

class LThread;

class LSemaphore {
 public:
  explicit LSemaphore(SInt32 initialCount = 0);
  virtual ~LSemaphore();
  LSemaphore(const LSemaphore&) = delete;
  LSemaphore& operator=(const LSemaphore&) = delete;

  // 0 (signalled, or a banked signal taken), errSemaphoreTimedOut,
  // errKilledThread (the thread is being deleted) or errBadThreadState
  // (no thread is left that could signal).
  virtual SInt32 Wait(SInt32 milliseconds = -1);
  // Wakes the first waiter, or banks the signal when nobody waits.
  virtual void Signal();
  // Wakes every waiter; banks nothing.
  virtual void SignalAll();

  SInt32 GetCount() const { return fCount; }
  bool HasWaiters() const { return !fQueue.empty(); }

  static UInt32 MillisecondsToTicks(SInt32 milliseconds);

 protected:
  struct Waiter {
    LThread* thread;
    bool signalled;
  };
  // Queues the running thread and blocks until it is signalled or the
  // deadline passes (when limited); the count is not consulted.
  SInt32 WaitQueued(bool limited, UInt32 deadline);
  // Signals that thread's wait only; false when it does not wait here.
  bool SignalThread(LThread* thread);

  SInt32 fCount;
  std::deque<Waiter*> fQueue;

 private:
  static void Ready(Waiter* w);
};
