// The byte-range rule over a medium of whole blocks: the right bytes land
// at the buffer's start, the whole blocks inside a range move in one call
// straight into the caller's memory, only the edges go through the scratch
// block, the medium's end shortens the answer and a failing read stops it
// with its errno.
#include <errno.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/posix/BlockRange.h"

namespace {

constexpr uint64_t kUnit = 16;

struct Medium {
  std::vector<unsigned char> bytes;
  uint64_t failAt = UINT64_MAX;  // a read that touches this byte fails
  std::vector<std::string> calls;

  ssize_t operator()(uint64_t at, void* into, size_t count) {
    EXPECT_EQ(at % kUnit, 0u);
    EXPECT_EQ(count % kUnit, 0u);
    calls.push_back(std::to_string(at) + "+" + std::to_string(count));
    if (failAt >= at && failAt < at + count) {
      errno = EIO;
      return -1;
    }
    if (at >= bytes.size()) return 0;
    size_t n = std::min<size_t>(count, bytes.size() - at);
    std::copy(bytes.begin() + at, bytes.begin() + at + n, static_cast<unsigned char*>(into));
    return ssize_t(n);
  }
};

Medium MediumOf(size_t blocks) {
  Medium m;
  for (size_t i = 0; i < blocks * kUnit; ++i) m.bytes.push_back(static_cast<unsigned char>(i * 7 + 1));
  return m;
}

TEST(BlockRange, EdgesThroughTheScratchBlockAndTheRestInOneCall) {
  struct Case {
    const char* what;
    uint64_t offset;
    size_t count;
    size_t moved;
    std::vector<std::string> calls;
  } cases[] = {
      {"aligned whole blocks", 32, 48, 48, {"32+48"}},
      {"inside one block", 35, 6, 6, {"32+16"}},
      {"shorter than a block at its start", 48, 5, 5, {"48+16"}},
      {"head, whole blocks, tail", 20, 50, 50, {"16+16", "32+32", "64+16"}},
      {"head and tail only", 30, 10, 10, {"16+16", "32+16"}},
      {"through the medium's end", 120, 40, 8, {"112+16", "128+32"}},
      {"whole blocks through the end", 96, 64, 32, {"96+64"}},
      {"at the end", 128, 16, 0, {"128+16"}},
      {"nothing", 5, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Medium m = MediumOf(8);
    std::vector<unsigned char> scratch, out(c.count + 4, 0xEE);
    BlockRangeRead r = ReadBlockRange(c.offset, out.data(), c.count, kUnit, scratch, std::ref(m));
    EXPECT_EQ(r.moved, c.moved);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(m.calls, c.calls);
    for (size_t i = 0; i < r.moved; ++i) ASSERT_EQ(out[i], m.bytes[c.offset + i]) << i;
    EXPECT_EQ(out[r.moved], 0xEE);
  }
}

TEST(BlockRange, AFailingReadStopsTheRangeWithItsErrno) {
  struct Case {
    const char* what;
    uint64_t failAt;
    size_t moved;
  } cases[] = {
      {"the head", 18, 0},
      {"the whole blocks", 40, 12},
      {"the tail", 70, 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Medium m = MediumOf(8);
    m.failAt = c.failAt;
    std::vector<unsigned char> scratch, out(50);
    BlockRangeRead r = ReadBlockRange(20, out.data(), out.size(), kUnit, scratch, std::ref(m));
    EXPECT_EQ(r.moved, c.moved);
    EXPECT_EQ(r.error, EIO);
  }
}

}  // namespace
