/*
 * Blocks cooperative threads until a signal arrives. Wait takes a banked count at once, or queues
 * a Waiter that lives on the waiting thread's own stack. The signalling methods take a waiter off
 * the queue before Ready marks it and wakes its thread. The mark, not the wake-up itself, tells
 * the wait that it succeeded.
 */
#include "platform/ui/core/LSemaphore.h"

#include <algorithm>

#include "platform/toolbox/Clock.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LThread.h"
#include "platform/ui/core/UThreads.h"

LSemaphore::LSemaphore(SInt32 initialCount) : fCount(initialCount) {}

LSemaphore::~LSemaphore() {}

UInt32 LSemaphore::MillisecondsToTicks(SInt32 milliseconds) {
  if (milliseconds <= 0) return 0;
  // Rounds up, so a short wait is never zero ticks: 1 ms gives (60 + 999) / 1000 = 1.
  return UInt32((SInt64(milliseconds) * 60 + 999) / 1000);
}

SInt32 LSemaphore::Wait(SInt32 milliseconds) {
  if (fCount > 0) {
    --fCount;
    return 0;
  }
  if (milliseconds == 0) return errSemaphoreTimedOut;
  bool limited = milliseconds > 0;
  return WaitQueued(limited, TickCount() + MillisecondsToTicks(milliseconds));
}

SInt32 LSemaphore::WaitQueued(bool limited, UInt32 deadline) {
  LThread* self = LThread::GetCurrentThread();
  if (self->IsBeingKilled()) return errKilledThread;
  Waiter w = {self, false};
  fQueue.push_back(&w);
  // Off the queue however the wait ends, unwinding included.
  struct Unqueue {
    std::deque<Waiter*>& queue;
    Waiter* w;
    ~Unqueue() {
      auto it = std::find(queue.begin(), queue.end(), w);
      if (it != queue.end()) queue.erase(it);
    }
  } unqueue{fQueue, &w};
  for (;;) {
    if (w.signalled) return 0;
    if (self->IsBeingKilled()) return errKilledThread;
    try {
      if (limited) {
        // The signed difference stays right when the tick counter wraps round.
        SInt32 left = SInt32(deadline - TickCount());
        if (left <= 0) return errSemaphoreTimedOut;
        self->SleepTicks(UInt32(left));
      } else {
        self->Suspend();
      }
    } catch (const ToolboxException& e) {
      // A signal that arrived before the exception still counts, because it has already been spent
      // on this waiter.
      if (w.signalled) return 0;
      return e.GetErrorCode();
    }
  }
}

void LSemaphore::Ready(Waiter* w) {
  w->signalled = true;
  w->thread->Resume();
  w->thread->Wake();
}

void LSemaphore::Signal() {
  if (fQueue.empty()) {
    ++fCount;
    return;
  }
  Waiter* w = fQueue.front();
  fQueue.pop_front();
  Ready(w);
}

void LSemaphore::SignalAll() {
  while (!fQueue.empty()) {
    Waiter* w = fQueue.front();
    fQueue.pop_front();
    Ready(w);
  }
}

bool LSemaphore::SignalThread(LThread* thread) {
  auto it = std::find_if(fQueue.begin(), fQueue.end(), [thread](Waiter* w) { return w->thread == thread; });
  if (it == fQueue.end()) return false;
  Waiter* w = *it;
  fQueue.erase(it);
  Ready(w);
  return true;
}
