// The numeric texts: thousands separators, time intervals and the checked
// printf format of the float texts, over the separators of 'itl0'.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/text/TextUtilities.h"
#include "ui/ZStaticTextFormat.h"

namespace {

// Runs the ztext formatters on tables of values and compares what they leave in a Str255. Text
// turns that Pascal string, a length byte followed by the characters, into a std::string. The
// separators are state that outlives a test: one test replaces them, and the fixture's TearDown
// puts them back so that the others see the comma and the colon.
std::string Text(ConstStringPtr s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

class ToolkitTextFormat : public ::testing::Test {
 protected:
  void TearDown() override { ResetIntl0Separators(); }
};

TEST_F(ToolkitTextFormat, IntegersGroupThreeDigitsFromTheRight) {
  const struct {
    SInt32 value;
    const char* text;
  } cases[] = {
      {0, "0"},          {999, "999"},         {1000, "1,000"},           {12345, "12,345"},
      {-999, "-999"},    {-1000, "-1,000"},    {-1234567, "-1,234,567"},  {INT_MIN, "-2,147,483,648"},
      {INT_MAX, "2,147,483,647"},
  };
  // 999 and 1000 lie on either side of the first separator. The magnitude of INT_MIN, 2147483648,
  // does not fit in an SInt32, so it cannot be had by negating the value in 32 bits.
  for (const auto& c : cases) {
    Str255 text;
    ztext::FormatGroupedInteger(c.value, text);
    EXPECT_EQ(Text(text), c.text) << c.value;
  }
}

TEST_F(ToolkitTextFormat, SeparatorsComeFromTheResourceWithDefaultsWithoutIt) {
  Str255 text;
  SetIntl0Separators(Intl0Separators{',', '.', '.'});
  ztext::FormatGroupedInteger(1234567, text);
  EXPECT_EQ(Text(text), "1.234.567");
  ztext::FormatTimeInterval(3725, text);
  EXPECT_EQ(Text(text), "1.02.05");
  ztext::FormatTimeIntervalPlaceholder(text);
  EXPECT_EQ(Text(text), "-.--.--");
  // Without the resource the comma and the colon return, not the dots set above.
  SetIntl0Missing();
  ztext::FormatGroupedInteger(1234567, text);
  EXPECT_EQ(Text(text), "1,234,567");
  ztext::FormatTimeIntervalPlaceholder(text);
  EXPECT_EQ(Text(text), "-:--:--");
}

TEST_F(ToolkitTextFormat, TimeIntervalsAsHoursMinutesSeconds) {
  const struct {
    SInt32 seconds;
    const char* text;
  } cases[] = {
      {0, "0:00:00"},        {59, "0:00:59"},   {60, "0:01:00"},   {3725, "1:02:05"},
      {36000, "10:00:00"},   {-59, "-0:00:59"}, {-3725, "-1:02:05"},
      {INT_MAX, "596523:14:07"}, {INT_MIN, "-596523:14:08"},
  };
  // INT_MAX is 596523 * 3600 + 14 * 60 + 7, and INT_MIN is one second longer. The sign stands
  // before the hours even when they are zero, as for -59.
  for (const auto& c : cases) {
    Str255 text;
    ztext::FormatTimeInterval(c.seconds, text);
    EXPECT_EQ(Text(text), c.text) << c.seconds;
  }
}

TEST_F(ToolkitTextFormat, OnlyOneFloatingConversionReachesPrintf) {
  const struct {
    const char* format;
    double value;
    bool ok;
    const char* text;
  } cases[] = {
      {"%.2f", 1.5, true, "1.50"},
      {"%5.1f s", 2.25, true, "  2.2 s"},
      {"%%%.0f", 42.0, true, "%42"},
      {"%-+8.3e|", 1500.0, true, "+1.500e+03|"},
      {"%lg", 0.5, true, "0.5"},
      {"%s", 1.0, false, ""},
      {"%n", 1.0, false, ""},
      {"%d", 1.0, false, ""},
      {"%f %f", 1.0, false, ""},
      {"%*f", 1.0, false, ""},
      {"%.*f", 1.0, false, ""},
      {"%Lf", 1.0, false, ""},
      {"%.256f", 1.0, false, ""},
      {"%300f", 1.0, false, ""},
      {"no conversion", 1.0, false, ""},
      {"100%", 1.0, false, ""},
  };
  // A star would take a second argument and %n writes through a pointer, while there is only one
  // double to pass. %% is plain text and does not count as a conversion. 2.25 is an exact tie,
  // rounded to the even 2.2 and padded to width 5.
  for (const auto& c : cases) {
    Str255 text;
    EXPECT_EQ(ztext::FormatFloat(c.format, c.value, text), c.ok) << c.format;
    // A refused format still sets the length byte, to zero.
    EXPECT_EQ(Text(text), c.text) << c.format;
  }
}

TEST_F(ToolkitTextFormat, AHugeValueIsCutAt255Characters) {
  Str255 text;
  // 1e300 has 301 digits before the point, so %f makes 308 characters, more than a length byte can
  // count.
  ASSERT_TRUE(ztext::FormatFloat("%f", 1e300, text));
  EXPECT_EQ(text[0], 255);
  EXPECT_EQ(Text(text).substr(0, 4), "1000");
  ASSERT_TRUE(ztext::FormatFloat("%255.255f", -1e300, text));
  EXPECT_EQ(text[0], 255);
}

}  // namespace
