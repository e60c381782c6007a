// A shared / exclusive lock for the cooperative threads (LThread.h). The
// lock count is the number of shared holders when positive and the nesting
// depth of the exclusive holder when negative; the exclusive holder may
// acquire again, shared or exclusive, and the lock is free after as many
// releases.
//
// Shared holders are not tracked by thread: a shared holder that asks for
// exclusive access waits like any other thread, for its own release too
// (with wait time 0 it gets errSemaphoreTimedOut at once; without a limit
// it waits until the other threads are gone and then gets errBadThreadState).
//
// A waiter looks at the lock again after every wake and waits again, for
// the rest of its wait time, while it still cannot enter: a banked signal
// never lets it in beside a holder. A writer whose wait ends without the
// lock leaves the writer queue; one chosen as the next owner that is
// deleted before it runs passes the lock on.
#pragma once

#include <deque>

#include "platform/ui/core/LSemaphore.h"

class ZReadWriteLock : public LSemaphore {
 public:
  ZReadWriteLock();
  // Wait times in milliseconds: -1 without limit, 0 not at all. Answer 0,
  // errSemaphoreTimedOut (busy) or the wait's error.
  SInt32 AcquireShared(SInt32 milliseconds);
  SInt32 AcquireExclusive(SInt32 milliseconds);
  // One step towards free; at free the first queued writer becomes the
  // owner, else every waiter is woken. Then the caller yields. Nothing for
  // a lock that is free or that another thread holds exclusively.
  void Release();

  SInt32 GetLockCount() const { return fLockCount; }
  LThread* GetOwner() const { return fOwner; }
  size_t CountQueuedWriters() const { return fWriters.size(); }

 private:
  // Takes a banked signal, or waits until signalled or the deadline.
  SInt32 WaitStep(bool limited, UInt32 deadline);
  // The lock has just become free.
  void HandOn();
  void LeaveWriterQueue(LThread* self);

  std::deque<LThread*> fWriters;
  SInt32 fLockCount = 0;
  LThread* fOwner = nullptr;  // the exclusive holder, or the writer it goes to next
};
