// Run-loop sources: something a run loop watches (CFRunLoop.h in the events
// layer runs them). A source of ours is a descriptor that becomes readable
// when the source has work, and what to do then.
#pragma once

#include <functional>

#include "platform/text/CFBase.h"

struct __CFRunLoopSource : __CFType {
  int fd = -1;
  CFIndex order = 0;
  std::function<void()> perform;  // reads the descriptor and handles what came
  std::function<void()> cancel;   // runs once, when the source is invalidated
  bool valid = true;

  // A source released while still valid is cancelled then.
  ~__CFRunLoopSource() override {
    if (valid && cancel) cancel();
  }
};
typedef struct __CFRunLoopSource* CFRunLoopSourceRef;

// Platform extra: a source over a descriptor (the source does not own it:
// `cancel` may close it).
CFRunLoopSourceRef CFRunLoopSourceCreateForDescriptor(int fd, CFIndex order, std::function<void()> perform,
                                                       std::function<void()> cancel);
// The source does no more work; run loops drop it at their next pass.
void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source);
Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source);
