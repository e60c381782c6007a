// A standard control that steps its value on each click, from the maximum
// back round to the minimum: a button that cycles through states.
#pragma once

#include "platform/ui/core/LButtons.h"

class ZStdRotateControl : public LStdControl {
 public:
  using LStdControl::LStdControl;
  // The standard control's stream data, nothing more.
  static ZStdRotateControl* CreateFromStream(LStream* stream);

  void HotSpotResult(SInt16 hotSpot) override;
};
