// Byte sizes, counts in thousands, 'vers' numbers and names of small codes
// as text. Each rule picks an item of a 'STR#' list in the resource chain and
// fills it with PascalFormat; the wording lives in the resources. Two sets
// follow the same rules: the applications' lists 7500-7505 and the library's
// lists 23900-23904.
//
// Results are length-prefixed strings of at most 255 characters. Nothing
// fails: a missing list, or an item whose placeholders do not take the
// values its rule gives, makes an empty text.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// String lists of the application set.
enum : SInt16 {
  kByteSizeStringsID = 7500,
  kVersionStringsID = 7501,
  kCodeNameStringsID = 7502,
  kCodeTextStringsID = 7503,
  kHighCodeNameStringsID = 7504,
  kThousandsStringsID = 7505,
};

// String lists of the library set.
enum : SInt16 {
  kLibByteSizeStringsID = 23900,
  kLibVersionStringsID = 23901,
  kLibCodeNameStringsID = 23902,
  kLibCodeTextStringsID = 23903,
  kLibHighCodeNameStringsID = 23904,
};

// Bytes below 1 KB, else KB (with ".5" for a half), MB or GB with one
// rounded decimal where it fits, else whole units rounded by the half bit.
void FormatByteSize(UInt64 bytes, StringPtr target);
void FormatByteSize(const UInt64* bytes, StringPtr target);
void FormatByteSize32(UInt32 bytes, StringPtr target);
// The size of count units of unitSize bytes (a 64-bit product).
void FormatByteProduct(UInt32 count, UInt32 unitSize, StringPtr target);
// Below 1000 as it is; else thousands with the fraction's significant digits.
void FormatThousands(UInt32 value, StringPtr target);
// A packed 'vers' number: major (two BCD digits), minor and fix level
// (nibbles), stage (0x20 development, 0x40 alpha, 0x60 beta, 0x80 final)
// and the non-release revision.
void FormatVersionNumber(UInt32 version, StringPtr target);
// Major BCD byte, minor and fix level nibbles: a release version.
void FormatShortVersion(UInt16 version, StringPtr target);
void FormatCodeName(UInt16 code, StringPtr target);
// The decimal point of the system's 'itl0' ('.' without it), read once.
UInt8 GetDecimalSeparator();

void LibFormatByteSize(UInt64 bytes, StringPtr target);
void LibFormatByteSize(const UInt64* bytes, StringPtr target);
void LibFormatByteSize32(UInt32 bytes, StringPtr target);
void LibFormatByteProduct(UInt32 count, UInt32 unitSize, StringPtr target);
void LibFormatVersionNumber(UInt32 version, StringPtr target);
void LibFormatShortVersion(UInt16 version, StringPtr target);
void LibFormatCodeName(UInt16 code, StringPtr target);
UInt8 LibGetDecimalSeparator();

// Tests: forget both kept separators.
void ForgetDecimalSeparators();
