// The program's one loop over poll(): descriptors its sources register (the
// terminal, the Apple-event socket, the volume watch), timers in ticks of the
// platform clock, signals through a self-pipe, and child exits. The Event
// Manager's and the Carbon event calls wait in it; sources post what they
// read into the event queue (EventQueue.h).
//
// With a driven clock the loop never waits on real time: when nothing is
// ready it advances the clock to the next timer or to the end of the wait.
// It waits on its descriptors only for a wait without end and no timer.
//
// Callbacks run on the loop's thread, inside RunOnce. They may add and
// remove sources, their own included.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <functional>

#include "platform/toolbox/ToolboxTypes.h"

class EventLoop {
 public:
  using SourceID = UInt32;  // 0 is none
  using DescriptorCallback = std::function<void(int fd, short revents)>;
  using TimerCallback = std::function<void()>;
  using SignalCallback = std::function<void(int signo)>;
  using ChildCallback = std::function<void(pid_t pid, int status)>;
  static constexpr UInt32 kWaitForever = 0xFFFFFFFF;

  static EventLoop& Main();

  // `events` as poll() takes them; the callback gets poll()'s answer
  // (POLLHUP and POLLERR included). The descriptor stays the caller's.
  SourceID AddDescriptor(int fd, short events, DescriptorCallback callback);
  bool SetDescriptorEvents(SourceID id, short events);
  void RemoveDescriptor(SourceID id);

  // First after `delayTicks`, then every `intervalTicks` (0: once).
  SourceID AddTimer(UInt32 delayTicks, UInt32 intervalTicks, TimerCallback callback);
  void RemoveTimer(SourceID id);

  // The signal is caught while a watch is on it; the callback runs in the
  // loop. The earlier disposition comes back with the last watch.
  SourceID WatchSignal(int signo, SignalCallback callback);
  void UnwatchSignal(SourceID id);

  // The callback runs once the child has ended (it is reaped here, and no
  // other child is). A child that already ended is seen at the next run.
  SourceID WatchChild(pid_t pid, ChildCallback callback);
  void UnwatchChild(SourceID id);

  // Runs the due timers and the ready sources, waiting at most `maxTicks`
  // for one when none is. Answers whether a callback ran.
  bool RunOnce(UInt32 maxTicks);
  // Runs without waiting until nothing is ready.
  void RunUntilIdle();
  // Ends the current wait; safe from other threads and signal handlers.
  void Wake();
  // Whether a timer or a descriptor could still make something happen.
  bool HasSources() const;

  // Tests: every source dropped, signals back to their dispositions.
  void Reset();

 private:
  EventLoop();
  struct State;
  State* fState;
};
