/*
 * Implements event objects with reference counts and typed parameters, and targets that pass
 * events along chains of handlers. Sending an event collects the matching handlers of the target
 * and its ancestors into a call record, then runs them until one answers something other than
 * eventNotHandledErr; a handler can continue the same record through CallNextEventHandler. A
 * registry of live targets turns raw target pointers into shared ownership, and handler references
 * are looked up through it too. Removal marks a handler as well as unlinking it, because a chain
 * in progress may still hold it.
 */
#include "platform/events/CarbonEvents.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/events/EventObjects.h"
#include "platform/events/Mouse.h"
#include "platform/events/VolumeEvents.h"
#include "platform/toolbox/Clock.h"

namespace {

constexpr OSStatus kNoCoercion = -1700;

}  // namespace

struct OpaqueEventHandlerRef {
  EventHandlerUPP proc = nullptr;
  std::vector<EventTypeSpec> types;
  void* userData = nullptr;
  OpaqueEventTargetRef* target = nullptr;
  // Set on removal. A running chain shares ownership of the handler, so the object outlives its
  // unlinking and RunChain skips it by this flag.
  bool removed = false;

  bool Handles(UInt32 eventClass, UInt32 eventKind) const {
    for (const EventTypeSpec& t : types)
      if (t.eventClass == eventClass && t.eventKind == eventKind) return true;
    return false;
  }
};

struct OpaqueEventTargetRef {
  // Shared ownership keeps a disposed parent alive for its children, so the walk up the tree stays
  // valid.
  std::shared_ptr<OpaqueEventTargetRef> parent;
  std::vector<std::shared_ptr<OpaqueEventHandlerRef>> handlers;  // newest first
  bool dispatcher = false;
};

struct OpaqueEventHandlerCallRef {
  std::vector<std::shared_ptr<OpaqueEventHandlerRef>> chain;
  // Index of the next handler to run, shared by nested CallNextEventHandler calls on this record.
  size_t next = 0;
  OpaqueEventTargetRef* routeAfter = nullptr;  // the dispatcher: route when no handler took it
};

namespace {

// Targets live while registered here or while a child names them parent.
std::map<OpaqueEventTargetRef*, std::shared_ptr<OpaqueEventTargetRef>>& Targets() {
  static auto* targets = new std::map<OpaqueEventTargetRef*, std::shared_ptr<OpaqueEventTargetRef>>;
  return *targets;
}

OpaqueEventTargetRef* MakeTarget(std::shared_ptr<OpaqueEventTargetRef> parent) {
  auto target = std::make_shared<OpaqueEventTargetRef>();
  target->parent = std::move(parent);
  Targets()[target.get()] = target;
  return target.get();
}

// Compares the pointer as a map key without dereferencing it, so null or a disposed target simply
// gives null.
std::shared_ptr<OpaqueEventTargetRef> Shared(EventTargetRef target) {
  auto it = Targets().find(target);
  return it == Targets().end() ? nullptr : it->second;
}

EventTargetRef gApplication = nullptr;
EventTargetRef gDispatcher = nullptr;
EventTargetRef gFocus = nullptr;

// Both targets are made together, which lets gApplication alone tell whether it has been done.
void MakeStandardTargets() {
  if (gApplication) return;
  gApplication = MakeTarget(nullptr);
  gDispatcher = MakeTarget(nullptr);
  gDispatcher->dispatcher = true;
}

// The index advances before the handler is called, so nested calls go on from there. With handlers
// A and B, A calling CallNextEventHandler runs B and leaves next at 2; if A then answers
// eventNotHandledErr, the loop ends without running B twice.
OSStatus RunChain(OpaqueEventHandlerCallRef& call, EventRef event) {
  while (call.next < call.chain.size()) {
    std::shared_ptr<OpaqueEventHandlerRef> h = call.chain[call.next++];
    if (h->removed) continue;
    const OSStatus status = h->proc(&call, event, h->userData);
    if (status != eventNotHandledErr) return status;
  }
  if (call.routeAfter) {
    // Cleared before dispatching, so that one call record routes the event at most once, even when
    // a handler already continued the chain itself.
    call.routeAfter = nullptr;
    return eventqueue::Dispatch(event);
  }
  return eventNotHandledErr;
}

bool ValidEvent(EventRef event) { return event != nullptr && event->refCount > 0; }

}  // namespace

// ---- events ----------------------------------------------------------------

OSStatus CreateEvent(CFAllocatorRef, UInt32 eventClass, UInt32 eventKind, EventTime when, EventAttributes,
                     EventRef* outEvent) {
  if (outEvent == nullptr) return paramErr;
  EventRef event = new OpaqueEventRef;
  event->eventClass = eventClass;
  event->eventKind = eventKind;
  // A time of 0 stands for now.
  event->time = when == 0 ? GetCurrentEventTime() : when;
  *outEvent = event;
  return noErr;
}

EventRef RetainEvent(EventRef event) {
  if (ValidEvent(event)) ++event->refCount;
  return event;
}

void ReleaseEvent(EventRef event) {
  if (!ValidEvent(event)) return;
  if (--event->refCount > 0) return;
  // An event set as a parameter was retained by SetEventParameter; that hold ends with the
  // containing event. Parameters without an event pass null, which is ignored.
  for (auto& [name, p] : event->parameters) ReleaseEvent(p.event);
  delete event;
}

UInt32 GetEventRetainCount(EventRef event) { return ValidEvent(event) ? event->refCount : 0; }
UInt32 GetEventClass(EventRef event) { return ValidEvent(event) ? event->eventClass : 0; }
UInt32 GetEventKind(EventRef event) { return ValidEvent(event) ? event->eventKind : 0; }
EventTime GetEventTime(EventRef event) { return ValidEvent(event) ? event->time : 0; }
// Counts whole ticks, so the time moves in steps of 1/60 s.
EventTime GetCurrentEventTime() { return TickCount() / 60.0; }

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, UInt32 bufferSize, UInt32* outActualSize, void* outData) {
  if (!ValidEvent(event)) return paramErr;
  auto it = event->parameters.find(name);
  if (it == event->parameters.end()) return eventParameterNotFoundErr;
  const OpaqueEventRef::Parameter& p = it->second;
  if (desiredType != typeWildCard && desiredType != p.type) return kNoCoercion;
  if (outActualType) *outActualType = p.type;
  if (outActualSize) *outActualSize = UInt32(p.data.size());
  // A short buffer receives the leading bytes and the call still answers noErr: 8 stored bytes and
  // a buffer of 4 copy 4 and report 8. Callers that need the whole value must compare the sizes,
  // as Param does.
  if (outData && bufferSize) std::memcpy(outData, p.data.data(), std::min<size_t>(bufferSize, p.data.size()));
  return noErr;
}

OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, UInt32 size, const void* data) {
  if (!ValidEvent(event) || (size && data == nullptr)) return paramErr;
  OpaqueEventRef::Parameter p;
  p.type = type;
  if (size) p.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  if (type == typeEventRef) {
    // Checked before the copy below, which reads a full pointer from data.
    if (size != sizeof(EventRef)) return paramErr;
    std::memcpy(&p.event, data, sizeof(EventRef));
    if (p.event == event) return paramErr;  // an event never holds itself
    // The new event is retained before the old one is released. Setting the same event again with
    // a count of 1 goes to 2 and back to 1, where the other order would destroy it.
    RetainEvent(p.event);
  }
  auto it = event->parameters.find(name);
  if (it != event->parameters.end()) {
    ReleaseEvent(it->second.event);
    it->second = std::move(p);
  } else {
    event->parameters.emplace(name, std::move(p));
  }
  return noErr;
}

namespace {

// Succeeds when the stored value has the exact type and size of T. A missing parameter leaves *out
// alone, so callers set their default first.
template <typename T>
bool Param(EventRef event, EventParamName name, EventParamType type, T* out) {
  UInt32 size = 0;
  return GetEventParameter(event, name, type, nullptr, sizeof(T), &size, out) == noErr && size == sizeof(T);
}

}  // namespace

Boolean ConvertEventRefToEventRecord(EventRef event, EventRecord* out) {
  if (!ValidEvent(event) || out == nullptr) return false;
  if (event->hasRecord) {
    *out = event->record;
    return true;
  }
  EventRecord r{};
  // Back from seconds to ticks. Adding 0.5 rounds to the nearest, since a tick count divided by 60
  // and multiplied again may land just below the whole number.
  r.when = UInt32(event->time * 60.0 + 0.5);
  // A default position; a mouse event's own location parameter replaces it below.
  GetGlobalMouse(&r.where);
  UInt32 modifiers = 0;
  Param(event, kEventParamKeyModifiers, typeUInt32, &modifiers);
  r.modifiers = UInt16(modifiers);
  if (event->eventClass == kEventClassKeyboard) {
    static const EventKind kinds[] = {nullEvent, keyDown, autoKey, keyUp};
    // Keeps the index inside kinds, whose slot 0 is filler. Kind 4, a change of modifiers, has no
    // classic record and answers false.
    if (event->eventKind < 1 || event->eventKind > 3) return false;
    UInt32 code = 0;
    char ch = 0;
    Param(event, kEventParamKeyCode, typeUInt32, &code);
    Param(event, kEventParamKeyMacCharCodes, typeChar, &ch);
    r.what = kinds[event->eventKind];
    // Key code in bits 8 to 15, character in the low byte: code 0x24 with character 0x0D gives
    // 0x240D. The UInt8 cast keeps characters from 0x80 up from spreading sign bits over the key
    // code.
    r.message = ((code & 0xFF) << 8) | UInt8(ch);
  } else if (event->eventClass == kEventClassMouse &&
             (event->eventKind == kEventMouseDown || event->eventKind == kEventMouseUp)) {
    r.what = event->eventKind == kEventMouseDown ? mouseDown : mouseUp;
    Param(event, kEventParamMouseLocation, typeQDPoint, &r.where);
  } else {
    return false;
  }
  *out = r;
  return true;
}

// ---- targets and handlers -------------------------------------------------

EventTargetRef GetApplicationEventTarget() {
  MakeStandardTargets();
  return gApplication;
}

EventTargetRef GetEventDispatcherTarget() {
  MakeStandardTargets();
  return gDispatcher;
}

// A parent that is null or not registered gives a target without a parent.
EventTargetRef NewEventTarget(EventTargetRef parent) { return MakeTarget(Shared(parent)); }

void DisposeEventTarget(EventTargetRef target) {
  // The two standard targets last as long as the program and cannot be disposed.
  if (target == nullptr || target == gApplication || target == gDispatcher) return;
  auto shared = Shared(target);
  if (!shared) return;
  for (auto& h : shared->handlers) h->removed = true;
  // Children may still name this target as parent; with no handlers left, their events pass
  // through it to the next ancestor.
  shared->handlers.clear();
  if (gFocus == target) gFocus = nullptr;
  Targets().erase(target);
}

// An unregistered target clears the focus, and GetUserFocusEventTarget then falls back to the
// application's.
void SetUserFocusEventTarget(EventTargetRef target) { gFocus = Shared(target) ? target : nullptr; }

EventTargetRef GetUserFocusEventTarget() { return gFocus ? gFocus : GetApplicationEventTarget(); }

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef) {
  auto shared = Shared(target);
  if (!shared || handler == nullptr || (numTypes && list == nullptr)) return paramErr;
  auto h = std::make_shared<OpaqueEventHandlerRef>();
  h->proc = handler;
  h->types.assign(list, list + numTypes);
  h->userData = userData;
  h->target = target;
  // Inserted at the front, which gives the newest-first order that SendEventToEventTarget relies
  // on.
  shared->handlers.insert(shared->handlers.begin(), h);
  // The caller gets a plain pointer without ownership; the target's list keeps the handler alive
  // until it is removed.
  if (outRef) *outRef = h.get();
  for (UInt32 i = 0; i < numTypes; ++i)
    if (list[i].eventClass == kEventClassVolume) StartVolumeWatch();
  return noErr;
}

namespace {

// Searches by address without dereferencing the argument, so a reference to a handler already
// removed gives null and the callers answer paramErr.
std::shared_ptr<OpaqueEventHandlerRef> FindInstalledHandler(EventHandlerRef handler) {
  if (handler == nullptr) return nullptr;
  for (auto& [raw, target] : Targets())
    for (auto& h : target->handlers)
      if (h.get() == handler) return h;
  return nullptr;
}

}  // namespace

OSStatus RemoveEventHandler(EventHandlerRef handler) {
  auto h = FindInstalledHandler(handler);
  if (!h) return paramErr;
  // Marked as well as erased, so that a chain already collected skips it.
  h->removed = true;
  auto shared = Shared(h->target);
  if (shared) shared->handlers.erase(std::find(shared->handlers.begin(), shared->handlers.end(), h));
  return noErr;
}

OSStatus AddEventTypesToHandler(EventHandlerRef handler, UInt32 numTypes, const EventTypeSpec* list) {
  auto h = FindInstalledHandler(handler);
  if (!h || (numTypes && list == nullptr)) return paramErr;
  for (UInt32 i = 0; i < numTypes; ++i) {
    // A pair the handler already has is not stored again.
    if (!h->Handles(list[i].eventClass, list[i].eventKind)) h->types.push_back(list[i]);
    if (list[i].eventClass == kEventClassVolume) StartVolumeWatch();
  }
  return noErr;
}

// Takes out all copies of a pair, including repeats given at installation. A chain already
// collected is not affected; the change counts from the next send.
OSStatus RemoveEventTypesFromHandler(EventHandlerRef handler, UInt32 numTypes, const EventTypeSpec* list) {
  auto h = FindInstalledHandler(handler);
  if (!h || (numTypes && list == nullptr)) return paramErr;
  for (UInt32 i = 0; i < numTypes; ++i)
    h->types.erase(std::remove_if(h->types.begin(), h->types.end(),
                                  [&](const EventTypeSpec& t) {
                                    return t.eventClass == list[i].eventClass && t.eventKind == list[i].eventKind;
                                  }),
                   h->types.end());
  return noErr;
}

OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event) {
  if (callRef == nullptr || !ValidEvent(event)) return paramErr;
  return RunChain(*callRef, event);
}

// The chain is fixed before the first handler runs: the target's matching handlers newest first,
// then its parent's, and so on upwards. Handlers installed during the send therefore miss this
// event, while removed ones are skipped.
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
  if (!ValidEvent(event)) return paramErr;
  auto shared = Shared(target);
  if (!shared) return paramErr;
  OpaqueEventHandlerCallRef call;
  for (OpaqueEventTargetRef* t = shared.get(); t; t = t->parent.get())
    for (auto& h : t->handlers)
      if (!h->removed && h->Handles(event->eventClass, event->eventKind)) call.chain.push_back(h);
  if (shared->dispatcher) call.routeAfter = shared.get();
  // Held across the chain, so a handler that releases the event does not destroy it under the next
  // one.
  RetainEvent(event);
  const OSStatus status = RunChain(call, event);
  ReleaseEvent(event);
  return status;
}

void eventqueue::ResetTargets() {
  // Gathered first because DisposeEventTarget erases from the map being walked.
  std::vector<EventTargetRef> others;
  for (auto& [raw, target] : Targets())
    if (raw != gApplication && raw != gDispatcher) others.push_back(raw);
  for (EventTargetRef t : others) DisposeEventTarget(t);
  // The standard targets are emptied but stay registered, so pointers to them remain usable. They
  // are null if nobody has asked for them yet.
  for (EventTargetRef t : {gApplication, gDispatcher}) {
    if (!t) continue;
    for (auto& h : t->handlers) h->removed = true;
    t->handlers.clear();
  }
  gFocus = nullptr;
}
