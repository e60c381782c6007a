// Gives the cooperative threads (LThread.h) time on the application's event
// loop: attached to the application object, it sees every event of a pass
// (msg_Event, before the event is dispatched) and yields then: with a
// negative quantum once, with a quantum of n ticks again and again until n
// ticks have passed or nobody else is ready. ShouldYield lets a subclass
// keep a pass for the user (the engine's waits for a null event).
#pragma once

#include "platform/events/Events.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/LAttachment.h"

class LYieldAttachment : public LAttachment {
 public:
  explicit LYieldAttachment(SInt32 quantum = -1);

  void SetQuantum(SInt32 quantum) { fQuantum = quantum; }
  SInt32 GetQuantum() const { return fQuantum; }

  // The yield attachments of `host` take their turn for `event`, without
  // the host's other attachments: a modal loop keeps the threads going.
  static void RunOn(LAttachable* host, const EventRecord& event);

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;
  // Asked before every yield of a pass; the base always yields.
  virtual bool ShouldYield(const EventRecord& event);

  SInt32 fQuantum;
};

// The ticks the application's event loop sleeps in WaitNextEvent (6 unless
// set); the engine sets 0 while it has workers.
UInt32 GetApplicationSleepTime();
void SetApplicationSleepTime(UInt32 ticks);
