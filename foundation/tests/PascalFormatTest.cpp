/*
 * Checks the printf-like formatter for length-prefixed strings, and the number, hexadecimal and
 * four-character-code conversions around it. Small helpers wrap C texts as Pascal strings, call
 * the function and turn the result back into std::string for comparison. Where the formatter
 * shares a conversion with the C library, snprintf supplies the expected text; its own directives
 * and limits are checked against literals. Digit separators are shared process state, so the test
 * that changes them restores them on leaving.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "foundation/PascalStrings.h"
#include "platform/text/TextUtilities.h"

namespace {

std::string Plain(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Holds a length-prefixed copy that converts to the pointer types the functions take. The text
// must have at most 255 bytes: the length is a single byte and s has 255 places after it. The
// mutable conversion lets functions edit s in place.
struct PascalArg {
  Str255 s;
  PascalArg(const std::string& text) {  // NOLINT: implicit on purpose
    s[0] = UInt8(text.size());
    std::memcpy(s + 1, text.data(), text.size());
  }
  operator StringPtr() { return s; }
  operator ConstStr255Param() const { return s; }
};

template <typename... A>
std::string Format(const char* format, A... values) {
  // The wrapped format is a temporary that lives until the call returns; the result is in out by
  // then.
  Str255 out;
  PascalFormat(out, PascalArg(format), values...);
  return Plain(out);
}

template <typename... A>
std::string Printf(const char* format, A... values) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

// Restores the default separators when a test changed them.
struct DefaultSeparators {
  ~DefaultSeparators() { ResetIntl0Separators(); }
};

std::string Decimal(UInt64 v) {
  Str255 s;
  UInt64ToDecimalString(&v, s);
  return Plain(s);
}

SInt64 FromDecimal(const std::string& text) {
  // Preset to 77 so that a conversion that writes nothing is not mistaken for a result of 0.
  SInt64 v = 77;
  DecimalStringToSInt64(PascalArg(text), &v);
  return v;
}

}  // namespace

TEST(PascalFormat, AgreesWithPrintfOnSharedConversions) {
  // The mask narrows the value given to snprintf to the width our directive prints. A plain %x
  // shows only the low 16 bits, so 0x12345 is masked to 0x2345 and both sides give "2345". %ld is
  // paired with %d because both stand for 32 bits here.
  struct Case32 {
    const char* ours;
    const char* theirs;
    UInt32 mask;
  } cases32[] = {
      {"%d", "%d", ~0u},          {"%ld", "%d", ~0u},         {"%x", "%04x", 0xFFFF},
      {"%X", "%04X", 0xFFFF},     {"%lx", "%08x", ~0u},       {"%lX", "%08X", ~0u},
      {"<%d>", "<%d>", ~0u},      {"%d%%", "%d%%", ~0u},      {"n=%d, h=%lX", "n=%d, h=%08X", ~0u},
  };
  for (int v : {0, 1, -1, 42, 255, 0x12345, 65535, 65536, INT_MAX, INT_MIN, -1234567}) {
    for (const Case32& c : cases32) {
      const int masked = int(UInt32(v) & c.mask);
      // This format takes two values, and the first must reach %d unmasked; the others take one.
      if (std::strstr(c.ours, "h=") != nullptr)
        EXPECT_EQ(Format(c.ours, v, v), Printf(c.theirs, v, masked)) << c.ours << " " << v;
      else
        EXPECT_EQ(Format(c.ours, v), Printf(c.theirs, masked)) << c.ours << " " << v;
    }
  }

  // The 64-bit decimal directives print unsigned, hence %llu: all bits set gives
  // 18446744073709551615, not -1.
  struct Case64 {
    const char* ours;
    const char* theirs;
  } cases64[] = {
      {"%qd", "%llu"}, {"%wd", "%llu"}, {"%lld", "%llu"}, {"%qx", "%016llx"}, {"%qX", "%016llX"}, {"%llX", "%016llX"},
  };
  for (UInt64 v : {UInt64(0), UInt64(1), UInt64(10), UInt64(0xFFFFFFFF), UInt64(1) << 32, UInt64(INT64_MAX),
                   UInt64(10000000000000000000ull), ~UInt64(0)}) {
    for (const Case64& c : cases64)
      EXPECT_EQ(Format(c.ours, v), Printf(c.theirs, (unsigned long long)v)) << c.ours << " " << v;
  }

  // 0xA5 checks that a byte above 0x7F passes through unchanged.
  for (int ch : {int('A'), int('z'), int(' '), 0xA5})
    EXPECT_EQ(Format("[%c]", ch), Printf("[%c]", ch));
  EXPECT_EQ(Format("Disk %d of %d: %s", 2, 5, "Untitled"), Printf("Disk %d of %d: %s", 2, 5, "Untitled"));
  EXPECT_EQ(Format("%s|%s", "", "x"), Printf("%s|%s", "", "x"));
}

TEST(PascalFormat, DirectivesOfItsOwn) {
  EXPECT_EQ(Format("%d%%", 42), "42%");
  EXPECT_EQ(Format("%#d", 1234567), "1,234,567");
  EXPECT_EQ(Format("%#d", -1234567), "-1,234,567");  // the sign stays outside the groups
  EXPECT_EQ(Format("%#d", 123), "123");
  EXPECT_EQ(Format("%#qd", ~UInt64(0)), "18,446,744,073,709,551,615");
  // Hexadecimal digits are grouped by four, decimal ones by three.
  EXPECT_EQ(Format("%#lX", 0x12345678), "1234,5678");
  EXPECT_EQ(Format("%#qx", UInt64(0x0123456789ABCDEFull)), "0123,4567,89ab,cdef");
  EXPECT_EQ(Format("%lX", 255), "000000FF");
  EXPECT_EQ(Format("%x", 0x12345), "2345");
  EXPECT_EQ(Format("%qd", ~UInt64(0)), "18446744073709551615");
  // A zero character adds nothing, where printf would put a zero byte into its output.
  EXPECT_EQ(Format("%c", 0), "");
  EXPECT_EQ(Format("%5d", 7), "d");   // no field widths: '5' ends the directive
  EXPECT_EQ(Format("%$%d", 9), "9");  // the unknown directive takes no value
  // %#s takes a Pascal string instead of a C string. The temporary lives to the end of the full
  // expression, so the pointer to its bytes stays good during the call.
  EXPECT_EQ(Format("%#s!", PascalArg("Macintosh HD").s), "Macintosh HD!");
  EXPECT_EQ(Format("%s", static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(Format("abc%"), "abc");   // ends inside a directive
  EXPECT_EQ(Format("abc%#l"), "abc");
  EXPECT_EQ(Format("%l#ld", UInt64(5)), "5");  // flags in any order; two 'l' mean 64-bit
}

TEST(PascalFormat, OutputStopsAt255) {
  const std::string longText(300, 'x');
  EXPECT_EQ(Format(std::string(255, 'a').c_str()), std::string(255, 'a'));
  EXPECT_EQ(Format("ab%s", longText.c_str()), "ab" + std::string(253, 'x'));
  const std::string filler(250, '.');
  // 250 dots leave room for five characters, so only "12345" of the eight digits fits.
  EXPECT_EQ(Format((filler + "%lX").c_str(), 0x12345678), filler + "12345");

  // The target may be the format itself.
  PascalArg both("n=%d");
  PascalFormat(both, both, 7);
  EXPECT_EQ(Plain(both), "n=7");
}

TEST(PascalFormat, DigitSeparatorsAndGrouping) {
  // Groups are counted from the right, and a separator goes in only where a digit stands before
  // it: "123456" gets one comma, not a leading second. The sign is not a digit, so "-123" stays
  // whole. With groups of four, "123456789" becomes "1,2345,6789".
  struct Case {
    const char* text;
    SInt16 group;
    const char* expected;
  } cases[] = {
      {"", 3, ""},           {"1", 3, "1"},          {"123", 3, "123"},    {"1234", 3, "1,234"},
      {"123456", 3, "123,456"}, {"-123", 3, "-123"}, {"-1234", 3, "-1,234"}, {"12345678", 4, "1234,5678"},
      {"123456789", 4, "1,2345,6789"},
  };
  for (const Case& c : cases) {
    PascalArg s(c.text);
    InsertDigitSeparators(s, c.group, ',');
    EXPECT_EQ(Plain(s), c.expected) << c.text;
  }

  // Its destructor resets the separators at the end of the test, so the settings below do not
  // reach later tests.
  DefaultSeparators restore;
  Str255 s;
  // The magnitude 2,147,483,648 does not fit in a signed 32-bit value, so simply negating the
  // number would overflow.
  NumToStringGrouped(INT_MIN, s);
  EXPECT_EQ(Plain(s), "-2,147,483,648");
  // Read on every call, unlike the formatter's separator.
  SetIntl0Separators(Intl0Separators{',', '.', ':'});
  NumToStringGrouped(1234567, s);
  EXPECT_EQ(Plain(s), "1.234.567");
  // With no separators to be had, grouping falls back to the comma.
  SetIntl0Missing();
  NumToStringGrouped(1234, s);
  EXPECT_EQ(Plain(s), "1,234");
}

TEST(PascalFormat, StringToNumberIgnoringCommas) {
  struct Case {
    const char* text;
    SInt32 value;
  } cases[] = {{"1,234,567", 1234567}, {"-12,345", -12345}, {"42", 42}, {",", 0}};
  for (const Case& c : cases) {
    // 99 is overwritten even by a text with no digits: "," gives 0.
    SInt32 v = 99;
    PascalStringToNumIgnoringCommas(&v, PascalArg(c.text));
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(PascalFormat, PackedBCDAdditionMatchesIntegers) {
  // Tries each pair of two-digit values with and without a carry in. At the top, 0x99 + 0x99 + 1
  // is 199, giving a sum of 0x99 and a carry of 1.
  for (int a = 0; a < 100; ++a)
    for (int b = 0; b < 100; ++b)
      for (UInt8 carryIn : {0, 1}) {
        UInt8 carry = 9;
        const UInt8 sum = AddPackedBCDBytes(UInt8((a / 10) << 4 | a % 10), UInt8((b / 10) << 4 | b % 10), carryIn, &carry);
        const int expected = a + b + carryIn;
        ASSERT_EQ(carry, expected / 100);
        ASSERT_EQ(sum, ((expected % 100) / 10) << 4 | expected % 10) << a << "+" << b;
      }
}

TEST(PascalFormat, DecimalSixtyFourBitRoundTrips) {
  for (UInt64 v : {UInt64(0), UInt64(10), UInt64(INT64_MAX), ~UInt64(0), UInt64(1) << 63}) {
    EXPECT_EQ(Decimal(v), std::to_string(v));
    // The parser returns a signed value, so inputs from 2^63 up are compared by bit pattern: 2^64
    // - 1 comes back as -1.
    EXPECT_EQ(FromDecimal(Decimal(v)), SInt64(v));
  }
  std::mt19937_64 random(1904);
  for (int i = 0; i < 2000; ++i) {
    // Shifting by 0 to 63 bits spreads the values over short and long texts, and the fixed seed
    // repeats them on each run.
    const UInt64 v = random() >> (random() % 64);
    ASSERT_EQ(Decimal(v), std::to_string(v));
    ASSERT_EQ(FromDecimal(Decimal(v)), SInt64(v));
  }
}

TEST(PascalFormat, DecimalToSixtyFourBitWrapsAndSkips) {
  // Digits accumulate modulo 2^64 and other characters are skipped. A minus sign anywhere makes
  // the result negative, so "1-2" is -12, and a second one does not cancel the first.
  struct Case {
    const char* text;
    SInt64 value;
  } cases[] = {
      {"", 0},
      {"0", 0},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", INT64_MIN},   // 2^63 wraps into the sign
      {"18446744073709551615", -1},         // 2^64 - 1
      {"18446744073709551616", 0},          // 2^64
      {"18446744073709551621", 5},          // 2^64 + 5
      {"99999999999999999999", 7766279631452241919},  // (10^20 - 1) mod 2^64
      {"-9223372036854775808", INT64_MIN},
      {"1-2", -12},
      {"12,345 bytes", 12345},
      {"--7", -7},
  };
  for (const Case& c : cases) EXPECT_EQ(FromDecimal(c.text), c.value) << c.text;
}

TEST(PascalFormat, HexadecimalTexts) {
  // Characters that are not hexadecimal digits are skipped, and only the last eight digits count:
  // "123456789" loses its leading 1.
  struct Case {
    const char* text;
    UInt32 value;
  } cases[] = {{"1A", 26}, {"ff", 255}, {"123456789", 0x23456789}, {"FFFFFFFF", 0xFFFFFFFF}, {"", 0}, {"x1", 1}};
  for (const Case& c : cases) {
    SInt32 v = 99;
    HexStringToLong(PascalArg(c.text), &v);
    EXPECT_EQ(UInt32(v), c.value) << c.text;
  }

  Str255 s;
  LongToHexString(255, s);
  EXPECT_EQ(Plain(s), "000000FF");
  LongToHexString(-1, s);
  EXPECT_EQ(Plain(s), "FFFFFFFF");

  const UInt8 bytes[] = {0x00, 0xAB, 0x7F, 0x10};
  char out[10];
  // The filler shows that four bytes write exactly eight digits and no terminating zero.
  std::memset(out, '#', sizeof out);
  BytesToHex(bytes, out, 4);
  EXPECT_EQ(std::string(out, sizeof out), "00AB7F10##");
}

TEST(PascalFormat, FourCharacterCodes) {
  Str255 s;
  OSTypeToPascalString(FourCC("hfs+"), s);
  EXPECT_EQ(Plain(s), "hfs+");
  OSType code = 0;
  PascalStringToOSType(&code, s);
  EXPECT_EQ(code, FourCC("hfs+"));
  // A short text fills the code from the high byte and leaves the rest zero: "ab" gives
  // 0x61620000. A longer one is cut at four characters, and a null text leaves the previous code
  // in place.
  PascalStringToOSType(&code, PascalArg("ab"));
  EXPECT_EQ(code, OSType('a') << 24 | OSType('b') << 16);
  PascalStringToOSType(&code, PascalArg("abcdef"));
  EXPECT_EQ(code, FourCC("abcd"));
  PascalStringToOSType(&code, nullptr);
  EXPECT_EQ(code, FourCC("abcd"));
}

TEST(PascalFormatArgumentKinds, NamesTheValuesTheDirectivesTake) {
  // One letter stands for each value taken: i for a 32-bit value or a character, q for 64 bits, s
  // for a C string and p for a Pascal string. A percent sign, an unknown directive and one cut off
  // by the end take none.
  struct Case {
    const char* format;
    const char* kinds;
  } cases[] = {
      {"%d and %#ld", "ii"}, {"%qd %lld %wx", "qqq"}, {"%s %#s %c", "spi"},
      {"100%% done", ""},    {"%z%d", "i"},           {"cut %l", ""},
  };
  for (const Case& c : cases) {
    Str255 f;
    CToPascalString(c.format, f);
    EXPECT_EQ(PascalFormatArgumentKinds(f), c.kinds) << c.format;
  }
}
