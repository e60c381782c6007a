// The in-memory allocation bitmap on random maps, against a bit-by-bit
// reading of the same bytes: counts and free runs, and what an allocation
// may take (only free blocks, exactly as many as asked, nothing on failure).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "volumes/hfsmount/HFSAllocator.h"

namespace {

bool Used(const std::vector<UInt8>& map, UInt32 total, UInt32 block) {
  return block >= total || (map[block >> 3] & (0x80 >> (block & 7))) != 0;
}

UInt32 FreeRun(const std::vector<UInt8>& map, UInt32 total, UInt32 block, UInt32 limit) {
  UInt32 n = 0;
  while (n < limit && !Used(map, total, block + n)) ++n;
  return n;
}

// Maps of every shape that matters to word-wise scans: sizes around byte
// and 64-bit word edges, mostly used, mostly free, and long runs of each.
struct MapCase {
  UInt32 total;
  int freePercent;
  UInt32 runLength;  // bits come in runs of about this length
};
const MapCase kMaps[] = {{1, 50, 1},     {7, 50, 1},     {8, 30, 2},      {9, 70, 3},     {63, 50, 5},
                         {64, 90, 20},   {65, 10, 4},    {200, 50, 9},    {1031, 80, 40}, {1031, 20, 70},
                         {4099, 95, 300}, {4099, 5, 2}};

std::vector<UInt8> RandomMap(const MapCase& c, std::mt19937* random) {
  std::vector<UInt8> map((c.total + 7) / 8, 0);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<UInt32> length(1, 2 * c.runLength);
  for (UInt32 b = 0; b < c.total;) {
    bool used = percent(*random) >= c.freePercent;
    for (UInt32 n = length(*random); n > 0 && b < c.total; --n, ++b)
      if (used) map[b >> 3] |= UInt8(0x80 >> (b & 7));
  }
  // Bits past the end are set, as a loaded bitmap's padding may be.
  for (UInt32 b = c.total; b < map.size() * 8; ++b) map[b >> 3] |= UInt8(0x80 >> (b & 7));
  return map;
}

TEST(HFSAllocator, CountsAndFreeRunsMatchTheBits) {
  std::mt19937 random(20);
  for (const MapCase& c : kMaps) {
    for (int round = 0; round < 4; ++round) {
      std::vector<UInt8> map = RandomMap(c, &random);
      HFSAllocator a;
      a.Load(map, c.total);
      UInt32 free = 0;
      for (UInt32 b = 0; b < c.total; ++b) free += Used(map, c.total, b) ? 0 : 1;
      EXPECT_EQ(free, a.CountFree()) << c.total;
      for (UInt32 b = 0; b < c.total + 3; ++b) {
        ASSERT_EQ(Used(map, c.total, b), a.IsUsed(b)) << c.total << " block " << b;
        for (UInt32 limit : {0u, 1u, 7u, 64u, 130u, c.total})
          ASSERT_EQ(FreeRun(map, c.total, b, limit), a.FreeRunAt(b, limit))
              << c.total << " block " << b << " limit " << limit;
      }
    }
  }
}

TEST(HFSAllocator, MarkingStopsAtTheLastBlock) {
  HFSAllocator a;
  a.Load(std::vector<UInt8>(3, 0), 21);
  a.MarkUsed(5, 11);  // across two byte edges
  EXPECT_EQ(std::vector<UInt8>({0x07, 0xFF, 0x00}), std::vector<UInt8>(a.Bytes(), a.Bytes() + 3));
  a.MarkUsed(18, 100);  // the padding past block 20 stays clear
  EXPECT_EQ(0x38, a.Bytes()[2]);
  a.MarkFree(6, 14);
  EXPECT_EQ(std::vector<UInt8>({0x04, 0x00, 0x08}), std::vector<UInt8>(a.Bytes(), a.Bytes() + 3));
  EXPECT_EQ(19u, a.CountFree());
}

// The first block b at or after `from`, going round once, where `count`
// free blocks start.
bool FirstFit(const std::vector<UInt8>& map, UInt32 total, UInt32 count, UInt32 from, UInt32* start) {
  if (from >= total) from = 0;
  for (UInt32 i = 0; i < total; ++i) {
    UInt32 b = (from + i) % total;
    if (FreeRun(map, total, b, count) == count) {
      *start = b;
      return true;
    }
  }
  return false;
}

TEST(HFSAllocator, AllocationsTakeOnlyFreeBlocksAndAllOrNothing) {
  std::mt19937 random(7);
  for (const MapCase& c : kMaps) {
    for (int round = 0; round < 40; ++round) {
      const std::vector<UInt8> before = RandomMap(c, &random);
      HFSAllocator a;
      a.Load(before, c.total);
      const UInt32 freeBefore = a.CountFree();
      const bool contiguous = round % 2 == 0;
      const UInt32 count = std::uniform_int_distribution<UInt32>(1, c.total)(random) / (round % 4 < 2 ? 8 : 1) + 1;
      const UInt32 near = std::uniform_int_distribution<UInt32>(0, c.total + 1)(random);
      UInt32 exactBlock = std::uniform_int_distribution<UInt32>(0, c.total - 1)(random);
      const UInt32* exact = round % 3 == 0 ? &exactBlock : nullptr;
      const std::string what = std::to_string(c.total) + " blocks, count " + std::to_string(count) + " near " +
                               std::to_string(near) + (contiguous ? " contiguous" : "") +
                               (exact ? " exact " + std::to_string(exactBlock) : "");

      std::vector<HFSExtent> runs = {{9999, 1}};  // kept in front
      UInt32 fit = 0;
      const bool fits = FirstFit(before, c.total, count, near, &fit);
      const bool possible = contiguous ? fits : freeBefore >= count;
      OSErr err = a.Allocate(count, near, contiguous, exact, &runs);
      if (count > c.total || !possible) {
        EXPECT_EQ(dskFulErr, err) << what;
        EXPECT_EQ(1u, runs.size()) << what;
        EXPECT_EQ(before, std::vector<UInt8>(a.Bytes(), a.Bytes() + a.ByteCount())) << what;
        continue;
      }
      ASSERT_EQ(noErr, err) << what;
      ASSERT_GE(runs.size(), 2u) << what;
      EXPECT_EQ(9999u, runs[0].start);
      std::vector<UInt8> expected = before;
      UInt32 taken = 0;
      for (size_t i = 1; i < runs.size(); ++i) {
        for (UInt32 b = runs[i].start; b < runs[i].start + runs[i].count; ++b) {
          ASSERT_FALSE(Used(expected, c.total, b)) << what << ": block " << b << " taken twice or in use";
          expected[b >> 3] |= UInt8(0x80 >> (b & 7));
        }
        taken += runs[i].count;
      }
      EXPECT_EQ(count, taken) << what;
      EXPECT_EQ(expected, std::vector<UInt8>(a.Bytes(), a.Bytes() + a.ByteCount())) << what;
      EXPECT_EQ(freeBefore - count, a.CountFree()) << what;
      if (contiguous) {
        ASSERT_EQ(2u, runs.size()) << what;
        // Where the exact start cannot give the whole run, the first fit from `near` on.
        if (!(exact && FreeRun(before, c.total, *exact, count) == count)) {
          EXPECT_EQ(fit, runs[1].start) << what;
        }
      } else if (exact && !Used(before, c.total, *exact)) {
        EXPECT_EQ(*exact, runs[1].start) << what;
      } else if (!exact && !Used(before, c.total, near)) {
        EXPECT_EQ(near, runs[1].start) << what;
      }
    }
  }
}

}  // namespace
