// The texts of the template fields: hexadecimal and decimal number text,
// octal, and the escape form in which string fields show bytes below 32 and
// the backslash.
//
// Escapes: \a \b \t \n \v \f \r and \\ for 7-13 and the backslash; any
// other byte below 32 as a backslash and its octal value, padded to three
// digits when a digit follows. Reading back, a backslash takes one to three
// octal digits, the third only while the value stays a byte (so "\777" is
// byte 63 then '7'), one of a b f n r t v \ for its byte, and stays itself
// before anything else or at the end.
//
// Length-prefixed strings hold at most 255 characters.
#pragma once

#include <vector>

#include "platform/ui/core/LEditField.h"

// The alerts of the block's panes: item `item` of string list `listID`
// (2001 the caution messages, 5000 the refused hex paste, a stop) with the
// first 31 characters of `text` (may be null) as its parameter. Tests and
// the gallery replace the sink; the default shows the alert.
using SmartFieldAlertSink = void (*)(SInt16 listID, SInt16 item, ConstStr255Param text);
void ShowEditorListAlert(SInt16 listID, SInt16 item, ConstStr255Param text);
// Item `item` of STR# 2001.
void ShowSmartFieldAlert(SInt16 item, ConstStr255Param text);
SmartFieldAlertSink SetSmartFieldAlertSink(SmartFieldAlertSink sink);

// Each character's hex value, the last character lowest, 4 bits each;
// characters that are not digits count as 0.
UInt64 HexTextToUInt64(ConstStr255Param text);
// 16 upper-case digits.
void UInt64ToHexText(UInt64 value, Str255 text);
// Inserts "$" in front (nothing when the text is full).
void AddHexPrefix(Str255 text);
// Removes a leading "$", or "0x" / "0X"; true when it did.
Boolean StripHexPrefix(Str255 text);
// Keeps at least one character.
void StripLeadingZeros(Str255 text);
// Left-pads with "0" to `width`; a longer text loses its leading zeros and,
// still too long, is cut to the width with item 4.
void ZeroPadNumberText(Str255 text, UInt8 width);

// The escape form of the bytes; false (and the text cut at 255) when it is
// longer than 255 characters.
Boolean EscapeText(const UInt8* bytes, UInt32 length, Str255 text);
std::vector<UInt8> UnescapeText(const UInt8* text, UInt32 length);
inline std::vector<UInt8> UnescapeText(ConstStr255Param text) { return UnescapeText(text + 1, text[0]); }
// The same, unit by unit.
std::vector<UniChar> EscapeUnicodeText(const UniChar* units, UInt32 count);
std::vector<UniChar> UnescapeUnicodeText(const UniChar* units, UInt32 count);
// The characters an escaped text gains over its bytes.
UInt32 EscapeExtraLength(const UInt8* text, UInt32 length);

// At most 11 octal digits, else -1 (also for an empty text or another
// character).
SInt64 OctalTextToValue(ConstStr255Param text);
void ValueToOctalText(UInt64 value, Str255 text);

// Accepts "$" and x of either case as input; otherwise as HexKeyFilter.
EKeyStatus HexPrefixKeyFilter(LEditField* field, UInt16 charCode, UInt8* charPtr, UInt16 modifiers);

// Decimal digits only, at most 20, and the value fits 64 bits: true and
// the value.
Boolean DecimalTextToUInt64(const UInt8* text, UInt32 length, UInt64* value);
void UInt64ToDecimalText(UInt64 value, Str255 text);
