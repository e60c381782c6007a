/*
 * Converts number-field text to 64-bit values and back without keeping any state. AfterPrefix
 * decides where the hexadecimal digits start, for the checker and the reader alike.
 * ReadCommittedText picks the radix, runs the matching HasBad test and only then the value reader,
 * because the readers themselves skip or zero what they cannot read.
 */
#include "blockeditor/base/QXNumberText.h"

#include "blockeditor/base/HexText.h"
#include "foundation/PascalStrings.h"

namespace qxnumber {

namespace {

constexpr int kMaxHexDigits = 16;

// Index of the first character after the prefix (1-based).
int AfterPrefix(ConstStr255Param text) {
  // The length byte is tested first, since bytes past it are not part of the text.
  if (text[0] >= 1 && text[1] == '$') return 2;
  if (text[0] >= 2 && text[1] == '0' && (text[2] == 'x' || text[2] == 'X')) return 3;
  return 1;
}

}  // namespace

bool HasHexPrefix(ConstStr255Param text) { return AfterPrefix(text) > 1; }

// Text with no digits, empty or a bare "$", is not bad, so it commits as 0. Leading zeros count
// towards the 16.
bool HasBadHexText(ConstStr255Param text) {
  int digits = 0;
  for (int i = AfterPrefix(text); i <= text[0]; ++i) {
    if (!IsHexDigit(text[i], false)) return true;
    ++digits;
  }
  return digits > kMaxHexDigits;
}

bool HasBadDecimalText(ConstStr255Param text) {
  UInt64 value = 0;
  for (int i = 1; i <= text[0]; ++i) {
    const UInt8 c = text[i];
    if (c < '0' || c > '9') return true;
    const UInt64 digit = c - '0';
    // Tests before multiplying, so nothing wraps: after 1844674407370955161 a digit 5 passes and
    // gives 2^64 - 1, while a 6 lowers the limit to 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return true;
    value = value * 10 + digit;
  }
  return false;
}

UInt64 HexTextValue(ConstStr255Param text) {
  int first = AfterPrefix(text);
  while (first <= text[0] && text[first] == '0') ++first;
  UInt64 value = 0;
  int shift = 0;
  // Works back from the last digit: "$1F" gives 15, then 1 << 4, together 31. Stopping at shift 64
  // drops older digits and avoids an undefined shift.
  for (int i = text[0]; i >= first && shift < 64; --i, shift += 4) value |= UInt64(HexDigitValue(text[i])) << shift;
  return value;
}

UInt64 DecimalTextValue(ConstStr255Param text) {
  UInt64 value = 0;
  bool negative = false;
  for (int i = 1; i <= text[0]; ++i) {
    const UInt8 c = text[i];
    if (c == '-') {
      negative = true;
    } else if (c >= '0' && c <= '9') {
      const UInt64 digit = c - '0';
      // Once at UINT64_MAX the value exceeds every later limit, so it stays there.
      value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
    }
  }
  // Unsigned subtraction wraps by definition: "-1" gives 2^64 - 1.
  return negative ? UInt64(0) - value : value;
}

bool ReadCommittedText(ConstStr255Param text, bool hex, UInt64* value) {
  if (hex || HasHexPrefix(text)) {
    if (HasBadHexText(text)) return false;
    *value = HexTextValue(text);
  } else {
    if (HasBadDecimalText(text)) return false;
    *value = DecimalTextValue(text);
  }
  return true;
}

void FormatValue64(UInt64 value, bool hex, Str255 text) {
  if (!hex) {
    UInt64ToDecimalString(&value, text);
    return;
  }
  static const char kDigits[] = "0123456789ABCDEF";
  // Starts at 8 digits and grows while higher bits remain: 2^32 takes 9. The count is tested
  // first, so the shift never reaches 64.
  int count = 8;
  while (count < kMaxHexDigits && (value >> (4 * count)) != 0) ++count;
  text[0] = UInt8(count + 1);
  text[1] = '$';
  for (int i = 0; i < count; ++i) text[count + 1 - i] = UInt8(kDigits[(value >> (4 * i)) & 15]);
}

void FormatValue32(SInt32 value, bool hex, Str255 text) {
  if (!hex) {
    NumToStringGrouped(value, text);
    return;
  }
  Str255 digits;
  LongToHexString(value, digits);
  text[0] = UInt8(digits[0] + 1);
  text[1] = '$';
  for (int i = 1; i <= digits[0]; ++i) text[i + 1] = digits[i];
}

bool AcceptScrapText(const void* text, size_t length, bool hexAllowed) {
  const UInt8* p = static_cast<const UInt8*>(text);
  if (p == nullptr) return false;
  size_t at = 0;
  bool hex = hexAllowed;
  if (at < length && p[at] == '$') {
    hex = true;
    ++at;
  }
  if (at + 1 < length && p[at] == '0' && p[at + 1] == 'x') {
    hex = true;
    at += 2;
  }
  for (; at < length; ++at) {
    const UInt8 c = p[at];
    if (hex) {
      if (!IsHexDigit(c, false)) return false;
    } else if (c != ',' && (c < '0' || c > '9')) {
      return false;
    }
  }
  return true;
}

}  // namespace qxnumber
