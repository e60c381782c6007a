// The allocation bitmap of a volume with more than 2^31 allocation blocks
// (8 TiB at 4 KiB a block): searches that start near its top still find
// the runs below. Its bitmap alone takes 256 MiB, twice over while loaded.
#include <gtest/gtest.h>

#include <vector>

#include "volumes/hfsmount/HFSAllocator.h"

namespace {

TEST(HFSAllocatorLarge, ASearchFromNearTheTopWrapsToTheRunsBelow) {
  constexpr UInt32 kHalf = 1u << 31;
  constexpr UInt32 kTotal = kHalf + 16;
  // Blocks below 2^31 free, the 16 above in use.
  std::vector<UInt8> map((UInt64(kTotal) + 7) / 8, 0);
  std::fill(map.begin() + kHalf / 8, map.end(), 0xFF);
  HFSAllocator a;
  a.Load(std::move(map), kTotal);
  ASSERT_EQ(a.CountFree(), kHalf);

  // From block 2^31 + 8, for 2^31 - 8 blocks: the search's end, start plus
  // count, is 2^32.
  std::vector<HFSExtent> runs;
  ASSERT_EQ(noErr, a.Allocate(kHalf - 8, kHalf + 8, true, nullptr, &runs));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].start, 0u);
  EXPECT_EQ(runs[0].count, kHalf - 8);
  EXPECT_EQ(a.CountFree(), 8u);
}

}  // namespace
