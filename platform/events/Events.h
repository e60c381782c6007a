// The Event Manager: event records, masks, and the calls that take events
// from the program's queue (platform/events/EventQueue.h says how events get
// there). Each event delivered sets the current modifiers, the held keys and
// the mouse position (EventModifiers.h, Mouse.h), so GetKeys answers for
// the event being handled.
//
// Order of delivery: activate events (from the window layer), then mouse
// and keyboard events in the order they came, update events (window layer),
// operating-system events (suspend / resume), mouse-moved, high-level
// events, null. Events of the Carbon kind alone ('vol ', 'cntl', ...) are
// sent to their targets as the queue is passed over; a classic event that a
// Carbon handler handles is not delivered.
#pragma once

#include "platform/events/EventModifiers.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/canvas/QuickDrawTypes.h"

typedef UInt16 EventKind;
typedef UInt16 EventMask;

struct EventRecord {
  EventKind what;
  UInt32 message;
  UInt32 when;  // ticks
  Point where;  // global
  UInt16 modifiers;
};

enum : EventKind {
  nullEvent = 0,
  mouseDown = 1,
  mouseUp = 2,
  keyDown = 3,
  keyUp = 4,
  autoKey = 5,
  updateEvt = 6,
  diskEvt = 7,
  activateEvt = 8,
  osEvt = 15,
  kHighLevelEvent = 23,
};

enum : EventMask {
  mDownMask = 1 << mouseDown,
  mUpMask = 1 << mouseUp,
  keyDownMask = 1 << keyDown,
  keyUpMask = 1 << keyUp,
  autoKeyMask = 1 << autoKey,
  updateMask = 1 << updateEvt,
  diskMask = 1 << diskEvt,
  activMask = 1 << activateEvt,
  highLevelEventMask = 0x0400,
  osMask = 0x8000,
  everyEvent = 0xFFFF,
};

// Parts of the message.
enum : UInt32 {
  charCodeMask = 0x000000FF,
  keyCodeMask = 0x0000FF00,
  osEvtMessageMask = 0xFF000000,
};
// The high byte of an operating-system event's message.
enum : UInt8 {
  mouseMovedMessage = 0xFA,
  suspendResumeMessage = 0x01,
};
// Bits of a suspend / resume message.
enum : UInt32 {
  resumeFlag = 1,
  convertClipboardFlag = 2,
};

// Takes the next event of the mask, waiting up to `sleep` ticks of the
// platform clock for one (a driven clock is advanced, never waited for).
// With a mouse region, a mouse outside it gives a mouse-moved event
// (osEvt, message 0xFA000000). False and a null event when none came.
Boolean WaitNextEvent(EventMask eventMask, EventRecord* theEvent, UInt32 sleep, RgnHandle mouseRgn);
Boolean GetNextEvent(EventMask eventMask, EventRecord* theEvent);
// The event GetNextEvent would answer, left where it is.
Boolean EventAvail(EventMask eventMask, EventRecord* theEvent);
// Removes queued classic events of the mask, up to the first of stopMask.
void FlushEvents(EventMask whichMask, EventMask stopMask);
// Queues a mouse, keyboard or suspend / resume event with the current mouse
// position and modifiers; other kinds give evtNotEnb (1).
OSErr PostEvent(EventKind eventNum, UInt32 eventMsg);

// The mouse button after every mouse event queued so far.
Boolean Button();
// True while the button is down and no mouse-up is queued; a queued drag
// step moves the mouse at each call.
Boolean StillDown();
// StillDown, taking the mouse-up from the queue when it ends.
Boolean WaitMouseUp();

// Ticks.
UInt32 GetDblTime();
UInt32 GetCaretTime();
