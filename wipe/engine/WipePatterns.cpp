/*
 * Builds the buffers a wipe writes: each fill puts a pattern from the host, or a fallback byte, at
 * the front of the buffer, and RepeatPattern then spreads it to the end.
 */
#include "wipe/engine/WipePatterns.h"

#include <algorithm>
#include <cstring>

#include "wipe/engine/WipeHost.h"

void RepeatPattern(UInt8* buffer, UInt32 bufferSize, UInt32 patternLength) {
  if (patternLength == 0 || bufferSize == 0) return;
  UInt32 filled = std::min(patternLength, bufferSize);
  // A 3-byte pattern in 10 bytes takes copies of 3 and 4; a copy is at most `filled` long, so
  // memcpy's ranges never overlap.
  while (filled < bufferSize) {
    const UInt32 copy = std::min(filled, bufferSize - filled);
    std::memcpy(buffer + filled, buffer, copy);
    filled += copy;
  }
}

void ComplementBuffer(UInt8* buffer, UInt32 size) {
  const UInt32 words = size / 4;
  for (UInt32 i = 0; i < words; i++) {
    UInt32 word;
    std::memcpy(&word, buffer + 4 * i, 4);
    word = ~word;
    std::memcpy(buffer + 4 * i, &word, 4);
  }
  for (UInt32 i = words * 4; i < size; i++) buffer[i] = UInt8(~buffer[i]);
}

void FillFirstPassPattern(UInt8* buffer, UInt32 size, UInt32 limit, UInt8 fallback) {
  if (size == 0) return;
  UInt32 length = 0;
  if (WipeHost* host = GetWipeHost()) length = host->ReadFirstPassPattern(buffer, std::min(limit, size));
  if (length == 0) {
    buffer[0] = fallback;
    length = 1;
  }
  RepeatPattern(buffer, size, length);
}

void FillUserPattern(UInt8* buffer, UInt32 size) {
  if (size == 0) return;
  UInt8 pattern[kMaxUserPatternLength];
  UInt32 length = 1;
  pattern[0] = kDefaultUserPatternByte;
  if (WipeHost* host = GetWipeHost()) host->GetUserPattern(pattern, &length);
  // A pattern longer than the buffer is cut here, or the copy would run past its end.
  length = std::min(length, size);
  std::memcpy(buffer, pattern, length);
  RepeatPattern(buffer, size, length);
}
