// Operations on HFS Plus names (HFSUniStr255: a 16-bit count, then up to 255
// UTF-16 units) that mirror the length-prefixed string routines, and the
// binary and HFS Plus orders of such names. Positions are 1-based; caps are
// unit counts from 0 to 255. A missing string makes a routine do nothing and
// answer 0 or false; a stored count above 255 is taken as 255.
#pragma once

#include <cstddef>

#include "platform/toolbox/ToolboxTypes.h"

void CopyUnicodeString(const HFSUniStr255* source, HFSUniStr255* target);
void CopyUnicodeStringMax(const HFSUniStr255* source, HFSUniStr255* target, UInt16 cap);
// The length becomes min(cap, sum of lengths); only the units that fit are
// copied (a target longer than the cap is cut to it).
void AppendUnicodeString(const HFSUniStr255* source, HFSUniStr255* target);
void AppendUnicodeStringMax(const HFSUniStr255* source, HFSUniStr255* target, UInt16 cap);
// Position 0 does nothing, past the end appends; only the inserted text is
// cut at the cap; a target already longer than the cap is cut and gets nothing.
void InsertUnicodeString(const HFSUniStr255* source, HFSUniStr255* target, SInt16 position);
void InsertUnicodeStringMax(const HFSUniStr255* source, HFSUniStr255* target, SInt16 position, UInt16 cap);
// Count cut to the end; position 0 or past the end changes nothing.
void DeleteFromUnicodeString(HFSUniStr255* string, SInt16 position, SInt16 count);
// Highest position not above `start` where the whole pattern lies inside the
// string, compared with CompareUnicodeStrings; 0 when none or the pattern is empty.
SInt16 FindInUnicodeStringBackward(const HFSUniStr255* pattern, const HFSUniStr255* string, SInt16 start,
                                   Boolean binary);
// Every occurrence replaced, from the end backwards; true when one was replaced.
Boolean ReplaceInUnicodeString(const HFSUniStr255* replacement, const HFSUniStr255* pattern, HFSUniStr255* string,
                               Boolean binary);
Boolean ReplaceInUnicodeStringMax(const HFSUniStr255* replacement, const HFSUniStr255* pattern,
                                  HFSUniStr255* string, Boolean binary, UInt16 cap);
// Copies the template and replaces the two-unit placeholder (first, second)
// by the value in HFS Plus order. False when an argument is missing or the
// placeholder does not occur.
Boolean SubstitutePlaceholderUnicode(const HFSUniStr255* templ, const HFSUniStr255* value, HFSUniStr255* target,
                                     UInt8 first, UInt8 second);

// By unit over the common length: a zero unit sorts after every other unit,
// else the difference of the first differing units; on a common prefix the
// shorter first (-1 or 1).
SInt32 CompareUnicodeStringsBinary(const HFSUniStr255* a, const HFSUniStr255* b);
// HFS Plus catalog order: -1, 0 or 1.
SInt32 CompareUnicodeStringsHFSPlus(const HFSUniStr255* a, const HFSUniStr255* b);
SInt32 CompareUnicodeStrings(const HFSUniStr255* a, const HFSUniStr255* b, Boolean binary);
Boolean EqualUnicodeStringsBinary(const HFSUniStr255* a, const HFSUniStr255* b);
Boolean EqualUnicodeStringsHFSPlus(const HFSUniStr255* a, const HFSUniStr255* b);
Boolean EqualUnicodeStrings(const HFSUniStr255* a, const HFSUniStr255* b, Boolean binary);

// HFS Plus order of two UTF-8 texts, decoded as they are read (a broken
// sequence ends its text); -1, 0 or 1. Never reads past the given lengths.
SInt32 CompareUTF8HFSPlus(const UInt8* a, size_t aLength, const UInt8* b, size_t bLength);
SInt32 CompareUTF8PascalStringsHFSPlus(ConstStr255Param a, ConstStr255Param b);
