/*
 * Tests the parser and builder of resource forks at byte level. Parse is run on a hand-laid
 * 380-byte fork, then on copies with one field damaged and on shortened copies, which must fail
 * and, for the damaged ones, leave no types behind. EmptyFork and Build are compared with expected
 * images written out byte by byte, so a mistake shared by reader and writer cannot hide. Build is
 * also given content too large for the fields of the format.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/resources/ResourceForkFormat.h"
#include "platform/resources/tests/ResourceFixture.h"

using rsrcfork::Fork;

namespace {

// Does no bounds check, so r must come from a successful Parse of this same image. dataOffset
// counts from the start of the image and lies past the 4-byte length: the first resource is at 256
// + 4 = 260 with length 6.
std::string Bytes(const std::vector<uint8_t>& image, const rsrcfork::Resource& r) {
  return std::string(reinterpret_cast<const char*>(image.data() + r.dataOffset), r.dataLength);
}

}  // namespace

TEST(ResourceForkFormat, ParsesAnIndependentlyLaidOutFork) {
  std::vector<uint8_t> image = fixture::Fork();
  Fork fork;
  ASSERT_EQ(rsrcfork::Parse(image.data(), image.size(), &fork), noErr);
  ASSERT_EQ(fork.types.size(), 2u);
  EXPECT_EQ(fork.types[0].type, FourCC("STR "));
  EXPECT_EQ(fork.types[1].type, FourCC("STR#"));
  ASSERT_EQ(fork.types[0].resources.size(), 2u);
  ASSERT_EQ(fork.types[1].resources.size(), 1u);

  const rsrcfork::Resource& hello = fork.types[0].resources[0];
  EXPECT_EQ(hello.id, 128);
  EXPECT_FALSE(hello.hasName);
  EXPECT_EQ(Bytes(image, hello), "\x05Hello");

  const rsrcfork::Resource& hi = fork.types[0].resources[1];
  EXPECT_EQ(hi.id, 129);
  // The names are stored with List first, so this one is found at offset 5 of the name list, not
  // by the order of the references.
  EXPECT_EQ(hi.name, "Greeting");
  EXPECT_EQ(hi.attributes, 0x08);
  EXPECT_EQ(Bytes(image, hi), "\x02Hi");

  const rsrcfork::Resource& list = fork.types[1].resources[0];
  EXPECT_EQ(list.id, 200);
  EXPECT_EQ(list.name, "List");
  EXPECT_EQ(list.attributes, 0x20);
  // The explicit length of 7 is needed because the data starts with a zero byte, which would end a
  // plain C string.
  EXPECT_EQ(Bytes(image, list), std::string("\0\2\1a\2bc", 7));
  // The reserved area starts at byte 16, after the header, so text at byte 128 of the image is at
  // index 112 here.
  EXPECT_EQ(std::memcmp(fork.reserved + 128 - 16, "application data", 16), 0);
}

TEST(ResourceForkFormat, WritesThePublishedLayout) {
  // An empty fork: data and map at 256, a 30-byte map with no types.
  std::vector<uint8_t> empty = rsrcfork::EmptyFork();
  std::vector<uint8_t> expected(286, 0);
  const uint8_t header[16] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 30};
  std::memcpy(&expected[0], header, 16);
  std::memcpy(&expected[256], header, 16);  // the map's copy of the header
  expected[256 + 25] = 28;
  expected[256 + 27] = 30;
  // Counts are stored as one less than the number, so zero types are written as 0xFFFF.
  expected[256 + 28] = 0xFF;
  expected[256 + 29] = 0xFF;
  EXPECT_EQ(empty, expected);

  // One named resource, byte for byte.
  const uint8_t data[] = {3, 'a', 'b', 'c'};
  rsrcfork::TypeData type;
  type.type = FourCC("STR ");
  rsrcfork::ResourceData res;
  res.id = -2;
  res.attributes = 0x20;
  res.hasName = true;
  res.name = "N";
  // The resource holds a pointer and a length, so the bytes must stay alive until Build has run.
  res.data = data;
  res.length = sizeof data;
  type.resources.push_back(res);
  uint8_t reserved[rsrcfork::kReservedSize] = {};
  reserved[0] = 0xAA;
  std::vector<uint8_t> out;
  ASSERT_EQ(rsrcfork::Build(reserved, 0, {type}, &out), noErr);
  // The map is 52 bytes: 28 of header, 2 for the type count, 8 for the type, 12 for the reference
  // and 2 for the name. The name list therefore starts at 50, and the references at 10 from the
  // type list. The ID -2 appears as 0xFFFE.
  const uint8_t map[] = {
      0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 8, 0, 0, 0, 52,  // header copy
      0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 0, 50,             // next map, ref, attrs, offsets
      0, 0, 'S', 'T', 'R', ' ', 0, 0, 0, 10,            // one type, one resource
      0xFF, 0xFE, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0,      // reference
      1, 'N'};                                          // name list
  expected.assign(256 + 8 + sizeof map, 0);
  // The fork opens with the same 16 header bytes as the map, so they are taken from there.
  std::memcpy(&expected[0], map, 16);
  expected[16] = 0xAA;
  const uint8_t body[8] = {0, 0, 0, 4, 3, 'a', 'b', 'c'};
  std::memcpy(&expected[256], body, 8);
  std::memcpy(&expected[264], map, sizeof map);
  EXPECT_EQ(out, expected);
}

TEST(ResourceForkFormat, RefusesEveryDamagedField) {
  struct Case {
    const char* what;
    size_t offset;
    int width;  // 1, 2 or 4 bytes
    uint32_t value;
  };
  const size_t ref0 = fixture::kRefs, ref1 = fixture::kRefs + 12, ref2 = fixture::kRefs + 24;
  // Several values miss the limit by one. Data length 29 ends at 285, past the map's start at 284;
  // map length 97 ends at 381 of 380. A data offset of 25 leaves 3 bytes for a 4-byte length, and
  // name offset 14 is 82 + 14 = 96, the map's end. A name length of 9 at map offset 87 would end
  // at 97.
  const Case cases[] = {
      {"data offset past the end", 0, 4, 400},
      {"data offset inside the header", 0, 4, 8},
      {"map offset past the end", 4, 4, 379},
      {"data length past the end", 8, 4, 0xFFFFFFFF},
      {"data overlapping the map", 8, 4, 29},
      {"map length past the end", 12, 4, 97},
      {"map length below its header", 12, 4, 20},
      {"type list offset past the map", fixture::kMapOffset + 24, 2, 0xFFF0},
      {"type list offset inside the map header", fixture::kMapOffset + 24, 2, 4},
      {"name list offset past the map", fixture::kMapOffset + 26, 2, 97},
      {"type count past the map", fixture::kTypeList, 2, 9},
      {"resource count past the map", fixture::kTypeList + 14, 2, 5},
      {"reference list past the map", fixture::kTypeList + 8, 2, 0xFF00},
      {"data offset past the data", ref0 + 6, 2, 25},
      {"data offset far past the data", ref0 + 5, 1, 0xFF},
      {"resource length past the data", fixture::kDataOffset, 4, 0x100},
      {"last resource length one too long", fixture::kDataOffset + 21, 4, 4},
      {"name offset past the map", ref1 + 2, 2, 14},
      {"name length past the map", fixture::kNames + 5, 1, 9},
      {"name offset at the map's end", ref2 + 2, 2, 0xFFFE},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = fixture::Fork();
    if (c.width == 1) image[c.offset] = uint8_t(c.value);
    if (c.width == 2) PutBE16(&image[c.offset], uint16_t(c.value));
    if (c.width == 4) PutBE32(&image[c.offset], c.value);
    Fork fork;
    EXPECT_EQ(rsrcfork::Parse(image.data(), image.size(), &fork), mapReadErr) << c.what;
    // A refused fork must leave no partly read types for the caller to use.
    EXPECT_TRUE(fork.types.empty()) << c.what;
  }
}

TEST(ResourceForkFormat, EmptyAndTruncatedForks) {
  Fork fork;
  // No bytes at all is reported as eofErr, unlike a fork that is cut short, so the loop below
  // starts at 1.
  EXPECT_EQ(rsrcfork::Parse(nullptr, 0, &fork), eofErr);
  std::vector<uint8_t> image = fixture::Fork();
  // Every shorter prefix is refused; none is read past its end (the
  // sanitizer build checks that).
  for (size_t n = 1; n < image.size(); ++n) {
    // The copy holds exactly n bytes, so a read past the cut leaves its allocation instead of
    // landing in the rest of the image.
    std::vector<uint8_t> prefix(image.begin(), image.begin() + long(n));
    EXPECT_EQ(rsrcfork::Parse(prefix.data(), prefix.size(), &fork), mapReadErr) << n;
  }
}

TEST(ResourceForkFormat, BuildRefusesWhatTheFormatCannotHold) {
  uint8_t reserved[rsrcfork::kReservedSize] = {};
  std::vector<uint8_t> big(0x1000000);  // the second resource would start past 24 bits
  rsrcfork::TypeData type;
  type.type = FourCC("DATA");
  // Both resources point at the same 16 MiB buffer. The second would start at 4 + 0x1000000 =
  // 0x1000004, above the 0xFFFFFF that a 3-byte offset can hold.
  for (int i = 0; i < 2; ++i) {
    rsrcfork::ResourceData r;
    r.id = ResID(i);
    r.data = big.data();
    r.length = big.size();
    type.resources.push_back(r);
  }
  std::vector<uint8_t> out;
  EXPECT_EQ(rsrcfork::Build(reserved, 0, {type}, &out), fsDataTooBigErr);
  // The second resource is dropped and the first shortened so that size no longer matters. What
  // remains is a 256-character name, one more than its length byte can state, and that gets a
  // different error.
  type.resources.resize(1);
  type.resources[0].length = 16;
  type.resources[0].hasName = true;
  type.resources[0].name.assign(256, 'x');
  EXPECT_EQ(rsrcfork::Build(reserved, 0, {type}, &out), paramErr);
}
