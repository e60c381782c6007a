// The engine's yield attachment: gives the workers time only on passes of
// the event loop where no event is pending, and stops a pass as soon as one
// comes in, so the user's input goes first. At most one per process.
#pragma once

#include "platform/ui/core/LYieldAttachment.h"

class ZYieldAttachment : public LYieldAttachment {
 public:
  ZYieldAttachment() : LYieldAttachment(-1) {}
  // The one instance, created (quantum -1) on first need.
  static ZYieldAttachment* Get();
  static ZYieldAttachment* Existing();

 protected:
  bool ShouldYield() override;
};
