// The class library's cooperative threads: their error codes and the thread
// critical sections.
//
// Exactly one thread runs at a time; a switch happens only when the running
// thread yields, suspends itself, sleeps or waits. Code between those points
// needs no locks. A critical section is a nesting count of the running
// thread: a yield inside it returns at once. Blocking inside one (a wait
// on a semaphore) still switches; the count goes and comes back with the
// thread.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

enum : SInt32 {
  errKilledThread = 28020,       // the thread is being deleted
  errSemaphoreTimedOut = 28021,  // a wait ended without a signal ("busy")
  errBadThreadState = 28022,     // the call would leave no thread to run
};

void ThreadBeginCritical();
void ThreadEndCritical();

class StCritical {
 public:
  StCritical() { ThreadBeginCritical(); }
  ~StCritical() { ThreadEndCritical(); }
  StCritical(const StCritical&) = delete;
  StCritical& operator=(const StCritical&) = delete;
};
