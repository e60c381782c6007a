// A 1-bit image as icons, cursors and pictures hold it: `height` rows of
// `rowBytes` bytes, the most significant bit of a byte leftmost. A set bit
// is black in an image and inside in a mask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct BitImage {
  int width = 0;
  int height = 0;
  int rowBytes = 0;
  std::vector<uint8_t> bits;  // rowBytes * height bytes

  // A clear image with the smallest row length that holds `width` bits.
  static BitImage Blank(int width, int height);

  // Pixels outside the image are clear.
  bool Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return (bits[size_t(y) * size_t(rowBytes) + size_t(x / 8)] >> (7 - x % 8)) & 1;
  }
  void SetPixel(int x, int y, bool on);
  bool Empty() const { return width == 0 || height == 0; }
  // Same size and the same pixels (bytes past `width` in a row are ignored).
  bool SamePixels(const BitImage& other) const;
};
