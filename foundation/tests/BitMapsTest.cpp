/*
 * Checks the bit map functions in three ways: on small literal maps, on random maps compared with
 * a std::vector<bool> model, and at the top of the 32-bit range of bit numbers. A random round
 * builds a model, stores it as bytes, calls the function under test and compares its answer or the
 * resulting bytes with the model. The range and search tests place those bytes against pages
 * without access, so the functions may touch just the bytes that hold their range. The generators
 * have fixed seeds, so a failing round comes back on the next run.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "foundation/BitMaps.h"

namespace {

// A block of data pages between two inaccessible pages, so that a read or a
// write one byte outside the bytes of a range faults at once (with or
// without sanitizers).
class GuardedBlock {
 public:
  explicit GuardedBlock(size_t dataPages) : fPage(size_t(sysconf(_SC_PAGE_SIZE))) {
    // With two data pages of 4096 bytes the mapping is 16384 bytes long: begin() lies at offset
    // 4096, end() at 12288. The destructor unmaps the guard pages along with the data.
    fSize = (dataPages + 2) * fPage;
    void* p = mmap(nullptr, fSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    fBase = static_cast<uint8_t*>(p);
    // The whole mapping starts without access and just the middle is opened, so the first and the
    // last page stay guards.
    mprotect(fBase + fPage, dataPages * fPage, PROT_READ | PROT_WRITE);
  }
  ~GuardedBlock() { munmap(fBase, fSize); }
  uint8_t* begin() const { return fBase + fPage; }
  uint8_t* end() const { return fBase + fSize - fPage; }
  size_t page() const { return fPage; }

 private:
  size_t fPage;
  size_t fSize;
  uint8_t* fBase;
};

// Bits of a map made of runs: long runs of ones or zeros that cross byte and
// word edges, broken now and then by random bytes.
std::vector<bool> RandomRuns(std::mt19937& rng, size_t bits) {
  std::vector<bool> v;
  bool value = rng() & 1;
  while (v.size() < bits) {
    switch (rng() % 4) {
      case 0:  // short run
        v.insert(v.end(), 1 + rng() % 9, value);
        break;
      case 1:
      case 2:  // long run
        v.insert(v.end(), 1 + rng() % 300, value);
        break;
      default:  // noise
        for (int i = 0; i < 16; ++i) v.push_back(rng() & 1);
    }
    // The value flips after noise too, so the next run is not tied to how the noise ended. The
    // last piece may overshoot the wanted size; the resize below cuts it.
    value = !value;
  }
  v.resize(bits);
  return v;
}

// The bytes firstByte ... of a model map, placed at `at`.
void Store(const std::vector<bool>& model, size_t firstByte, size_t byteCount, uint8_t* at) {
  // Bit n lives in byte n / 8 under the mask 0x80 >> (n % 8), so bit 0 is the high bit of byte 0.
  // With firstByte 2, at[0] receives bits 16 to 23. Bits past the model's end are stored as zeros.
  for (size_t i = 0; i < byteCount; ++i) {
    uint8_t b = 0;
    for (size_t k = 0; k < 8; ++k) {
      size_t bit = (firstByte + i) * 8 + k;
      if (bit < model.size() && model[bit]) b |= uint8_t(0x80 >> k);
    }
    at[i] = b;
  }
}

std::optional<UInt32> ModelFirst(const std::vector<bool>& m, size_t start, size_t end, bool value) {
  // The forward range is half open: start is tested, end is not.
  for (size_t n = start; n < end; ++n)
    if (m[n] == value) return UInt32(n);
  return std::nullopt;
}

std::optional<UInt32> ModelLast(const std::vector<bool>& m, size_t from, bool value) {
  // Tests from itself first and bit 0 last. The decrement sits in the condition because n is
  // unsigned and could not go below zero to end the loop.
  for (size_t n = from + 1; n-- > 0;)
    if (m[n] == value) return UInt32(n);
  return std::nullopt;
}

// A search's answer as an optional bit number.
template <typename Search, typename... Args>
std::optional<UInt32> Answer(Search search, Args... args) {
  // The preset value is far above the bit numbers of the random maps, so a search that returns
  // true without storing its answer fails the comparison.
  UInt32 bit = 0xDEADBEEF;
  if (!search(args..., &bit)) return std::nullopt;
  return bit;
}

// Maps of bytes written as literals, e.g. Map({0xFF, 0x7F}).
std::vector<uint8_t> Map(std::initializer_list<uint8_t> bytes) { return bytes; }

}  // namespace

TEST(BitMaps, SmallCases) {
  UInt32 bit = 99;
  auto m = Map({0xFF, 0x7F});
  // Bit 8 is the one clear bit. The forward search takes an exclusive end and then the start, so
  // end 16 finds it and end 8 does not; the backward search takes its first bit inclusively.
  EXPECT_TRUE(FindFirstClearBit(m.data(), 16, 0, &bit));
  EXPECT_EQ(bit, 8u);
  EXPECT_FALSE(FindFirstClearBit(m.data(), 8, 0, &bit));
  EXPECT_TRUE(FindLastClearBit(m.data(), 15, &bit));
  EXPECT_EQ(bit, 8u);
  EXPECT_FALSE(FindLastClearBit(m.data(), 7, &bit));

  m = Map({0x00, 0x01});
  EXPECT_TRUE(FindFirstSetBit(m.data(), 16, 3, &bit));
  EXPECT_EQ(bit, 15u);
  EXPECT_FALSE(FindLastSetBit(m.data(), 14, &bit));

  // The backward search tests byte 0 too.
  m = Map({0x7F});
  EXPECT_TRUE(FindLastSetBit(m.data(), 7, &bit));
  EXPECT_EQ(bit, 7u);
  EXPECT_TRUE(FindLastClearBit(m.data(), 7, &bit));
  EXPECT_EQ(bit, 0u);
  // Bit 0 is the one clear bit of 80, so the backward search must pass nine full bytes and still
  // look into the first.
  m = Map({0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_TRUE(FindLastClearBit(m.data(), 79, &bit));
  EXPECT_EQ(bit, 0u);

  m = Map({0x00, 0x00});
  // The arguments are first bit and count, not an end: bits 3 to 12 are the low five bits of byte
  // 0 (0x1F) and the high five of byte 1 (0xF8).
  SetBitRange(m.data(), 3, 10);
  EXPECT_EQ(m, Map({0x1F, 0xF8}));
  m = Map({0xFF, 0xFF});
  ClearBitRange(m.data(), 3, 10);
  EXPECT_EQ(m, Map({0xE0, 0x07}));

  m = Map({0xFF, 0xFF});
  EXPECT_EQ(CountSetBits(m.data(), 3, 10), 10u);
  EXPECT_EQ(CountSetBits(m.data(), 2, 3), 3u);
  EXPECT_EQ(CountSetBits(m.data(), 0, 0), 0u);

  m = Map({0x00});
  // The answer is the bit's value before the call. Bit 5 has the mask 0x80 >> 5 = 0x04.
  EXPECT_FALSE(TestAndSetBit(m.data(), 5));
  EXPECT_EQ(m[0], 0x04);
  EXPECT_TRUE(TestAndSetBit(m.data(), 5));
  EXPECT_TRUE(TestAndClearBit(m.data(), 5));
  EXPECT_FALSE(TestAndClearBit(m.data(), 5));
  EXPECT_EQ(m[0], 0x00);

  auto a = Map({0xF0, 0xF0}), b = Map({0xFF, 0x0F}), d = Map({0x00, 0xFF});
  CombineBitMaps(a.data(), b.data(), 12, kBitMapXor, d.data());
  EXPECT_EQ(d, Map({0x0F, 0xFF}));

  // Empty forward ranges do not read the map.
  EXPECT_FALSE(FindFirstSetBit(nullptr, 40, 40, &bit));
  // A start beyond the end counts as empty as well.
  EXPECT_FALSE(FindFirstClearBit(nullptr, 40, 41, &bit));
}

// Count and the four searches against a model, on random maps whose range
// bytes sit flush against an inaccessible page on one side and then the other.
TEST(BitMaps, SearchAndCountMatchModelWithinRangeBytes) {
  std::mt19937 rng(1234);
  GuardedBlock block(2);
  const size_t maxBits = 1200 * 8;
  for (int round = 0; round < 4000; ++round) {
    auto model = RandomRuns(rng, maxBits);
    // start is below 4800 and the length at most 4799, so end stays within the 9600 bits. Every
    // seventh round is cut to one bit and an empty range is widened to one, as end - 1 is needed
    // for the byte count. Bits 6 to 16 give (17 - 1) / 8 - 0 + 1 = 3 bytes.
    size_t start = rng() % (maxBits / 2);
    size_t end = start + rng() % (round % 3 == 0 ? 200 : maxBits / 2);
    if (round % 7 == 0) end = start + 1;
    if (end == start) ++end;
    const size_t firstByte = start / 8, byteCount = (end - 1) / 8 - firstByte + 1;
    for (bool flushHigh : {false, true}) {
      uint8_t* at = flushHigh ? block.end() - byteCount : block.begin();
      // Keeps the pointer made by at - firstByte inside the mapping: it may reach back into the
      // lower guard page, but not past its start.
      ASSERT_LE(firstByte, block.page());
      Store(model, firstByte, byteCount, at);
      // The address byte 0 of the whole map would have. The functions thus get true bit numbers,
      // while just the bytes of the range are stored.
      const uint8_t* map = at - firstByte;
      size_t expectedCount = std::count(model.begin() + start, model.begin() + end, true);
      ASSERT_EQ(CountSetBits(map, UInt32(start), UInt32(end - start)), expectedCount)
          << start << ".." << end;
      ASSERT_EQ(Answer(FindFirstSetBit, map, UInt32(end), UInt32(start)),
                ModelFirst(model, start, end, true))
          << start << ".." << end;
      ASSERT_EQ(Answer(FindFirstClearBit, map, UInt32(end), UInt32(start)),
                ModelFirst(model, start, end, false))
          << start << ".." << end;
    }
    // The backward searches read bytes 0 ... end / 8.
    const size_t lastBytes = (end - 1) / 8 + 1;
    // These searches may run down to bit 0, so the map is stored from byte 0 on instead of from
    // the range's first byte.
    for (bool flushHigh : {false, true}) {
      uint8_t* at = flushHigh ? block.end() - lastBytes : block.begin();
      Store(model, 0, lastBytes, at);
      ASSERT_EQ(Answer(FindLastSetBit, at, UInt32(end - 1)), ModelLast(model, end - 1, true))
          << end - 1;
      ASSERT_EQ(Answer(FindLastClearBit, at, UInt32(end - 1)),
                ModelLast(model, end - 1, false))
          << end - 1;
    }
  }
}

TEST(BitMaps, RangeSetAndClearMatchModelWithinRangeBytes) {
  std::mt19937 rng(99);
  GuardedBlock block(2);
  const size_t maxBits = 1000 * 8;
  for (int round = 0; round < 3000; ++round) {
    auto model = RandomRuns(rng, maxBits);
    size_t first = rng() % (maxBits / 2);
    // Odd rounds use 1 to 40 bits, which often start and end in the same or neighbouring bytes;
    // even rounds use up to 4000.
    size_t count = 1 + rng() % (round % 2 ? 40 : maxBits / 2);
    const size_t firstByte = first / 8, byteCount = (first + count - 1) / 8 - firstByte + 1;
    bool set = rng() & 1;
    for (bool flushHigh : {false, true}) {
      uint8_t* at = flushHigh ? block.end() - byteCount : block.begin();
      Store(model, firstByte, byteCount, at);
      uint8_t* map = at - firstByte;
      if (set)
        SetBitRange(map, UInt32(first), UInt32(count));
      else
        ClearBitRange(map, UInt32(first), UInt32(count));
      auto expected = model;
      std::fill(expected.begin() + first, expected.begin() + first + count, set);
      std::vector<uint8_t> want(byteCount);
      Store(expected, firstByte, byteCount, want.data());
      // Whole bytes are compared, so the bits beside the range in its first and last byte must
      // have kept their values.
      ASSERT_EQ(std::vector<uint8_t>(at, at + byteCount), want) << first << "+" << count;
    }
  }
  // Count 0 touches nothing.
  SetBitRange(nullptr, 17, 0);
  ClearBitRange(nullptr, 17, 0);
}

TEST(BitMaps, CombineMatchesModelAndKeepsTailBits) {
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    size_t count = 1 + rng() % 1500;
    size_t bytes = (count + 7) / 8;
    // The models cover whole bytes, so the bits between count and the byte's end have known
    // values: count 12 leaves four of them.
    auto ma = RandomRuns(rng, bytes * 8), mb = RandomRuns(rng, bytes * 8), md = RandomRuns(rng, bytes * 8);
    // Exact-size allocations: sanitizers see any byte beyond the count's.
    std::unique_ptr<uint8_t[]> a(new uint8_t[bytes]), b(new uint8_t[bytes]), d(new uint8_t[bytes]);
    Store(ma, 0, bytes, a.get());
    Store(mb, 0, bytes, b.get());
    Store(md, 0, bytes, d.get());
    UInt8 op = UInt8(rng() % 4);
    bool inPlace = round % 5 == 0;  // destination is the first source
    uint8_t* dest = inPlace ? a.get() : d.get();
    // What the destination held before the call. In place that is the first source, whose bytes
    // are overwritten, so the expectation comes from the model.
    const auto& keep = inPlace ? ma : md;
    CombineBitMaps(a.get(), b.get(), UInt32(count), op, dest);
    for (size_t n = 0; n < bytes * 8; ++n) {
      bool x = ma[n], y = mb[n];
      bool want = n >= count        ? bool(keep[n])
                  : op == kBitMapAnd ? (x && y)
                  : op == kBitMapOr  ? (x || y)
                  : op == kBitMapXor ? (x != y)
                                     : (x && !y);
      ASSERT_EQ(TestBit(dest, UInt32(n)), want) << "op " << int(op) << " bit " << n << " of " << count;
    }
  }
}

// Bit numbers up to 2^32 - 1: the top of a 512 MiB map (only its last pages
// are accessible, the rest is reserved address space).
TEST(BitMaps, BitNumbersNearTwoToTheThirtyTwo) {
  const size_t page = size_t(sysconf(_SC_PAGE_SIZE));
  const size_t mapBytes = size_t(1) << 29;
  // 2^29 bytes hold 2^32 bits. The extra page stays without access and catches a step past the
  // last bit.
  void* p = mmap(nullptr, mapBytes + page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) GTEST_SKIP() << "no 512 MiB of address space";
  uint8_t* map = static_cast<uint8_t*>(p);
  uint8_t* top = map + mapBytes - 2 * page;
  ASSERT_EQ(mprotect(top, 2 * page, PROT_READ | PROT_WRITE), 0);
  const UInt32 topFirst = UInt32((mapBytes - 2 * page) * 8);  // first accessible bit

  // A range ending exactly at bit 2^32.
  SetBitRange(map, 0xFFFFFFF0u, 16);
  EXPECT_EQ(top[2 * page - 2], 0xFF);
  EXPECT_EQ(top[2 * page - 1], 0xFF);
  EXPECT_EQ(top[2 * page - 3], 0x00);
  EXPECT_EQ(CountSetBits(map, 0xFFFFFFE0u, 32), 16u);
  UInt32 bit = 0;
  // The end is exclusive and has 32 bits, so this search stops before the last bit. It starts at
  // topFirst because the pages below cannot be read.
  EXPECT_TRUE(FindFirstSetBit(map, 0xFFFFFFFFu, topFirst, &bit));
  EXPECT_EQ(bit, 0xFFFFFFF0u);
  EXPECT_TRUE(FindLastClearBit(map, 0xFFFFFFFFu, &bit));
  EXPECT_EQ(bit, 0xFFFFFFEFu);
  EXPECT_TRUE(TestBit(map, 0xFFFFFFFFu));
  // Leaves bits 0xFFFFFFF0 to 0xFFFFFFF7 set, which the two searches below rely on.
  ClearBitRange(map, 0xFFFFFFF8u, 8);
  EXPECT_TRUE(FindLastSetBit(map, 0xFFFFFFFFu, &bit));
  EXPECT_EQ(bit, 0xFFFFFFF7u);
  EXPECT_FALSE(FindFirstClearBit(map, 0xFFFFFFF8u, 0xFFFFFFF0u, &bit));
  munmap(p, mapBytes + page);
}
