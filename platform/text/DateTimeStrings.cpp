/*
 * Turns a count of seconds since 1904 into date or time text in a Pascal string. DateString
 * divides by 86400 and lets FromDays find the calendar date; TimeString uses the remainder and
 * asks for the time separator on each call. Both finish in Put, which writes the length byte.
 */
#include "platform/text/DateTimeStrings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/text/TextUtilities.h"

namespace {

const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

struct CivilDate {
  int year, month, day, weekday;  // month 1-12, weekday 0 = Sunday
};

// Days since 1904-01-01 to a proleptic Gregorian date.
CivilDate FromDays(long days) {
  // Shift to days since 0000-03-01 (the era algorithm on 400-year cycles).
  long z = days + 695361;  // 1904-01-01 is day 695361 after 0000-03-01
  // An era is 400 years of 146097 days, counted from March so that a leap day ends its year. Day 0
  // gives era 4, doe 110973, yoe 303, doy 306 and mp 10, which is January 1, 1904. January and
  // February belong to the next civil year, hence the added 1.
  long era = z / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  CivilDate d;
  d.day = int(doy - (153 * mp + 2) / 5 + 1);
  d.month = int(mp < 10 ? mp + 3 : mp - 9);
  d.year = int(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
  d.weekday = int((days + 5) % 7);  // 1904-01-01 was a Friday
  return d;
}

void Put(Str255 result, const std::string& text) {
  // The length byte holds at most 255, so longer text is cut.
  size_t n = text.size() > 255 ? 255 : text.size();
  result[0] = UInt8(n);
  std::memcpy(result + 1, text.data(), n);
}

}  // namespace

void DateString(UInt32 dateTime, DateForm longFlag, Str255 result, Handle) {
  if (!result) return;
  CivilDate d = FromDays(long(dateTime / 86400));
  char text[80];
  if (longFlag == longDate)
    std::snprintf(text, sizeof text, "%s, %s %d, %d", kDays[d.weekday], kMonths[d.month - 1], d.day, d.year);
  else if (longFlag == abbrevDate)
    std::snprintf(text, sizeof text, "%.3s, %.3s %d, %d", kDays[d.weekday], kMonths[d.month - 1], d.day, d.year);
  else
    std::snprintf(text, sizeof text, "%d/%d/%02d", d.month, d.day, d.year % 100);
  Put(result, text);
}

void TimeString(UInt32 dateTime, Boolean wantSeconds, Str255 result, Handle) {
  if (!result) return;
  Intl0Separators separators;
  GetIntl0Separators(&separators);
  UInt32 secondOfDay = dateTime % 86400;
  int hour = int(secondOfDay / 3600), minute = int(secondOfDay / 60 % 60), second = int(secondOfDay % 60);
  // Hours 0 and 12 both show as 12. 47109 seconds is 13:05:09, shown as 1:05:09 PM when the
  // separator is a colon.
  int shown = hour % 12 == 0 ? 12 : hour % 12;
  char sep = char(separators.timeSep);
  char text[40];
  if (wantSeconds)
    std::snprintf(text, sizeof text, "%d%c%02d%c%02d %s", shown, sep, minute, sep, second, hour < 12 ? "AM" : "PM");
  else
    std::snprintf(text, sizeof text, "%d%c%02d %s", shown, sep, minute, hour < 12 ? "AM" : "PM");
  Put(result, text);
}
