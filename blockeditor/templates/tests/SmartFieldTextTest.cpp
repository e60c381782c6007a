// The field texts: numbers in hex, decimal and octal, and the escape form
// that must give back any byte string.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "blockeditor/templates/SmartFieldText.h"

namespace {

// Checks the plain text functions beneath the fields, without a window. The number tests pass one
// Pascal string through conversions that change it in place, so each step works on what the last
// one left. The escape tests go from bytes to text and back, first with chosen cases and then with
// random data. The alert sink is replaced for a few lines only and must be put back, since it is
// shared by the process.
std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }
// The text must have at most 255 characters, because the length is kept in a single byte.
void Pascal(const std::string& text, Str255 out) {
  out[0] = UInt8(text.size());
  std::copy(text.begin(), text.end(), out + 1);
}
std::vector<UInt8> Bytes(const std::string& s) { return std::vector<UInt8>(s.begin(), s.end()); }

TEST(SmartFieldText, NumberTexts) {
  Str255 s;
  Pascal("1f", s);
  EXPECT_EQ(HexTextToUInt64(s), 0x1Fu);
  Pascal("1G2", s);  // a non-digit counts as 0
  // The G keeps its place with the value 0: 1 x 256 + 0 x 16 + 2 is 0x102.
  EXPECT_EQ(HexTextToUInt64(s), 0x102u);
  UInt64ToHexText(0xABCDEF, s);
  EXPECT_EQ(Text(s), "0000000000ABCDEF");
  StripLeadingZeros(s);
  EXPECT_EQ(Text(s), "ABCDEF");
  Pascal("0000", s);
  StripLeadingZeros(s);
  // The last zero stays, so zero does not turn into an empty text.
  EXPECT_EQ(Text(s), "0");
  AddHexPrefix(s);
  EXPECT_EQ(Text(s), "$0");
  EXPECT_TRUE(StripHexPrefix(s));
  EXPECT_EQ(Text(s), "0");
  Pascal("0X1f", s);
  EXPECT_TRUE(StripHexPrefix(s));
  EXPECT_EQ(Text(s), "1f");
  // The prefix is already gone, so the result is false and the text is left alone.
  EXPECT_FALSE(StripHexPrefix(s));

  // Static, so that the lambda below can reach the list without a capture. It would outlive a
  // repeated run, hence the clear.
  static std::vector<SInt16> items;
  items.clear();
  const SmartFieldAlertSink previous =
      SetSmartFieldAlertSink([](SInt16, SInt16 item, ConstStr255Param) { items.push_back(item); });
  Pascal("1F", s);
  ZeroPadNumberText(s, 4);
  EXPECT_EQ(Text(s), "001F");
  Pascal("0001F", s);
  ZeroPadNumberText(s, 4);
  // Too many digits lose their leading zeros first, without an alert. Only 12345, which has no
  // zero to give up, loses a real digit and raises item 4.
  EXPECT_EQ(Text(s), "001F");
  EXPECT_TRUE(items.empty());
  Pascal("12345", s);
  ZeroPadNumberText(s, 4);
  EXPECT_EQ(Text(s), "1234");
  EXPECT_EQ(items, std::vector<SInt16>{4});
  SetSmartFieldAlertSink(previous);

  Pascal("777", s);
  // 7 x 64 + 7 x 8 + 7 is 511. A text that cannot be read gives -1.
  EXPECT_EQ(OctalTextToValue(s), 511);
  Pascal("8", s);
  EXPECT_EQ(OctalTextToValue(s), -1);
  Pascal("777777777777", s);  // 12 digits
  EXPECT_EQ(OctalTextToValue(s), -1);
  ValueToOctalText(511, s);
  EXPECT_EQ(Text(s), "777");
  ValueToOctalText(0, s);
  EXPECT_EQ(Text(s), "0");

  UInt64 v = 0;
  const std::string max = "18446744073709551615";
  EXPECT_TRUE(DecimalTextToUInt64(reinterpret_cast<const UInt8*>(max.data()), 20, &v));
  // The largest value that 64 bits hold is accepted; one more makes the function return false
  // instead of wrapping to 0.
  EXPECT_EQ(v, ~0ull);
  const std::string over = "18446744073709551616";
  EXPECT_FALSE(DecimalTextToUInt64(reinterpret_cast<const UInt8*>(over.data()), 20, &v));
}

TEST(SmartFieldText, EscapesOfEachKind) {
  struct Case {
    std::string bytes;
    std::string escaped;
  };
  // Literals are split where a digit follows a hex escape, as C++ would otherwise read it as part
  // of the escape. Lengths are given so that a zero byte does not end the string.
  const Case cases[] = {
      {"a\nb", "a\\nb"},
      {std::string("\x07\x08\x09\x0B\x0C\x0D", 6), "\\a\\b\\t\\v\\f\\r"},
      {"back\\slash", "back\\\\slash"},
      {std::string("\x01x", 2), "\\1x"},
      {std::string("\x01" "5", 2), "\\0015"},  // a digit follows: three digits
      {std::string("\x1F", 1), "\\37"},
      {std::string("\x1F" "7", 2), "\\0377"},
      {std::string("\0", 1), "\\0"},
      {"\xA5\xFF", "\xA5\xFF"},  // high bytes stay
  };
  for (const Case& c : cases) {
    Str255 text;
    EXPECT_TRUE(EscapeText(reinterpret_cast<const UInt8*>(c.bytes.data()), UInt32(c.bytes.size()), text));
    EXPECT_EQ(Text(text), c.escaped);
    EXPECT_EQ(UnescapeText(text), Bytes(c.bytes)) << c.escaped;
  }
  // Reading what a person may type.
  const Case typed[] = {
      {"\\", "\\"},                              // a backslash at the end stays
      {std::string("\x01", 1), "\\1"},          // one digit at the end
      {"A", "\\101"},                            // octal 101
      {std::string("?7", 2), "\\777"},          // above a byte: two digits, then the third is text
      {"\\q", "\\q"},                            // anything else: the backslash itself
      {std::string("\x04" "9", 2), "\\49"},     // 9 is no octal digit
  };
  for (const Case& c : typed) {
    const std::vector<UInt8> bytes = UnescapeText(reinterpret_cast<const UInt8*>(c.escaped.data()),
                                                  UInt32(c.escaped.size()));
    EXPECT_EQ(bytes, Bytes(c.bytes)) << c.escaped;
  }
  // Longer than 255 with its escapes: false, cut.
  const std::vector<UInt8> controls(200, 10);
  Str255 text;
  EXPECT_FALSE(EscapeText(controls.data(), UInt32(controls.size()), text));
  EXPECT_EQ(text[0], 255);
}

TEST(SmartFieldText, EscapeThenUnescapeGivesBackAnyBytes) {
  std::mt19937 random(51);
  for (int round = 0; round < 2000; ++round) {
    std::vector<UInt8> bytes(random() % 90);
    // A quarter of the bytes lie between 32 and 71, a span that includes the digits, so digits
    // often follow control bytes, where the short octal form would be misread.
    for (UInt8& b : bytes) b = UInt8(random() % 4 == 0 ? random() % 40 + 32 : random());
    Str255 text;
    // Up to 89 bytes at four characters each can pass 255. Such a text is cut and cannot give its
    // bytes back, so it is skipped.
    if (EscapeText(bytes.data(), UInt32(bytes.size()), text)) {
      EXPECT_EQ(UnescapeText(text), bytes);
    }
    std::vector<UniChar> units(random() % 90);
    for (UniChar& u : units) u = UniChar(random() % 3 == 0 ? random() % 64 : random());
    // The Unicode form returns a vector without that limit, so every round is checked.
    const std::vector<UniChar> escaped = EscapeUnicodeText(units.data(), UInt32(units.size()));
    EXPECT_EQ(UnescapeUnicodeText(escaped.data(), UInt32(escaped.size())), units);
  }
}

}  // namespace
