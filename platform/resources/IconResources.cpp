/*
 * Converts icon resources between bytes and records: 1-bit icons with masks, 4-bit and 8-bit
 * indexed icons, colour icons with their own colour table, and families that bundle several icons.
 * The readers walk the data with a ResourceCursor, build a local record and hand it over only when
 * ReaderResult finds no error. The family reader passes the members it recognises to the
 * single-icon readers and keeps their raw bytes beside the decoded form; the family writer works
 * from those raw bytes alone.
 */
#include "platform/resources/IconResources.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix/PosixSeam.h"
#include "platform/resources/ResourceBytes.h"

namespace {

// Reads `height` rows of `rowBytes` bytes into a BitImage of `width`.
bool ReadBits(ResourceCursor& c, const char* what, int width, int height, int rowBytes, BitImage* image) {
  *image = BitImage();
  // The bytes are still consumed, so that the next field is read from the right place, while the
  // image stays empty.
  if (width == 0 || height == 0) return c.Skip(what, size_t(rowBytes) * size_t(height));
  image->width = width;
  image->height = height;
  // The row length of the data is kept even when it is longer than the width needs; Pixel steps by
  // it.
  image->rowBytes = rowBytes;
  return c.Bytes(what, size_t(rowBytes) * size_t(height), &image->bits);
}

// Reads through Pixel, so the image's own row length may differ from rowBytes. Padding bits past
// the width, and pixels the image does not have, are written as 0.
void WriteBits(ResourceWriter& w, const BitImage& image, int width, int height, int rowBytes) {
  for (int y = 0; y < height; ++y)
    for (int b = 0; b < rowBytes; ++b) {
      uint8_t byte = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (b * 8 + bit < width && image.Pixel(b * 8 + bit, y)) byte |= uint8_t(0x80 >> bit);
      w.U8(byte);
    }
}

// Pixels of `depth` bits, rows of `rowBytes`, into one value a pixel.
bool ReadPixels(ResourceCursor& c, const char* what, int width, int height, int depth, int rowBytes,
                std::vector<uint8_t>* pixels) {
  const uint8_t* bytes = nullptr;
  // Claims the full block before the loops index it. The loops stay inside it only if rowBytes can
  // hold the width, which the callers ensure.
  if (!c.Span(what, size_t(rowBytes) * size_t(height), &bytes)) return false;
  pixels->assign(size_t(width) * size_t(height), 0);
  // Depth must be 1, 2, 4 or 8: it divides here, and a larger depth would give 0 pixels a byte.
  // Depth 4 gives 2 pixels a byte and a value mask of 15.
  const int perByte = 8 / depth;
  const int valueMask = (1 << depth) - 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t byte = bytes[size_t(y) * size_t(rowBytes) + size_t(x / perByte)];
      // The leftmost pixel sits in the high bits. At depth 4, x = 2 is in byte 1 with shift 4, and
      // x = 3 is in the same byte with shift 0.
      int shift = 8 - depth * (x % perByte + 1);
      (*pixels)[size_t(y) * size_t(width) + size_t(x)] = uint8_t((byte >> shift) & valueMask);
    }
  return true;
}

// The inverse of ReadPixels: values are masked to the depth, and pixels missing from a short
// vector are written as 0.
void WritePixels(ResourceWriter& w, const std::vector<uint8_t>& pixels, int width, int height, int depth,
                 int rowBytes) {
  const int perByte = 8 / depth;
  const int valueMask = (1 << depth) - 1;
  for (int y = 0; y < height; ++y)
    for (int b = 0; b < rowBytes; ++b) {
      uint8_t byte = 0;
      for (int i = 0; i < perByte; ++i) {
        int x = b * perByte + i;
        // The index alone would run on into the next row for padding positions, so x is tested
        // against the width as well.
        size_t at = size_t(y) * size_t(width) + size_t(x);
        if (x < width && at < pixels.size())
          byte = uint8_t(byte | ((pixels[at] & valueMask) << (8 - depth * (i + 1))));
      }
      w.U8(byte);
    }
}

// Rounds a row up to a multiple of 2 bytes: 17 pixels of 1 bit take 4 bytes, and 20 pixels of 4
// bits take 10.
int EvenRowBytes(int width, int depth) { return (width * depth + 15) / 16 * 2; }

// A 32-pixel icon has 4 bytes a row, so image and mask take 128 bytes each and the data must be
// exactly 256 bytes long.
bool ReadMonoMember(ResourceCursor& c, int size, MonoIcon* icon) {
  const int rowBytes = size / 8;
  return ReadBits(c, "icon image", size, size, rowBytes, &icon->image) &&
         ReadBits(c, "icon mask", size, size, rowBytes, &icon->mask) && c.ExpectEnd("icon");
}

}  // namespace

// The 0 also serves as the test for "not a 1-bit icon type", both in ReadMonoIcon and in the
// family reader.
int MonoIconSize(ResType type) {
  if (type == kLargeMonoIconType) return 32;
  if (type == kSmallMonoIconType) return 16;
  return 0;
}

OSErr ReadMonoIcon(ResType type, const uint8_t* data, size_t size, MonoIcon* icon, std::string* why) {
  const int side = MonoIconSize(type);
  if (side == 0) return paramErr;
  ResourceCursor c(data, size);
  MonoIcon result;
  // The result can be ignored because a failure stays in the cursor, where ReaderResult finds it.
  ReadMonoMember(c, side, &result);
  OSErr err = ReaderResult(c, why);
  if (err == noErr) *icon = std::move(result);
  return err;
}

OSErr ReadMonoIcon(ResType type, Handle h, MonoIcon* icon, std::string* why) {
  HandleBytes b(h);
  return ReadMonoIcon(type, b.data, b.size, icon, why);
}

void WriteMonoIcon(const MonoIcon& icon, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  // The image's width sets the side for both bitmaps, so the mask is written at that size whatever
  // its own is.
  const int side = icon.image.width;
  WriteBits(w, icon.image, side, side, side / 8);
  WriteBits(w, icon.mask, side, side, side / 8);
}

// Leaves size and depth as they were when the type is not an indexed icon.
bool IndexedIconShape(ResType type, int* size, int* depth) {
  struct Shape {
    ResType type;
    int size, depth;
  };
  static const Shape kShapes[] = {{kLarge4IconType, 32, 4}, {kSmall4IconType, 16, 4},
                                  {kLarge8IconType, 32, 8}, {kSmall8IconType, 16, 8}};
  for (const Shape& s : kShapes)
    if (s.type == type) {
      *size = s.size;
      *depth = s.depth;
      return true;
    }
  return false;
}

OSErr ReadIndexedIcon(ResType type, const uint8_t* data, size_t size, IndexedIcon* icon, std::string* why) {
  int side = 0, depth = 0;
  if (!IndexedIconShape(type, &side, &depth)) return paramErr;
  ResourceCursor c(data, size);
  IndexedIcon result;
  result.width = result.height = side;
  result.depth = depth;
  // Rows have no padding: at side 32 and depth 4 a row is 16 bytes and the icon 512; at depth 8 it
  // is 32 bytes and 1024.
  if (ReadPixels(c, "icon pixels", side, side, depth, side * depth / 8, &result.pixels)) c.ExpectEnd("icon");
  OSErr err = ReaderResult(c, why);
  if (err == noErr) *icon = std::move(result);
  return err;
}

OSErr ReadIndexedIcon(ResType type, Handle h, IndexedIcon* icon, std::string* why) {
  HandleBytes b(h);
  return ReadIndexedIcon(type, b.data, b.size, icon, why);
}

void WriteIndexedIcon(const IndexedIcon& icon, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  WritePixels(w, icon.pixels, icon.width, icon.height, icon.depth, icon.width * icon.depth / 8);
}

// 'cicn' --------------------------------------------------------------------

OSErr ReadColorIcon(const uint8_t* data, size_t size, ColorIcon* icon, std::string* why) {
  ResourceCursor c(data, size);
  ColorIcon r;
  UInt16 pixRowBytes = 0, version = 0, packType = 0, pixelType = 0, pixelSize = 0, cmpCount = 0, cmpSize = 0;
  // Takes the fields that have to be read past but are not kept, such as addresses, resolutions
  // and reserved words.
  UInt32 skip32 = 0;
  Rect maskBounds{}, bitmapBounds{};
  UInt16 maskRowBytes = 0, bitmapRowBytes = 0;
  // The fixed part is 82 bytes: a 50-byte pixel map, two 14-byte bitmaps for the mask and the
  // 1-bit image, and a 4-byte field. The order of the reads is the layout itself, and the chain
  // stops at the first one that fails.
  bool ok = c.U32("pixel map address", &skip32) && c.U16("pixel map row bytes", &pixRowBytes) &&
            c.ReadRect("pixel map bounds", &r.bounds) && c.U16("pixel map version", &version) &&
            c.U16("pack type", &packType) && c.U32("pack size", &skip32) && c.U32("horizontal resolution", &skip32) &&
            c.U32("vertical resolution", &skip32) && c.U16("pixel type", &pixelType) &&
            c.U16("pixel size", &pixelSize) && c.U16("component count", &cmpCount) &&
            c.U16("component size", &cmpSize) && c.U32("plane bytes", &skip32) && c.U32("colour table", &skip32) &&
            c.U32("pixel map reserved", &skip32) && c.U32("mask address", &skip32) &&
            c.U16("mask row bytes", &maskRowBytes) && c.ReadRect("mask bounds", &maskBounds) &&
            c.U32("bitmap address", &skip32) && c.U16("bitmap row bytes", &bitmapRowBytes) &&
            c.ReadRect("bitmap bounds", &bitmapBounds) && c.U32("icon data", &skip32);
  if (ok) {
    // Widened to int first, since the difference of two 16-bit edges can reach 65535.
    r.width = int(r.bounds.right) - int(r.bounds.left);
    r.height = int(r.bounds.bottom) - int(r.bounds.top);
    r.depth = pixelSize;
    // The top two bits are not part of the length: 0x8010 means rows of 16 bytes.
    r.pixelRowBytes = pixRowBytes & 0x3FFF;
    const int maskWidth = int(maskBounds.right) - int(maskBounds.left);
    const int maskHeight = int(maskBounds.bottom) - int(maskBounds.top);
    const int bitmapWidth = int(bitmapBounds.right) - int(bitmapBounds.left);
    const int bitmapHeight = int(bitmapBounds.bottom) - int(bitmapBounds.top);
    // These checks protect the reads below. ReadPixels divides by the depth and indexes by the
    // width, so a bad depth or a row too short for the width has to be refused before it is
    // called.
    if (!(pixRowBytes & 0x8000))
      ok = c.Fail("the pixel map's row bytes lack the pixel map flag 0x8000");
    else if (r.width <= 0 || r.height <= 0)
      ok = c.Fail("the pixel map's bounds are empty or inverted");
    else if (r.depth != 1 && r.depth != 2 && r.depth != 4 && r.depth != 8)
      ok = c.Fail("pixel size " + std::to_string(r.depth) + " (1, 2, 4 or 8)");
    else if (r.pixelRowBytes < (r.width * r.depth + 7) / 8)
      ok = c.Fail("pixel rows of " + std::to_string(r.pixelRowBytes) + " bytes cannot hold the width");
    else if (maskWidth != r.width || maskHeight != r.height)
      ok = c.Fail("the mask's size differs from the pixel map's");
    else if (maskRowBytes < (r.width + 7) / 8)
      ok = c.Fail("mask rows of " + std::to_string(maskRowBytes) + " bytes cannot hold the width");
    else if (bitmapRowBytes != 0 && (bitmapWidth != r.width || bitmapHeight != r.height))
      ok = c.Fail("the 1-bit image's size differs from the pixel map's");
    else if (bitmapRowBytes != 0 && bitmapRowBytes < (r.width + 7) / 8)
      ok = c.Fail("1-bit image rows of " + std::to_string(bitmapRowBytes) + " bytes cannot hold the width");
  }
  // After the fixed part come the mask, the optional 1-bit image, the colour table and the pixels,
  // in that order.
  ok = ok && ReadBits(c, "mask bits", r.width, r.height, maskRowBytes, &r.mask);
  // A row length of 0 means there is no 1-bit image. The bitmap then stays empty, and
  // WriteColorIcon turns that back into 0.
  if (ok && bitmapRowBytes != 0) ok = ReadBits(c, "1-bit image bits", r.width, r.height, bitmapRowBytes, &r.bitmap);
  UInt16 flags = 0, lastIndex = 0;
  ok = ok && c.U32("colour table seed", &skip32) && c.U16("colour table flags", &flags) &&
       c.U16("colour count", &lastIndex);
  // The field holds the count minus one: 15 stands for 16 colours, and 255 is the largest value
  // allowed. The loop below therefore includes lastIndex.
  if (ok && lastIndex > 255) ok = c.Fail("colour table of " + std::to_string(lastIndex + 1) + " entries (256 at most)");
  for (int i = 0; ok && i <= lastIndex; ++i) {
    ColorTableEntry e;
    ok = c.U16("colour value", &e.value) && c.ReadRGB("colour", &e.rgb);
    r.colors.push_back(e);
  }
  ok = ok && ReadPixels(c, "pixel bits", r.width, r.height, r.depth, r.pixelRowBytes, &r.pixels);
  if (ok) c.ExpectEnd("colour icon");
  OSErr err = ReaderResult(c, why);
  if (err == noErr) *icon = std::move(r);
  return err;
}

OSErr ReadColorIcon(Handle h, ColorIcon* icon, std::string* why) {
  HandleBytes b(h);
  return ReadColorIcon(b.data, b.size, icon, why);
}

// Row lengths are worked out afresh and fields the record lacks get fixed values, so an icon read
// and written back need not match its old bytes even though its pixels do.
void WriteColorIcon(const ColorIcon& icon, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  const int width = int(icon.bounds.right) - int(icon.bounds.left);
  const int height = int(icon.bounds.bottom) - int(icon.bounds.top);
  const int pixRowBytes = EvenRowBytes(width, icon.depth);
  const int maskRowBytes = EvenRowBytes(width, 1);
  const int bitmapRowBytes = icon.bitmap.Empty() ? 0 : maskRowBytes;
  w.U32(0);
  // The flag is one ReadColorIcon insists on. A 32-pixel row at depth 8 gives 0x8020.
  w.U16(UInt16(0x8000 | pixRowBytes));
  w.WriteRect(icon.bounds);
  w.U16(0);           // version
  w.U16(0);           // pack type
  w.U32(0);           // pack size
  // A fixed-point number with 16 fraction bits: 0x0048 is 72.
  w.U32(0x00480000);  // 72 dpi
  w.U32(0x00480000);
  w.U16(0);  // indexed pixels
  w.U16(UInt16(icon.depth));
  w.U16(1);  // one component
  w.U16(UInt16(icon.depth));
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.U16(UInt16(maskRowBytes));
  w.WriteRect(icon.bounds);
  w.U32(0);
  w.U16(UInt16(bitmapRowBytes));
  w.WriteRect(bitmapRowBytes ? icon.bounds : Rect{0, 0, 0, 0});
  w.U32(0);
  WriteBits(w, icon.mask, width, height, maskRowBytes);
  if (bitmapRowBytes) WriteBits(w, icon.bitmap, width, height, bitmapRowBytes);
  w.U32(0);
  w.U16(0);
  // Count minus one, as the reader expects.
  w.U16(UInt16(icon.colors.empty() ? 0 : icon.colors.size() - 1));
  // A stored 0 still promises one entry, so an empty table gets a single white one. Without it a
  // reader would take the first pixel bytes for a colour.
  if (icon.colors.empty()) {
    w.U16(0);
    w.WriteRGB({0xFFFF, 0xFFFF, 0xFFFF});
  }
  for (const ColorTableEntry& e : icon.colors) {
    w.U16(e.value);
    w.WriteRGB(e.rgb);
  }
  // Uses the row length already stored in the header; the two have to agree.
  WritePixels(w, icon.pixels, width, height, icon.depth, pixRowBytes);
}

// 'icns' --------------------------------------------------------------------

const IconFamilyElement* IconFamily::Find(OSType type) const {
  // With duplicates the first element wins. The pointer goes into the vector, so it lasts only
  // until elements is changed.
  for (const IconFamilyElement& e : elements)
    if (e.type == type) return &e;
  return nullptr;
}

OSErr ReadIconFamily(const uint8_t* data, size_t size, IconFamily* family, std::string* why) {
  ResourceCursor c(data, size);
  IconFamily r;
  UInt32 magic = 0, total = 0;
  bool ok = c.U32("family type", &magic) && c.U32("family length", &total);
  if (ok && magic != kIconFamilyType) ok = c.Fail("the data does not start with 'icns'");
  // The stored length counts the 8-byte family header too, so it must equal the full data size.
  if (ok && total != size)
    ok = c.Fail("the family's length " + std::to_string(total) + " differs from its " + std::to_string(size) + " bytes");
  while (ok && !c.AtEnd()) {
    IconFamilyElement e;
    UInt32 length = 0;
    ok = c.U32("element type", &e.type) && c.U32("element length", &length);
    // An element's length includes its own 8-byte header. Smaller values would make the unsigned
    // length - 8 wrap to a huge count; exactly 8 is an element without data. A large 1-bit icon
    // with 256 bytes of data has length 264.
    if (ok && length < 8) ok = c.Fail("element " + FourCharText(e.type) + " of length " + std::to_string(length));
    ok = ok && c.Bytes("element data", length - 8, &e.data);
    if (!ok) break;
    std::string memberWhy;
    int side = 0, depth = 0;
    if (MonoIconSize(e.type) != 0) {
      MonoIcon icon;
      if (ReadMonoIcon(e.type, e.data.data(), e.data.size(), &icon, &memberWhy) != noErr) {
        // A bad member is recorded in the outer cursor, so it fails the whole family rather than
        // being left out.
        ok = c.Fail("member " + FourCharText(e.type) + ": " + memberWhy);
      } else if (e.type == kLargeMonoIconType && !r.hasLarge) {
        // Only the first icon of each 1-bit size is decoded into the record. A later duplicate
        // must still be valid and stays available in elements. Indexed icons are all kept,
        // duplicates included.
        r.hasLarge = true;
        r.large = std::move(icon);
      } else if (e.type == kSmallMonoIconType && !r.hasSmall) {
        r.hasSmall = true;
        r.small = std::move(icon);
      }
    } else if (IndexedIconShape(e.type, &side, &depth)) {
      IndexedIcon icon;
      if (ReadIndexedIcon(e.type, e.data.data(), e.data.size(), &icon, &memberWhy) != noErr)
        ok = c.Fail("member " + FourCharText(e.type) + ": " + memberWhy);
      else
        r.indexed.push_back(std::move(icon));
    }
    // Elements of unknown type are kept here as well, so they survive a read and write. The move
    // comes last because the decoding above reads e.data.
    r.elements.push_back(std::move(e));
  }
  OSErr err = ReaderResult(c, why);
  if (err == noErr) *family = std::move(r);
  return err;
}

OSErr ReadIconFamily(Handle h, IconFamily* family, std::string* why) {
  HandleBytes b(h);
  return ReadIconFamily(b.data, b.size, family, why);
}

// Loads the whole file into memory and parses it there. A file that cannot be opened gives fnfErr
// whatever the cause, and these early errors leave why untouched.
OSErr ReadIconFamilyFile(const char* path, IconFamily* family, std::string* why) {
  int fd = seam::open(path, O_RDONLY);
  if (fd < 0) return fnfErr;
  struct stat st;
  OSErr err = noErr;
  std::vector<uint8_t> bytes;
  // An icon family's length is a 32-bit field.
  if (seam::fstat(fd, &st) != 0 || st.st_size < 0 || uint64_t(st.st_size) > 0xFFFFFFFFull) {
    err = ioErr;
  } else {
    bytes.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = seam::read(fd, bytes.data() + done, bytes.size() - done);
      // A read of 0 bytes before the expected size means the file shrank; that is an error here,
      // not a shorter family.
      if (n <= 0) {
        err = ioErr;
        break;
      }
      done += size_t(n);
    }
  }
  seam::close(fd);
  if (err != noErr) return err;
  return ReadIconFamily(bytes.data(), bytes.size(), family, why);
}

// Writes only elements. Changes to large, small or indexed have no effect unless the matching
// element's data is changed too.
void WriteIconFamily(const IconFamily& family, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  size_t total = 8;
  // The total stands in the header before the elements, so it is added up first. Elements of 256
  // and 512 data bytes give 8 + 264 + 520 = 792; an empty family gives 8.
  for (const IconFamilyElement& e : family.elements) total += 8 + e.data.size();
  w.U32(kIconFamilyType);
  w.U32(UInt32(total));
  for (const IconFamilyElement& e : family.elements) {
    w.U32(e.type);
    w.U32(UInt32(8 + e.data.size()));
    w.Bytes(e.data);
  }
}
