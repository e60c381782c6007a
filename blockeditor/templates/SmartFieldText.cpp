/*
 * Converts between the values of a block and the text its template fields show (hexadecimal,
 * decimal, octal and escaped strings) and passes on the alerts of those fields. The byte and
 * Unicode escape functions share the templates Escape and Unescape, so both unit sizes follow the
 * same rules and escaped text reads back to the units it came from. The Str255 functions work in
 * the caller's buffer, with the length in byte 0 and the characters from byte 1. The alert sink is
 * the only state kept between calls.
 */
#include "blockeditor/templates/SmartFieldText.h"

#include <algorithm>
#include <cstring>

#include "appframework/AlertsAndErrors.h"
#include "blockeditor/base/HexText.h"

namespace {

void DefaultAlert(SInt16 listID, SInt16 item, ConstStr255Param text) {
  Str255 param{};
  if (text != nullptr) {
    // The length byte is clamped before the copy, so the copy and the stored length agree; a null
    // text leaves the parameter empty.
    param[0] = std::min<UInt8>(text[0], 31);
    std::memcpy(param + 1, text + 1, param[0]);
  }
  const AlertIcon icon = listID == 2001 ? kAlertIconCaution : kAlertIconStop;
  ShowParamTextAlert(listID, item, param, nullptr, nullptr, nullptr, AlertLayout(13), icon);
}

// Null is allowed and silences the alerts, since ShowEditorListAlert tests it before the call.
SmartFieldAlertSink sAlertSink = DefaultAlert;

// The escape letter of a byte, or 0.
UInt8 EscapeLetter(UInt32 c) {
  switch (c) {
    case 7: return 'a';
    case 8: return 'b';
    case 9: return 't';
    case 10: return 'n';
    case 11: return 'v';
    case 12: return 'f';
    case 13: return 'r';
    case '\\': return '\\';
    default: return 0;
  }
}

// 0 can mean "no escape letter" because a zero byte is written in octal, and Unescape tests for
// octal digits first.
UInt32 LetterValue(UInt32 c) {
  switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 't': return 9;
    case 'n': return 10;
    case 'v': return 11;
    case 'f': return 12;
    case 'r': return 13;
    case '\\': return '\\';
    default: return 0;
  }
}

bool IsOctal(UInt32 c) { return c >= '0' && c <= '7'; }
bool IsDigit(UInt32 c) { return c >= '0' && c <= '9'; }

// Appends the escape of unit `c` (followed by `next`, or none) to `out`.
template <class Unit>
void AppendEscaped(std::vector<Unit>& out, UInt32 c, bool hasNext, UInt32 next) {
  // Units above 255 also pass unchanged, so only values below 32 and the backslash reach the code
  // below.
  if (c >= 32 && c != '\\') {
    out.push_back(Unit(c));
    return;
  }
  out.push_back(Unit('\\'));
  if (const UInt8 letter = EscapeLetter(c)) {
    out.push_back(Unit(letter));
    return;
  }
  // Without padding a following digit would be read as part of the escape: byte 1 before '7' would
  // give "\17", which is byte 15, so it becomes "\001" and then '7'.
  const bool pad = hasNext && IsDigit(next);
  if (pad || c >= 8) {
    if (pad) out.push_back(Unit('0'));
    // c is below 32 here, so two octal digits hold it: 27 gives "\33".
    if (pad || c >= 8) out.push_back(Unit('0' + ((c >> 3) & 7)));
  }
  out.push_back(Unit('0' + (c & 7)));
}

template <class Unit, class In>
std::vector<Unit> Escape(const In* in, UInt32 count) {
  std::vector<Unit> out;
  out.reserve(count);
  // The raw next unit is enough to decide the padding, because a unit that is itself escaped
  // starts with a backslash, not a digit.
  for (UInt32 i = 0; i < count; ++i) AppendEscaped(out, in[i], i + 1 < count, i + 1 < count ? in[i + 1] : 0);
  return out;
}

template <class Unit>
std::vector<Unit> Unescape(const Unit* in, UInt32 count) {
  std::vector<Unit> out;
  out.reserve(count);
  for (UInt32 i = 0; i < count; ++i) {
    const UInt32 c = in[i];
    if (c != '\\' || i + 1 >= count) {
      out.push_back(Unit(c));
      continue;
    }
    const UInt32 next = in[i + 1];
    if (IsOctal(next)) {
      UInt32 value = next - '0';
      UInt32 used = 1;
      while (used < 3 && i + 1 + used < count && IsOctal(in[i + 1 + used]) &&
             value * 8 + (in[i + 1 + used] - '0') <= 0xFF) {
        value = value * 8 + (in[i + 1 + used] - '0');
        ++used;
      }
      out.push_back(Unit(value));
      // Skips the digits only; the loop's own step passes the backslash.
      i += used;
    } else if (const UInt32 v = LetterValue(next)) {
      out.push_back(Unit(v));
      ++i;
    } else {
      // The character after the backslash is not consumed, so the next round copies it and "\q"
      // stays as it is.
      out.push_back(Unit('\\'));
    }
  }
  return out;
}

void SetTruncatedPascal(Str255 text, const UInt8* bytes, size_t length) {
  const size_t n = std::min<size_t>(length, 255);
  // The test keeps the data pointer of an empty vector, which may be null, away from memmove.
  if (n > 0) std::memmove(text + 1, bytes, n);
  text[0] = UInt8(n);
}

}  // namespace

void ShowEditorListAlert(SInt16 listID, SInt16 item, ConstStr255Param text) {
  if (sAlertSink != nullptr) sAlertSink(listID, item, text);
}

void ShowSmartFieldAlert(SInt16 item, ConstStr255Param text) { ShowEditorListAlert(2001, item, text); }

SmartFieldAlertSink SetSmartFieldAlertSink(SmartFieldAlertSink sink) {
  const SmartFieldAlertSink previous = sAlertSink;
  sAlertSink = sink;
  return previous;
}

UInt64 HexTextToUInt64(ConstStr255Param text) {
  UInt64 value = 0;
  // Digits beyond the last 16 shift out at the top. The counter is wider than the length byte, so
  // a text of 255 characters still ends the loop.
  for (UInt32 i = 1; i <= text[0]; ++i) value = (value << 4) | HexDigitValue(text[i]);
  return value;
}

void UInt64ToHexText(UInt64 value, Str255 text) {
  static const char kDigits[] = "0123456789ABCDEF";
  text[0] = 16;
  for (int i = 16; i >= 1; --i, value >>= 4) text[i] = UInt8(kDigits[value & 15]);
}

void AddHexPrefix(Str255 text) {
  if (text[0] == 255) return;
  std::memmove(text + 2, text + 1, text[0]);
  text[1] = '$';
  ++text[0];
}

Boolean StripHexPrefix(Str255 text) {
  UInt8 cut = 0;
  if (text[0] >= 1 && text[1] == '$')
    cut = 1;
  else if (text[0] >= 2 && text[1] == '0' && (text[2] == 'x' || text[2] == 'X'))
    cut = 2;
  if (cut == 0) return false;
  std::memmove(text + 1, text + 1 + cut, text[0] - cut);
  text[0] = UInt8(text[0] - cut);
  return true;
}

void StripLeadingZeros(Str255 text) {
  UInt8 zeros = 0;
  while (zeros + 1 < text[0] && text[1 + zeros] == '0') ++zeros;
  if (zeros == 0) return;
  std::memmove(text + 1, text + 1 + zeros, text[0] - zeros);
  text[0] = UInt8(text[0] - zeros);
}

// With width 4, "00012" is stripped to "12" and padded to "0012", while "12345" keeps its leftmost
// digits, "1234", and the alert shows that cut text.
void ZeroPadNumberText(Str255 text, UInt8 width) {
  if (text[0] > width) {
    StripLeadingZeros(text);
    if (text[0] > width) {
      text[0] = width;
      ShowSmartFieldAlert(4, text);
    }
  }
  const UInt8 pad = UInt8(width - text[0]);
  if (pad == 0) return;
  std::memmove(text + 1 + pad, text + 1, text[0]);
  std::memset(text + 1, '0', pad);
  text[0] = width;
}

Boolean EscapeText(const UInt8* bytes, UInt32 length, Str255 text) {
  const std::vector<UInt8> out = Escape<UInt8>(bytes, length);
  SetTruncatedPascal(text, out.data(), out.size());
  return out.size() <= 255;
}

std::vector<UInt8> UnescapeText(const UInt8* text, UInt32 length) { return Unescape<UInt8>(text, length); }

std::vector<UniChar> EscapeUnicodeText(const UniChar* units, UInt32 count) { return Escape<UniChar>(units, count); }

std::vector<UniChar> UnescapeUnicodeText(const UniChar* units, UInt32 count) {
  return Unescape<UniChar>(units, count);
}

UInt32 EscapeExtraLength(const UInt8* text, UInt32 length) {
  // Cannot wrap, as every decoded unit uses up at least one character; "\t" counts 1.
  return length - UInt32(UnescapeText(text, length).size());
}

SInt64 OctalTextToValue(ConstStr255Param text) {
  // Eleven digits reach 8589934591, more than 32 bits hold, hence the 64-bit result; no valid text
  // gives -1.
  if (text[0] == 0 || text[0] > 11) return -1;
  SInt64 value = 0;
  for (UInt32 i = 1; i <= text[0]; ++i) {
    if (!IsOctal(text[i])) return -1;
    value = value * 8 + (text[i] - '0');
  }
  return value;
}

void ValueToOctalText(UInt64 value, Str255 text) {
  // A 64-bit value needs at most 22 octal digits. They come out lowest first and are reversed into
  // the text; the do loop gives "0" for zero.
  UInt8 digits[23];
  int n = 0;
  do {
    digits[n++] = UInt8('0' + (value & 7));
    value >>= 3;
  } while (value != 0);
  text[0] = UInt8(n);
  for (int i = 0; i < n; ++i) text[1 + i] = digits[n - 1 - i];
}

EKeyStatus HexPrefixKeyFilter(LEditField* field, UInt16 charCode, UInt8* charPtr, UInt16 modifiers) {
  const UInt8 c = UInt8(charCode & 0xFF);
  // With the Command key down, x goes on to HexKeyFilter instead of counting as typed text. The
  // position in the field is not checked.
  if ((modifiers & cmdKey) == 0 && (c == '$' || c == 'x' || c == 'X')) return keyStatus_Input;
  return HexKeyFilter(field, charCode, charPtr, modifiers);
}

Boolean DecimalTextToUInt64(const UInt8* text, UInt32 length, UInt64* value) {
  if (length == 0) return false;
  UInt64 v = 0;
  for (UInt32 i = 0; i < length; ++i) {
    if (!IsDigit(text[i])) return false;
    const UInt64 d = text[i] - '0';
    // Tests before multiplying, so v never wraps: after 1844674407370955161 a 5 is accepted,
    // giving the largest 64-bit value, and a 6 is refused. On failure the caller's value is left
    // untouched.
    if (v > (~0ull - d) / 10) return false;
    v = v * 10 + d;
  }
  *value = v;
  return true;
}

void UInt64ToDecimalText(UInt64 value, Str255 text) {
  UInt8 digits[20];
  int n = 0;
  do {
    digits[n++] = UInt8('0' + value % 10);
    value /= 10;
  } while (value != 0);
  text[0] = UInt8(n);
  for (int i = 0; i < n; ++i) text[1 + i] = digits[n - 1 - i];
}
