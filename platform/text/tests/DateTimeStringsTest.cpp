// Dates and times as text: each form on dates that test the calendar (the
// epoch, a leap day, the last second of a century, the end of the 32-bit
// count) and the clock's 12-hour edges.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/DateTimeStrings.h"
#include "platform/text/TextUtilities.h"

namespace {

std::string DateText(const Str255 s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

}  // namespace

TEST(DateTimeStrings, EachDateForm) {
  struct Case {
    UInt32 seconds;
    const char* shortForm;
    const char* abbrevForm;
    const char* longForm;
  };
  const Case cases[] = {
      {0, "1/1/04", "Fri, Jan 1, 1904", "Friday, January 1, 1904"},
      {3880098309u, "12/14/26", "Mon, Dec 14, 2026", "Monday, December 14, 2026"},
      {3034627205u, "2/29/00", "Tue, Feb 29, 2000", "Tuesday, February 29, 2000"},
      {3029529599u, "12/31/99", "Fri, Dec 31, 1999", "Friday, December 31, 1999"},
      {4294967295u, "2/6/40", "Mon, Feb 6, 2040", "Monday, February 6, 2040"},
  };
  for (const Case& c : cases) {
    Str255 s;
    DateString(c.seconds, shortDate, s, nullptr);
    EXPECT_EQ(c.shortForm, DateText(s)) << c.seconds;
    DateString(c.seconds, abbrevDate, s, nullptr);
    EXPECT_EQ(c.abbrevForm, DateText(s)) << c.seconds;
    DateString(c.seconds, longDate, s, nullptr);
    EXPECT_EQ(c.longForm, DateText(s)) << c.seconds;
  }
}

TEST(DateTimeStrings, TimesOnTheTwelveHourClock) {
  struct Case {
    UInt32 seconds;
    const char* plain;
    const char* withSeconds;
  };
  const Case cases[] = {
      {0, "12:00 AM", "12:00:00 AM"},
      {3880098309u, "1:05 PM", "1:05:09 PM"},
      {3029529599u, "11:59 PM", "11:59:59 PM"},
      {12 * 3600, "12:00 PM", "12:00:00 PM"},
      {11 * 3600 + 59 * 60 + 59, "11:59 AM", "11:59:59 AM"},
  };
  for (const Case& c : cases) {
    Str255 s;
    TimeString(c.seconds, false, s, nullptr);
    EXPECT_EQ(c.plain, DateText(s)) << c.seconds;
    TimeString(c.seconds, true, s, nullptr);
    EXPECT_EQ(c.withSeconds, DateText(s)) << c.seconds;
  }
  Intl0Separators dots;
  dots.timeSep = '.';
  SetIntl0Separators(dots);
  Str255 s;
  TimeString(3880098309u, true, s, nullptr);
  ResetIntl0Separators();
  EXPECT_EQ("1.05.09 PM", DateText(s));
}
