/*
 * Shows a count of seconds as US date and time text, using its own calendar arithmetic. ShowValue
 * hands the stored value and both flags to FormatClock, which joins the results of ShortDate and
 * TimeWithSeconds; DateOfDay does the calendar work for the date.
 */
#include "ui/ZClockStaticText.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/text/TextUtilities.h"
#include "platform/ui/core/LStream.h"

namespace {

// The short date ("12/14/26") and the time with seconds ("1:05:09 PM") in
// the US forms of the system script. Formatted here until the platform's
// date and time strings reach this branch.
struct YearMonthDay {
  long year;
  int month, day;
};

// Day 0 gives days -35124, cycle -1 and inCycle 110973, then century 3, quad 0, year 3 and
// dayOfYear 306, which is month index 10: 1 January 1904.
YearMonthDay DateOfDay(long daysSince1904) {
  // Count from 1 March 2000, the start of a 400-year cycle whose leap day
  // ends each year.
  long days = daysSince1904 - 35124;  // 1904-01-01 .. 2000-03-01
  // Division truncates towards zero, so the negative case is shifted to round down; otherwise
  // inCycle would be negative for dates before March 2000.
  long cycles = days >= 0 ? days / 146097 : (days - 146096) / 146097;
  long inCycle = days - cycles * 146097;  // 0 .. 146096
  long centuries = inCycle / 36524;
  if (centuries == 4) centuries = 3;  // the last day of the cycle
  long inCentury = inCycle - centuries * 36524;
  long quads = inCentury / 1461;
  long inQuad = inCentury - quads * 1461;
  long years = inQuad / 365;
  // Day 1460 of four years is 29 February; it stays in the fourth year as dayOfYear 365.
  if (years == 4) years = 3;
  long dayOfYear = inQuad - years * 365;  // 0 = 1 March
  // Month starts counted from March; the closing 366 stops the search at February even for day
  // 365.
  static const int kMonthStarts[] = {0, 31, 61, 92, 122, 153, 184, 214, 245, 275, 306, 337, 366};
  int m = 0;
  while (dayOfYear >= kMonthStarts[m + 1]) m++;
  YearMonthDay d;
  d.day = int(dayOfYear - kMonthStarts[m] + 1);
  d.month = m < 10 ? m + 3 : m - 9;
  // January and February belong to a counting year that began the previous March, hence the extra
  // one.
  d.year = 2000 + cycles * 400 + centuries * 100 + quads * 4 + years + (d.month <= 2 ? 1 : 0);
  return d;
}

std::string ShortDate(UInt32 seconds) {
  const YearMonthDay d = DateOfDay(long(seconds / 86400));
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d/%02d", d.month, d.day, int(d.year % 100));
  return text;
}

std::string TimeWithSeconds(UInt32 seconds) {
  Intl0Separators separators;
  GetIntl0Separators(&separators);
  const UInt32 s = seconds % 86400;
  const int hour = int(s / 3600), minute = int(s / 60 % 60), second = int(s % 60);
  // Hours 0 and 12 both show as 12; 47109 seconds is hour 13, shown as 1, with 05 and 09 and PM.
  const int shown = hour % 12 == 0 ? 12 : hour % 12;
  const char sep = char(separators.timeSep);
  char text[32];
  std::snprintf(text, sizeof text, "%d%c%02d%c%02d %s", shown, sep, minute, sep, second, hour < 12 ? "AM" : "PM");
  return text;
}

}  // namespace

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
  if (showDate) text = ShortDate(seconds);
  if (showDate && showTime) text += ' ';
  if (showTime) text += TimeWithSeconds(seconds);
  const size_t n = std::min<size_t>(text.size(), 255);
  outText[0] = UInt8(n);
  std::memcpy(outText + 1, text.data(), n);
}

void ZClockStaticText::ShowValue() {
  Str255 text;
  // The unsigned cast keeps values past 2^31 seconds, reached in January 1972, from counting as
  // negative.
  FormatClock(UInt32(fIntValue), fShowDate, fShowTime, text);
  SetDescriptor(text);
}
