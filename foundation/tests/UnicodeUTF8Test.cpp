#include "foundation/UnicodeUTF8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

HFSUniStr255 Name(std::initializer_list<UniChar> units) {
  HFSUniStr255 n{};
  for (UniChar u : units) n.unicode[n.length++] = u;
  return n;
}

std::vector<UniChar> Units(const HFSUniStr255& n) { return std::vector<UniChar>(n.unicode, n.unicode + n.length); }

}  // namespace

TEST(UnicodeUTF8, EncodeWritesNulAsSymbolForNull) {
  HFSUniStr255 n = Name({0x41, 0x0000, 0x00E9, 0xD83D, 0xDE00});
  UInt8 buf[16];
  ByteCount count = 0;
  ASSERT_EQ(EncodeUTF8(&n, buf, sizeof buf, &count), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), count), "A\xE2\x90\x80\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(buf[count], 0);  // terminator, not counted
  HFSUniStr255 back;
  ASSERT_EQ(DecodeUTF8(buf, &back, count, 255), noErr);
  EXPECT_EQ(Units(back), Units(n));
}

TEST(UnicodeUTF8, EncodeStatuses) {
  struct {
    std::vector<UniChar> units;
    ByteCount size;
    OSStatus status;
    ByteCount written;
  } cases[] = {
      {{0xD800}, 8, kTextMalformedInputErr, 0},          // lone high surrogate at the end
      {{0x41, 0xD800, 0x42}, 8, kTextMalformedInputErr, 1},  // not followed by a low one
      {{0xDC00, 0xD800}, 8, kTextMalformedInputErr, 0},  // low before high
      {{0x41, 0x42}, 1, kTECOutputBufferFullStatus, 1},  // no byte left
      {{0x41, 0x00E9}, 2, kTECPartialCharErr, 1},        // the sequence does not fit whole
      {{0x41, 0x0000}, 3, kTECPartialCharErr, 1},
      {{}, 0, noErr, 0},
  };
  for (const auto& c : cases) {
    HFSUniStr255 n{};
    for (UniChar u : c.units) n.unicode[n.length++] = u;
    std::vector<UInt8> buf(c.size + 1, 0xEE);
    ByteCount written = 99;
    EXPECT_EQ(EncodeUTF8(&n, buf.data(), c.size, &written), c.status);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(buf[c.size], 0xEE);  // never past the buffer
  }
}

TEST(UnicodeUTF8, DecodeRejectsMalformedWithoutReadingPastTheEnd) {
  struct {
    std::string bytes;
    OSStatus status;
    UInt16 units;
  } cases[] = {
      {"\xC0\x80", kTextMalformedInputErr, 0},           // overlong NUL
      {"\xC1\xBF", kTextMalformedInputErr, 0},
      {"a\xE0\x80\x80", kTextMalformedInputErr, 1},      // overlong three-byte form
      {"\xF0\x80\x80\x80", kTextMalformedInputErr, 0},   // overlong four-byte form
      {"\xF4\x90\x80\x80", kTextMalformedInputErr, 0},   // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", kTextMalformedInputErr, 0},
      {"ab\x80", kTextMalformedInputErr, 2},             // stray continuation byte
      {"\xC3(", kTextMalformedInputErr, 0},              // bad continuation byte
      {"x\xC3", kTextMalformedInputErr, 1},              // missing byte at the end of the count
      {"\xE2\x90", kTextMalformedInputErr, 0},
      {"\xF0\x9F\x98", kTextMalformedInputErr, 0},
      {"\xF0\x9F\x98\x80", noErr, 2},
  };
  for (const auto& c : cases) {
    // Exactly the counted bytes on the heap, so a read past them is caught by the sanitizers.
    std::vector<UInt8> bytes(c.bytes.begin(), c.bytes.end());
    UInt8* heap = new UInt8[bytes.size()];
    std::memcpy(heap, bytes.data(), bytes.size());
    HFSUniStr255 out;
    out.length = 77;
    EXPECT_EQ(DecodeUTF8(heap, &out, bytes.size(), 255), c.status) << c.bytes;
    EXPECT_EQ(out.length, c.units) << c.bytes;
    delete[] heap;
  }
  // Zero-terminated input: a zero inside a sequence is malformed and ends the read.
  const UInt8 terminated[] = {'o', 'k', 0xE2, 0x90, 0x00, 0xAA};
  HFSUniStr255 out;
  EXPECT_EQ(DecodeUTF8(terminated, &out, 0, 255), kTextMalformedInputErr);
  EXPECT_EQ(out.length, 2);
  const UInt8 stop[] = {'a', 0x00, 'b'};
  EXPECT_EQ(DecodeUTF8(stop, &out, 3, 255), noErr);
  EXPECT_EQ(out.length, 1);
}

TEST(UnicodeUTF8, DecodeLimits) {
  HFSUniStr255 out;
  const UInt8 ab[] = {'A', 'B'};
  EXPECT_EQ(DecodeUTF8(ab, &out, 2, 1), kTECOutputBufferFullStatus);
  EXPECT_EQ(Units(out), std::vector<UniChar>({'A'}));
  const UInt8 pair[] = {'A', 0xF0, 0x9F, 0x98, 0x80};
  EXPECT_EQ(DecodeUTF8(pair, &out, 5, 2), kTECOutputBufferFullStatus);  // no room for both halves
  EXPECT_EQ(out.length, 1);
  const UInt8 nul[] = {'A', 0xE2, 0x90, 0x80};
  EXPECT_EQ(DecodeUTF8(nul, &out, 4, 255), noErr);
  EXPECT_EQ(Units(out), std::vector<UniChar>({0x41, 0x0000}));
  // An empty counted or length-prefixed text is empty, never "up to a zero byte".
  const UInt8 empty[] = {0, 'x', 'y'};
  out.length = 9;
  EXPECT_EQ(UTF8PascalStringToUnicode(empty, &out, 255), noErr);
  EXPECT_EQ(out.length, 0);
  UInt8 counted[8] = {};
  out.length = 9;
  EXPECT_EQ(UTF8CountedToUnicode(counted, &out, 255), noErr);
  EXPECT_EQ(out.length, 0);
}

TEST(UnicodeUTF8, PascalAndCountedForms) {
  HFSUniStr255 n = Name({'c', 'a', 'f', 0x00E9});
  Str255 p;
  ASSERT_EQ(UnicodeToUTF8PascalString(&n, p, 255), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 6), "\x05" "caf\xC3\xA9");
  EXPECT_EQ(UnicodeToUTF8PascalString(&n, p, 4), kTECPartialCharErr);
  EXPECT_EQ(p[0], 3);
  HFSUniStr255 back;
  ASSERT_EQ(UTF8PascalStringToUnicode(reinterpret_cast<const UInt8*>("\x05" "caf\xC3\xA9"), &back, 255), noErr);
  EXPECT_EQ(Units(back), Units(n));
  UInt8 counted[16];
  ASSERT_EQ(UnicodeToUTF8Counted(&n, counted, 14), noErr);
  UInt16 len;
  std::memcpy(&len, counted, 2);
  EXPECT_EQ(len, 5);
  ASSERT_EQ(UTF8CountedToUnicode(counted, &back, 255), noErr);
  EXPECT_EQ(Units(back), Units(n));
}

TEST(UnicodeUTF8, TruncateNeverSplitsACharacter) {
  const UInt8 src[] = {3, 0xC3, 0xA9, 'x'};
  Str255 out;
  TruncateUTF8PascalString(src, out, 1);
  EXPECT_EQ(out[0], 0);
  TruncateUTF8PascalString(src, out, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "\x02\xC3\xA9");
  TruncateUTF8PascalString(src, out, 200);
  EXPECT_EQ(out[0], 3);
}
