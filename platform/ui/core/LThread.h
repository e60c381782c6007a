// A cooperative thread of the class library.
//
// Each thread is a std::thread that runs only while it holds the one
// process-wide baton, so exactly one runs at a time and switches happen only
// in Yield, Suspend (of itself), Sleep and semaphore waits (UThreads.h).
// The main-thread object stands for the thread that first asked for one.
//
// A thread is created suspended; Resume makes it ready and it starts on its
// first turn. When Run returns (or throws: the exception ends that thread
// only) the object deletes itself. DeleteThread on a thread that is blocked
// at a switch point unwinds its stack there (destructors run) before the
// object is deleted: it throws LThreadKilled, which code under Run must let
// through (rethrow it from any catch (...)).
//
// Sleeping threads become ready when the tick clock passes their wake tick.
// When no thread is ready the scheduler waits for the earliest wake on the
// platform clock (a driven clock is advanced to it). A block that would leave
// no thread able to run throws ToolboxException(errBadThreadState) instead
// of hanging.
#pragma once

#include <condition_variable>
#include <thread>

#include "platform/toolbox/ToolboxTypes.h"

// Thrown into a thread that is being deleted; not a std::exception on purpose.
struct LThreadKilled {};

class LThread {
 public:
  enum class EState { kSuspended, kReady, kRunning, kSleeping, kDone };

  LThread();
  LThread(const LThread&) = delete;
  LThread& operator=(const LThread&) = delete;

  static LThread* GetCurrentThread();
  // Created on first need (any thread call creates it too).
  static LThread* GetMainThread();
  static bool InMainThread();

  // Yields to `to` when it is ready, else to the next ready thread in turn
  // (the main thread included). Answers whether another thread ran; false
  // at once inside a critical section or when nobody else is ready.
  static bool Yield(LThread* to = nullptr);

  // Suspended -> ready; nothing in another state.
  void Resume();
  // The running thread blocks until resumed; another thread stops where it
  // is (a sleeping one loses its wake time).
  void Suspend();
  // The running thread only (errBadThreadState else); 0 just yields.
  void Sleep(SInt32 milliseconds);
  void SleepTicks(UInt32 ticks);
  // Sleeping -> ready; nothing in another state.
  void Wake();
  // See above. The main thread cannot be deleted (errBadThreadState);
  // deleting the running thread unwinds it and does not return.
  void DeleteThread();

  EState GetState() const;
  bool IsMainThread() const { return fIsMain; }
  // True while the thread unwinds for DeleteThread.
  bool IsBeingKilled() const { return fKill; }

 protected:
  struct MainTag {};
  explicit LThread(MainTag);
  // Only the thread itself deletes the object (see DeleteThread).
  virtual ~LThread();
  virtual void Run() = 0;

 private:
  friend struct LThreadScheduler;
  friend void ThreadBeginCritical();
  friend void ThreadEndCritical();

  EState fState = EState::kSuspended;
  UInt32 fWakeTick = 0;
  SInt32 fCritical = 0;
  SInt32 fPendingError = 0;
  bool fIsMain = false;
  bool fStarted = false;
  bool fKill = false;
  bool fUnwinding = false;
  LThread* fReturnTo = nullptr;
  std::condition_variable fTurn;
  std::thread fThread;
};
