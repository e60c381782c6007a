// The text rules of the block editor's number fields, apart from any pane
// so that they can be tested and fuzzed alone. Values are unsigned 64-bit:
// a sector number of a large disk never passes through 32 bits.
//
// Hexadecimal text may begin with '$', "0x" or "0X". It shows as '$' and
// 8 digits below 2^32 and with all its digits above; more than 16 digits
// is no number. Decimal text is digits only, at most 2^64 - 1.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

namespace qxnumber {

// Whether the text begins with '$', "0x" or "0X".
bool HasHexPrefix(ConstStr255Param text);
// Anything but hexadecimal digits after the prefix, or more than 16 of them.
bool HasBadHexText(ConstStr255Param text);
// Anything but decimal digits, or a value past 2^64 - 1.
bool HasBadDecimalText(ConstStr255Param text);
// The value of hexadecimal text: the prefix and leading zeros skipped, the
// last 16 characters read, a character that is no digit counting as 0.
UInt64 HexTextValue(ConstStr255Param text);
// The value of decimal text: digits accumulate (past 2^64 - 1 the value
// stays all ones), other characters are skipped, and a minus sign anywhere
// makes the value negative (its two's complement).
UInt64 DecimalTextValue(ConstStr255Param text);
// The value of text being committed: in hexadecimal mode, or with a
// hexadecimal prefix in decimal mode, hexadecimal; otherwise decimal.
// False for text that is no number by those rules.
bool ReadCommittedText(ConstStr255Param text, bool hex, UInt64* value);
// The normalised text of a value.
void FormatValue64(UInt64 value, bool hex, Str255 text);
// '$' and 8 digits, or signed decimal with thousands separators.
void FormatValue32(SInt32 value, bool hex, Str255 text);
// Whether a paste may go into a number field: a leading '$' and then a
// following "0x" make the text hexadecimal (each skipped), as does
// `hexAllowed`; hexadecimal text must be 7-bit hexadecimal digits, decimal
// text digits once its commas are taken out.
bool AcceptScrapText(const void* text, size_t length, bool hexAllowed);

}  // namespace qxnumber
