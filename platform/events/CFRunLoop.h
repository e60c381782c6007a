// The run loop's calls for sources of our own kind (CFRunLoopSource.h): one
// run loop, the main thread's, on the program's event loop (EventLoop.h),
// so that its waits are timed on the platform clock and a driven clock
// drives them in tests.
#pragma once

#include "platform/system/CFRunLoopSource.h"
#include "platform/text/CFString.h"

typedef struct __CFRunLoop* CFRunLoopRef;

enum : SInt32 {
  kCFRunLoopRunFinished = 1,  // no source in the mode
  kCFRunLoopRunStopped = 2,
  kCFRunLoopRunTimedOut = 3,
  kCFRunLoopRunHandledSource = 4,
};

CFRunLoopRef CFRunLoopGetCurrent();
// A source is held (retained) once per mode it was added in.
void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
Boolean CFRunLoopContainsSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
// Runs the sources of `mode` for up to `seconds`; with
// `returnAfterSourceHandled`, returns after the first source that did work.
// Invalidated sources are dropped first.
SInt32 CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
void CFRunLoopStop(CFRunLoopRef loop);
