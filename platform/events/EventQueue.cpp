/*
 * Holds the one event queue that the classic and the Carbon calls share. The Post functions build
 * events, with a classic record where there is one and Carbon parameters beside it, and hand them
 * to Push. ReceiveNextEvent and RunCurrentEventLoop take them out again, waiting in EventLoop
 * while nothing suits. Each queued event carries one reference that moves with it: whoever takes
 * the event out must release it. NoteDelivered brings the keyboard, mouse and button state up to
 * date before an event is dispatched.
 */
#include "platform/events/EventQueue.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

#include "platform/events/EventLoop.h"
#include "platform/events/EventObjects.h"
#include "platform/events/Keyboard.h"
#include "platform/events/Mouse.h"
#include "platform/events/VolumeEvents.h"
#include "platform/text/TextTables.h"
#include "platform/toolbox/Clock.h"

HighLevelEventBody::~HighLevelEventBody() = default;

namespace {

// Guards gQueue. It is declared before the queue so that it is destroyed after it, as the queue's
// destructor still locks it.
std::recursive_mutex gMutex;

// The queue holds a reference to each event in it. Events still queued when
// the program ends (a launch event it never got to) are released with it,
// not left behind when its storage goes.
struct QueuedEvents : std::deque<EventRef> {
  QueuedEvents() = default;
  QueuedEvents(const QueuedEvents&) = delete;
  QueuedEvents& operator=(const QueuedEvents&) = delete;
  ~QueuedEvents() {
    // Swapped out under the lock and released after it, so ReleaseEvent runs without gMutex held.
    std::deque<EventRef> left;
    {
      std::lock_guard<std::recursive_mutex> lock(gMutex);
      left.swap(*this);
    }
    for (EventRef e : left) ReleaseEvent(e);
  }
};
QueuedEvents gQueue;
bool gButtonDown = false;  // as the delivered events left it
// Belongs with gLastHighLevel: NoteDelivered sets both, and GetHighLevelEventBody hands out the
// body only for a record that matches.
std::shared_ptr<HighLevelEventBody> gLastBody;
EventRecord gLastHighLevel{};
WindowEventSource gWindowSource;
// Quits asked for but not yet taken. Each RunCurrentEventLoop that stops takes one, so two nested
// loops need two.
int gQuitRequests = 0;
int gRunDepth = 0;

// These handles serve only for comparison; the code here never reads a queue or loop through them.
OpaqueEventQueueRef* const kMainQueue = reinterpret_cast<OpaqueEventQueueRef*>(&gQueue);
OpaqueEventLoopRef* const kMainLoop = reinterpret_cast<OpaqueEventLoopRef*>(&gQuitRequests);

UInt16 WithButton(UInt16 modifiers, bool down) {
  // btnState is set while the button is up. With only cmdKey, 0x0100 stays 0x0100 when down and
  // becomes 0x0180 when up.
  return down ? UInt16(modifiers & ~btnState) : UInt16(modifiers | btnState);
}

EventRecord Record(EventKind what, UInt32 message, Point where, UInt16 modifiers) {
  EventRecord r{};
  r.what = what;
  r.message = message;
  r.when = TickCount();
  r.where = where;
  r.modifiers = modifiers;
  return r;
}

Point CurrentMouse() {
  Point p;
  GetGlobalMouse(&p);
  return p;
}

void PostMouse(UInt32 kind, Point where, UInt16 modifiers) {
  const bool down = kind == kEventMouseDown;
  EventRef e = eventqueue::MakeClassicEvent(kEventClassMouse, kind,
                                            Record(down ? mouseDown : mouseUp, 0, where, WithButton(modifiers, down)));
  SetEventParameter(e, kEventParamMouseLocation, typeQDPoint, sizeof where, &where);
  // Taken from the record, not from the argument, so the parameter and the record agree on
  // btnState.
  const UInt32 m = e->record.modifiers;
  SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof m, &m);
  eventqueue::Push(e);
}

void PostKey(EventKind what, UInt32 kind, UInt8 charCode, UInt8 keyCode, UInt16 modifiers, UniChar unicode) {
  // Key code in bits 8 to 15, character in the low byte: key 0x24 with character 0x0D gives
  // 0x240D.
  const UInt32 message = UInt32(keyCode) << 8 | charCode;
  EventRef e = eventqueue::MakeClassicEvent(kEventClassKeyboard, kind,
                                            Record(what, message, CurrentMouse(), WithButton(modifiers, Button())));
  const char ch = char(charCode);
  const UInt32 code = keyCode, m = e->record.modifiers;
  // A caller that passes 0 gets the Unicode value of the Mac Roman character.
  const UniChar uni = unicode ? unicode : UniChar(text_tables::kMacRomanToUnicode[charCode]);
  SetEventParameter(e, kEventParamKeyMacCharCodes, typeChar, 1, &ch);
  SetEventParameter(e, kEventParamKeyCode, typeUInt32, sizeof code, &code);
  SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof m, &m);
  SetEventParameter(e, kEventParamKeyUnicodes, typeUnicodeText, sizeof uni, &uni);
  eventqueue::Push(e);
}

void PostSuspendResume(bool resume) {
  // The kind of message sits in the top byte; resumeFlag in the low bits tells resume from
  // suspend.
  const UInt32 message = UInt32(suspendResumeMessage) << 24 | (resume ? UInt32(resumeFlag) : 0u);
  const UInt16 modifiers = WithButton(GetCurrentEventModifiers(), Button());
  eventqueue::Push(eventqueue::MakeClassicEvent(kEventClassApplication,
                                                resume ? UInt32(kEventAppActivated) : UInt32(kEventAppDeactivated),
                                                Record(osEvt, message, CurrentMouse(), modifiers)));
}

void PostVolume(UInt32 kind, FSVolumeRefNum vRefNum) {
  EventRef e = nullptr;
  // Made without a classic record, so NoteDelivered passes over it and the keyboard and mouse
  // state stay as they were.
  CreateEvent(nullptr, kEventClassVolume, kind, 0, kEventAttributeNone, &e);
  SetEventParameter(e, kEventParamDirectObject, typeFSVolumeRefNum, sizeof vRefNum, &vRefNum);
  eventqueue::Push(e);
}

bool Matches(EventRef e, UInt32 numTypes, const EventTypeSpec* list) {
  // No list means that any event will do.
  if (numTypes == 0 || list == nullptr) return true;
  for (UInt32 i = 0; i < numTypes; ++i)
    if (list[i].eventClass == e->eventClass && list[i].eventKind == e->eventKind) return true;
  return false;
}

// Ticks of a Carbon time-out; kWaitForever for a negative one.
UInt32 TimeoutTicks(EventTimeout timeout) {
  if (timeout < 0) return EventLoop::kWaitForever;
  // Seconds to ticks, rounded up so that a short time-out is not lost: 0.01 s is 0.6 ticks and
  // becomes 1. The cap keeps the deadline within reach of a signed difference and apart from
  // kWaitForever.
  const double ticks = std::ceil(timeout * 60.0);
  return ticks >= double(0x7FFFFFFF) ? 0x7FFFFFFFu : UInt32(ticks);
}

// Waits in the loop for up to `ticks` (kWaitForever: no end); answers
// false when the time is up, or when nothing could come any more.
bool WaitInLoop(UInt32 deadline, bool forever) {
  const UInt32 now = TickCount();
  // The deadline may have wrapped past 0, so the signed difference decides whether it has passed.
  const UInt32 left = forever ? EventLoop::kWaitForever : (SInt32(deadline - now) <= 0 ? 0 : deadline - now);
  if (left == 0) return false;
  const bool ran = EventLoop::Main().RunOnce(left);
  // With a driven clock and no source left, RunOnce returns at once each time, and a caller
  // waiting without end would loop forever. In other cases the answer is true even if no callback
  // ran, and the caller looks at the queue again.
  if (forever && !ran && IsClockDriven() && !EventLoop::Main().HasSources()) return false;
  return true;
}

}  // namespace

// ---- the queue inside the layer -------------------------------------------

EventRef eventqueue::MakeClassicEvent(UInt32 eventClass, UInt32 eventKind, const EventRecord& record) {
  EventRef e = nullptr;
  // The record counts ticks, the Carbon event seconds: 90 ticks are 1.5 s.
  CreateEvent(nullptr, eventClass, eventKind, record.when / 60.0, kEventAttributeNone, &e);
  e->hasRecord = true;
  e->record = record;
  return e;
}

void eventqueue::Push(EventRef event) {
  {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    // Adds no reference: the one the caller got from creating the event becomes the queue's, so
    // the caller must not release it.
    gQueue.push_back(event);
  }
  EventLoop::Main().Wake();
}

std::vector<EventRef> eventqueue::Snapshot() {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  std::vector<EventRef> events(gQueue.begin(), gQueue.end());
  // Keeps the events alive for the caller even if they leave the queue meanwhile.
  for (EventRef e : events) RetainEvent(e);
  return events;
}

void eventqueue::Release(const std::vector<EventRef>& events) {
  for (EventRef e : events) ReleaseEvent(e);
}

bool eventqueue::Take(EventRef event) {
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  auto it = std::find(gQueue.begin(), gQueue.end(), event);
  if (it == gQueue.end()) return false;
  gQueue.erase(it);
  return true;
}

OSStatus eventqueue::Dispatch(EventRef event) {
  EventParamType type = 0;
  EventTargetRef target = nullptr;
  // A post target set on the event overrides the routing by class below.
  if (GetEventParameter(event, kEventParamPostTarget, typeEventTargetRef, &type, sizeof target, nullptr, &target) ==
          noErr &&
      target)
    return SendEventToEventTarget(event, target);
  const UInt32 c = GetEventClass(event), k = GetEventKind(event);
  if (c == kEventClassKeyboard && (k == kEventRawKeyDown || k == kEventRawKeyRepeat)) {
    // The typed character goes to the focus as text first.
    EventRef text = nullptr;
    CreateEvent(nullptr, kEventClassTextInput, kEventTextInputUnicodeForKeyEvent, GetEventTime(event),
                kEventAttributeNone, &text);
    // The raw key event travels inside the text event, so a text handler can still get at the key
    // and its modifiers.
    SetEventParameter(text, kEventParamTextInputSendKeyboardEvent, typeEventRef, sizeof event, &event);
    UniChar uni = 0;
    UInt32 size = 0;
    if (GetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, nullptr, sizeof uni, &size, &uni) == noErr &&
        size == sizeof uni)
      SetEventParameter(text, kEventParamTextInputSendText, typeUnicodeText, sizeof uni, &uni);
    // If a handler takes the text, the raw key is not sent as well. Otherwise the key event itself
    // goes to the same focus below.
    const OSStatus status = SendEventToEventTarget(text, GetUserFocusEventTarget());
    ReleaseEvent(text);
    if (status == noErr) return noErr;
  }
  if (c == kEventClassKeyboard || c == kEventClassTextInput)
    return SendEventToEventTarget(event, GetUserFocusEventTarget());
  return SendEventToEventTarget(event, GetApplicationEventTarget());
}

bool eventqueue::DeliveredButtonDown() { return gButtonDown; }
void eventqueue::SetDeliveredButtonDown(bool down) { gButtonDown = down; }

void eventqueue::NoteDelivered(EventRef event) {
  if (!event->hasRecord) return;
  const EventRecord& r = event->record;
  // Returns early because a high-level event keeps its event ID in `where`; read as a place, it
  // would move the mouse.
  if (r.what == kHighLevelEvent) {
    gLastBody = event->body;
    gLastHighLevel = r;
    return;
  }
  SetCurrentEventModifiers(UInt16(r.modifiers & ~btnState));
  // The keys held are the event's own: a key event's key, no other.
  const UInt16 modifiers = GetCurrentEventModifiers();
  ClearKeyboardState();
  SetCurrentEventModifiers(modifiers);
  // A key-up marks nothing, so after it no key counts as held.
  if (r.what == keyDown || r.what == autoKey) SetKeyHeld(UInt8((r.message & keyCodeMask) >> 8), true);
  // The range covers the mouse and key events. Other records, such as a null event or a suspend,
  // leave the mouse where it is.
  if (r.what >= mouseDown && r.what <= autoKey) SetGlobalMousePosition(r.where);
  if (r.what == mouseDown) gButtonDown = true;
  if (r.what == mouseUp) gButtonDown = false;
}

bool eventqueue::IsMouseStep(EventRef event) {
  // Moves and drags are posted without a record, so their place is in the parameter alone and
  // NoteDelivered does not apply it.
  return !event->hasRecord && event->eventClass == kEventClassMouse &&
         (event->eventKind == kEventMouseMoved || event->eventKind == kEventMouseDragged);
}

void eventqueue::ApplyMouseStep(EventRef event) {
  Point p;
  UInt32 size = 0;
  // Without a complete point the mouse stays where it was.
  if (GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof p, &size, &p) == noErr &&
      size == sizeof p)
    SetGlobalMousePosition(p);
}

// ---- posting --------------------------------------------------------------

void PostMouseDown(Point where, UInt16 modifiers) { PostMouse(kEventMouseDown, where, modifiers); }
void PostMouseUp(Point where, UInt16 modifiers) { PostMouse(kEventMouseUp, where, modifiers); }

void PostMouseMove(Point where) {
  EventRef e = nullptr;
  // Button() counts mouse events still in the queue, so a move posted after a queued mouse-down is
  // already a drag.
  CreateEvent(nullptr, kEventClassMouse, Button() ? kEventMouseDragged : kEventMouseMoved, 0, kEventAttributeNone,
              &e);
  SetEventParameter(e, kEventParamMouseLocation, typeQDPoint, sizeof where, &where);
  eventqueue::Push(e);
}

void PostMouseDrag(const std::vector<Point>& path, UInt16 modifiers) {
  if (path.empty()) return;
  PostMouseDown(path.front(), modifiers);
  // A path A, B, C posts down at A, steps to B and C, then up at C. A single point gives a down
  // and an up in one place.
  for (size_t i = 1; i < path.size(); ++i) PostMouseMove(path[i]);
  PostMouseUp(path.back(), modifiers);
}

void PostKeyDown(UInt8 charCode, UInt8 keyCode, UInt16 modifiers, UniChar unicode) {
  PostKey(keyDown, kEventRawKeyDown, charCode, keyCode, modifiers, unicode);
}
void PostAutoKey(UInt8 charCode, UInt8 keyCode, UInt16 modifiers, UniChar unicode) {
  PostKey(autoKey, kEventRawKeyRepeat, charCode, keyCode, modifiers, unicode);
}
void PostKeyUp(UInt8 charCode, UInt8 keyCode, UInt16 modifiers) {
  PostKey(keyUp, kEventRawKeyUp, charCode, keyCode, modifiers, 0);
}

void PostNullEvent(UInt16 modifiers) {
  // Delivered, it changes no more than the keyboard state: NoteDelivered sets the modifiers and
  // clears the held keys.
  eventqueue::Push(eventqueue::MakeClassicEvent(kEventClassKeyboard, kEventRawKeyModifiersChanged,
                                                Record(nullEvent, 0, CurrentMouse(), WithButton(modifiers, Button()))));
}

void PostSuspend() { PostSuspendResume(false); }
void PostResume() { PostSuspendResume(true); }

void PostVolumeMounted(FSVolumeRefNum vRefNum) { PostVolume(kEventVolumeMounted, vRefNum); }
void PostVolumeUnmounted(FSVolumeRefNum vRefNum) { PostVolume(kEventVolumeUnmounted, vRefNum); }

void PostHighLevelEvent(OSType eventClass, OSType eventID, std::shared_ptr<HighLevelEventBody> body) {
  // The ID is split over the point, high half in v and low half in h: 'oapp', 0x6F617070, gives v
  // = 0x6F61 and h = 0x7070. The class goes in the message.
  const Point where{SInt16(UInt16(eventID >> 16)), SInt16(UInt16(eventID & 0xFFFF))};
  EventRef e = eventqueue::MakeClassicEvent(kEventClassEPPC, kEventHighLevelEvent,
                                            Record(kHighLevelEvent, eventClass, where, GetCurrentEventModifiers()));
  e->body = std::move(body);
  eventqueue::Push(e);
}

std::shared_ptr<HighLevelEventBody> GetHighLevelEventBody(const EventRecord& event) {
  // Only the high-level event delivered last has its body kept, so an older record gets nullptr.
  // Comparing `where` compares the event IDs.
  if (event.what != kHighLevelEvent || event.message != gLastHighLevel.message ||
      event.where.v != gLastHighLevel.where.v || event.where.h != gLastHighLevel.where.h ||
      event.when != gLastHighLevel.when)
    return nullptr;
  return gLastBody;
}

std::shared_ptr<HighLevelEventBody> GetHighLevelEventBody(EventRef event) {
  return event && event->refCount ? event->body : nullptr;
}

void SetWindowEventSource(WindowEventSource source) { gWindowSource = std::move(source); }

bool eventqueue::WindowEvent(EventKind what, bool take, EventRecord* event) {
  // Answers false while no source is set.
  return gWindowSource && gWindowSource(what, take, event);
}

int RunEventsUntilIdle(const std::function<void(const EventRecord&)>& handle, EventMask mask) {
  int count = 0;
  for (;;) {
    EventRecord event;
    if (GetNextEvent(mask, &event)) {
      ++count;
      // Without a handler the events are still taken and counted.
      if (handle) handle(event);
      continue;
    }
    // Nothing to take: done unless a source has something ready or
    // events of the mask's kind are still being dispatched.
    if (!EventLoop::Main().RunOnce(0)) break;
  }
  return count;
}

void ResetEventQueue() {
  std::vector<EventRef> events;
  {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    // Copied and cleared under one lock, so an event posted from another thread cannot slip in
    // between and be dropped unreleased.
    events.assign(gQueue.begin(), gQueue.end());
    gQueue.clear();
  }
  eventqueue::Release(events);
  gButtonDown = false;
  gLastBody.reset();
  gLastHighLevel = EventRecord{};
  gWindowSource = nullptr;
  gQuitRequests = 0;
  ClearKeyboardState();
  SetGlobalMousePosition({0, 0});
  eventqueue::ResetTargets();
  StopVolumeWatch();
}

// ---- the Carbon queue and loop --------------------------------------------

EventQueueRef GetMainEventQueue() { return kMainQueue; }
EventQueueRef GetCurrentEventQueue() { return kMainQueue; }

OSStatus PostEventToQueue(EventQueueRef queue, EventRef event, EventPriority priority) {
  if (queue != kMainQueue || event == nullptr || event->refCount == 0) return paramErr;
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  // An event can be in the queue only once. The search and the insertion share one lock, so two
  // threads cannot both add it.
  if (std::find(gQueue.begin(), gQueue.end(), event) != gQueue.end()) return eventAlreadyPostedErr;
  // Unlike Push, this adds a reference for the queue; the caller keeps its own and still has to
  // release it.
  RetainEvent(event);
  // High priority goes ahead of everything queued, earlier high-priority events included.
  if (priority == kEventPriorityHigh)
    gQueue.push_front(event);
  else
    gQueue.push_back(event);
  EventLoop::Main().Wake();
  return noErr;
}

OSStatus RemoveEventFromQueue(EventQueueRef queue, EventRef event) {
  if (queue != kMainQueue) return paramErr;
  if (!eventqueue::Take(event)) return eventNotInQueueErr;
  // Take passed the queue's reference on to this function, which has no further use for it.
  ReleaseEvent(event);
  return noErr;
}

UInt32 GetNumEventsInQueue(EventQueueRef queue) {
  if (queue != kMainQueue) return 0;
  std::lock_guard<std::recursive_mutex> lock(gMutex);
  return UInt32(gQueue.size());
}

OSStatus ReceiveNextEvent(UInt32 numTypes, const EventTypeSpec* list, EventTimeout timeout, Boolean pullEvent,
                          EventRef* outEvent) {
  if (outEvent == nullptr) return paramErr;
  *outEvent = nullptr;
  const UInt32 ticks = TimeoutTicks(timeout);
  const bool forever = ticks == EventLoop::kWaitForever;
  // Fixed once, so that wake-ups which bring no matching event do not lengthen the time-out.
  const UInt32 deadline = forever ? 0 : TickCount() + ticks;
  LoadKeyboardLayoutCache();
  // Lets ready sources post first, so even a time-out of 0 finds what has just come in.
  EventLoop::Main().RunOnce(0);
  for (;;) {
    std::vector<EventRef> events = eventqueue::Snapshot();
    EventRef found = nullptr;
    for (EventRef e : events)
      if (Matches(e, numTypes, list)) {
        found = e;
        break;
      }
    if (found && pullEvent) eventqueue::Take(found);  // the queue's reference is the caller's now
    // Drops the snapshot's references. A pulled event lives on by the reference that was the
    // queue's; one only looked at still belongs to the queue, and the caller gets no reference to
    // it.
    eventqueue::Release(events);
    if (found) {
      *outEvent = found;
      return noErr;
    }
    // Comes after the search, so the queue is examined at least once, even with a time-out of 0.
    if (!WaitInLoop(deadline, forever)) return eventLoopTimedOutErr;
  }
}

EventLoopRef GetMainEventLoop() { return kMainLoop; }
EventLoopRef GetCurrentEventLoop() { return kMainLoop; }

OSStatus QuitEventLoop(EventLoopRef loop) {
  if (loop != kMainLoop) return paramErr;
  // Counted only while a loop runs; a quit asked for outside one does not stop the next loop.
  if (gRunDepth > 0) ++gQuitRequests;
  EventLoop::Main().Wake();
  return noErr;
}

OSStatus RunCurrentEventLoop(EventTimeout timeout) {
  const UInt32 ticks = TimeoutTicks(timeout);
  const bool forever = ticks == EventLoop::kWaitForever;
  const UInt32 deadline = forever ? 0 : TickCount() + ticks;
  ++gRunDepth;
  OSStatus result = eventLoopTimedOutErr;
  LoadKeyboardLayoutCache();
  EventLoop::Main().RunOnce(0);
  for (;;) {
    // Checked before each event, so once a handler asks to quit, the events behind it stay in the
    // queue.
    while (gQuitRequests == 0) {
      EventRef e = nullptr;
      {
        // Held only to take the event out: handlers run without the lock and may post or remove
        // events themselves.
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        if (gQueue.empty()) break;
        e = gQueue.front();
        gQueue.pop_front();
      }
      // Comes before Dispatch, so that handlers asking for the modifiers, keys or mouse see the
      // state of this event.
      eventqueue::NoteDelivered(e);
      if (eventqueue::IsMouseStep(e)) eventqueue::ApplyMouseStep(e);
      eventqueue::Dispatch(e);
      // The queue's reference came along with the pop and ends here, once the handlers are done.
      ReleaseEvent(e);
    }
    if (gQuitRequests > 0) {
      // Takes one request only and leaves any other for the loop around this one.
      --gQuitRequests;
      result = eventLoopQuitErr;
      break;
    }
    if (!WaitInLoop(deadline, forever)) break;
  }
  --gRunDepth;
  return result;
}
