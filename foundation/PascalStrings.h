// The suite's string routines: length-prefixed strings (Str255, 1-based
// positions, at most 255 characters or a smaller cap), a small printf-like
// formatter, decimal and hexadecimal numbers, four-character codes,
// zero-terminated strings and 'STR#'-shaped string lists in a handle.
//
// A missing (null) string makes a routine do nothing and answer 0 or false.
// Only ASCII A-Z and a-z fold in the routines that ignore case.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "platform/toolbox/ToolboxTypes.h"

// ---- copy, append, insert, delete ----

void CopyPascalString(ConstStr255Param source, StringPtr target);
// The length becomes min(source length, cap).
void CopyPascalStringMax(ConstStr255Param source, StringPtr target, UInt8 cap);
// Up to the terminator, at most 255 characters; source and target may share
// one buffer.
void CToPascalString(const char* source, StringPtr target);
void AppendPascalString(ConstStr255Param source, StringPtr target);
// A target already longer than the cap is cut to the cap.
void AppendPascalStringMax(ConstStr255Param source, StringPtr target, UInt8 cap);
void InsertPascalString(ConstStr255Param source, StringPtr target, SInt16 position);
// Inserts at the 1-based position (past the end appends; 0 does nothing).
// Only the inserted text is cut at the cap, never the target's own
// characters; a target already longer than the cap is cut and gets nothing.
void InsertPascalStringMax(ConstStr255Param source, StringPtr target, SInt16 position, UInt8 cap);
// Removes count characters from the 1-based position, count cut to the end.
void DeleteFromPascalString(StringPtr string, SInt16 position, SInt16 count);

// ---- compare and search ----

// Difference of the first differing bytes (after folding when not
// case-sensitive), else of the lengths; -1 when either string is missing.
SInt16 ComparePascalStrings(ConstStr255Param a, ConstStr255Param b, Boolean caseSensitive);
SInt16 ComparePascalStringsExact(ConstStr255Param a, ConstStr255Param b);
SInt16 ComparePascalStringsNoCase(ConstStr255Param a, ConstStr255Param b);
Boolean EqualPascalStrings(ConstStr255Param a, ConstStr255Param b, Boolean caseSensitive);
Boolean EqualPascalStringsExact(ConstStr255Param a, ConstStr255Param b);
Boolean EqualPascalStringsNoCase(ConstStr255Param a, ConstStr255Param b);
Boolean PascalStringHasPrefix(ConstStr255Param prefix, ConstStr255Param string, Boolean caseSensitive);
Boolean PascalStringHasPrefixExact(ConstStr255Param prefix, ConstStr255Param string);
Boolean PascalStringHasPrefixNoCase(ConstStr255Param prefix, ConstStr255Param string);
Boolean PascalStringHasSuffix(ConstStr255Param suffix, ConstStr255Param string, Boolean caseSensitive);
Boolean PascalStringHasSuffixExact(ConstStr255Param suffix, ConstStr255Param string);
Boolean PascalStringHasSuffixNoCase(ConstStr255Param suffix, ConstStr255Param string);
// Highest 1-based position not above `start` where the whole pattern lies
// inside the string; 0 when none (and for an empty pattern).
SInt16 FindInPascalStringBackward(ConstStr255Param pattern, ConstStr255Param string, SInt16 start,
                                  Boolean caseSensitive);
SInt16 FindLastInPascalStringExact(ConstStr255Param pattern, ConstStr255Param string);
SInt16 FindLastInPascalStringNoCase(ConstStr255Param pattern, ConstStr255Param string);
// First 1-based position at or after `start` holding the byte; 0 when none
// or when start is 0.
SInt16 FindCharInPascalString(ConstStr255Param string, SInt16 start, UInt8 byte);

// ---- replace ----

// Replaces every occurrence, working from the end so that inserted text is
// not searched again; true when at least one was replaced. An empty pattern
// replaces nothing.
Boolean ReplaceInPascalString(ConstStr255Param replacement, ConstStr255Param pattern, StringPtr string,
                              Boolean caseSensitive);
Boolean ReplaceInPascalStringMax(ConstStr255Param replacement, ConstStr255Param pattern,
                                 StringPtr string, Boolean caseSensitive, UInt8 cap);
// Copies the template to the target and replaces the two-character
// placeholder (first, second) by the value, ignoring case. False when an
// argument is missing or the placeholder does not occur.
Boolean SubstitutePlaceholder(ConstStr255Param templ, ConstStr255Param value, StringPtr target,
                              UInt8 first, UInt8 second);

// ---- formatting and numbers ----

// printf-like, output cut at 255 characters. Flags '#', 'l' (twice: 64-bit),
// 'q', 'w' (64-bit); conversions d, x, X, c, s, %. Any other character ends
// the directive and is dropped, so there are no field widths. Values: d, x, X,
// c take a 32-bit int (64-bit ones an SInt64/UInt64), s a const char* (with
// '#' a length-prefixed string).
void PascalFormat(StringPtr target, ConstStr255Param format, ...);
void PascalFormatV(StringPtr target, ConstStr255Param format, va_list args);
// The kinds of value a format's directives take, in order, as PascalFormat
// reads them: 'i' a 32-bit int, 'q' a 64-bit value, 'p' a length-prefixed
// string, 's' a zero-terminated one.
std::string PascalFormatArgumentKinds(ConstStr255Param format);
// Puts `separator` after every groupSize characters counted from the right; a
// leading '-' stays outside the groups. Cut at 255 characters.
void InsertDigitSeparators(StringPtr string, SInt16 groupSize, UInt8 separator);
// Packed-BCD sum of two bytes plus a carry (0 or 1); the carry out in *carryOut.
UInt8 AddPackedBCDBytes(UInt8 a, UInt8 b, UInt8 carryIn, UInt8* carryOut);
// Decimal digits of an unsigned 64-bit value, at least one, at most 20.
void UInt64ToDecimalString(const UInt64* value, StringPtr target);
// Digits accumulate (wrapping at 64 bits), a '-' anywhere negates, every
// other character is skipped; an empty string gives 0.
void DecimalStringToSInt64(ConstStr255Param string, SInt64* result);
// NumToString with the system's current thousands separator.
void NumToStringGrouped(SInt32 value, StringPtr target);
void GroupThousandsInPascalString(StringPtr string);
// StringToNum of the string without its commas.
void PascalStringToNumIgnoringCommas(SInt32* result, ConstStr255Param string);
// Two upper-case hexadecimal digits per byte, no length byte, no terminator.
void BytesToHex(const void* bytes, char* out, Size count);
// Exactly eight upper-case hexadecimal digits.
void LongToHexString(SInt32 value, StringPtr target);
// The last character is the lowest digit; only the last eight count. A
// character other than a hexadecimal digit counts as digit 0.
void HexStringToLong(ConstStr255Param string, SInt32* result);

// ---- four-character codes ----

void OSTypeToPascalString(OSType code, StringPtr target);
// The first four characters, a short string padded with zero bytes.
void PascalStringToOSType(OSType* code, ConstStr255Param string);

// ---- zero-terminated strings (the lists end with a null pointer) ----

// `limit` is the buffer's size: the result holds at most limit - 1
// characters and nothing is written at or beyond buffer[limit]; limit 0
// writes nothing.
void ConcatCStrings(char* buffer, ...) __attribute__((sentinel));
void ConcatCStringsMax(char* buffer, size_t limit, ...) __attribute__((sentinel));
void AppendCStrings(char* buffer, ...) __attribute__((sentinel));
void AppendCStringsMax(char* buffer, size_t limit, ...) __attribute__((sentinel));
void AppendCStringsV(char* buffer, const char* first, va_list args);
void AppendCStringsMaxV(char* buffer, size_t limit, const char* first, va_list args);
// Difference of the first differing bytes taken as signed 8-bit values.
int CompareCStrings(const char* a, const char* b);
// '*' any run, '?' one character, '\' makes the next character literal (it
// then compares exactly). Without caseSensitive, a pattern letter matches
// either case.
Boolean MatchWildcardCString(const char* text, const char* pattern, Boolean caseSensitive);
// The same function under the name the applications use.
inline constexpr auto& MatchWildcard = MatchWildcardCString;

// ---- string lists in a handle: 16-bit big-endian count, then the strings ----

Handle NewStringListHandle();
void DisposeStringListHandle(Handle list);
// The new count, or 0 when nothing was added (missing argument, no memory,
// list full).
UInt16 AppendToStringListHandle(Handle list, ConstStr255Param string);
// 1-based index of the first equal entry, 0 when none.
UInt16 FindInStringListHandle(Handle list, ConstStr255Param string);
// An empty string for index 0, an index past the count or a missing list.
void GetFromStringListHandle(Handle list, UInt16 index, StringPtr target);
