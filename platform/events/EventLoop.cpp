/*
 * Runs callbacks for timers, poll() descriptors, caught signals and child exits, all on the thread
 * that calls RunOnce. A signal handler only writes its number to the self-pipe; Poll sees the pipe
 * readable and DrainPipe runs the watchers outside the handler. Child exits build on that through
 * one SIGCHLD watch shared by all watched children. The maps in State may change while a callback
 * runs, so each pass first copies the ids or callbacks it needs and looks sources up again where
 * it matters.
 */
#include "platform/events/EventLoop.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/toolbox/Clock.h"

namespace {

// The self-pipe: signal handlers and other threads write a byte; a signal
// writes its number, a wake-up writes 0.
int gPipe[2] = {-1, -1};
// The pipe belongs to the process, not to one EventLoop, because a signal handler can reach only
// globals.
std::once_flag gPipeOnce;

void OpenPipe() {
  std::call_once(gPipeOnce, [] {
    // Non-blocking at both ends: DrainPipe reads until the pipe is empty without hanging there,
    // and a handler never blocks on a full pipe. On failure both ends are -1, which OnSignal and
    // WatchSignal check for and poll() ignores.
    if (::pipe2(gPipe, O_NONBLOCK | O_CLOEXEC) != 0) gPipe[0] = gPipe[1] = -1;
  });
}

void OnSignal(int signo) {
  // A handler can interrupt code between a failed call and its look at errno, so write() must not
  // leave its own value there.
  const int saved = errno;
  if (gPipe[1] >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] ssize_t n = ::write(gPipe[1], &byte, 1);
  }
  errno = saved;
}

// Ticks to poll()'s milliseconds, rounded up.
int TicksToMilliseconds(UInt32 ticks) {
  // One tick gives (1000 + 59) / 60 = 17 ms, 60 ticks give exactly 1000. Rounded down, poll()
  // would return before the timer is due and the loop would spin. The product needs 64 bits: large
  // tick counts times 1000 overflow 32.
  const UInt64 ms = (UInt64(ticks) * 1000 + 59) / 60;
  return ms > 0x7FFFFFFF ? 0x7FFFFFFF : int(ms);
}

// Ticks left until `due` (0 when due).
UInt32 TicksUntil(UInt32 due, UInt32 now) { return SInt32(due - now) <= 0 ? 0 : due - now; }

}  // namespace

struct EventLoop::State {
  struct Descriptor {
    int fd;
    short events;
    std::shared_ptr<DescriptorCallback> callback;
  };
  struct Timer {
    // An absolute tick count that may wrap; compare it by signed difference, as TicksUntil does,
    // not with <.
    UInt32 due;
    UInt32 interval;
    std::shared_ptr<TimerCallback> callback;
  };
  struct Signal {
    int signo;
    std::shared_ptr<SignalCallback> callback;
  };
  struct Child {
    pid_t pid;
    std::shared_ptr<ChildCallback> callback;
  };

  // One counter serves all kinds of source and Reset leaves it alone, so an old id does not come
  // to name a newer source.
  SourceID next = 1;
  std::map<SourceID, Descriptor> descriptors;
  std::map<SourceID, Timer> timers;
  std::map<SourceID, Signal> signals;
  std::map<SourceID, Child> children;
  std::map<int, struct sigaction> savedActions;  // by signal, while caught
  // The loop's own SIGCHLD watch, 0 while there is none.
  SourceID childSignalWatch = 0;

  void Catch(int signo) {
    // A second watch must not save again: the current action is then OnSignal itself, and Release
    // would put that back instead of the earlier disposition.
    if (savedActions.count(signo)) return;
    struct sigaction action {}, old {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_NOCLDSTOP keeps a child that merely stops from raising SIGCHLD; only its end matters
    // here.
    action.sa_flags = SA_RESTART | (signo == SIGCHLD ? SA_NOCLDSTOP : 0);
    if (::sigaction(signo, &action, &old) == 0) savedActions[signo] = old;
  }
  void Release(int signo) {
    // The caller erases its own watch first; otherwise this loop would find it and the signal
    // would stay caught.
    for (auto& [id, s] : signals)
      if (s.signo == signo) return;
    auto it = savedActions.find(signo);
    if (it == savedActions.end()) return;
    ::sigaction(signo, &it->second, nullptr);
    savedActions.erase(it);
  }

  // Reaps the watched children that ended; answers whether one did.
  bool ReapChildren() {
    // Callbacks wait until the walk is over, since one that adds or removes a child would disturb
    // the iterator.
    std::vector<std::pair<std::shared_ptr<ChildCallback>, std::pair<pid_t, int>>> ended;
    for (auto it = children.begin(); it != children.end();) {
      int status = 0;
      // Asks for each watched pid by itself, so children started elsewhere keep their status for
      // whoever waits for them.
      const pid_t got = ::waitpid(it->second.pid, &status, WNOHANG);
      // 0 means still running. ECHILD means there is no such child to wait for, for instance one
      // already reaped; it is reported with status -1 so that the watch still ends.
      if (got == it->second.pid || (got < 0 && errno == ECHILD)) {
        ended.push_back({it->second.callback, {it->second.pid, got < 0 ? -1 : status}});
        it = children.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& [callback, result] : ended) (*callback)(result.first, result.second);
    return !ended.empty();
  }

  bool RunDueTimers() {
    bool ran = false;
    // One pass over the timers due now; a timer added by a callback waits.
    const UInt32 now = TickCount();
    std::vector<SourceID> due;
    for (auto& [id, t] : timers)
      if (TicksUntil(t.due, now) == 0) due.push_back(id);
    // Earliest first, the lower id first on a tie. The signed difference orders across the wrap:
    // 0xFFFFFFF0 comes before 5, as their difference is -21.
    std::sort(due.begin(), due.end(), [&](SourceID a, SourceID b) {
      return SInt32(timers[a].due - timers[b].due) < 0 || (timers[a].due == timers[b].due && a < b);
    });
    for (SourceID id : due) {
      auto it = timers.find(id);
      if (it == timers.end()) continue;  // removed by an earlier callback
      std::shared_ptr<TimerCallback> callback = it->second.callback;
      // The timer is erased or re-armed before its callback runs, so a callback that runs the loop
      // again does not fire it twice. The next due time counts from now: due at 100 with interval
      // 10 but run at 125, it is next due at 135, with no burst to catch up.
      if (it->second.interval == 0)
        timers.erase(it);
      else
        it->second.due = now + it->second.interval;
      (*callback)();
      ran = true;
    }
    return ran;
  }

  // Ticks to the next timer, or kWaitForever.
  UInt32 NextTimer() const {
    const UInt32 now = TickCount();
    UInt32 best = kWaitForever;
    // An overdue timer counts as 0, which keeps RunOnce from waiting.
    for (auto& [id, t] : timers) best = std::min(best, TicksUntil(t.due, now));
    return best;
  }

  // Reads the self-pipe and runs the signals' callbacks.
  bool DrainPipe() {
    unsigned char bytes[64];
    std::vector<int> signos;
    for (;;) {
      const ssize_t n = ::read(gPipe[0], bytes, sizeof bytes);
      if (n <= 0) break;
      // Drops the zeros that Wake writes and merges repeats: the bytes 17, 0, 17 run the watchers
      // of signal 17 once.
      for (ssize_t i = 0; i < n; ++i)
        if (bytes[i] != 0 && std::find(signos.begin(), signos.end(), bytes[i]) == signos.end())
          signos.push_back(bytes[i]);
    }
    bool ran = false;
    for (int signo : signos) {
      // Copied first, because a callback may add or remove watches in the map.
      std::vector<std::shared_ptr<SignalCallback>> callbacks;
      for (auto& [id, s] : signals)
        if (s.signo == signo) callbacks.push_back(s.callback);
      for (auto& callback : callbacks) (*callback)(signo);
      ran = ran || !callbacks.empty();
    }
    return ran;
  }

  // One poll() of the descriptors and the self-pipe; answers whether a
  // callback ran. `timeout` in milliseconds, -1 for none.
  bool Poll(int timeout) {
    std::vector<struct pollfd> fds;
    std::vector<SourceID> ids;
    // Slot 0 is the self-pipe, with id 0 to keep fds and ids in step.
    fds.push_back({gPipe[0], POLLIN, 0});
    ids.push_back(0);
    for (auto& [id, d] : descriptors) {
      fds.push_back({d.fd, d.events, 0});
      ids.push_back(id);
    }
    const int n = ::poll(fds.data(), nfds_t(fds.size()), timeout);
    // A signal that interrupts poll() also ends here; its byte stays in the pipe for the next
    // Poll.
    if (n <= 0) return false;
    bool ran = false;
    if (fds[0].revents & POLLIN) ran = DrainPipe() || ran;
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      auto it = descriptors.find(ids[i]);
      if (it == descriptors.end() || it->second.fd != fds[i].fd) continue;  // removed meanwhile
      // This copy keeps the function alive if the callback removes its own source.
      std::shared_ptr<DescriptorCallback> callback = it->second.callback;
      (*callback)(fds[i].fd, fds[i].revents);
      ran = true;
    }
    return ran;
  }
};

EventLoop::EventLoop() : fState(new State) { OpenPipe(); }

EventLoop& EventLoop::Main() {
  static EventLoop* loop = new EventLoop;  // lives to the end: signal handlers may still write
  return *loop;
}

EventLoop::SourceID EventLoop::AddDescriptor(int fd, short events, DescriptorCallback callback) {
  if (fd < 0 || !callback) return 0;
  const SourceID id = fState->next++;
  fState->descriptors[id] = {fd, events, std::make_shared<DescriptorCallback>(std::move(callback))};
  return id;
}

bool EventLoop::SetDescriptorEvents(SourceID id, short events) {
  auto it = fState->descriptors.find(id);
  if (it == fState->descriptors.end()) return false;
  // Poll copies the events when it starts, so a change made in a callback counts from the next
  // Poll.
  it->second.events = events;
  return true;
}

void EventLoop::RemoveDescriptor(SourceID id) { fState->descriptors.erase(id); }

EventLoop::SourceID EventLoop::AddTimer(UInt32 delayTicks, UInt32 intervalTicks, TimerCallback callback) {
  if (!callback) return 0;
  const SourceID id = fState->next++;
  fState->timers[id] = {TickCount() + delayTicks, intervalTicks, std::make_shared<TimerCallback>(std::move(callback))};
  return id;
}

void EventLoop::RemoveTimer(SourceID id) { fState->timers.erase(id); }

EventLoop::SourceID EventLoop::WatchSignal(int signo, SignalCallback callback) {
  // The number travels as one byte, and 0 is taken by Wake, hence 1 to 255.
  if (signo <= 0 || signo >= 256 || !callback || gPipe[1] < 0) return 0;
  const SourceID id = fState->next++;
  fState->signals[id] = {signo, std::make_shared<SignalCallback>(std::move(callback))};
  fState->Catch(signo);
  return id;
}

void EventLoop::UnwatchSignal(SourceID id) {
  auto it = fState->signals.find(id);
  if (it == fState->signals.end()) return;
  // Read before the erase, which invalidates the iterator.
  const int signo = it->second.signo;
  fState->signals.erase(it);
  fState->Release(signo);
}

EventLoop::SourceID EventLoop::WatchChild(pid_t pid, ChildCallback callback) {
  if (pid <= 0 || !callback) return 0;
  if (fState->childSignalWatch == 0)
    fState->childSignalWatch = WatchSignal(SIGCHLD, [this](int) { fState->ReapChildren(); });
  const SourceID id = fState->next++;
  fState->children[id] = {pid, std::make_shared<ChildCallback>(std::move(callback))};
  Wake();  // it may have ended already: look at the next run
  return id;
}

void EventLoop::UnwatchChild(SourceID id) {
  fState->children.erase(id);
  // With the last child gone, SIGCHLD goes back to its earlier disposition unless someone else
  // watches it.
  if (fState->children.empty() && fState->childSignalWatch) {
    UnwatchSignal(fState->childSignalWatch);
    fState->childSignalWatch = 0;
  }
}

bool EventLoop::RunOnce(UInt32 maxTicks) {
  State& s = *fState;
  bool ran = s.RunDueTimers();
  // Asked on each run, not only on SIGCHLD, because a child may have ended before it was watched.
  if (!s.children.empty()) ran = s.ReapChildren() || ran;
  const bool driven = IsClockDriven();
  // Once something ran, the rest of the pass only collects what is ready, so the caller gets its
  // answer without a wait.
  const UInt32 wait = ran ? 0 : std::min(maxTicks, s.NextTimer());
  if (driven || wait == 0) {
    ran = s.Poll(0) || ran;
    if (!ran && wait > 0) {
      if (wait != kWaitForever) {
        AdvanceTicks(wait);  // the driven clock moves; nothing real is waited for
      } else if (!s.descriptors.empty() || !s.children.empty() || !s.signals.empty()) {
        // No timer and no limit: only a real event can end this wait, so it is entered only when
        // some source could bring one.
        ran = s.Poll(-1);
      }
    }
  } else {
    ran = s.Poll(wait == kWaitForever ? -1 : TicksToMilliseconds(wait)) || ran;
  }
  if (!s.children.empty()) ran = s.ReapChildren() || ran;
  // Catches timers that came due during the wait. With a driven clock, maxTicks 10 and a timer in
  // 4, the clock moves by 4 and the timer runs here.
  ran = s.RunDueTimers() || ran;
  return ran;
}

void EventLoop::RunUntilIdle() {
  // The limit ends the loop even when a source stays ready, such as a descriptor its callback
  // never reads.
  for (int rounds = 0; rounds < 10000 && RunOnce(0); ++rounds) {
  }
}

void EventLoop::Wake() { OnSignal(0); }

bool EventLoop::HasSources() const {
  // Signal watches are not counted.
  return !fState->timers.empty() || !fState->descriptors.empty() || !fState->children.empty();
}

void EventLoop::Reset() {
  // UnwatchSignal erases from the map, so the ids are gathered before any is dropped.
  std::vector<SourceID> signalIDs;
  for (auto& [id, s] : fState->signals) signalIDs.push_back(id);
  for (SourceID id : signalIDs) UnwatchSignal(id);
  fState->descriptors.clear();
  fState->timers.clear();
  fState->children.clear();
  fState->childSignalWatch = 0;
  // Comes after the watches are gone, so bytes left in the pipe are discarded without a callback.
  fState->DrainPipe();
}
