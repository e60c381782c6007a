// A caption showing its integer value as a percentage with a fixed number of
// decimal places: 5 with 2 places is "0.05%". The separator is the system's
// decimal point. A negative value shows "-" before the text of its
// magnitude. Stream data: the integer caption's, then the places (2 bytes).
#pragma once

#include <string>

#include "ui/ZCaptions.h"

class ZPercentCaption : public ZIntegerCaption {
 public:
  explicit ZPercentCaption(LStream* stream);
  ZPercentCaption(const SPaneInfo& info, SInt32 value, Boolean valueShown, ResIDT textTraitsID, SInt16 places);

  SInt16 GetDecimalPlaces() const { return fPlaces; }
  void ShowValue() override;

 private:
  SInt16 fPlaces = 0;
};

// The text for a value; places below 0 count as 0, and above 250 as 250 (the
// text must fit a Str255).
std::string PercentText(SInt32 value, SInt16 places, UInt8 decimalPoint);
