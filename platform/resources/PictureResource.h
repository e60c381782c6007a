// 'PICT' resources in the form the platform draws: a frame and one 1-bit
// bitmap.
//
// The bytes are a version 2 picture: 16-bit size (the low 16 bits of the
// picture's length), the frame, then 16-bit opcodes, each at an even offset:
//   0x0011 0x02FF   version 2 (must come first)
//   0x0C00          header: 24 bytes
//   0x0000, 0x001E  no operation, default highlight
//   0x0001          clip region: 16-bit size (10 or more), the rest skipped
//   0x00A0, 0x00A1  short comment (2 bytes), long comment (kind, size, data)
//   0x0090, 0x0098  the bitmap, unpacked or packed: row bytes (below 0x8000:
//                   a bitmap, not a pixel map), bounds, source and destination
//                   rectangles, transfer mode, then the rows (packed rows of
//                   8 or more bytes each start with a byte count, 2 bytes
//                   when row bytes exceed 250)
//   0x00FF          end of picture; nothing may follow
// Anything else (a version 1 picture, pixel maps, drawing opcodes, a second
// bitmap) is content the platform does not draw: the reader stops there,
// keeps the frame (and a bitmap read before it) and names the opcode in
// `otherContent`, so that the drawing can log it. Lengths that lie (the
// size field, a region or comment running past the data, rows that do not
// unpack to their row bytes) are errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources/BitImage.h"
#include "platform/toolbox/ToolboxTypes.h"

struct Picture {
  Rect frame{0, 0, 0, 0};
  bool hasBitmap = false;
  Rect bitmapBounds{0, 0, 0, 0};  // the bitmap's own coordinates
  Rect sourceRect{0, 0, 0, 0};    // the part of the bitmap drawn, in bitmapBounds' coordinates
  Rect destRect{0, 0, 0, 0};      // where, in the frame's coordinates
  SInt16 mode = 0;                // transfer mode (0 copy, 1 or, ...)
  BitImage bitmap;                // width and height from bitmapBounds
  // Empty when the reader understood every opcode; else what it stopped at,
  // such as "opcode 0x009A at byte 52" or "version 1 picture".
  std::string otherContent;
};

OSErr ReadPicture(const uint8_t* data, size_t size, Picture* picture, std::string* why = nullptr);
OSErr ReadPicture(Handle h, Picture* picture, std::string* why = nullptr);

// Writes the form above with an unpacked bitmap (0x0090), bounds at (0, 0)
// and rows of even length. Without a bitmap, only the frame.
void WritePicture(const Picture& picture, std::vector<uint8_t>* out);

constexpr ResType kPictureType = FourCC("PICT");
