/*
 * Creates, changes and compares 1-bit images stored as packed rows.
 */
#include "platform/resources/BitImage.h"

BitImage BitImage::Blank(int width, int height) {
  BitImage image;
  if (width <= 0 || height <= 0) return image;
  image.width = width;
  image.height = height;
  // Rounds up to whole bytes: a width of 17 needs 3 bytes a row.
  image.rowBytes = (width + 7) / 8;
  image.bits.assign(size_t(image.rowBytes) * size_t(height), 0);
  return image;
}

void BitImage::SetPixel(int x, int y, bool on) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t& byte = bits[size_t(y) * size_t(rowBytes) + size_t(x / 8)];
  // For x = 10 the byte is number 1 of the row and the bit is 0x80 >> 2 = 0x20.
  uint8_t bit = uint8_t(0x80 >> (x % 8));
  byte = on ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
}

bool BitImage::SamePixels(const BitImage& other) const {
  if (width != other.width || height != other.height) return false;
  // Going pixel by pixel lets images with different row lengths compare equal.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (Pixel(x, y) != other.Pixel(x, y)) return false;
  return true;
}
