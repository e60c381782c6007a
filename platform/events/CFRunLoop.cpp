/*
 * Keeps one process-wide list of mode and source pairs, and runs the sources of a mode by watching
 * their descriptors on the main EventLoop. Adding and removing edit that list and its retains. A
 * run works on a snapshot of the mode's sources, so callbacks may change the list meanwhile, and
 * turns the event loop until a stop, a handled source, the loss of the last valid source or the
 * time limit ends it. The stop flag sits in the loop object, where a callback can set it during
 * the run.
 */
#include "platform/events/CFRunLoop.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/events/EventLoop.h"
#include "platform/toolbox/Clock.h"

struct __CFRunLoop {
  std::vector<std::pair<std::string, CFRunLoopSourceRef>> sources;  // mode, source (retained)
  bool stopped = false;
};

namespace {

std::string ModeName(CFStringRef mode) {
  std::string name;
  if (mode != nullptr) CFStringCopyUTF8(mode, &name);
  return name;
}

// Gives back the retain that the list entry held. The iterator advances by itself when nothing is
// erased, since erase already answers the next entry.
void DropInvalid(__CFRunLoop& loop) {
  auto& list = loop.sources;
  for (auto it = list.begin(); it != list.end();) {
    if (!CFRunLoopSourceIsValid(it->second)) {
      CFRelease(it->second);
      it = list.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

CFRunLoopRef CFRunLoopGetCurrent() {
  static __CFRunLoop* const gMain = new __CFRunLoop;  // lives as long as the program
  return gMain;
}

void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode) {
  if (loop == nullptr || source == nullptr || !source->valid) return;
  // A second entry for the same pair would take a retain that a single remove does not give back.
  if (CFRunLoopContainsSource(loop, source, mode)) return;
  CFRetain(source);
  loop->sources.emplace_back(ModeName(mode), source);
}

void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode) {
  if (loop == nullptr) return;
  const std::string name = ModeName(mode);
  auto& list = loop->sources;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->first == name && it->second == source) {
      // Copied out because erase ends the iterator; the release comes last, when the list no
      // longer names the source.
      CFRunLoopSourceRef held = it->second;
      list.erase(it);
      CFRelease(held);
      return;
    }
  }
}

Boolean CFRunLoopContainsSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode) {
  if (loop == nullptr) return false;
  const std::string name = ModeName(mode);
  return std::any_of(loop->sources.begin(), loop->sources.end(),
                     [&](const auto& entry) { return entry.first == name && entry.second == source; });
}

void CFRunLoopStop(CFRunLoopRef loop) {
  if (loop != nullptr) loop->stopped = true;
  EventLoop::Main().Wake();
}

SInt32 CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled) {
  __CFRunLoop& loop = *CFRunLoopGetCurrent();
  DropInvalid(loop);
  const std::string name = ModeName(mode);
  std::vector<CFRunLoopSourceRef> running;
  for (const auto& [m, source] : loop.sources)
    if (m == name) running.push_back(source);
  if (running.empty()) return kCFRunLoopRunFinished;
  // Lower order values are watched first; equal ones keep the order in which they were added.
  std::stable_sort(running.begin(), running.end(),
                   [](CFRunLoopSourceRef a, CFRunLoopSourceRef b) { return a->order < b->order; });

  EventLoop& events = EventLoop::Main();
  bool handled = false;
  std::vector<std::pair<CFRunLoopSourceRef, EventLoop::SourceID>> watches;
  for (CFRunLoopSourceRef source : running) {
    CFRetain(source);  // held while it runs, whatever the callbacks remove
    watches.emplace_back(source, events.AddDescriptor(source->fd, POLLIN, [source, &handled](int, short) {
      // Another callback may have invalidated the source since the watch was set.
      if (!source->valid || !source->perform) return;
      source->perform();
      handled = true;
    }));
  }
  // An invalidated source may have closed its descriptor: stop watching it.
  const auto unwatchInvalid = [&] {
    for (auto& [source, id] : watches) {
      if (id != 0 && !source->valid) {
        events.RemoveDescriptor(id);
        id = 0;
      }
    }
  };
  // Seconds become 1/60 s ticks, rounded up so that a short wait is not lost: 0.01 s is 0.6 and
  // gives 1 tick. The cap keeps a long wait from reading as kWaitForever.
  const double ticks = seconds <= 0 ? 0 : std::min(std::ceil(seconds * 60.0), double(EventLoop::kWaitForever - 1));
  const UInt32 start = TickCount();
  const UInt32 limit = UInt32(ticks);
  // A stop requested before this point does not end the new run.
  loop.stopped = false;
  SInt32 result = kCFRunLoopRunTimedOut;
  for (;;) {
    // Unsigned subtraction survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 gives 32.
    // With a limit of 0 the loop still makes one pass.
    const UInt32 elapsed = TickCount() - start;
    events.RunOnce(elapsed >= limit ? 0 : limit - elapsed);
    unwatchInvalid();
    if (loop.stopped) {
      result = kCFRunLoopRunStopped;
      break;
    }
    if (handled && returnAfterSourceHandled) {
      result = kCFRunLoopRunHandledSource;
      break;
    }
    if (std::none_of(running.begin(), running.end(), CFRunLoopSourceIsValid)) {
      result = kCFRunLoopRunFinished;
      break;
    }
    if (TickCount() - start >= limit) break;
  }
  // The watches point at the local handled flag, so those still set must go before this function
  // returns.
  for (auto& [source, id] : watches) {
    if (id != 0) events.RemoveDescriptor(id);
    CFRelease(source);
  }
  DropInvalid(loop);
  return result;
}
