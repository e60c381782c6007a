#include "platform/ui/core/LThread.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/toolbox/Clock.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/UThreads.h"

namespace {

// The baton: whoever gCurrent names runs; every other thread waits on its
// own condition variable. All fields of every thread change under gMutex.
std::mutex gMutex;
LThread* gCurrent = nullptr;
LThread* gMain = nullptr;
std::vector<LThread*> gThreads;  // creation order; the main thread first
// Threads whose body has ended; joined by the next thread that gets a turn.
std::vector<std::thread> gZombies;

class MainThread final : public LThread {
 public:
  MainThread() : LThread(MainTag{}) {}

 private:
  void Run() override {}
};

bool Due(UInt32 tick, UInt32 now) { return SInt32(now - tick) >= 0; }

}  // namespace

struct LThreadScheduler {
  using Lock = std::unique_lock<std::mutex>;
  using EState = LThread::EState;

  static void EnsureMain() {
    if (gMain != nullptr) return;
    gMain = new MainThread;
    gThreads.insert(gThreads.begin(), gMain);
    gCurrent = gMain;
  }

  static LThread* Current() {
    EnsureMain();
    return gCurrent;
  }

  static size_t IndexOf(const LThread* t) {
    return size_t(std::find(gThreads.begin(), gThreads.end(), t) - gThreads.begin());
  }
  static bool IsLive(const LThread* t) { return IndexOf(t) < gThreads.size(); }

  static void PromoteSleepers() {
    UInt32 now = TickCount();
    for (LThread* t : gThreads) {
      if (t->fState == EState::kSleeping && Due(t->fWakeTick, now)) t->fState = EState::kReady;
    }
  }

  // The first ready thread from `start` on, wrapping round once.
  static LThread* NextReadyFrom(size_t start) {
    size_t n = gThreads.size();
    for (size_t k = 0; k < n; ++k) {
      LThread* t = gThreads[(start + k) % n];
      if (t->fState == EState::kReady) return t;
    }
    return nullptr;
  }

  static LThread* EarliestSleeper() {
    LThread* best = nullptr;
    UInt32 now = TickCount();
    for (LThread* t : gThreads) {
      if (t->fState != EState::kSleeping) continue;
      if (best == nullptr || SInt32(t->fWakeTick - now) < SInt32(best->fWakeTick - now)) best = t;
    }
    return best;
  }

  // The next thread to run; waits for the earliest sleeper when none is
  // ready. Null when every thread is suspended.
  static LThread* PickNext(size_t start) {
    for (;;) {
      PromoteSleepers();
      if (LThread* t = NextReadyFrom(start)) return t;
      LThread* sleeper = EarliestSleeper();
      if (sleeper == nullptr) return nullptr;
      SInt32 wait = SInt32(sleeper->fWakeTick - TickCount());
      // Nobody else runs meanwhile; a driven clock is only advanced.
      if (wait > 0) Delay(UInt32(wait), nullptr);
    }
  }

  static void Start(LThread* next) {
    gCurrent = next;
    next->fState = EState::kRunning;
    if (!next->fStarted) {
      next->fStarted = true;
      next->fThread = std::thread(&LThreadScheduler::Entry, next);
    } else {
      next->fTurn.notify_one();
    }
  }

  static void ReapZombies() {
    // A zombie has handed the baton on and released the mutex: it only
    // returns from its entry now.
    for (std::thread& z : gZombies) z.join();
    gZombies.clear();
  }

  static void WaitTurn(LThread* self, Lock& lock) {
    self->fTurn.wait(lock, [self] { return gCurrent == self; });
    ReapZombies();
    if (self->fPendingError != 0) {
      SInt32 err = self->fPendingError;
      self->fPendingError = 0;
      throw ToolboxException(err);
    }
    if (self->fKill && !self->fUnwinding) {
      self->fUnwinding = true;
      throw LThreadKilled{};
    }
  }

  static void HandOver(LThread* self, LThread* next, Lock& lock) {
    Start(next);
    WaitTurn(self, lock);
  }

  // `self` has set its blocked state; runs the others until its turn.
  static void Block(LThread* self, Lock& lock) {
    LThread* next = PickNext(IndexOf(self) + 1);
    if (next == nullptr) {
      self->fState = EState::kRunning;
      throw ToolboxException(errBadThreadState);
    }
    if (next == self) {
      self->fState = EState::kRunning;
      return;
    }
    HandOver(self, next, lock);
  }

  static void Entry(LThread* t) {
    {
      Lock lock(gMutex);
      t->fTurn.wait(lock, [t] { return gCurrent == t; });
      ReapZombies();
    }
    try {
      t->Run();
    } catch (...) {
      // An exception ends this thread only; LThreadKilled ends here too.
    }
    Lock lock(gMutex);
    LThread* returnTo = t->fReturnTo;
    size_t index = IndexOf(t);
    t->fState = EState::kDone;
    t->fUnwinding = true;  // no switch from the destructor's hooks
    gZombies.push_back(std::move(t->fThread));
    lock.unlock();
    delete t;  // subclasses' hooks run here, holding the baton
    lock.lock();
    LThread* next = nullptr;
    if (returnTo != nullptr && IsLive(returnTo) && returnTo->fState == EState::kReady) {
      next = returnTo;
    } else {
      next = PickNext(index);
    }
    if (next == nullptr) {
      // Every thread is suspended and nothing can resume one: the main
      // thread's block fails rather than hang.
      next = gMain;
      gMain->fPendingError = errBadThreadState;
    }
    Start(next);
  }
};

LThread::LThread() {
  std::lock_guard<std::mutex> lock(gMutex);
  LThreadScheduler::EnsureMain();
  gThreads.push_back(this);
}

LThread::LThread(MainTag) : fState(EState::kRunning), fIsMain(true), fStarted(true) {}

LThread::~LThread() {
  std::lock_guard<std::mutex> lock(gMutex);
  size_t i = LThreadScheduler::IndexOf(this);
  if (i < gThreads.size()) gThreads.erase(gThreads.begin() + long(i));
}

LThread* LThread::GetCurrentThread() {
  std::lock_guard<std::mutex> lock(gMutex);
  return LThreadScheduler::Current();
}

LThread* LThread::GetMainThread() {
  std::lock_guard<std::mutex> lock(gMutex);
  LThreadScheduler::EnsureMain();
  return gMain;
}

bool LThread::InMainThread() {
  std::lock_guard<std::mutex> lock(gMutex);
  return LThreadScheduler::Current() == gMain;
}

bool LThread::Yield(LThread* to) {
  LThreadScheduler::Lock lock(gMutex);
  LThread* self = LThreadScheduler::Current();
  if (self->fUnwinding || self->fCritical > 0 || to == self) return false;
  LThreadScheduler::PromoteSleepers();
  LThread* next = nullptr;
  if (to != nullptr && LThreadScheduler::IsLive(to) && to->fState == EState::kReady) {
    next = to;
  } else {
    next = LThreadScheduler::NextReadyFrom(LThreadScheduler::IndexOf(self) + 1);
  }
  if (next == nullptr || next == self) return false;
  self->fState = EState::kReady;
  LThreadScheduler::HandOver(self, next, lock);
  return true;
}

void LThread::Resume() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (fState == EState::kSuspended) fState = EState::kReady;
}

void LThread::Suspend() {
  LThreadScheduler::Lock lock(gMutex);
  LThread* self = LThreadScheduler::Current();
  if (this != self) {
    if (fState == EState::kReady || fState == EState::kSleeping) fState = EState::kSuspended;
    return;
  }
  if (fUnwinding) return;
  fState = EState::kSuspended;
  LThreadScheduler::Block(this, lock);
}

void LThread::Sleep(SInt32 milliseconds) {
  SInt64 ticks = milliseconds <= 0 ? 0 : (SInt64(milliseconds) * 60 + 999) / 1000;
  SleepTicks(UInt32(ticks));
}

void LThread::SleepTicks(UInt32 ticks) {
  LThreadScheduler::Lock lock(gMutex);
  if (this != LThreadScheduler::Current()) throw ToolboxException(errBadThreadState);
  if (fUnwinding) return;
  if (ticks == 0) {
    lock.unlock();
    Yield();
    return;
  }
  fWakeTick = TickCount() + ticks;
  fState = EState::kSleeping;
  LThreadScheduler::Block(this, lock);
}

void LThread::Wake() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (fState == EState::kSleeping) fState = EState::kReady;
}

void LThread::DeleteThread() {
  LThreadScheduler::Lock lock(gMutex);
  LThread* self = LThreadScheduler::Current();
  if (fIsMain) throw ToolboxException(errBadThreadState);
  if (fState == EState::kDone) return;  // finishing already
  if (this == self) {
    if (fUnwinding) return;
    fKill = true;
    fUnwinding = true;
    lock.unlock();
    throw LThreadKilled{};
  }
  if (!fStarted) {
    fState = EState::kDone;
    lock.unlock();
    delete this;
    return;
  }
  // Blocked at a switch point: it unwinds from there, finishes, and hands
  // the baton back here.
  fKill = true;
  fReturnTo = self;
  fState = EState::kReady;
  self->fState = EState::kReady;
  LThreadScheduler::HandOver(self, this, lock);
}

LThread::EState LThread::GetState() const {
  std::lock_guard<std::mutex> lock(gMutex);
  return fState;
}

void ThreadBeginCritical() {
  std::lock_guard<std::mutex> lock(gMutex);
  LThreadScheduler::Current()->fCritical++;
}

void ThreadEndCritical() {
  std::lock_guard<std::mutex> lock(gMutex);
  LThread* self = LThreadScheduler::Current();
  if (self->fCritical > 0) self->fCritical--;
}
