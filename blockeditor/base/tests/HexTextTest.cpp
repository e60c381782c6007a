/*
 * Checks the hex text helpers: digit and text tests, conversion between digits and bytes, the
 * upper-casing table and the key filter. Bytes and InPlace wrap the buffer and Pascal string calls
 * so that cases can be written as plain strings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "blockeditor/base/HexText.h"
#include "blockeditor/base/QXFoldTable.h"

namespace {

std::vector<UInt8> Bytes(const std::string& text) {
  // One byte more than the digits can need, so even empty text has a real buffer to pass.
  std::vector<UInt8> out((text.size() + 1) / 2 + 1, 0xEE);
  // Starts at a wrong value, so a conversion that fails to set the count shows up.
  UInt32 count = 99;
  HexTextToBytes(text.data(), UInt32(text.size()), out.data(), &count);
  EXPECT_LE(count, (text.size() + 1) / 2);
  out.resize(count);
  return out;
}

std::string InPlace(const std::string& text, void (*convert)(Str255)) {
  Str255 s;
  // The length must fit one byte, so callers pass at most 255 characters.
  s[0] = UInt8(text.size());
  std::memcpy(s + 1, text.data(), text.size());
  convert(s);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

TEST(HexText, DigitsAndTexts) {
  EXPECT_TRUE(IsHexDigit('0', true));
  EXPECT_TRUE(IsHexDigit('F', true));
  EXPECT_FALSE(IsHexDigit('f', true));
  EXPECT_TRUE(IsHexDigit('f', false));
  EXPECT_FALSE(IsHexDigit('g', false));
  EXPECT_FALSE(IsHexDigit(' ', false));

  const std::string mixed = "0d 0A";
  EXPECT_TRUE(IsHexText(mixed.data(), 5, false, true));
  EXPECT_FALSE(IsHexText(mixed.data(), 5, false, false));
  // Refused for the lower-case 'd': the third argument asks for upper case only, the fourth lets
  // blanks through.
  EXPECT_FALSE(IsHexText(mixed.data(), 5, true, true));
  EXPECT_TRUE(IsHexText("12\r34", 5, false, true));
  EXPECT_TRUE(IsHexText("", 0, false, false));
  // Null is refused even at length 0, unlike the empty text above.
  EXPECT_FALSE(IsHexText(nullptr, 0, false, true));

  EXPECT_EQ(HexDigitValue('7'), 7);
  EXPECT_EQ(HexDigitValue('b'), 11);
  EXPECT_EQ(HexDigitValue('B'), 11);
  EXPECT_EQ(HexDigitValue('x'), 0);
}

TEST(HexText, PairsOfDigitsToBytes) {
  struct Case {
    std::string text;
    std::vector<UInt8> bytes;
  } cases[] = {
      {"0d 0A", {0x0D, 0x0A}},
      {"ABC", {0xAB, 0xC0}},
      {"12 3", {0x12, 0x30}},
      {"1 2", {0x12}},  // a blank never splits a pair
      {"no digit here", {0xDE, 0xE0}},  // 'd' and the two 'e's are digits
      {"xyz", {}},
      {"", {}},
  };
  // An odd last digit becomes the high half of its byte: "ABC" gives AB and C0.
  for (const Case& c : cases) EXPECT_EQ(Bytes(c.text), c.bytes) << c.text;
  UInt32 count = 5;
  // Null text must reset the count to 0 although a length of 3 is claimed.
  HexTextToBytes(nullptr, 3, nullptr, &count);
  EXPECT_EQ(count, 0u);
}

TEST(HexText, InPlaceConversions) {
  EXPECT_EQ(InPlace("4A5", HexTextToBytesInPlace), std::string("\x4A\x50", 2));
  EXPECT_EQ(InPlace("4a5", HexTextToBytesInPlace), std::string("\x4A\x50", 2));
  EXPECT_EQ(InPlace("ff00", HexTextToBytesInPlace), std::string("\xFF\x00", 2));
  EXPECT_EQ(InPlace("", HexTextToBytesInPlace), "");
  EXPECT_EQ(InPlace(std::string("\x4A\x50", 2), BytesToHexTextInPlace), "4A50");

  // A full string of digits: 128 bytes begun, nothing written past it.
  EXPECT_EQ(InPlace(std::string(255, 'F'), HexTextToBytesInPlace), std::string(127, '\xFF') + "\xF0");

  // At most 127 bytes become text, whatever the length says: 254 characters.
  UInt8 buffer[300];
  // The filler marks the bytes behind the string, so a write past its end can be seen.
  std::memset(buffer, 0xCC, sizeof buffer);
  buffer[0] = 200;
  for (int i = 1; i <= 200; ++i) buffer[i] = UInt8(i);
  BytesToHexTextInPlace(buffer);
  EXPECT_EQ(buffer[0], 254);
  EXPECT_EQ(buffer[1], '0');
  EXPECT_EQ(buffer[2], '1');
  // Byte n lands at characters 2n - 1 and 2n, so byte 127, 0x7F, fills 253 and 254.
  EXPECT_EQ(buffer[253], '7');
  EXPECT_EQ(buffer[254], 'F');  // byte 127
  EXPECT_EQ(buffer[256], 0xCC) << "nothing past the string";
}

TEST(HexText, FoldTableUpperCasesAsciiAndRoman) {
  EXPECT_EQ(kQXFoldTable['a'], 'A');
  EXPECT_EQ(kQXFoldTable['z'], 'Z');
  EXPECT_EQ(kQXFoldTable['A'], 'A');
  EXPECT_EQ(kQXFoldTable[0x8A], 0x80);  // a with diaeresis
  EXPECT_EQ(kQXFoldTable[0xBF], 0xBF);
  EXPECT_EQ(kQXFoldTable[0xD8], 0xD9);
  int changed = 0;
  for (int i = 0; i < 256; ++i) changed += kQXFoldTable[size_t(i)] != i;
  // The 26 lower-case ASCII letters and 28 codes outside them change; the total catches a stray
  // entry that the samples above miss.
  EXPECT_EQ(changed, 26 + 28);
}

TEST(HexText, KeyFilterTypesDigitsOnly) {
  struct Case {
    UInt16 charCode;
    UInt16 modifiers;
    EKeyStatus status;
  } cases[] = {
      {'7', 0, keyStatus_Input},          {'c', 0, keyStatus_Input},
      {'C', 0, keyStatus_Input},          {'g', 0, keyStatus_Reject},
      {'$', 0, keyStatus_Reject},         {' ', 0, keyStatus_Reject},
      {8, 0, keyStatus_TEDelete},         {0x1C, 0, keyStatus_TECursor},
      {13, 0, keyStatus_NotPrinting},     {127, 0, keyStatus_ExtraEdit},
      {'v', 0x0100, keyStatus_NotPrinting},
  };
  for (const Case& c : cases) {
    // The filter takes the character by pointer, so each case gets its own variable.
    UInt8 ch = UInt8(c.charCode);
    EXPECT_EQ(HexKeyFilter(nullptr, c.charCode, &ch, c.modifiers), c.status) << c.charCode;
  }
}

}  // namespace
