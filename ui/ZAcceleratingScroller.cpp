/*
 * Turns arrow and page actions into steps that grow as the actions go on. Each action passes
 * through Step, which lets Accelerate raise the multiplier, works out signed steps from it, and
 * moves both the scroll bar and the image. The axes have their own maximum and pace but share one
 * multiplier and one counter, which a control-clicked message resets.
 */
#include "ui/ZAcceleratingScroller.h"

#include <algorithm>

#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UModelTypes.h"

namespace {
constexpr SInt16 kUpArrowPart = 20, kDownArrowPart = 21, kPageUpPart = 22, kPageDownPart = 23;
}

ZAcceleratingScroller::ZAcceleratingScroller(LStream* stream) : LScrollerView(stream) {
  *stream >> fHorizMaximum >> fHorizStepsPerIncrease >> fVertMaximum >> fVertStepsPerIncrease;
}

ZAcceleratingScroller::ZAcceleratingScroller(const SPaneInfo& paneInfo, const SViewInfo& viewInfo,
                                             SInt16 horizLeftIndent, SInt16 horizRightIndent, SInt16 vertTopIndent,
                                             SInt16 vertBottomIndent, SInt16 barThickness, LView* scrollingView,
                                             Boolean liveScrolling, SInt16 horizMaximum,
                                             SInt16 horizStepsPerIncrease, SInt16 vertMaximum,
                                             SInt16 vertStepsPerIncrease)
    : LScrollerView(paneInfo, viewInfo, horizLeftIndent, horizRightIndent, vertTopIndent, vertBottomIndent,
                    barThickness, scrollingView, liveScrolling),
      fHorizMaximum(horizMaximum),
      fHorizStepsPerIncrease(horizStepsPerIncrease),
      fVertMaximum(vertMaximum),
      fVertStepsPerIncrease(vertStepsPerIncrease) {}

void ZAcceleratingScroller::ListenToMessage(MessageT message, void* ioParam) {
  if (message == msg_ControlClicked) {
    fMultiplier = 1;
    fCounter = 0;
  }
  LScrollerView::ListenToMessage(message, ioParam);
}

void ZAcceleratingScroller::Accelerate(SInt16 maximum, SInt16 stepsPerIncrease) {
  // An increase already counts for the action that triggers it: with a maximum of 3 and 2 steps
  // per increase, four actions run at 1, 2, 2 and 3. A maximum of 1 keeps the speed constant.
  if (fMultiplier >= maximum) return;
  if (++fCounter >= stepsPerIncrease) {
    fMultiplier++;
    fCounter = 0;
  }
}

SInt32 ZAcceleratingScroller::AcceleratedSteps(SInt16 part, SInt32 multiplier, SInt32 extent, SInt32 unit) {
  // Guards the division below against a unit of zero.
  unit = std::max<SInt32>(unit, 1);
  // 64 bits: a large multiplier over a tall view must not wrap.
  const SInt64 page = SInt64(multiplier) * extent / unit;
  switch (part) {
    case kUpArrowPart:
      return -multiplier;
    case kDownArrowPart:
      return multiplier;
    case kPageUpPart: {
      // One unit of the old content stays in view: extent 200, unit 20 and multiplier 1 make a
      // page of 10 and a result of -9. If a page is one unit or less, the multiplier is used so
      // that the view still moves.
      const SInt64 s = 1 - page;
      return s < 0 ? SInt32(std::max<SInt64>(s, INT32_MIN)) : -multiplier;
    }
    case kPageDownPart: {
      const SInt64 s = page - 1;
      return s > 0 ? SInt32(std::min<SInt64>(s, INT32_MAX)) : multiplier;
    }
    default:
      // Step stops at 0 without touching the bar or the image.
      return 0;
  }
}

void ZAcceleratingScroller::Step(bool horizontal, SInt16 part) {
  if (horizontal)
    Accelerate(fHorizMaximum, fHorizStepsPerIncrease);
  else
    Accelerate(fVertMaximum, fVertStepsPerIncrease);
  LView* view = GetScrollingView();
  if (!view) return;
  const SInt32 unit = std::max<SInt32>(horizontal ? view->GetScrollUnit().h : view->GetScrollUnit().v, 1);
  const SInt32 extent = horizontal ? view->GetFrameSize().width : view->GetFrameSize().height;
  const SInt32 steps = AcceleratedSteps(part, fMultiplier, extent, unit);
  if (steps == 0) return;
  // The former value is put back at the end, not plain false, so a call nested in another
  // adjustment does not end it early.
  const Boolean saved = fAdjusting;
  fAdjusting = true;
  if (LScrollBar* bar = horizontal ? GetHorizScrollBar() : GetVertScrollBar())
    bar->SetValue(SInt32(std::clamp<SInt64>(SInt64(bar->GetValue()) + steps, INT32_MIN, INT32_MAX)));
  // The bar counts units and the image pixels: 9 steps of unit 20 scroll by 180. The product is
  // formed in 64 bits and pinned before it is narrowed.
  const SInt32 pixels = SInt32(std::clamp<SInt64>(SInt64(steps) * unit, INT32_MIN, INT32_MAX));
  if (horizontal)
    view->ScrollPinnedImageBy(pixels, 0, true);
  else
    view->ScrollPinnedImageBy(0, pixels, true);
  fAdjusting = saved;
}

void ZAcceleratingScroller::HorizScroll(SInt16 part) { Step(true, part); }
void ZAcceleratingScroller::VertScroll(SInt16 part) { Step(false, part); }
