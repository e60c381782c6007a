// Deferred tasks: work queued now and run later from the event loop, outside
// the Apple-event handler, command or drag that asked for it. A task of a
// higher priority may start while a lower one runs (from inside its modal
// loop), never while one of the same or a higher priority runs.
//
// A constructed task belongs to the mechanism: it is deleted after Run (also
// when Run throws), unless Run deleted it. Deleting a queued task cancels it.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class ZDeferredTask {
 public:
  // Priorities above 2 are taken as 2. Throws std::bad_alloc when the task
  // cannot be queued, so that it is neither lost nor left half-owned.
  explicit ZDeferredTask(SInt16 priority);
  virtual ~ZDeferredTask();
  ZDeferredTask(const ZDeferredTask&) = delete;
  ZDeferredTask& operator=(const ZDeferredTask&) = delete;

  virtual void Run() = 0;

  SInt16 GetPriority() const { return mPriority; }

  // Queued tasks plus running ones.
  static UInt32 CountTasks();
  // 0 for a priority outside 0...2.
  static UInt32 CountTasksOfPriority(SInt16 priority);
  // Starts the earliest-queued task of the highest priority present while
  // that priority is above every running one; the event loop calls it
  // through the task repeater on every pass. Nothing starts once the
  // application quits.
  static void RunPendingTasks();
  // Whether the task repeater is in the event loop's list of repeaters.
  static bool IsRepeaterRunning();

 private:
  SInt16 mPriority;
};
