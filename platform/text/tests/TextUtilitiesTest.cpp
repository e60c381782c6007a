/*
 * Checks number conversion, separator settings and string comparison on Pascal strings, whose
 * first byte holds the length. Small helpers build those strings from std::string and read them
 * back, so expectations can be written as plain text. Conversions are tested against
 * std::to_string, against fixed values and as a round trip. The separators are state that outlives
 * a call, so their test puts the defaults back at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text/TextUtilities.h"

namespace {

std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// The text may hold at most 255 bytes: the length must fit in s[0], and the copy is not bounded by
// the size of s.
void Set(Str255 s, const std::string& text) {
  s[0] = UInt8(text.size());
  std::memcpy(s + 1, text.data(), text.size());
}

SInt32 ToNum(const std::string& text) {
  Str255 s;
  Set(s, text);
  // A start value that no case expects, so a StringToNum that wrote nothing could not pass as 0
  // for "" or "-".
  SInt32 n = 12345;
  StringToNum(s, &n);
  return n;
}

int Compare(const std::string& a, const std::string& b) {
  Str255 sa, sb;
  Set(sa, a);
  Set(sb, b);
  return CompareString(sa, sb, nullptr);
}

}  // namespace

TEST(TextUtilities, NumToStringMatchesPrintfOverTheRange) {
  // INT_MIN has no positive counterpart in 32 bits, so a conversion that simply negates first
  // would overflow there.
  for (SInt32 v : {0, 1, -1, 9, 10, -10, 123456789, INT_MAX, INT_MIN, INT_MIN + 1}) {
    Str255 s;
    NumToString(v, s);
    EXPECT_EQ(Text(s), std::to_string(v));
  }
}

TEST(TextUtilities, StringToNumMasksLowFourBitsWithoutCheckingDigits) {
  struct Case {
    const char* text;
    SInt32 value;
  } cases[] = {
      {"", 0},
      {"0", 0},
      {"42", 42},
      {"-42", -42},
      {"+42", 42},
      {"1a", 11},        // 'a' is 0x61
      {"1,000", 22000},  // ',' is 0x2C, worth 12: (1*10 + 12) * 1000
      {" 7", 7},         // ' ' is 0x20, worth 0
      {"--5", -(13 * 10 + 5)},  // only the first sign counts; '-' is 0x2D
      {"-", 0},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"4294967297", 1},  // wraps at 32 bits
  };
  for (const Case& c : cases) EXPECT_EQ(ToNum(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextUtilities, StringToNumRoundTripsNumToString) {
  for (SInt32 v : {0, 5, -5, 99999, -123456, INT_MAX, INT_MIN}) {
    Str255 s;
    NumToString(v, s);
    EXPECT_EQ(ToNum(Text(s)), v);
  }
}

TEST(TextUtilities, Intl0SeparatorsModel) {
  Intl0Separators seps;
  ASSERT_TRUE(GetIntl0Separators(&seps));
  EXPECT_EQ(seps.thousSep, ',');
  EXPECT_EQ(seps.decimalPt, '.');
  EXPECT_EQ(seps.timeSep, ':');

  SetIntl0Separators(Intl0Separators{',', '.', '.'});
  ASSERT_TRUE(GetIntl0Separators(&seps));
  EXPECT_EQ(seps.thousSep, '.');
  EXPECT_EQ(seps.decimalPt, ',');

  SetIntl0Missing();
  // The marker shows that a failed read leaves the caller's struct untouched.
  seps.thousSep = 'x';
  EXPECT_FALSE(GetIntl0Separators(&seps));
  EXPECT_EQ(seps.thousSep, 'x');

  ResetIntl0Separators();
  ASSERT_TRUE(GetIntl0Separators(&seps));
  EXPECT_EQ(seps.thousSep, ',');
}

TEST(TextUtilities, CompareStringIgnoresCaseButNotMarks) {
  EXPECT_EQ(Compare("Disk", "disk"), 0);
  EXPECT_EQ(Compare("", ""), 0);
  EXPECT_LT(Compare("abc", "abcd"), 0);
  EXPECT_GT(Compare("b", "A"), 0);
  // Mac Roman: 0x87 is a-acute, 0x83 is E-acute, 0x8E is e-acute.
  EXPECT_NE(Compare("caf\x8E", "cafe"), 0);
  EXPECT_EQ(Compare("CAF\x83", "caf\x8E"), 0);
  EXPECT_LT(Compare("a", "\x87"), 0);
  EXPECT_LT(Compare("\x87", "b"), 0);
  // The base letters decide before any mark does.
  EXPECT_LT(Compare("\x87" "a", "ab"), 0);
  // A null string sorts before a non-empty one, whichever side it is on.
  Str255 one;
  Set(one, "x");
  EXPECT_LT(CompareString(nullptr, one, nullptr), 0);
  EXPECT_GT(CompareString(one, nullptr, nullptr), 0);
}

TEST(TextUtilities, CompareStringSortsAccentedNamesBesideTheirLetters) {
  std::vector<std::string> names = {"zeta", "\x80pfel", "Apfel", "apfel", "Bach", "\x81se", "ase"};
  // "Apfel" and "apfel" compare equal, so only a stable sort guarantees that they keep their input
  // order, which the expected list relies on.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return Compare(a, b) < 0; });
  const std::vector<std::string> expected = {"Apfel", "apfel", "\x80pfel", "ase", "\x81se", "Bach", "zeta"};
  EXPECT_EQ(names, expected);
}
