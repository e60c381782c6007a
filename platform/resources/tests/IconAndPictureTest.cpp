// Icon and picture readers: what the writers produce reads back pixel for
// pixel, hand-laid bytes of the published layouts read as they should, and
// damaged data is refused with a reason, never read past.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/resources/IconResources.h"
#include "platform/resources/PictureResource.h"
#include "platform/toolbox/BigEndian.h"

namespace {

BitImage Diagonal(int width, int height) {
  BitImage image = BitImage::Blank(width, height);
  for (int i = 0; i < width && i < height; ++i) image.SetPixel(i, i, true);
  return image;
}

BitImage Filled(int width, int height) {
  BitImage image = BitImage::Blank(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.SetPixel(x, y, (x + y) % 3 != 0);
  return image;
}

// Every shorter prefix and a longer copy fail with a reason.
template <typename Read>
void ExpectPrefixesAndTailFail(const std::vector<uint8_t>& bytes, Read read) {
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + long(n));
    std::string why;
    EXPECT_EQ(read(prefix, &why), badExtResource) << "prefix of " << n;
    EXPECT_FALSE(why.empty());
  }
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  longer.push_back(0);
  std::string why;
  EXPECT_EQ(read(longer, &why), badExtResource);
}

}  // namespace

TEST(MonoIcon, LayoutAndRoundTrip) {
  // 'ics#': 16 rows of 2 bytes image, then the mask.
  std::vector<uint8_t> bytes(64, 0);
  bytes[0] = 0x80;       // image (0, 0)
  bytes[31] = 0x01;      // image (15, 15)
  bytes[32 + 2] = 0xFF;  // mask row 1, x 0..7
  MonoIcon icon;
  ASSERT_EQ(ReadMonoIcon(kSmallMonoIconType, bytes.data(), bytes.size(), &icon), noErr);
  EXPECT_EQ(icon.image.width, 16);
  EXPECT_EQ(icon.image.rowBytes, 2);
  EXPECT_TRUE(icon.image.Pixel(0, 0));
  EXPECT_TRUE(icon.image.Pixel(15, 15));
  EXPECT_FALSE(icon.image.Pixel(1, 0));
  EXPECT_TRUE(icon.mask.Pixel(7, 1));
  EXPECT_FALSE(icon.mask.Pixel(8, 1));
  std::vector<uint8_t> again;
  WriteMonoIcon(icon, &again);
  EXPECT_EQ(again, bytes);

  MonoIcon large{Diagonal(32, 32), Filled(32, 32)};
  std::vector<uint8_t> out;
  WriteMonoIcon(large, &out);
  ASSERT_EQ(out.size(), 256u);
  MonoIcon back;
  ASSERT_EQ(ReadMonoIcon(kLargeMonoIconType, out.data(), out.size(), &back), noErr);
  EXPECT_TRUE(back.image.SamePixels(large.image));
  EXPECT_TRUE(back.mask.SamePixels(large.mask));

  ExpectPrefixesAndTailFail(out, [](const std::vector<uint8_t>& b, std::string* why) {
    MonoIcon i;
    return ReadMonoIcon(kLargeMonoIconType, b.data(), b.size(), &i, why);
  });
  EXPECT_EQ(ReadMonoIcon(FourCC("TEXT"), out.data(), out.size(), &back), paramErr);
}

TEST(IndexedIcon, NibblesAndBytes) {
  std::vector<uint8_t> four(128, 0);
  four[0] = 0xA5;  // pixels 0 = 0xA, 1 = 0x5
  IndexedIcon icon;
  ASSERT_EQ(ReadIndexedIcon(kSmall4IconType, four.data(), four.size(), &icon), noErr);
  EXPECT_EQ(icon.depth, 4);
  EXPECT_EQ(icon.pixels[0], 0xA);
  EXPECT_EQ(icon.pixels[1], 0x5);
  std::vector<uint8_t> again;
  WriteIndexedIcon(icon, &again);
  EXPECT_EQ(again, four);

  std::vector<uint8_t> eight(256, 0);
  eight[17] = 0xE3;  // row 1, x 1
  ASSERT_EQ(ReadIndexedIcon(kSmall8IconType, eight.data(), eight.size(), &icon), noErr);
  EXPECT_EQ(icon.pixels[17], 0xE3);
  std::string why;
  EXPECT_EQ(ReadIndexedIcon(kSmall8IconType, eight.data(), 255, &icon, &why), badExtResource);
  EXPECT_NE(why.find("icon pixels"), std::string::npos) << why;
}

TEST(ColorIcon, RoundTripAndDamage) {
  ColorIcon icon;
  icon.bounds = {0, 0, 5, 7};  // odd sizes: padded rows
  icon.depth = 4;
  icon.mask = Filled(7, 5);
  icon.bitmap = Diagonal(7, 5);
  icon.colors = {{0, {0xFFFF, 0xFFFF, 0xFFFF}}, {1, {0, 0, 0}}, {2, {0xDDDD, 0, 0}}};
  for (int i = 0; i < 35; ++i) icon.pixels.push_back(uint8_t(i % 3));
  std::vector<uint8_t> bytes;
  WriteColorIcon(icon, &bytes);
  ColorIcon back;
  std::string why;
  ASSERT_EQ(ReadColorIcon(bytes.data(), bytes.size(), &back, &why), noErr) << why;
  EXPECT_EQ(back.width, 7);
  EXPECT_EQ(back.height, 5);
  EXPECT_EQ(back.depth, 4);
  EXPECT_TRUE(back.mask.SamePixels(icon.mask));
  EXPECT_TRUE(back.bitmap.SamePixels(icon.bitmap));
  ASSERT_EQ(back.colors.size(), 3u);
  EXPECT_EQ(back.colors[2].rgb.red, 0xDDDD);
  EXPECT_EQ(back.pixels, icon.pixels);

  ExpectPrefixesAndTailFail(bytes, [](const std::vector<uint8_t>& b, std::string* why) {
    ColorIcon i;
    return ReadColorIcon(b.data(), b.size(), &i, why);
  });
  struct Damage {
    size_t offset;
    uint16_t value;
    const char* reason;
  };
  const Damage damages[] = {
      {4, 0x0004, "pixel map flag"},     // row bytes without 0x8000
      {4, 0x8001, "cannot hold"},        // 1-byte rows for 7 pixels of 4 bits
      {10, 0xFFFF, "empty or inverted"}, // bounds bottom -1
      {32, 3, "pixel size"},
      {54, 0, "mask rows"},
      {60, 9, "mask's size"},            // mask bounds bottom
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> bad = bytes;
    PutBE16(&bad[d.offset], d.value);
    ASSERT_EQ(ReadColorIcon(bad.data(), bad.size(), &back, &why), badExtResource) << d.reason;
    EXPECT_NE(why.find(d.reason), std::string::npos) << why;
  }
  // A colour count beyond the data.
  std::vector<uint8_t> bad = bytes;
  const size_t countAt = 82 + 2 * 5 + 2 * 5 + 6;
  PutBE16(&bad[countAt], 200);
  EXPECT_EQ(ReadColorIcon(bad.data(), bad.size(), &back, &why), badExtResource);
}

TEST(IconFamily, ElementsMembersAndLies) {
  IconFamily family;
  MonoIcon large{Diagonal(32, 32), Filled(32, 32)};
  MonoIcon small{Diagonal(16, 16), Filled(16, 16)};
  family.elements.push_back({kLargeMonoIconType, {}});
  WriteMonoIcon(large, &family.elements.back().data);
  family.elements.push_back({FourCC("is32"), {1, 2, 3}});
  family.elements.push_back({kSmallMonoIconType, {}});
  WriteMonoIcon(small, &family.elements.back().data);
  std::vector<uint8_t> bytes;
  WriteIconFamily(family, &bytes);
  EXPECT_EQ(bytes.size(), 8u + 264 + 11 + 72);

  IconFamily back;
  ASSERT_EQ(ReadIconFamily(bytes.data(), bytes.size(), &back), noErr);
  ASSERT_EQ(back.elements.size(), 3u);
  EXPECT_EQ(back.elements[1].data, (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_TRUE(back.hasLarge && back.hasSmall);
  EXPECT_TRUE(back.large.mask.SamePixels(large.mask));
  EXPECT_TRUE(back.small.image.SamePixels(small.image));
  ASSERT_NE(back.Find(FourCC("is32")), nullptr);

  std::string why;
  std::vector<uint8_t> bad = bytes;
  PutBE32(&bad[4], uint32_t(bytes.size() + 1));  // the total length lies
  EXPECT_EQ(ReadIconFamily(bad.data(), bad.size(), &back, &why), badExtResource);
  bad = bytes;
  PutBE32(&bad[12], 0xFFFFFFF0u);  // element length past the end
  EXPECT_EQ(ReadIconFamily(bad.data(), bad.size(), &back, &why), badExtResource);
  bad = bytes;
  PutBE32(&bad[12], 4);  // shorter than its own header
  EXPECT_EQ(ReadIconFamily(bad.data(), bad.size(), &back, &why), badExtResource);
  bad = bytes;
  PutBE32(&bad[12], 8 + 255);  // 'ICN#' one byte short: the member fails, the next header is off
  EXPECT_EQ(ReadIconFamily(bad.data(), bad.size(), &back, &why), badExtResource);
  bad = bytes;
  bad[0] = 'X';
  EXPECT_EQ(ReadIconFamily(bad.data(), bad.size(), &back, &why), badExtResource);
  EXPECT_NE(why.find("'icns'"), std::string::npos);
}

TEST(Picture, BitmapAtItsFrame) {
  Picture picture;
  picture.frame = {10, 20, 13, 31};  // 3 rows of 11 pixels
  picture.hasBitmap = true;
  picture.bitmap = Diagonal(11, 3);
  picture.destRect = picture.frame;
  std::vector<uint8_t> bytes;
  WritePicture(picture, &bytes);
  Picture back;
  std::string why;
  ASSERT_EQ(ReadPicture(bytes.data(), bytes.size(), &back, &why), noErr) << why;
  EXPECT_TRUE(back.otherContent.empty());
  EXPECT_EQ(back.frame.left, 20);
  EXPECT_EQ(back.frame.bottom, 13);
  ASSERT_TRUE(back.hasBitmap);
  EXPECT_TRUE(back.bitmap.SamePixels(picture.bitmap));
  EXPECT_EQ(back.destRect.top, 10);
  EXPECT_EQ(back.sourceRect.right, 11);

  // Every cut is refused; a cut before the version opcode's end leaves a
  // frame with content the platform does not draw. The size field is set to
  // each cut's length, so that the opcodes are what is short.
  for (size_t n = 0; n <= bytes.size() + 2; ++n) {
    if (n == bytes.size()) continue;
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(std::min(n, bytes.size())));
    cut.resize(n, 0);
    if (n >= 2) PutBE16(&cut[0], uint16_t(n));
    Picture p;
    OSErr err = ReadPicture(cut.data(), cut.size(), &p, &why);
    if (n >= 10 && n < 14)
      EXPECT_TRUE(err == noErr && !p.otherContent.empty()) << n;
    else
      EXPECT_EQ(err, badExtResource) << n;
  }
}

TEST(Picture, PackedRowsOtherContentAndLies) {
  // Frame 0,0,2,16; version 2; packed bitmap of 8-byte rows.
  std::vector<uint8_t> b = {0, 0, 0, 0, 0, 0, 0, 2, 0, 64, 0x00, 0x11, 0x02, 0xFF, 0x00, 0x98, 0, 8,
                            0, 0, 0, 0, 0, 2, 0, 64,  // bounds 2 x 64
                            0, 0, 0, 0, 0, 2, 0, 64,  // source
                            0, 0, 0, 0, 0, 2, 0, 64,  // destination
                            0, 0,                     // mode
                            2, 0xF9, 0xFF,            // row 0: 8 x 0xFF
                            4, 0x00, 0x80, 0xFA, 0x00,  // row 1: 0x80 then 7 zero bytes
                            0x00, 0xFF};
  PutBE16(&b[0], uint16_t(b.size()));
  Picture p;
  std::string why;
  ASSERT_EQ(ReadPicture(b.data(), b.size(), &p, &why), noErr) << why;
  ASSERT_TRUE(p.hasBitmap);
  EXPECT_TRUE(p.bitmap.Pixel(63, 0));
  EXPECT_TRUE(p.bitmap.Pixel(0, 1));
  EXPECT_FALSE(p.bitmap.Pixel(1, 1));

  std::vector<uint8_t> bad = b;
  bad[50] = 0xF8;  // row 1's repeat of 9 overflows the row
  EXPECT_EQ(ReadPicture(bad.data(), bad.size(), &p, &why), badExtResource);
  bad = b;
  bad[47] = 3;  // row 0 unpacks to 8 bytes then reads a stray byte
  EXPECT_EQ(ReadPicture(bad.data(), bad.size(), &p, &why), badExtResource);
  bad = b;
  PutBE16(&bad[0], 7);  // the size field lies
  EXPECT_EQ(ReadPicture(bad.data(), bad.size(), &p, &why), badExtResource);

  // A drawing opcode after the bitmap: kept frame and bitmap, content named.
  std::vector<uint8_t> more(b.begin(), b.end() - 2);
  more.insert(more.end(), {0x00, 0x31, 0, 0, 0, 0, 0, 4, 0, 4, 0x00, 0xFF});
  PutBE16(&more[0], uint16_t(more.size()));
  ASSERT_EQ(ReadPicture(more.data(), more.size(), &p, &why), noErr) << why;
  EXPECT_TRUE(p.hasBitmap);
  EXPECT_NE(p.otherContent.find("0x0031"), std::string::npos) << p.otherContent;
}
