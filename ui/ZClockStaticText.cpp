#include "ui/ZClockStaticText.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/text/DateTimeStrings.h"
#include "platform/ui/core/LStream.h"

ZClockStaticText::ZClockStaticText(LStream* stream, ClassIDT impID) : ZIntegerStaticText(stream, impID) {
  UInt16 flags = 0;
  *stream >> flags;
  fShowDate = (flags & 1) != 0;
  fShowTime = (flags & 2) != 0;
}

ZClockStaticText::ZClockStaticText(const SPaneInfo& info, SInt32 value, Boolean showDate, Boolean showTime,
                                   ResIDT textTraitsID, UInt8 redrawMode, ClassIDT impID)
    : ZIntegerStaticText(info, value, true, textTraitsID, redrawMode, impID),
      fShowDate(showDate),
      fShowTime(showTime) {}

void ZClockStaticText::FormatClock(UInt32 seconds, Boolean showDate, Boolean showTime, Str255 outText) {
  std::string text;
  Str255 part;
  if (showDate) {
    DateString(seconds, shortDate, part, nullptr);
    text.assign(reinterpret_cast<const char*>(part + 1), part[0]);
  }
  if (showDate && showTime) text += ' ';
  if (showTime) {
    TimeString(seconds, true, part, nullptr);
    text.append(reinterpret_cast<const char*>(part + 1), part[0]);
  }
  const size_t n = std::min<size_t>(text.size(), 255);
  outText[0] = UInt8(n);
  std::memcpy(outText + 1, text.data(), n);
}

void ZClockStaticText::ShowValue() {
  Str255 text;
  FormatClock(UInt32(fIntValue), fShowDate, fShowTime, text);
  SetDescriptor(text);
}
