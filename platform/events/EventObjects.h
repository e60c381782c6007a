// Inside the event layer: what an EventRef holds, and the queue the Event
// Manager and the Carbon calls share. Not for callers outside
// platform/events.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/events/CarbonEvents.h"
#include "platform/events/EventQueue.h"

struct OpaqueEventRef {
  struct Parameter {
    EventParamType type = 0;
    std::vector<uint8_t> data;
    EventRef event = nullptr;  // a typeEventRef parameter, retained
  };

  UInt32 refCount = 1;
  UInt32 eventClass = 0;
  UInt32 eventKind = 0;
  EventTime time = 0;
  std::map<EventParamName, Parameter> parameters;
  bool hasRecord = false;  // a classic event: `record` is its form
  EventRecord record{};
  std::shared_ptr<HighLevelEventBody> body;  // a high-level event's contents
};

namespace eventqueue {

// A new event of the class and kind with its classic record, time now.
EventRef MakeClassicEvent(UInt32 eventClass, UInt32 eventKind, const EventRecord& record);
// Appends (retaining) and wakes the loop.
void Push(EventRef event);

// The queued events in order, each retained: release them with Release.
std::vector<EventRef> Snapshot();
void Release(const std::vector<EventRef>& events);
// Takes an event out of the queue; false when it is no longer there. The
// queue's reference passes to the caller.
bool Take(EventRef event);

// Sends an event where it belongs (the dispatcher target's routing):
// keyboard events to the user focus with a text-input event first, events
// with a post target there, others to the application. noErr when handled.
OSStatus Dispatch(EventRef event);

// The mouse as the delivered events left it, and the button state that
// Button answers (after every queued mouse event).
bool DeliveredButtonDown();
void SetDeliveredButtonDown(bool down);

// Sets the current modifiers, held keys and mouse position from an event
// about to be delivered; remembers a high-level event's body.
void NoteDelivered(EventRef event);

// A drag or move step of the queue: the mouse is moved to its place.
bool IsMouseStep(EventRef event);
void ApplyMouseStep(EventRef event);

// The window layer's pending activate or update event (EventQueue.h).
bool WindowEvent(EventKind what, bool take, EventRecord* event);

// Tests: every target but the standard ones disposed, no handler left.
void ResetTargets();

}  // namespace eventqueue
