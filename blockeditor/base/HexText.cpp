/*
 * Tests and converts hexadecimal text, with no state kept between calls. One digit test decides
 * what counts for the text check, the pair parser and the key filter. The two in-place conversions
 * instead walk a length-prefixed string in opposite directions, because one shrinks the text and
 * the other doubles it.
 */
#include "blockeditor/base/HexText.h"

#include "blockeditor/base/QXFoldTable.h"
#include "platform/events/KeyCodes.h"

Boolean IsHexDigit(UInt8 c, Boolean upperOnly) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) return true;
  return !upperOnly && c >= 'a' && c <= 'f';
}

Boolean IsHexText(const void* text, UInt32 length, Boolean upperOnly, Boolean allowBlanks) {
  if (text == nullptr) return false;
  const UInt8* p = static_cast<const UInt8*>(text);
  for (UInt32 i = 0; i < length; ++i) {
    if (IsHexDigit(p[i], upperOnly)) continue;
    if (allowBlanks && (p[i] == ' ' || p[i] == '\r')) continue;
    return false;
  }
  return true;
}

UInt8 HexDigitValue(UInt8 c) {
  if (c >= '0' && c <= '9') return UInt8(c - '0');
  if (c >= 'a' && c <= 'f') return UInt8(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return UInt8(c - 'A' + 10);
  return 0;
}

void HexTextToBytes(const void* text, UInt32 length, UInt8* bytes, UInt32* count) {
  *count = 0;
  if (text == nullptr) return;
  const UInt8* p = static_cast<const UInt8*>(text);
  bool high = true;
  for (UInt32 i = 0; i < length; ++i) {
    if (!IsHexDigit(p[i], false)) continue;
    if (high) {
      // The first digit of a pair opens the byte, so *count already covers it if no second digit
      // comes: "ABC" gives AB and C0.
      bytes[(*count)++] = UInt8(HexDigitValue(p[i]) << 4);
    } else {
      bytes[*count - 1] = UInt8(bytes[*count - 1] | HexDigitValue(p[i]));
    }
    high = !high;
  }
}

void HexTextToBytesInPlace(Str255 text) {
  const UInt8 length = text[0];
  UInt8 bytes = 0;
  for (int i = 1; i <= length; ++i) {
    const UInt8 c = text[i];
    // 'a' folds to 'A', which is 65, and 65 - 55 = 10.
    const UInt8 digit = (c >= '0' && c <= '9') ? UInt8(c - '0') : UInt8(kQXFoldTable[c] - 55);
    // Byte j is written at j + 1, never past the character being read.
    if (i % 2 == 1)
      text[++bytes] = UInt8(digit << 4);
    else
      text[bytes] = UInt8(text[bytes] + digit);
  }
  text[0] = bytes;
}

void BytesToHexTextInPlace(Str255 text) {
  static const char kDigits[] = "0123456789ABCDEF";
  // 127 bytes become 254 characters; 128 would need 256, more than the length byte can hold.
  const UInt8 count = text[0] > 127 ? 127 : text[0];
  // Byte i spreads to places 2i - 1 and 2i. Going upwards, the digits of byte 1 would overwrite
  // byte 2 before it was read.
  for (int i = count; i >= 1; --i) {
    const UInt8 byte = text[i];
    text[2 * i - 1] = UInt8(kDigits[byte >> 4]);
    text[2 * i] = UInt8(kDigits[byte & 15]);
  }
  text[0] = UInt8(2 * count);
}

EKeyStatus HexKeyFilter(LEditField*, UInt16 charCode, UInt8*, UInt16 modifiers) {
  const EKeyStatus status = UKeyFilters::EditKeyStatus(charCode, modifiers);
  if (status != keyStatus_Input) return status;
  const UInt8 c = UInt8(charCode & 0xFF);
  if (c < kSpaceCharCode || c == kDeleteCharCode) return keyStatus_NotPrinting;
  return IsHexDigit(c, false) ? keyStatus_Input : keyStatus_Reject;
}
