// The engine's yield attachment: gives the workers time only on passes of
// the event loop whose event is a null event with nothing else pending, and
// stops a pass as soon as an event comes in, so the user's input goes first.
// At most one per process, attached to the application object when there
// is one (which then owns it).
#pragma once

#include "platform/ui/core/LYieldAttachment.h"

class ZYieldAttachment : public LYieldAttachment {
 public:
  ZYieldAttachment() : LYieldAttachment(-1) {}
  ~ZYieldAttachment() override;
  // The one instance, created (quantum -1) on first need and attached to
  // the application when it is not attached yet.
  static ZYieldAttachment* Get();
  static ZYieldAttachment* Existing();

 protected:
  bool ShouldYield(const EventRecord& event) override;
};
