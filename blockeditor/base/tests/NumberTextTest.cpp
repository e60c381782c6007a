/*
 * Checks the number-text functions by themselves, with no window or field. They go two ways:
 * values are formatted into Pascal strings, and text is read back by a strict reader for committed
 * text or by lenient readers that accept whatever stands in a field. A further check decides
 * whether scrap text may be pasted. The strict reader reports failure, while the lenient ones
 * return a number for any text, so the same input can fail in one and give a value in the other.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "blockeditor/base/QXNumberText.h"

namespace {

// Makes a Pascal string from a C++ one. The text may be at most 255 bytes, which is what the
// length byte can count and Str255 has room for.
struct PString {
  explicit PString(const std::string& text) {
    s[0] = UInt8(text.size());
    std::memcpy(s + 1, text.data(), text.size());
  }
  Str255 s;
};

std::string Shown(UInt64 value, bool hex) {
  Str255 text;
  qxnumber::FormatValue64(value, hex, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Committed text: (radix, text) -> a number or none.
TEST(NumberText, CommittedTextReadsInBothRadixes) {
  struct Case {
    bool hex;
    const char* text;
    bool ok;
    UInt64 value;
  } cases[] = {
      // Hexadecimal: '$', 0x and 0X prefixes, leading zeros, either case.
      {true, "$FFFFFFFF", true, 0xFFFFFFFFull},  // all 32 bits, no sign
      {true, "$80000000", true, 0x80000000ull},  // not 0xFFFFFFFF80000000
      {true, "$123456789", true, 0x123456789ull},
      {true, "0x1f", true, 31},
      {true, "0X00001F", true, 31},
      {true, "1F", true, 31},
      {true, "$", true, 0},
      {true, "$FFFFFFFFFFFFFFFF", true, ~0ull},
      {true, "$0000000000000000F", false, 0},  // 17 digits
      {true, "$1G", false, 0},
      {true, "12 ", false, 0},
      // Decimal, and text with a hexadecimal prefix read as such that once.
      {false, "31", true, 31},
      {false, "0x1F", true, 31},
      {false, "$1G", false, 0},
      {false, "12a", false, 0},
      {false, "-5", false, 0},
      {false, "", true, 0},
      {false, "18446744073709551615", true, ~0ull},
      {false, "18446744073709551616", false, 0},  // 2^64 wraps no more
      {false, "99999999999999999999", false, 0},
      {false, "000000000000000000000000000042", true, 42},
  };
  for (const Case& c : cases) {
    // The starting number is a marker that differs from each expected value, so a reader that
    // reports success without storing a result is caught.
    UInt64 value = 12345;
    EXPECT_EQ(qxnumber::ReadCommittedText(PString(c.text).s, c.hex, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// Hexadecimal text has at least eight digits and grows beyond that when the value needs it: 31 is
// padded, 4886718345 takes nine.
TEST(NumberText, ValuesShowWithAllTheirDigits) {
  EXPECT_EQ(Shown(4886718345ull, true), "$123456789");  // not $23456789
  EXPECT_EQ(Shown(4886718345ull, false), "4886718345");
  EXPECT_EQ(Shown(31, true), "$0000001F");
  EXPECT_EQ(Shown(0xFFFFFFFFull, true), "$FFFFFFFF");
  EXPECT_EQ(Shown(~0ull, true), "$FFFFFFFFFFFFFFFF");
  EXPECT_EQ(Shown(~0ull, false), "18446744073709551615");
  EXPECT_EQ(Shown(0, false), "0");

  Str255 text;
  // The 32-bit form shows -1 as its own 32 bits, eight digits and not sixteen.
  qxnumber::FormatValue32(-1, true, text);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "$FFFFFFFF");
  qxnumber::FormatValue32(1234567, false, text);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "1,234,567");
}

TEST(NumberText, ReadersTakeAnyText) {
  // What a field shows while it is typed: characters that are no digit count as 0.
  EXPECT_EQ(qxnumber::HexTextValue(PString("$00G1").s), 1u);
  // Seventeen digits: each new one shifts the value left by four bits, so the leading 1 falls off
  // and the last sixteen remain.
  EXPECT_EQ(qxnumber::HexTextValue(PString("$123456789ABCDEF01").s), 0x23456789ABCDEF01ull);
  // The minus sign negates wherever it stands: the digits read 12, and the result wraps to 2^64 -
  // 12.
  EXPECT_EQ(qxnumber::DecimalTextValue(PString("1-2").s), UInt64(0) - 12);
  // Too many decimal digits stop at the largest value instead of wrapping.
  EXPECT_EQ(qxnumber::DecimalTextValue(PString(std::string(40, '9')).s), ~0ull);
}

// With hexAllowed false, hexadecimal digits still pass when a prefix comes first. The check is
// looser than the committed reader: "$" alone passes.
TEST(NumberText, PastesPassOnlyNumbers) {
  struct Case {
    const char* text;
    bool hexAllowed;
    bool accepted;
  } cases[] = {
      {"1,234", false, true}, {"12a", false, false}, {"$1A", false, true}, {"0x1A", false, true},
      {"0X1A", false, false},  // only a lower-case x makes the prefix
      {"$0x1A", false, true}, {"1A", true, true},   {"1A", false, false}, {"1 2", false, false},
      {"\xE9", true, false},  {"12\r", false, false}, {"$", false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qxnumber::AcceptScrapText(c.text, std::strlen(c.text), c.hexAllowed), c.accepted) << c.text;
  // A null pointer is refused even when the length says there is text.
  EXPECT_FALSE(qxnumber::AcceptScrapText(nullptr, 3, true));
}

}  // namespace
