/*
 * Each hot spot result raises the value by one; at or above the maximum it returns to the minimum.
 */
#include "ui/ZStdRotateControl.h"

ZStdRotateControl* ZStdRotateControl::CreateFromStream(LStream* stream) { return new ZStdRotateControl(stream); }

void ZStdRotateControl::HotSpotResult(SInt16) {
  SetValue(GetValue() < GetMaxValue() ? GetValue() + 1 : GetMinValue());
}
