// Carbon events: event objects with a class, a kind, a time and typed
// parameters, targets with handler chains, and the calls that receive and
// dispatch them.
//
// Targets form a tree: a control's target has its window's as parent, a
// window's has the application's. An event sent to a target runs the
// handlers installed there for its (class, kind), newest first; a handler
// answering eventNotHandledErr passes it on to the next one, then to the
// parent target's. The class library core makes its windows' and controls'
// targets with NewEventTarget.
//
// Every event the loop queues is one of these: the classic ones (mouse,
// keyboard, suspend / resume, high-level) carry their event record as well,
// which ConvertEventRefToEventRecord answers.
#pragma once

#include "platform/events/DescriptorTypes.h"
#include "platform/events/Events.h"
#include "platform/text/CFBase.h"
#include "platform/toolbox/ToolboxTypes.h"

typedef struct OpaqueEventRef* EventRef;
typedef struct OpaqueEventTargetRef* EventTargetRef;
typedef struct OpaqueEventHandlerRef* EventHandlerRef;
typedef struct OpaqueEventHandlerCallRef* EventHandlerCallRef;
typedef struct OpaqueEventQueueRef* EventQueueRef;
typedef struct OpaqueEventLoopRef* EventLoopRef;

typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef inHandlerCallRef, EventRef inEvent, void* inUserData);
typedef EventHandlerProcPtr EventHandlerUPP;
inline EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc) { return proc; }
inline void DisposeEventHandlerUPP(EventHandlerUPP) {}

struct EventTypeSpec {
  UInt32 eventClass;
  UInt32 eventKind;
};

typedef UInt32 EventParamName;
typedef UInt32 EventParamType;
typedef UInt32 EventAttributes;
typedef SInt16 EventPriority;
// Seconds.
typedef double EventTime;
typedef EventTime EventTimeout;
typedef EventTime EventTimerInterval;

constexpr EventTime kEventDurationSecond = 1.0;
constexpr EventTime kEventDurationNoWait = 0.0;
constexpr EventTime kEventDurationForever = -1.0;

enum : EventAttributes { kEventAttributeNone = 0, kEventAttributeUserEvent = 1 };
enum : EventPriority { kEventPriorityLow = 0, kEventPriorityStandard = 1, kEventPriorityHigh = 2 };

enum : OSStatus {
  eventAlreadyPostedErr = -9860,
  eventTargetBusyErr = -9861,
  eventClassInvalidErr = -9862,
  eventClassIncorrectErr = -9864,
  eventHandlerAlreadyInstalledErr = -9866,
  eventInternalErr = -9868,
  eventKindIncorrectErr = -9869,
  eventParameterNotFoundErr = -9870,
  eventNotHandledErr = -9874,
  eventLoopTimedOutErr = -9875,
  eventLoopQuitErr = -9876,
  eventNotInQueueErr = -9877,
};

// Classes and kinds.
enum : UInt32 {
  kEventClassMouse = FourCC("mous"),
  kEventClassKeyboard = FourCC("keyb"),
  kEventClassTextInput = FourCC("text"),
  kEventClassApplication = FourCC("appl"),
  kEventClassEPPC = FourCC("eppc"),
  kEventClassWindow = FourCC("wind"),
  kEventClassControl = FourCC("cntl"),
  kEventClassVolume = FourCC("vol "),
};
enum : UInt32 {
  kEventMouseDown = 1,
  kEventMouseUp = 2,
  kEventMouseMoved = 5,
  kEventMouseDragged = 6,
  kEventMouseWheelMoved = 10,
  kEventRawKeyDown = 1,
  kEventRawKeyRepeat = 2,
  kEventRawKeyUp = 3,
  kEventRawKeyModifiersChanged = 4,
  kEventTextInputUpdateActiveInputArea = 1,
  kEventTextInputUnicodeForKeyEvent = 2,
  kEventAppActivated = 1,
  kEventAppDeactivated = 2,
  kEventHighLevelEvent = 1,
  kEventWindowUpdate = 1,
  kEventWindowActivated = 5,
  kEventWindowDeactivated = 6,
  kEventControlHit = 1,
  kEventVolumeMounted = 1,
  kEventVolumeUnmounted = 2,
};

// Parameter names and types.
enum : UInt32 {
  kEventParamDirectObject = FourCC("----"),
  kEventParamPostTarget = FourCC("ptrg"),
  kEventParamMouseLocation = FourCC("mloc"),
  kEventParamMouseWheelAxis = FourCC("mwax"),
  kEventParamMouseWheelDelta = FourCC("mwdl"),
  kEventParamKeyModifiers = FourCC("kmod"),
  kEventParamKeyCode = FourCC("kcod"),
  kEventParamKeyMacCharCodes = FourCC("kchr"),
  kEventParamKeyUnicodes = FourCC("kuni"),
  kEventParamTextInputSendText = FourCC("tstx"),
  kEventParamTextInputSendKeyboardEvent = FourCC("tske"),
  kEventParamTextInputSendFixLen = FourCC("tsfx"),
  kEventParamControlPart = FourCC("cprt"),

  typeUnicodeText = FourCC("utxt"),
  typeQDPoint = FourCC("QDpt"),
  typeMouseWheelAxis = FourCC("mwax"),
  typeEventRef = FourCC("evrf"),
  typeEventTargetRef = FourCC("etrg"),
  typeControlRef = FourCC("ctrl"),
  typeWindowRef = FourCC("wind"),
  typeControlPartCode = FourCC("cprt"),
};

// The wheel's axes; a positive delta turns it up (away from the user).
enum : UInt16 { kEventMouseWheelAxisX = 0, kEventMouseWheelAxisY = 1 };

// Events.
OSStatus CreateEvent(CFAllocatorRef allocator, UInt32 eventClass, UInt32 eventKind, EventTime when,
                     EventAttributes flags, EventRef* outEvent);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
UInt32 GetEventRetainCount(EventRef event);
UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);
EventTime GetEventTime(EventRef event);
// The current time on the platform clock, in seconds.
EventTime GetCurrentEventTime();
// A parameter of `desiredType` (typeWildCard: whatever it holds). Missing
// gives eventParameterNotFoundErr, another type -1700 (no coercion). At
// most bufferSize bytes are copied; outActualSize tells the whole size.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, UInt32 bufferSize, UInt32* outActualSize, void* outData);
// A typeEventRef parameter holds the event retained for as long as it is set.
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, UInt32 size,
                           const void* data);
// The classic form of an event: its own record for those the loop queued,
// else built from the parameters of a raw keyboard or mouse event; false for
// events that have none.
Boolean ConvertEventRefToEventRecord(EventRef event, EventRecord* outEvent);

// Targets.
EventTargetRef GetApplicationEventTarget();
// Sending to the dispatcher sends an event to where it belongs: keyboard
// events to the user focus (a text-input event first), an event with a
// kEventParamPostTarget to that target, all others to the application.
EventTargetRef GetEventDispatcherTarget();
// A new target whose unhandled events go on to `parent` (null: none).
EventTargetRef NewEventTarget(EventTargetRef parent);
// Removes its handlers; events sent to it afterwards are not handled.
void DisposeEventTarget(EventTargetRef target);
// Where keyboard and text-input events go; the application by default. The
// window layer sets its focused window's target.
void SetUserFocusEventTarget(EventTargetRef target);
EventTargetRef GetUserFocusEventTarget();

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);
inline OSStatus InstallApplicationEventHandler(EventHandlerUPP handler, UInt32 numTypes, const EventTypeSpec* list,
                                               void* userData, EventHandlerRef* outRef) {
  return InstallEventHandler(GetApplicationEventTarget(), handler, numTypes, list, userData, outRef);
}
OSStatus RemoveEventHandler(EventHandlerRef handler);
OSStatus AddEventTypesToHandler(EventHandlerRef handler, UInt32 numTypes, const EventTypeSpec* list);
OSStatus RemoveEventTypesFromHandler(EventHandlerRef handler, UInt32 numTypes, const EventTypeSpec* list);
// Runs the handlers after the calling one (then the parent targets').
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event);
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);

// The queue.
EventQueueRef GetMainEventQueue();
EventQueueRef GetCurrentEventQueue();
OSStatus PostEventToQueue(EventQueueRef queue, EventRef event, EventPriority priority);
OSStatus RemoveEventFromQueue(EventQueueRef queue, EventRef event);
UInt32 GetNumEventsInQueue(EventQueueRef queue);

// The loop. Time-outs are in seconds of the platform clock (a driven clock
// is advanced, never waited for); kEventDurationForever waits until an event
// comes. ReceiveNextEvent answers the first queued event of one of the
// types (any event when numTypes is 0), running the loop's sources while it
// waits; pulled from the queue, the caller owns it and releases it.
OSStatus ReceiveNextEvent(UInt32 numTypes, const EventTypeSpec* list, EventTimeout timeout, Boolean pullEvent,
                          EventRef* outEvent);
EventLoopRef GetMainEventLoop();
EventLoopRef GetCurrentEventLoop();
// Dispatches events until the time-out (eventLoopTimedOutErr) or
// QuitEventLoop (eventLoopQuitErr).
OSStatus RunCurrentEventLoop(EventTimeout timeout);
OSStatus QuitEventLoop(EventLoopRef loop);
