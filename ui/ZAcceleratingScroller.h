// A scroller view whose arrow and page steps grow while the mouse stays
// down: every `steps per increase` actions the multiplier grows by one, up
// to the axis' maximum. A thumb release (msg_ControlClicked, 203) starts
// again at 1. Stream data: the scroller's, then horizontal maximum,
// horizontal steps per increase, vertical maximum, vertical steps per
// increase (16 bits each).
#pragma once

#include "platform/ui/core/LScrollerView.h"

class ZAcceleratingScroller : public LScrollerView {
 public:
  explicit ZAcceleratingScroller(LStream* stream);
  ZAcceleratingScroller(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, SInt16 horizLeftIndent,
                        SInt16 horizRightIndent, SInt16 vertTopIndent, SInt16 vertBottomIndent, SInt16 barThickness,
                        LView* scrollingView, Boolean liveScrolling, SInt16 horizMaximum, SInt16 horizStepsPerIncrease,
                        SInt16 vertMaximum, SInt16 vertStepsPerIncrease);

  SInt16 GetMultiplier() const { return fMultiplier; }

  void ListenToMessage(MessageT message, void* ioParam) override;
  void HorizScroll(SInt16 part) override;
  void VertScroll(SInt16 part) override;

  // Steps of one action of `part` at `multiplier` along an axis of extent
  // `extent` and unit `unit`.
  static SInt32 AcceleratedSteps(SInt16 part, SInt32 multiplier, SInt32 extent, SInt32 unit);

 private:
  void Accelerate(SInt16 maximum, SInt16 stepsPerIncrease);
  void Step(bool horizontal, SInt16 part);

  SInt16 fHorizMaximum = 1;
  SInt16 fHorizStepsPerIncrease = 1;
  SInt16 fVertMaximum = 1;
  SInt16 fVertStepsPerIncrease = 1;
  SInt16 fMultiplier = 1;
  SInt16 fCounter = 0;
};
