// A resource fork laid out by hand from the published layout, independent
// of our writer, and the offsets of its fields for corruption tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/toolbox/BigEndian.h"

namespace fixture {

// Data at 256 (28 bytes), map at 284 (96 bytes), 380 bytes in all:
//   'STR ' 128        no name, attrs 0,    "\x05Hello"
//   'STR ' 129 "Greeting"      attrs 0x08, "\x02Hi"
//   'STR#' 200 "List"          attrs 0x20, two strings "a", "bc"
// The names are stored in another order than the references.
constexpr size_t kDataOffset = 256;
constexpr size_t kDataLength = 28;
constexpr size_t kMapOffset = 284;
constexpr size_t kMapLength = 96;
constexpr size_t kSize = kMapOffset + kMapLength;
constexpr size_t kTypeList = kMapOffset + 28;
constexpr size_t kRefs = kTypeList + 18;  // 'STR ' 128, 'STR ' 129, 'STR#' 200
constexpr size_t kNames = kMapOffset + 82;

inline std::vector<uint8_t> Fork() {
  std::vector<uint8_t> b(kSize, 0);
  PutBE32(&b[0], kDataOffset);
  PutBE32(&b[4], kMapOffset);
  PutBE32(&b[8], kDataLength);
  PutBE32(&b[12], kMapLength);
  std::memcpy(&b[128], "application data", 16);  // reserved area, kept on rewrite

  const uint8_t data[kDataLength] = {
      0, 0, 0, 6, 5, 'H', 'e', 'l', 'l', 'o',   // at 0
      0, 0, 0, 7, 0, 2, 1, 'a', 2, 'b', 'c',    // at 10
      0, 0, 0, 3, 2, 'H', 'i',                  // at 21
  };
  std::memcpy(&b[kDataOffset], data, sizeof data);

  uint8_t* map = &b[kMapOffset];
  PutBE16(map + 24, 28);  // type list
  PutBE16(map + 26, 82);  // name list
  uint8_t* types = map + 28;
  PutBE16(types, 1);  // two types
  std::memcpy(types + 2, "STR ", 4);
  PutBE16(types + 6, 1);    // two resources
  PutBE16(types + 8, 18);   // their references
  std::memcpy(types + 10, "STR#", 4);
  PutBE16(types + 14, 0);   // one resource
  PutBE16(types + 16, 42);

  auto ref = [&](int i, uint16_t id, uint16_t name, uint8_t attrs, uint32_t offset) {
    uint8_t* r = types + 18 + i * 12;
    PutBE16(r, id);
    PutBE16(r + 2, name);
    r[4] = attrs;
    r[5] = uint8_t(offset >> 16);
    r[6] = uint8_t(offset >> 8);
    r[7] = uint8_t(offset);
  };
  ref(0, 128, 0xFFFF, 0, 0);
  ref(1, 129, 5, 0x08, 21);
  ref(2, 200, 0, 0x20, 10);

  const uint8_t names[] = {4, 'L', 'i', 's', 't', 8, 'G', 'r', 'e', 'e', 't', 'i', 'n', 'g'};
  std::memcpy(map + 82, names, sizeof names);
  return b;
}

}  // namespace fixture
