// Cursor resources, read into clean records and written back.
//
//   'CURS'  16 x 16: the image (32 bytes), the mask (32 bytes), the hot spot
//           (vertical, then horizontal; inside the 16 x 16 square)
//   'acur'  an animated cursor: 16-bit frame count, 16-bit frame counter
//           (0 in the resource), then per frame the 'CURS' ID (2) and 2 zero
//           bytes
//
// Readers answer badExtResource with the reason in `why` for short,
// over-long or inconsistent data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources/BitImage.h"
#include "platform/toolbox/ToolboxTypes.h"

struct CursorRecord {
  BitImage image;  // 16 x 16
  BitImage mask;   // 16 x 16
  Point hotSpot{0, 0};
};
OSErr ReadCursor(const uint8_t* data, size_t size, CursorRecord* out, std::string* why = nullptr);
OSErr ReadCursor(Handle h, CursorRecord* out, std::string* why = nullptr);
void WriteCursor(const CursorRecord& in, std::vector<uint8_t>* out);

struct AnimatedCursorRecord {
  UInt16 counter = 0;
  std::vector<SInt16> frames;  // 'CURS' IDs
};
OSErr ReadAnimatedCursor(const uint8_t* data, size_t size, AnimatedCursorRecord* out, std::string* why = nullptr);
OSErr ReadAnimatedCursor(Handle h, AnimatedCursorRecord* out, std::string* why = nullptr);
void WriteAnimatedCursor(const AnimatedCursorRecord& in, std::vector<uint8_t>* out);

constexpr ResType kCursorType = FourCC("CURS");
constexpr ResType kAnimatedCursorType = FourCC("acur");
