/*
 * Parses a picture into a frame and at most one bitmap, and writes such a picture back.
 * ReadPicture drives one ResourceCursor through the opcode loop and hands a bitmap opcode to
 * ReadBitmapOp, which unpacks packed rows with UnpackRow. A failure recorded in the cursor becomes
 * an error and discards the result, while text in otherContent also ends the loop but still counts
 * as success.
 */
#include "platform/resources/PictureResource.h"

#include <cstdio>

#include "platform/resources/ResourceBytes.h"

namespace {

enum : UInt16 {
  kOpNop = 0x0000,
  kOpClip = 0x0001,
  kOpVersion = 0x0011,
  kOpDefHilite = 0x001E,
  kOpBitsRect = 0x0090,
  kOpPackBitsRect = 0x0098,
  kOpShortComment = 0x00A0,
  kOpLongComment = 0x00A1,
  kOpEnd = 0x00FF,
  kOpHeader = 0x0C00,
};

std::string OpcodeText(UInt16 op, size_t offset) {
  char text[64];
  std::snprintf(text, sizeof text, "opcode 0x%04X at byte %zu", op, offset);
  return text;
}

// One packed row into exactly `rowBytes` bytes.
bool UnpackRow(ResourceCursor& c, size_t packedLength, size_t rowBytes, uint8_t* row) {
  const uint8_t* packed = nullptr;
  if (!c.Span("packed row", packedLength, &packed)) return false;
  size_t in = 0, out = 0;
  while (in < packedLength) {
    // The flag byte is signed: 0 to 127 copies the next n + 1 bytes, -1 to -127 repeats the next
    // byte 1 - n times, -128 does nothing. FE AA 01 10 20 unpacks to AA AA AA 10 20: FE is -2, so
    // three repeats, then 01 copies two.
    int8_t n = int8_t(packed[in++]);
    if (n >= 0) {
      size_t count = size_t(n) + 1;
      if (in + count > packedLength || out + count > rowBytes) return c.Fail("a packed row's literal run overflows");
      for (size_t i = 0; i < count; ++i) row[out++] = packed[in++];
    } else if (n != -128) {
      size_t count = size_t(1 - n);
      if (in >= packedLength || out + count > rowBytes) return c.Fail("a packed row's repeat run overflows");
      uint8_t value = packed[in++];
      for (size_t i = 0; i < count; ++i) row[out++] = value;
    }
  }
  if (out != rowBytes) return c.Fail("a packed row unpacks to " + std::to_string(out) + " of " + std::to_string(rowBytes) + " bytes");
  return true;
}

// Fills the picture as it reads and sets hasBitmap only once all rows are in. After a failure the
// picture is half filled, and ReadPicture drops it.
bool ReadBitmapOp(ResourceCursor& c, bool packed, Picture* p) {
  UInt16 rowBytes = 0;
  if (!c.U16("bitmap row bytes", &rowBytes) || !c.ReadRect("bitmap bounds", &p->bitmapBounds) ||
      !c.ReadRect("source rectangle", &p->sourceRect) || !c.ReadRect("destination rectangle", &p->destRect) ||
      !c.S16("transfer mode", &p->mode))
    return false;
  // Computed as int, since the difference of two 16-bit coordinates can reach 65535.
  const int width = int(p->bitmapBounds.right) - int(p->bitmapBounds.left);
  const int height = int(p->bitmapBounds.bottom) - int(p->bitmapBounds.top);
  if (width <= 0 || height <= 0) return c.Fail("the bitmap's bounds are empty or inverted");
  if (rowBytes < (width + 7) / 8) return c.Fail("bitmap rows of " + std::to_string(rowBytes) + " bytes cannot hold the width");
  BitImage& image = p->bitmap;
  image.width = width;
  image.height = height;
  image.rowBytes = rowBytes;
  // Rows under 8 bytes are stored plain even under the packed opcode, with no byte count in front.
  if (!packed || rowBytes < 8) {
    if (!c.Bytes("bitmap rows", size_t(rowBytes) * size_t(height), &image.bits)) return false;
  } else {
    // Packing needs at least one byte for every 128 bytes of a row.
    if (size_t(height) > c.Left()) return c.Fail("more packed rows than bytes left");
    // The height is now known to be no more than the bytes left, which bounds this allocation
    // before any row is read.
    image.bits.assign(size_t(rowBytes) * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
      size_t length = 0;
      if (rowBytes > 250) {
        UInt16 n = 0;
        if (!c.U16("packed row length", &n)) return false;
        length = n;
      } else {
        UInt8 n = 0;
        if (!c.U8("packed row length", &n)) return false;
        length = n;
      }
      if (!UnpackRow(c, length, rowBytes, &image.bits[size_t(y) * rowBytes])) return false;
    }
  }
  p->hasBitmap = true;
  return true;
}

}  // namespace

OSErr ReadPicture(const uint8_t* data, size_t size, Picture* picture, std::string* why) {
  ResourceCursor c(data, size);
  Picture p;
  UInt16 picSize = 0;
  bool ok = c.U16("picture size", &picSize) && c.ReadRect("picture frame", &p.frame);
  // The field holds only the low 16 bits: a picture of 70000 bytes must say 70000 - 65536 = 4464.
  if (ok && picSize != UInt16(size))
    ok = c.Fail("the size field says " + std::to_string(picSize) + " for " + std::to_string(size) + " bytes");
  UInt16 op = 0, version = 0;
  if (ok && c.Left() >= 4) {
    ok = c.U16("version opcode", &op) && c.U16("version", &version);
    if (ok && (op != kOpVersion || version != 0x02FF)) p.otherContent = "version 1 picture";
  } else if (ok) {
    p.otherContent = "version 1 picture";
  }
  bool ended = false;
  // Data that runs out before the end opcode fails in the opcode read, so a picture without an end
  // is an error.
  while (ok && p.otherContent.empty() && !ended) {
    ok = c.AlignEven("opcode alignment");
    const size_t at = c.Offset();
    ok = ok && c.U16("opcode", &op);
    if (!ok) break;
    switch (op) {
      case kOpNop:
      case kOpDefHilite:
        break;
      case kOpHeader:
        ok = c.Skip("picture header", 24);
        break;
      case kOpClip: {
        UInt16 regionSize = 0;
        ok = c.U16("clip region size", &regionSize);
        // The size counts its own two bytes. Without this check a size of 0 or 1 would make
        // regionSize - 2u wrap to a huge count.
        if (ok && regionSize < 10) ok = c.Fail("clip region of " + std::to_string(regionSize) + " bytes");
        ok = ok && c.Skip("clip region", regionSize - 2u);
        break;
      }
      case kOpShortComment:
        ok = c.Skip("comment kind", 2);
        break;
      case kOpLongComment: {
        UInt16 kind = 0, length = 0;
        ok = c.U16("comment kind", &kind) && c.U16("comment length", &length) && c.Skip("comment", length);
        break;
      }
      case kOpBitsRect:
      case kOpPackBitsRect: {
        if (p.hasBitmap) {
          p.otherContent = "a second bitmap, " + OpcodeText(op, at);
          break;
        }
        UInt16 rowBytes = 0;
        const size_t mark = c.Offset();
        if (c.Left() >= 2) {
          // A second cursor looks at the row bytes without moving c, because ReadBitmapOp reads
          // them again as its first field. With fewer than 2 bytes left, rowBytes stays 0 and
          // ReadBitmapOp reports the shortage.
          ResourceCursor peek(data + mark, 2);
          peek.U16("", &rowBytes);
        }
        if (rowBytes & 0x8000) {
          p.otherContent = "pixel map, " + OpcodeText(op, at);
          break;
        }
        ok = ReadBitmapOp(c, op == kOpPackBitsRect, &p);
        break;
      }
      case kOpEnd:
        ended = true;
        break;
      default:
        p.otherContent = OpcodeText(op, at);
        break;
    }
  }
  // Skipped when the loop stopped at other content, since the bytes behind that were never read.
  if (ok && ended) c.ExpectEnd("picture");
  OSErr err = ReaderResult(c, why);
  if (err == noErr) *picture = std::move(p);
  return err;
}

OSErr ReadPicture(Handle h, Picture* picture, std::string* why) {
  HandleBytes b(h);
  return ReadPicture(b.data, b.size, picture, why);
}

void WritePicture(const Picture& picture, std::vector<uint8_t>* out) {
  std::vector<uint8_t> bytes;
  ResourceWriter w(&bytes);
  w.U16(0);  // size, set below
  w.WriteRect(picture.frame);
  w.U16(kOpVersion);
  w.U16(0x02FF);
  // The fields after this opcode add up to the 24 bytes that ReadPicture skips: 2 + 2 + 4 + 4 + 8
  // + 4.
  w.U16(kOpHeader);
  w.S16(-2);  // extended header
  w.U16(0);
  w.U32(0x00480000);  // 72 dpi
  w.U32(0x00480000);
  w.WriteRect(picture.frame);
  w.U32(0);
  w.U16(kOpDefHilite);
  w.U16(kOpClip);
  w.U16(10);
  w.WriteRect(picture.frame);
  if (picture.hasBitmap) {
    const BitImage& image = picture.bitmap;
    // Rounds up to whole 16-bit units: a width of 17 gives 32 / 16 * 2 = 4 bytes.
    const int rowBytes = (image.width + 15) / 16 * 2;
    w.U16(kOpBitsRect);
    w.U16(UInt16(rowBytes));
    Rect bounds{0, 0, SInt16(image.height), SInt16(image.width)};
    w.WriteRect(bounds);
    w.WriteRect(bounds);
    w.WriteRect(picture.destRect);
    w.S16(picture.mode);
    for (int y = 0; y < image.height; ++y)
      for (int b = 0; b < rowBytes; ++b) {
        // Bytes are rebuilt pixel by pixel, the leftmost in the top bit, because the image's own
        // rowBytes may differ from the one written.
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit)
          if (image.Pixel(b * 8 + bit, y)) byte |= uint8_t(0x80 >> bit);
        w.U8(byte);
      }
    w.AlignEven();
  }
  w.U16(kOpEnd);
  bytes[0] = uint8_t(bytes.size() >> 8);
  bytes[1] = uint8_t(bytes.size());
  out->insert(out->end(), bytes.begin(), bytes.end());
}
