/*
 * Reads and writes still and animated cursors. The readers fill a local record through a
 * ResourceCursor, add their own checks with Fail, and copy the record out only when ReaderResult
 * reports no error, so the caller's record survives a failed read. The writers append the same
 * fields in the same order.
 */
#include "platform/resources/CursorResources.h"

#include "platform/resources/ResourceBytes.h"

namespace {

bool ReadSquare(ResourceCursor& c, const char* what, BitImage* image) {
  *image = BitImage::Blank(16, 16);
  // The blank 16 x 16 image already has 2 bytes a row, so the 32 bytes match its layout.
  return c.Bytes(what, 32, &image->bits);
}

void WriteSquare(ResourceWriter& w, const BitImage& image) {
  // Rows are built through Pixel, so an image with a longer row length still gives 2 bytes a row
  // and a smaller one is padded with clear pixels.
  for (int y = 0; y < 16; ++y) {
    UInt16 row = 0;
    for (int x = 0; x < 16; ++x)
      if (image.Pixel(x, y)) row = UInt16(row | (0x8000 >> x));
    w.U16(row);
  }
}

}  // namespace

OSErr ReadCursor(const uint8_t* data, size_t size, CursorRecord* out, std::string* why) {
  ResourceCursor c(data, size);
  CursorRecord r;
  if (ReadSquare(c, "cursor image", &r.image) && ReadSquare(c, "cursor mask", &r.mask) &&
      c.ReadPoint("hot spot", &r.hotSpot) && c.ExpectEnd("cursor")) {
    // Checked only after the whole record was read; 0 and 15 are both allowed.
    if (r.hotSpot.v < 0 || r.hotSpot.v > 15 || r.hotSpot.h < 0 || r.hotSpot.h > 15)
      c.Fail("hot spot (" + std::to_string(r.hotSpot.h) + ", " + std::to_string(r.hotSpot.v) + ") outside the cursor");
  }
  OSErr err = ReaderResult(c, why);
  if (err == noErr) *out = std::move(r);
  return err;
}

OSErr ReadCursor(Handle h, CursorRecord* out, std::string* why) {
  HandleBytes b(h);
  return ReadCursor(b.data, b.size, out, why);
}

void WriteCursor(const CursorRecord& in, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  WriteSquare(w, in.image);
  WriteSquare(w, in.mask);
  w.WritePoint(in.hotSpot);
}

OSErr ReadAnimatedCursor(const uint8_t* data, size_t size, AnimatedCursorRecord* out, std::string* why) {
  ResourceCursor c(data, size);
  AnimatedCursorRecord r;
  UInt16 count = 0;
  if (c.U16("frame count", &count) && c.U16("frame counter", &r.counter)) {
    // 8 frames need exactly 32 bytes after the two header words. With the length settled here, the
    // reads in the loop cannot run short, which is why their results are not tested.
    if (size_t(count) * 4 != c.Left()) {
      c.Fail(std::to_string(count) + " frames need " + std::to_string(size_t(count) * 4) + " bytes, " +
             std::to_string(c.Left()) + " follow");
    } else {
      for (UInt16 i = 0; i < count; ++i) {
        SInt16 id = 0;
        c.S16("frame cursor ID", &id);
        c.Skip("frame reserved", 2);
        r.frames.push_back(id);
      }
    }
  }
  OSErr err = ReaderResult(c, why);
  if (err == noErr) *out = std::move(r);
  return err;
}

OSErr ReadAnimatedCursor(Handle h, AnimatedCursorRecord* out, std::string* why) {
  HandleBytes b(h);
  return ReadAnimatedCursor(b.data, b.size, out, why);
}

void WriteAnimatedCursor(const AnimatedCursorRecord& in, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  w.U16(UInt16(in.frames.size()));
  w.U16(in.counter);
  for (SInt16 id : in.frames) {
    w.S16(id);
    w.U16(0);
  }
}
