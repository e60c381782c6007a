/*
 * Lets cooperative threads share a lock or hold it alone, using the semaphore underneath purely as
 * a wake-up signal. Both acquire methods test fOwner and fLockCount themselves inside a critical
 * section and go back to WaitStep until the test passes, so a wake is a hint and not a grant.
 * Release moves the count towards zero from either side; at zero HandOn reserves the lock for a
 * queued writer or wakes everyone.
 */
#include "appframework/ZReadWriteLock.h"

#include <algorithm>

#include "platform/toolbox/Clock.h"
#include "platform/ui/core/LThread.h"
#include "platform/ui/core/UThreads.h"

ZReadWriteLock::ZReadWriteLock() : LSemaphore(0) {}

SInt32 ZReadWriteLock::WaitStep(bool limited, UInt32 deadline) {
  if (fCount > 0) {
    --fCount;
    return 0;
  }
  // The signed difference survives a wrap of the tick counter: with deadline 5 and the counter at
  // 0xFFFFFFFB it gives 10, so there is still time.
  if (limited && SInt32(deadline - TickCount()) <= 0) return errSemaphoreTimedOut;
  return WaitQueued(limited, deadline);
}

SInt32 ZReadWriteLock::AcquireShared(SInt32 milliseconds) {
  StCritical critical;
  LThread* self = LThread::GetCurrentThread();
  if (fOwner == self && fLockCount < 0) {
    --fLockCount;
    return 0;
  }
  bool limited = milliseconds >= 0;
  UInt32 deadline = TickCount() + MillisecondsToTicks(milliseconds);
  for (;;) {
    if (fOwner == nullptr) {
      ++fLockCount;
      return 0;
    }
    SInt32 err = WaitStep(limited, deadline);
    // A time-out does not count if the lock has no owner by now: the loop goes round and enters.
    if (err != 0 && (fOwner != nullptr || err == errKilledThread)) return err;
  }
}

void ZReadWriteLock::LeaveWriterQueue(LThread* self) {
  auto it = std::find(fWriters.begin(), fWriters.end(), self);
  if (it != fWriters.end()) fWriters.erase(it);
}

SInt32 ZReadWriteLock::AcquireExclusive(SInt32 milliseconds) {
  StCritical critical;
  LThread* self = LThread::GetCurrentThread();
  if (fOwner == self) {
    fLockCount = fLockCount < 0 ? fLockCount - 1 : -1;
    return 0;
  }
  if (fOwner == nullptr && fLockCount == 0) {
    fOwner = self;
    fLockCount = -1;
    return 0;
  }
  if (milliseconds == 0) return errSemaphoreTimedOut;
  bool limited = milliseconds > 0;
  UInt32 deadline = TickCount() + MillisecondsToTicks(milliseconds);
  fWriters.push_back(self);
  // However the wait ends without the lock (a time-out, the thread's
  // deletion), the writer leaves the queue, and a lock already passed to
  // it goes on to the next.
  struct Leave {
    ZReadWriteLock& lock;
    LThread* self;
    bool entered = false;
    ~Leave() {
      if (entered) return;
      lock.LeaveWriterQueue(self);
      if (lock.fOwner == self && lock.fLockCount == 0) {
        lock.fOwner = nullptr;
        lock.HandOn();
      }
    }
  } leave{*this, self};
  for (;;) {
    SInt32 err = WaitStep(limited, deadline);
    if (err == errKilledThread) return err;
    if (fOwner == self || (fOwner == nullptr && fLockCount == 0)) {
      LeaveWriterQueue(self);
      leave.entered = true;
      fOwner = self;
      fLockCount = -1;
      return 0;
    }
    if (err != 0) return err;
  }
}

void ZReadWriteLock::HandOn() {
  if (!HasWaiters()) {
    ++fCount;  // waiters look at the lock again, so a banked signal is harmless
    return;
  }
  while (!fWriters.empty()) {
    LThread* writer = fWriters.front();
    fWriters.pop_front();
    if (SignalThread(writer)) {
      // The count stays 0 here, so the lock is reserved but not yet held; the writer sets -1 when
      // it runs.
      fOwner = writer;
      return;
    }
  }
  SignalAll();
}

void ZReadWriteLock::Release() {
  {
    StCritical critical;
    if (fLockCount == 0) return;
    if (fLockCount < 0) {
      if (fOwner != LThread::GetCurrentThread()) return;
      ++fLockCount;
    } else {
      --fLockCount;
    }
    if (fLockCount == 0) {
      fOwner = nullptr;
      HandOn();
    }
  }
  LThread::Yield();
}
