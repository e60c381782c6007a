// A static text showing its integer value as a date and/or a time: the
// short date, one space, the time with seconds. The value counts seconds
// since 1904-01-01 in local time (as GetDateTime gives it). Stream data: the
// integer static text's, then a 16-bit word: bit 0 show date, bit 1 show
// time.
#pragma once

#include "ui/ZIntegerStaticText.h"

class ZClockStaticText : public ZIntegerStaticText {
 public:
  explicit ZClockStaticText(LStream* stream, ClassIDT impID = kZAMStaticTextImpID);
  ZClockStaticText(const SPaneInfo& info, SInt32 value, Boolean showDate, Boolean showTime, ResIDT textTraitsID,
                   UInt8 redrawMode = kStaticTextRedrawRefresh, ClassIDT impID = kZAMStaticTextImpID);

  Boolean GetShowDate() const { return fShowDate; }
  Boolean GetShowTime() const { return fShowTime; }
  void ShowValue() override;

  // The text for a value and the two flags.
  static void FormatClock(UInt32 seconds, Boolean showDate, Boolean showTime, Str255 outText);

 private:
  Boolean fShowDate = false;
  Boolean fShowTime = false;
};
