// Icon resources, read into clean records and written back.
//
//   'ICN#'  32 x 32: the 1-bit image (128 bytes), then its mask (128 bytes)
//   'ics#'  16 x 16: image (32 bytes), then mask (32 bytes)
//   'icl4', 'ics4', 'icl8', 'ics8'
//           32 x 32 or 16 x 16 pixels of 4 or 8 bits, indexes into the
//           system palette of that depth; no mask of their own (the family's
//           1-bit member masks them)
//   'cicn'  a colour icon: pixel map header (50 bytes), mask and 1-bit
//           image bitmap headers (14 each), a 4-byte placeholder, then the
//           mask bits, the image bits, the colour table (seed 4, flags 2,
//           entry count - 1 in 2, entries of value 2 and RGB 6), and the
//           pixel bits
//   'icns'  an icon family, in a resource or a '.icns' file alike: 'icns',
//           the 32-bit total length, then elements of type (4), 32-bit
//           length including these 8 bytes, and data. The members above are
//           elements of the same types; others ('is32', 'il32', 's8mk',
//           'l8mk', ...) are kept as bytes
//
// Every reader checks each size, count and offset against the data it is
// given and answers badExtResource (with the reason in `why`) for short,
// over-long or inconsistent data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources/BitImage.h"
#include "platform/toolbox/ToolboxTypes.h"

// A black-and-white icon with its mask ('ICN#', 'ics#').
struct MonoIcon {
  BitImage image;
  BitImage mask;
};

// 'ICN#' or 'ics#': the type sets the size. paramErr for another type.
OSErr ReadMonoIcon(ResType type, const uint8_t* data, size_t size, MonoIcon* icon, std::string* why = nullptr);
OSErr ReadMonoIcon(ResType type, Handle h, MonoIcon* icon, std::string* why = nullptr);
// The size of a mono icon member of that type (32 or 16), 0 for other types.
int MonoIconSize(ResType type);
void WriteMonoIcon(const MonoIcon& icon, std::vector<uint8_t>* out);

// A colour member without a mask: one palette index per pixel.
struct IndexedIcon {
  int width = 0;
  int height = 0;
  int depth = 0;                // 4 or 8
  std::vector<uint8_t> pixels;  // width * height indexes, rows top first
};

// 'icl4', 'ics4', 'icl8', 'ics8'.
OSErr ReadIndexedIcon(ResType type, const uint8_t* data, size_t size, IndexedIcon* icon, std::string* why = nullptr);
OSErr ReadIndexedIcon(ResType type, Handle h, IndexedIcon* icon, std::string* why = nullptr);
// Width (= height) and depth of an indexed member type; false for other types.
bool IndexedIconShape(ResType type, int* size, int* depth);
void WriteIndexedIcon(const IndexedIcon& icon, std::vector<uint8_t>* out);

struct ColorTableEntry {
  UInt16 value = 0;
  RGBColor rgb{0, 0, 0};
};

// 'cicn'.
struct ColorIcon {
  Rect bounds{0, 0, 0, 0};  // of the pixel map
  int width = 0;
  int height = 0;
  BitImage mask;    // width x height
  BitImage bitmap;  // the 1-bit image; empty when the icon has none
  int depth = 0;    // 1, 2, 4 or 8
  int pixelRowBytes = 0;
  std::vector<ColorTableEntry> colors;
  std::vector<uint8_t> pixels;  // width * height pixel values, rows top first
};

OSErr ReadColorIcon(const uint8_t* data, size_t size, ColorIcon* icon, std::string* why = nullptr);
OSErr ReadColorIcon(Handle h, ColorIcon* icon, std::string* why = nullptr);
// Writes rows of the smallest even length; `bounds` sets width and height.
void WriteColorIcon(const ColorIcon& icon, std::vector<uint8_t>* out);

// 'icns'.
struct IconFamilyElement {
  OSType type = 0;
  std::vector<uint8_t> data;
};

struct IconFamily {
  std::vector<IconFamilyElement> elements;  // in file order

  // Decoded members, when the family holds them (first of each type).
  bool hasLarge = false;  // 'ICN#'
  MonoIcon large;
  bool hasSmall = false;  // 'ics#'
  MonoIcon small;
  std::vector<IndexedIcon> indexed;  // 'icl4', 'ics4', 'icl8', 'ics8' in file order

  const IconFamilyElement* Find(OSType type) const;
};

// A member of a known type ('ICN#', 'ics#', 'icl4', ...) that does not read
// makes the whole family fail.
OSErr ReadIconFamily(const uint8_t* data, size_t size, IconFamily* family, std::string* why = nullptr);
OSErr ReadIconFamily(Handle h, IconFamily* family, std::string* why = nullptr);
// A '.icns' file through the POSIX seam; fnfErr, ioErr or the reader's error.
OSErr ReadIconFamilyFile(const char* path, IconFamily* family, std::string* why = nullptr);
// Writes `elements` only (the decoded members are not consulted).
void WriteIconFamily(const IconFamily& family, std::vector<uint8_t>* out);

constexpr ResType kLargeMonoIconType = FourCC("ICN#");
constexpr ResType kSmallMonoIconType = FourCC("ics#");
constexpr ResType kLarge4IconType = FourCC("icl4");
constexpr ResType kSmall4IconType = FourCC("ics4");
constexpr ResType kLarge8IconType = FourCC("icl8");
constexpr ResType kSmall8IconType = FourCC("ics8");
constexpr ResType kColorIconType = FourCC("cicn");
constexpr ResType kIconFamilyType = FourCC("icns");
