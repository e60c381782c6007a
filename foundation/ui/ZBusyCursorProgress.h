// A progress that keeps the numbers and turns the busy cursor on every
// call; it never cancels.
#pragma once

#include "foundation/ZProgress.h"

class ZBusyCursorProgress : public ZProgress {
 public:
  OSErr Check() override;
  OSErr SetMax(UInt32 maximum) override;
  OSErr Reset() override;
  UInt32 GetMax() override { return fMax; }
  UInt32 GetValue() override { return fValue; }
  OSErr SetValue(UInt32 value) override;
  OSErr Finish() override;

 private:
  UInt32 fMax = 0;
  UInt32 fValue = 0;
};
