/*
 * Drains and resets the event queue for Apple-event tests; AEProcessAppleEvent is declared by hand
 * because its header clashes with the queue's.
 */
#include "platform/events/tests/support/AEQueueForTests.h"

#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"

OSErr AEProcessAppleEvent(const EventRecord* theEventRecord);

void ProcessQueuedHighLevelEvents() {
  RunEventsUntilIdle(
      [](const EventRecord& e) {
        if (e.what == kHighLevelEvent) AEProcessAppleEvent(&e);
      },
      highLevelEventMask);
}

void ResetQueueAndLoop() {
  EventLoop::Main().Reset();
  ResetEventQueue();
}
