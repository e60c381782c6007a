// Hexadecimal text and bytes: the digit tests and pair parser of the hex
// page's Paste, the in-place conversions of the search dialog, and the one
// hexadecimal key filter of every field that takes digits only.
//
// Plain texts come with their length (the scrap's 'TEXT'); length-prefixed
// strings hold at most 255 characters. A digit is '0'-'9', 'A'-'F' and,
// unless upper case only is asked, 'a'-'f'.
#pragma once

#include "platform/ui/core/LEditField.h"

Boolean IsHexDigit(UInt8 c, Boolean upperOnly);
// False for a null text; otherwise whether every character is a digit or,
// with allowBlanks, a space or carriage return (an empty text is).
Boolean IsHexText(const void* text, UInt32 length, Boolean upperOnly, Boolean allowBlanks);
// Digits of either case in pairs, every other character skipped; a digit
// left over ends with a byte whose low half is 0. *count is the number of
// bytes; `bytes` must hold (length + 1) / 2. A null text gives 0 bytes.
void HexTextToBytes(const void* text, UInt32 length, UInt8* bytes, UInt32* count);
// '0'-'9' 0 to 9, 'a'-'f' and 'A'-'F' 10 to 15, anything else 0.
UInt8 HexDigitValue(UInt8 c);

// Pairs of characters to bytes, in place; the length becomes the number
// of bytes begun. Every character counts: a digit's value, or for any
// other character its upper-case form (the fold table) minus 55, modulo
// 256. Only digits give meaningful bytes.
void HexTextToBytesInPlace(Str255 text);
// Bytes to two upper-case digits each, in place, last byte first. At most
// the first 127 bytes are converted (254 characters), whatever the length.
void BytesToHexTextInPlace(Str255 text);

// Editing keys keep their treatment; other control characters and 127 are
// passed on to the field's commander; digits of either case are typed;
// every other character is refused.
EKeyStatus HexKeyFilter(LEditField* field, UInt16 charCode, UInt8* charPtr, UInt16 modifiers);
