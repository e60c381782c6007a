// How events get into the program's queue: the terminal front end, the
// Apple-event socket, the volume watch and tests post them here; the window
// layer reports its pending activate and update events through a source.
//
// Tests script the user with these calls (mouse down / up / drag at global
// points, keys, suspend, resume, volume changes, Apple events) and then run
// the loop until it is idle.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/events/CarbonEvents.h"
#include "platform/events/Events.h"
#include "platform/toolbox/ToolboxTypes.h"

// Mouse. Each call queues one event at a global point; the button state of
// the queued events is what Button answers.
void PostMouseDown(Point where, UInt16 modifiers = 0);
void PostMouseUp(Point where, UInt16 modifiers = 0);
// The mouse moves with the button as it is: a drag step while it is down.
void PostMouseMove(Point where);
// Down at the first point, through the others, up at the last.
void PostMouseDrag(const std::vector<Point>& path, UInt16 modifiers = 0);

// Keys: the character (Mac Roman), the virtual key code and the modifiers.
// `unicode` is the typed character when it has no Mac Roman form (0: the
// character's own). A key-down becomes a text-input event ('text' 2) for
// the user focus before it is delivered as a key event.
void PostKeyDown(UInt8 charCode, UInt8 keyCode, UInt16 modifiers = 0, UniChar unicode = 0);
void PostAutoKey(UInt8 charCode, UInt8 keyCode, UInt16 modifiers = 0, UniChar unicode = 0);
void PostKeyUp(UInt8 charCode, UInt8 keyCode, UInt16 modifiers = 0);

// A null event carrying `modifiers`, queued in order with the input: the
// terminal's held-modifier toggles change the modifiers with no key, and
// panes that watch them see the change at once. WaitNextEvent answers it
// (false, as for every null event) and the current modifiers follow it.
void PostNullEvent(UInt16 modifiers);

// Tracking loops (StillDown, WaitMouseUp) call the pump while the button is
// down and no mouse event is queued, so that a front end reads its input
// there. The pump waits a little for input; it must not return at once
// when nothing came, or the loop spins. Null (the default): none.
using MousePump = std::function<void()>;
void SetMousePump(MousePump pump);
// WaitNextEvent calls the hook each time it finds nothing to deliver,
// before it waits: a front end shows the screen there, so every loop that
// waits for events (the program's, modal dialogs') has it drawn. Null: none.
void SetBeforeWaitHook(std::function<void()> hook);
// A program busy with long work takes one event now and then, and one is
// nearly always ready (its own update events): WaitNextEvent then calls this
// hook as it delivers an event once the screen was last shown
// kFrameDueTicks ago or more, so that the front end shows the work going on.
// Null: none.
constexpr UInt32 kFrameDueTicks = 30;
void SetFrameDueHook(std::function<void()> hook);

// The program goes to the back / comes to the front: an operating-system
// event, and the application target's 'appl' deactivated / activated.
void PostSuspend();
void PostResume();

// Carbon 'vol ' events to the application target, with the volume's
// reference number as direct object ('voln').
void PostVolumeMounted(FSVolumeRefNum vRefNum);
void PostVolumeUnmounted(FSVolumeRefNum vRefNum);

// A high-level event's contents travel beside its record: the record's
// message is the event class and its `where` the event ID (high half in v,
// low half in h). The Apple Event Manager owns what the body holds.
class HighLevelEventBody {
 public:
  virtual ~HighLevelEventBody();
};
void PostHighLevelEvent(OSType eventClass, OSType eventID, std::shared_ptr<HighLevelEventBody> body);
// The body of the high-level event last delivered, when `event` is its
// record; null otherwise.
std::shared_ptr<HighLevelEventBody> GetHighLevelEventBody(const EventRecord& event);
// The body of a queued high-level event ('eppc' 1).
std::shared_ptr<HighLevelEventBody> GetHighLevelEventBody(EventRef event);

// The window layer's pending activate (activateEvt) and update (updateEvt)
// events. `take` false only looks (EventAvail); true hands the event over.
using WindowEventSource = std::function<bool(EventKind what, bool take, EventRecord* event)>;
void SetWindowEventSource(WindowEventSource source);

// Takes and hands every event of the mask to `handle` until nothing is
// queued and no source of the loop has anything ready; answers how many.
int RunEventsUntilIdle(const std::function<void(const EventRecord&)>& handle, EventMask mask = everyEvent);

// Tests: an empty queue, no window source, no handler, the button up, the
// focus on the application, the mouse at (0, 0), no modifier or key held,
// the volume watch stopped.
void ResetEventQueue();
