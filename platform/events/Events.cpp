/*
 * Takes events out of the program's queue and answers the classic polling calls. WaitNextEvent,
 * with GetNextEvent on top of it, and EventAvail give the event loop a turn and then ask
 * NextEvent, which looks through the window layer and the queue in a fixed order. Taking a classic
 * event updates the current state through NoteDelivered before a Carbon handler sees it. Button,
 * StillDown and WaitMouseUp read the same queue, so they can answer ahead of delivery. Each
 * Snapshot needs its Release, and each event that Take claims needs its ReleaseEvent.
 */
#include "platform/events/Events.h"

#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"
#include "platform/events/EventObjects.h"
#include "platform/events/Keyboard.h"
#include "platform/events/Mouse.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Regions.h"

namespace {

constexpr UInt32 kDoubleClickTicks = 30;
constexpr UInt32 kCaretBlinkTicks = 32;
constexpr OSErr evtNotEnb = 1;

// Masks have 16 bits, so a high-level event (23) never matches here, not even with everyEvent:
// NextEvent tests highLevelEventMask for it, and FlushEvents leaves it queued.
bool InMask(EventMask mask, EventKind what) { return what < 16 && (mask & (1u << what)); }

std::function<void()> gBeforeWait;
std::function<void()> gFrameDue;
UInt32 gLastShown = 0;  // TickCount when either hook last ran

bool IsInput(EventKind what) { return what >= mouseDown && what <= autoKey; }

EventRecord NullEvent() {
  EventRecord r{};
  r.what = nullEvent;
  r.when = TickCount();
  GetGlobalMouse(&r.where);
  // btnState is set while the button is up, the reverse of what its name suggests.
  r.modifiers = GetCurrentEventModifiers() | (eventqueue::DeliveredButtonDown() ? 0 : btnState);
  return r;
}

// Delivers a taken classic event: the current state follows it and its
// Carbon handlers run; answers whether it still goes to the caller (a
// handled mouse or key event does not).
bool DeliverTaken(EventRef e, bool handledEnds) {
  // The state comes first, so that a Carbon handler asking for the modifiers gets this event's. A
  // high-level event is not dispatched and counts as unhandled.
  eventqueue::NoteDelivered(e);
  const OSStatus status = e->record.what == kHighLevelEvent ? eventNotHandledErr : eventqueue::Dispatch(e);
  return !(handledEnds && status == noErr);
}

// One look through the sources of events in their order of delivery.
bool NextEvent(EventMask mask, EventRecord* out, bool take, RgnHandle mouseRgn) {
  if ((mask & activMask) && eventqueue::WindowEvent(activateEvt, take, out)) return true;

  // Mouse and keyboard events in their order; Carbon events on the way are
  // sent to their targets.
  for (bool again = true; again;) {
    again = false;
    // A handler may change the queue, so each dispatch ends the pass and a fresh snapshot is read.
    // An event that Take cannot claim is skipped.
    std::vector<EventRef> events = eventqueue::Snapshot();
    for (EventRef e : events) {
      // With `take` false, Carbon events stay queued and no handler runs. EventAvail can therefore
      // show a key-down that a handler later consumes inside WaitNextEvent, which then does not
      // return it.
      if (!e->hasRecord) {
        if (!take || !eventqueue::Take(e)) continue;
        if (eventqueue::IsMouseStep(e)) eventqueue::ApplyMouseStep(e);
        eventqueue::Dispatch(e);
        ReleaseEvent(e);
        again = true;
        break;
      }
      if (e->record.what == nullEvent) {
        // A posted null event (held modifiers changed): only taken.
        if (!take || !eventqueue::Take(e)) continue;
        // The mask is not consulted: even a caller that asks for updates alone gets this event,
        // which WaitNextEvent turns into a false answer.
        eventqueue::NoteDelivered(e);
        *out = e->record;
        ReleaseEvent(e);
        eventqueue::Release(events);
        return true;
      }
      // An event outside the mask keeps its place for a later call, and the search goes on behind
      // it.
      if (!IsInput(e->record.what) || !InMask(mask, e->record.what)) continue;
      if (!take) {
        *out = e->record;
        eventqueue::Release(events);
        return true;
      }
      if (!eventqueue::Take(e)) continue;
      const bool deliver = DeliverTaken(e, true);
      // The record is copied while this reference still keeps the event.
      const EventRecord record = e->record;
      ReleaseEvent(e);
      if (deliver) {
        *out = record;
        eventqueue::Release(events);
        return true;
      }
      again = true;
      break;
    }
    eventqueue::Release(events);
  }

  if ((mask & updateMask) && eventqueue::WindowEvent(updateEvt, take, out)) return true;

  // Operating-system events, then the mouse leaving its region, then
  // high-level events.
  for (EventKind what : {osEvt, kHighLevelEvent}) {
    // Nothing is queued for a mouse-moved event. It is made up from the current state at each
    // call, so it comes again until the mouse is inside the region passed in.
    if (what == kHighLevelEvent && take && mouseRgn && (mask & osMask)) {
      Point p;
      GetGlobalMouse(&p);
      if (!PtInRgn(p, mouseRgn)) {
        *out = NullEvent();
        out->what = osEvt;
        out->message = UInt32(mouseMovedMessage) << 24;
        return true;
      }
    }
    if (!(mask & (what == osEvt ? osMask : highLevelEventMask))) continue;
    std::vector<EventRef> events = eventqueue::Snapshot();
    for (EventRef e : events) {
      if (!e->hasRecord || e->record.what != what) continue;
      if (take && !eventqueue::Take(e)) continue;
      *out = e->record;
      if (take) {
        // The answer is ignored: a suspend or resume reaches the caller even when a Carbon handler
        // dealt with it.
        DeliverTaken(e, false);
        ReleaseEvent(e);
      }
      eventqueue::Release(events);
      return true;
    }
    eventqueue::Release(events);
  }
  return false;
}

}  // namespace

// A sleep of kWaitForever (0xFFFFFFFF) waits until a source of the loop
// does something: what it read that gives no event (a mouse move, a
// signal) ends the wait with a null event too, as does a loop with nothing
// left to wait for.
Boolean WaitNextEvent(EventMask eventMask, EventRecord* theEvent, UInt32 sleep, RgnHandle mouseRgn) {
  EventRecord scratch;
  EventRecord* out = theEvent ? theEvent : &scratch;
  const bool forever = sleep == EventLoop::kWaitForever;
  // The deadline test below reads the difference as signed, so that it works across a wrap of the
  // tick count. A longer sleep would look already past: 0xFFFFFFFE reads as -2.
  if (sleep > 0x7FFFFFFF) sleep = 0x7FFFFFFF;
  const UInt32 deadline = TickCount() + sleep;
  LoadKeyboardLayoutCache();
  EventLoop::Main().RunOnce(0);
  // A timed wait goes round until its deadline: with a sleep of 60 from tick 1000, a fruitless
  // wake at 1020 waits 40 more. An endless one gets a single further look after waking.
  for (bool woke = false;; woke = forever) {
    if (NextEvent(eventMask, out, true, mouseRgn)) {
      // Unsigned subtraction survives a wrap of the ticks. With the screen last shown at 100, an
      // event at 129 does not call the hook and one at 130 does.
      if (gFrameDue && TickCount() - gLastShown >= kFrameDueTicks) {
        gLastShown = TickCount();
        gFrameDue();
      }
      return out->what != nullEvent;
    }
    if (woke) break;
    gLastShown = TickCount();
    // This comes before the deadline test, so it runs even with a sleep of 0, as for a program
    // that polls with GetNextEvent.
    if (gBeforeWait) gBeforeWait();
    if (forever) {
      if (!EventLoop::Main().RunOnce(EventLoop::kWaitForever)) break;  // nothing could come
      continue;
    }
    const UInt32 now = TickCount();
    if (SInt32(deadline - now) <= 0) break;
    EventLoop::Main().RunOnce(deadline - now);
  }
  *out = NullEvent();
  return false;
}

Boolean GetNextEvent(EventMask eventMask, EventRecord* theEvent) {
  return WaitNextEvent(eventMask, theEvent, 0, nullptr);
}

Boolean EventAvail(EventMask eventMask, EventRecord* theEvent) {
  EventRecord scratch;
  EventRecord* out = theEvent ? theEvent : &scratch;
  EventLoop::Main().RunOnce(0);
  if (NextEvent(eventMask, out, false, nullptr)) return true;
  *out = NullEvent();
  return false;
}

void FlushEvents(EventMask whichMask, EventMask stopMask) {
  std::vector<EventRef> events = eventqueue::Snapshot();
  for (EventRef e : events) {
    if (!e->hasRecord) continue;
    // The stop mask is tested first: an event in both masks ends the flush and stays queued.
    if (InMask(stopMask, e->record.what)) break;
    if (InMask(whichMask, e->record.what) && eventqueue::Take(e)) ReleaseEvent(e);
  }
  eventqueue::Release(events);
}

OSErr PostEvent(EventKind eventNum, UInt32 eventMsg) {
  Point where;
  GetGlobalMouse(&where);
  const UInt16 modifiers = GetCurrentEventModifiers();
  // A message of 0x351B gives character 27 and key code 0x35. The mouse kinds ignore the message.
  const UInt8 ch = UInt8(eventMsg & charCodeMask), code = UInt8((eventMsg & keyCodeMask) >> 8);
  switch (eventNum) {
    case mouseDown: PostMouseDown(where, modifiers); return noErr;
    case mouseUp: PostMouseUp(where, modifiers); return noErr;
    case keyDown: PostKeyDown(ch, code, modifiers); return noErr;
    case autoKey: PostAutoKey(ch, code, modifiers); return noErr;
    case keyUp: PostKeyUp(ch, code, modifiers); return noErr;
    case osEvt:
      if ((eventMsg >> 24) != suspendResumeMessage) return evtNotEnb;
      // 0x01000001 resumes and 0x01000000 suspends.
      if (eventMsg & resumeFlag)
        PostResume();
      else
        PostSuspend();
      return noErr;
    default: return evtNotEnb;
  }
}

Boolean Button() {
  std::vector<EventRef> events = eventqueue::Snapshot();
  // The last queued mouse-down or mouse-up decides; with none, the delivered state stands. After a
  // delivered down, a queued up already makes the answer false.
  bool down = eventqueue::DeliveredButtonDown();
  for (EventRef e : events)
    if (e->hasRecord && (e->record.what == mouseDown || e->record.what == mouseUp))
      down = e->record.what == mouseDown;
  eventqueue::Release(events);
  return down;
}

namespace {

// The first queued mouse event or step.
EventRef NextMouse(const std::vector<EventRef>& events) {
  for (EventRef e : events)
    if (eventqueue::IsMouseStep(e) || (e->hasRecord && (e->record.what == mouseDown || e->record.what == mouseUp)))
      return e;
  return nullptr;
}

MousePump gMousePump;

}  // namespace

void SetMousePump(MousePump pump) { gMousePump = std::move(pump); }
void SetBeforeWaitHook(std::function<void()> hook) { gBeforeWait = std::move(hook); }
void SetFrameDueHook(std::function<void()> hook) { gFrameDue = std::move(hook); }

Boolean StillDown() {
  if (!eventqueue::DeliveredButtonDown()) return false;
  std::vector<EventRef> events = eventqueue::Snapshot();
  EventRef next = NextMouse(events);
  if (!next && gMousePump) {
    // The pump may post events, so the old snapshot is given back and a new one read after it.
    eventqueue::Release(events);
    gMousePump();
    events = eventqueue::Snapshot();
    next = NextMouse(events);
  }
  bool down = true;
  if (next && eventqueue::IsMouseStep(next)) {
    // One step is used up for each call, so that a tracking loop sees the points of a drag one by
    // one.
    if (eventqueue::Take(next)) {
      eventqueue::ApplyMouseStep(next);
      ReleaseEvent(next);
    }
  } else if (next) {
    down = false;  // a mouse-up (or another click) is waiting
  }
  eventqueue::Release(events);
  return down;
}

Boolean WaitMouseUp() {
  if (StillDown()) return true;
  std::vector<EventRef> events = eventqueue::Snapshot();
  EventRef next = NextMouse(events);
  // Only a mouse-up is taken; a new mouse-down stays queued for the event loop. The delivered
  // state follows the mouse-up, but no Carbon handler is called for it here.
  if (next && next->hasRecord && next->record.what == mouseUp && eventqueue::Take(next)) {
    eventqueue::NoteDelivered(next);
    ReleaseEvent(next);
  }
  eventqueue::Release(events);
  return false;
}

UInt32 GetDblTime() { return kDoubleClickTicks; }
UInt32 GetCaretTime() { return kCaretBlinkTicks; }
