// Apple events whose reply waits for long work: the event being handled is
// suspended under a caller's key, its sender kept waiting by timer resets
// from the program's idle steps, and resumed with its result in 'errn'
// when the work for that key ends.
//
// Main thread only; the list is process-wide.
#pragma once

#include "platform/events/AppleEvents.h"

// One suspended event.
struct DelayRec {
  AppleEvent event;     // the suspended event (the same data handle until resumed)
  AppleEvent reply;
  UInt32 key;           // the caller's key, 0 when none was given
  UInt32 lastReset;     // tick of the last timer reset, 0 at first
  UInt32 resetInterval; // ticks between resets; 0: never
};

// The key that selects every suspended event.
constexpr UInt32 kAllDeferredAppleEvents = 'ZAED';
// The shortest interval between timer resets.
constexpr UInt32 kMinimumDeferredResetInterval = 150;

// Fills the reply of a resumed event; its result becomes the error number
// when the result code is 0.
typedef OSErr (*DeferredReplyFiller)(AppleEvent* reply, void* data);

// Suspends the event being handled under `key`. Nothing for an event whose
// reply is a null descriptor; a second call for the same event keeps one
// record (and gives it the key when it had none). The timer is reset every
// half of the event's time-out, at least every 150 ticks, unless `noTimer`.
OSErr DeferAppleEvent(const AppleEvent* event, const AppleEvent* reply, UInt32 key, bool noTimer = false);
// Resets the timers that are due; the first failure stops the pass.
OSErr IdleDeferredAppleEvents();
// Resumes every event of `key` ('ZAED': all) with `resultCode` (or the
// filler's result) as its 'errn', a 16-bit 'shor'. The first error met.
OSErr ResumeDeferredAppleEvents(UInt32 key, OSErr resultCode, DeferredReplyFiller filler = nullptr,
                                void* fillerData = nullptr);

// How many events are suspended (for tests and checks).
UInt32 CountDeferredAppleEvents();
