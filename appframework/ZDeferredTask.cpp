#include "appframework/ZDeferredTask.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LPeriodical.h"

namespace {

constexpr SInt16 kHighestPriority = 2;

class TaskRepeater : public LPeriodical {
 public:
  void SpendTime(const EventRecord&) override { ZDeferredTask::RunPendingTasks(); }
};

struct TaskState {
  std::vector<ZDeferredTask*> queue;
  std::array<ZDeferredTask*, kHighestPriority + 1> running{};
  TaskRepeater repeater;
};

// Created on first use and never destroyed: tasks may be deleted during
// static destruction.
TaskState& Tasks() {
  static TaskState* state = new TaskState;
  return *state;
}

void RemoveFromQueue(TaskState& s, ZDeferredTask* task) {
  auto at = std::find(s.queue.begin(), s.queue.end(), task);
  if (at != s.queue.end()) s.queue.erase(at);
}

// The earliest-queued task of the highest priority above every running one.
std::vector<ZDeferredTask*>::iterator PickCandidate(TaskState& s) {
  SInt16 threshold = 0;
  for (SInt16 p = kHighestPriority; p >= 0; --p)
    if (s.running[p]) {
      threshold = p + 1;
      break;
    }
  auto candidate = s.queue.end();
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if ((*it)->GetPriority() < threshold) continue;
    candidate = it;
    threshold = (*it)->GetPriority() + 1;
    if ((*it)->GetPriority() == kHighestPriority) break;
  }
  return candidate;
}

}  // namespace

ZDeferredTask::ZDeferredTask(SInt16 priority) : mPriority(priority > kHighestPriority ? kHighestPriority : priority) {
  if (mPriority < 0) mPriority = 0;  // keeps the running slots in range
  TaskState& s = Tasks();
  s.queue.push_back(this);  // std::bad_alloc reaches the caller
  s.repeater.StartRepeating();
}

ZDeferredTask::~ZDeferredTask() {
  TaskState& s = Tasks();
  if (s.running[mPriority] == this)
    s.running[mPriority] = nullptr;
  else
    RemoveFromQueue(s, this);
}

UInt32 ZDeferredTask::CountTasks() {
  const TaskState& s = Tasks();
  UInt32 n = static_cast<UInt32>(s.queue.size());
  for (ZDeferredTask* t : s.running)
    if (t) ++n;
  return n;
}

UInt32 ZDeferredTask::CountTasksOfPriority(SInt16 priority) {
  if (priority < 0 || priority > kHighestPriority) return 0;
  const TaskState& s = Tasks();
  UInt32 n = s.running[priority] ? 1 : 0;
  for (ZDeferredTask* t : s.queue)
    if (t->GetPriority() == priority) ++n;
  return n;
}

bool ZDeferredTask::IsRepeaterRunning() { return Tasks().repeater.IsRepeating(); }

void ZDeferredTask::RunPendingTasks() {
  TaskState& s = Tasks();
  if (s.queue.empty()) {
    s.repeater.StopRepeating();
    return;
  }
  if (s.running[kHighestPriority]) return;
  while (!s.queue.empty()) {
    // Once the program quits (the user may have been told that waiting
    // work will not run), nothing more starts; what waits goes with it.
    const LApplication* app = LApplication::GetApplication();
    if (app != nullptr && app->GetState() == LApplication::programState_Quitting) break;
    auto at = PickCandidate(s);
    if (at == s.queue.end()) break;
    ZDeferredTask* task = *at;
    s.queue.erase(at);
    const SInt16 p = task->GetPriority();
    s.running[p] = task;
    try {
      task->Run();
    } catch (...) {
      if (s.running[p] == task) delete task;
      throw;
    }
    // Run may have deleted the task itself, which cleared the slot.
    if (s.running[p] == task) delete task;
  }
  if (s.queue.empty()) s.repeater.StopRepeating();
}
