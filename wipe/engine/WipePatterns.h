// What each pass of a wipe writes. A non-secure wipe writes one pass of
// zeros. A secure wipe writes three: the first-pass pattern ('Ptrn' 1,
// else 0xB3), the bitwise complement of that buffer, then the user pattern
// ('Ptrn' 0, else 0xA5). A pattern shorter than the buffer is repeated over
// it by doubling copies, so every buffer-sized write starts the pattern
// afresh at its first byte.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// The user pattern holds 1 to this many bytes.
constexpr UInt32 kMaxUserPatternLength = 512;
// The user pattern when there is none.
constexpr UInt8 kDefaultUserPatternByte = 0xA5;
// The first-pass byte without a first-pass pattern.
constexpr UInt8 kDefaultFirstPassByte = 0xB3;
// The slack wipe's first-pass byte when the program has no preferences.
constexpr UInt8 kDefaultSlackFirstPassByte = 0xAA;

// Copies the buffer's first `patternLength` bytes to its end: the first n
// to n, the first 2n to 2n and so on, the last copy cut at the end.
void RepeatPattern(UInt8* buffer, UInt32 bufferSize, UInt32 patternLength);
// Every byte complemented: whole 32-bit words, then the 0 to 3 bytes left.
void ComplementBuffer(UInt8* buffer, UInt32 size);

// The first-pass pattern read with `limit` bytes at most (but never beyond
// the buffer) and repeated over the buffer; `fallback` when there is none.
void FillFirstPassPattern(UInt8* buffer, UInt32 size, UInt32 limit, UInt8 fallback);
// The user pattern repeated over the buffer (0xA5 without preferences).
void FillUserPattern(UInt8* buffer, UInt32 size);
