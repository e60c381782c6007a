// A Carbon event handler that calls a member function of an object: one
// event type on one target. Built empty; Install puts it on a target (the
// newest handler there, so it runs first), Remove takes it off, and the
// destructor removes it.
#pragma once

#include "platform/events/CarbonEvents.h"

template <class T>
class TEventHandler {
 public:
  typedef OSStatus (T::*Handler)(EventHandlerCallRef call, EventRef event);

  TEventHandler() = default;
  TEventHandler(const TEventHandler&) = delete;
  TEventHandler& operator=(const TEventHandler&) = delete;
  ~TEventHandler() { Remove(); }

  OSStatus Install(EventTargetRef target, UInt32 eventClass, UInt32 eventKind, T* object, Handler handler) {
    Remove();
    if (!target || !object || !handler) return paramErr;
    fObject = object;
    fHandler = handler;
    fTarget = target;
    fType = EventTypeSpec{eventClass, eventKind};
    return InstallEventHandler(target, &Callback, 1, &fType, this, &fRef);
  }

  // Takes it off and puts it back on its target, so that it runs before the
  // handlers installed there since.
  OSStatus Reinstall() {
    if (!fRef) return paramErr;
    RemoveEventHandler(fRef);
    fRef = nullptr;
    return InstallEventHandler(fTarget, &Callback, 1, &fType, this, &fRef);
  }

  void Remove() {
    if (fRef) RemoveEventHandler(fRef);
    fRef = nullptr;
  }

  bool IsInstalled() const { return fRef != nullptr; }

 private:
  static OSStatus Callback(EventHandlerCallRef call, EventRef event, void* userData) {
    auto* self = static_cast<TEventHandler*>(userData);
    return (self->fObject->*(self->fHandler))(call, event);
  }

  EventHandlerRef fRef = nullptr;
  T* fObject = nullptr;
  Handler fHandler = nullptr;
  EventTargetRef fTarget = nullptr;
  EventTypeSpec fType{0, 0};
};
