// Extent lists of both forms and their holders: growth, records with and
// without their unused descriptors, coalescing, conversion, failures that
// leave a list as it was, and counts a form cannot hold.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ZLargeExtentListRef.h"
#include "storage/btree/ZSmallExtentListRef.h"

namespace {

// Start and count pairs in 32-bit fields, wide enough for either form, so one expected list can be
// compared with a small and a large list alike.
typedef std::vector<std::pair<UInt32, UInt32>> ExtentPairs;

// Reads a small list into pairs after tying the handle's size to the stored count: a 2-byte count
// and 4 bytes a pair, so two pairs need exactly 10 bytes. EXPECT is used because ASSERT cannot
// appear in a function that returns a value.
ExtentPairs CheckedSmallRuns(Handle list) {
  ExtentPairs out;
  EXPECT_EQ(GetHandleSize(list), Size(2 + 4 * GetSmallExtentCount(list)));
  for (UInt32 i = 0; i < GetSmallExtentCount(list); i++)
    out.push_back({GetSmallExtents(list)[i].startBlock, GetSmallExtents(list)[i].blockCount});
  return out;
}

// The large form has a 4-byte count and 8 bytes a pair, so two pairs make 20 bytes. A list whose
// count was raised without growing the handle, or the reverse, fails here in whichever test reads
// it.
ExtentPairs CheckedLargeRuns(Handle list) {
  ExtentPairs out;
  EXPECT_EQ(GetHandleSize(list), Size(4 + 8 * GetLargeExtentCount(list)));
  for (UInt32 i = 0; i < GetLargeExtentCount(list); i++)
    out.push_back({GetLargeExtents(list)[i].startBlock, GetLargeExtents(list)[i].blockCount});
  return out;
}

TEST(ExtentLists, AppendingRecordsKeepsOrUnusedDescriptorsSkips) {
  ZSmallExtentListRef small;
  // (5, 2), (0, 0), (9, 4): the used third descriptor after the gap stays.
  UInt8 record[kHFSExtentRecordSize] = {};
  const HFSExtentDescriptor gap[kHFSExtentRecordCount] = {{5, 2}, {0, 0}, {9, 4}};
  EncodeHFSExtentRecord(gap, record);
  ASSERT_EQ(AppendSmallExtentRecord(small, record, false), noErr);
  EXPECT_EQ(CheckedSmallRuns(small), (ExtentPairs{{5, 2}, {9, 4}}));
  // With true the unused middle descriptor is kept, so this record adds three pairs to the two
  // already there; with false it would add two.
  ASSERT_EQ(AppendSmallExtentRecord(small, record, true), noErr);
  EXPECT_EQ(CheckedSmallRuns(small), (ExtentPairs{{5, 2}, {9, 4}, {5, 2}, {0, 0}, {9, 4}}));
  // Nothing to append: the list is left alone.
  const UInt8 unused[kHFSExtentRecordSize] = {};
  ASSERT_EQ(AppendSmallExtentRecord(small, unused, false), noErr);
  EXPECT_EQ(GetSmallExtentCount(small), 5);

  ZLargeExtentListRef large;
  UInt8 plus[kHFSPlusExtentRecordSize] = {};
  HFSPlusExtentDescriptor every[kHFSPlusExtentRecordCount];
  // Only the even slots are filled: i = 0 gives (100000, 1) and i = 2 gives (300000, 3). The slots
  // between them must count as unused and drop out. Starts above 65535 also show that the large
  // form does not cut them to 16 bits.
  for (UInt32 i = 0; i < kHFSPlusExtentRecordCount; i += 2) every[i] = {100000u * (i + 1), i + 1};
  EncodeHFSPlusExtentRecord(every, plus);
  ASSERT_EQ(AppendLargeExtentRecord(large, plus, false), noErr);
  EXPECT_EQ(CheckedLargeRuns(large), (ExtentPairs{{100000, 1}, {300000, 3}, {500000, 5}, {700000, 7}}));
  // The run ends at 0xFFFFFFF0 + 0x10, which is 2^32 and wraps to 0 in 32 bits. Appending must
  // store the pair unchanged all the same.
  ASSERT_EQ(AppendLargeExtent(large, 0xFFFFFFF0u, 0x10), noErr);
  EXPECT_EQ(CheckedLargeRuns(large).back(), (std::pair<UInt32, UInt32>{0xFFFFFFF0u, 0x10}));
  // A small pair is passed as one 32-bit word with the start in the high half and the count in the
  // low half, so 0x00070003 is start 7, count 3.
  ASSERT_EQ(AppendSmallExtent(small, 0x00070003), noErr);
  EXPECT_EQ(CheckedSmallRuns(small).back(), (std::pair<UInt32, UInt32>{7, 3}));
}

TEST(ExtentLists, CoalescingMergesRunsThatFollowEachOther) {
  struct Case {
    ExtentPairs in, out;
  };
  // Two runs merge when the first one's start plus count equals the next start. In the first case
  // 10 + 5 = 15 and 15 + 3 = 18, so three runs become (10, 10), which ends at 20 and leaves (30,
  // 1) alone. The last case has a gap before and after the pair that merges.
  const Case cases[] = {
      {{{10, 5}, {15, 3}, {18, 2}, {30, 1}}, {{10, 10}, {30, 1}}},
      {{}, {}},
      {{{4, 4}}, {{4, 4}}},
      {{{1, 1}, {3, 1}, {4, 1}, {6, 1}}, {{1, 1}, {3, 2}, {6, 1}}},
  };
  for (const Case& c : cases) {
    ZSmallExtentListRef small;
    ZLargeExtentListRef large;
    for (const auto& p : c.in) {
      ASSERT_EQ(AppendSmallExtent(small, (p.first << 16) | p.second), noErr);
      ASSERT_EQ(AppendLargeExtent(large, p.first, p.second), noErr);
    }
    ASSERT_EQ(CoalesceSmallExtentList(small), noErr);
    ASSERT_EQ(CoalesceLargeExtentList(large), noErr);
    EXPECT_EQ(CheckedSmallRuns(small), c.out);
    EXPECT_EQ(CheckedLargeRuns(large), c.out);
  }
  // A merged count that would not fit the pair's width stays two pairs.
  ZSmallExtentListRef small;
  // The runs do touch, since 0 + 0xFFF0 is the second start, so only the width can keep them
  // apart: 0xFFF0 + 0x20 is 0x10010, more than 16 bits hold.
  ASSERT_EQ(AppendSmallExtent(small, (0u << 16) | 0xFFF0), noErr);
  ASSERT_EQ(AppendSmallExtent(small, (0xFFF0u << 16) | 0x20), noErr);
  ASSERT_EQ(CoalesceSmallExtentList(small), noErr);
  EXPECT_EQ(GetSmallExtentCount(small), 2);
  ZLargeExtentListRef large;
  // The same at 32 bits: 0xFFFFFFF0 + 0x20 is 0x100000010, and a wrapped sum would leave a run of
  // only 0x10 blocks.
  ASSERT_EQ(AppendLargeExtent(large, 0, 0xFFFFFFF0u), noErr);
  ASSERT_EQ(AppendLargeExtent(large, 0xFFFFFFF0u, 0x20), noErr);
  ASSERT_EQ(CoalesceLargeExtentList(large), noErr);
  EXPECT_EQ(GetLargeExtentCount(large), 2u);
}

TEST(ExtentLists, ConversionBetweenTheForms) {
  ZSmallExtentListRef small;
  ZLargeExtentListRef large;
  // Neither value fits 16 bits. The conversion reports noErr and keeps the low halves, 0x2345 and
  // 2, so a caller that cares about wide values has to look at them before converting.
  ASSERT_EQ(AppendLargeExtent(large, 0x12345, 0x10002), noErr);
  ASSERT_EQ(AppendLargeExtent(large, 7, 8), noErr);
  ASSERT_EQ(LargeToSmallExtentList(large, small), noErr);
  EXPECT_EQ(CheckedSmallRuns(small), (ExtentPairs{{0x2345, 2}, {7, 8}}));
  ZLargeExtentListRef back;
  ASSERT_EQ(SmallToLargeExtentList(small, back), noErr);
  EXPECT_EQ(CheckedLargeRuns(back), CheckedSmallRuns(small));
  // More pairs than the HFS form can count.
  ASSERT_EQ(SetLargeExtentListCount(large, 70000), noErr);
  // 70000 pairs exceed the 65535 a 16-bit count can hold. The refusal must come before the target
  // is touched, so it keeps its two pairs from the earlier conversion.
  EXPECT_EQ(LargeToSmallExtentList(large, small), paramErr);
  EXPECT_EQ(GetSmallExtentCount(small), 2);
  // An emptied list still has its handle, cut down to the 4-byte count.
  EmptyLargeExtentList(large);
  EXPECT_EQ(GetLargeExtentCount(large), 0u);
  EXPECT_EQ(GetHandleSize(large), 4);
}

TEST(ExtentLists, AFailedResizeLeavesTheListAsItWas) {
  ZLargeExtentListRef large;
  ASSERT_EQ(AppendLargeExtent(large, 1, 2), noErr);
  // A countdown of 1 makes the next memory request fail, and 0 switches the failures off again so
  // that the rest of the test can allocate.
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(AppendLargeExtent(large, 3, 4), memFullErr);
  SetMemoryFailureCountdown(0);
  EXPECT_EQ(CheckedLargeRuns(large), (ExtentPairs{{1, 2}}));
  Handle list = nullptr;
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(NewSmallExtentList(&list, 3), memFullErr);
  SetMemoryFailureCountdown(0);
  EXPECT_EQ(list, nullptr);
  ASSERT_EQ(NewSmallExtentList(&list, 3), noErr);
  EXPECT_EQ(GetSmallExtentCount(list), 3);
  // Three pairs take 2 + 3 * 4 = 14 bytes. No holder owns this list, so the test disposes of it
  // itself.
  EXPECT_EQ(GetHandleSize(list), 14);
  DisposeHandle(list);
  // The HFS form's count is 16-bit.
  ZSmallExtentListRef small;
  ASSERT_EQ(SetSmallExtentListCount(small, 0xFFFF), noErr);
  // One more pair would need a count of 0x10000, which wraps to 0 in 16 bits; the append must
  // refuse and leave the count alone.
  EXPECT_EQ(AppendSmallExtent(small, 1), paramErr);
  EXPECT_EQ(GetSmallExtentCount(small), 0xFFFF);
}

TEST(ExtentListHolders, DisposeWhatTheyHoldAndHandItOver) {
  // Handles are counted relative to this value, so any that were alive before the test do not
  // matter.
  const long before = LiveHandleCount();
  {
    ZSmallExtentListRef small;
    ZLargeExtentListRef large;
    EXPECT_EQ(LiveHandleCount(), before + 2);
    EXPECT_EQ(GetSmallExtentCount(small), 0);
    EXPECT_EQ(GetLargeExtentCount(large), 0u);
    Handle other;
    ASSERT_EQ(NewLargeExtentList(&other, 1), noErr);
    // With the new list there are three live handles; Assign disposes of the one the holder had
    // and takes over the new one, which brings the number back to two.
    large.Assign(other);  // the first list goes
    EXPECT_EQ(LiveHandleCount(), before + 2);
    // Disposing first and storing afterwards would leave the holder with a dead handle here, so
    // assigning the list it already holds must do nothing.
    large.Assign(other);  // the same list stays
    EXPECT_EQ(large.Get(), other);
    // Take gives up ownership without disposing: the holder is left null, the live count stays the
    // same and the caller now has to dispose of the handle. At the end of the block only the large
    // holder still has a list to free.
    Handle taken = small.Take();
    EXPECT_EQ(small.Get(), nullptr);
    EXPECT_EQ(LiveHandleCount(), before + 2);
    DisposeHandle(taken);
  }
  EXPECT_EQ(LiveHandleCount(), before);
  SetMemoryFailureCountdown(1);
  try {
    // A constructor has no result to return, so a failed allocation arrives as an exception
    // carrying the error code. No handle may be left behind by the attempt.
    ZLargeExtentListRef failing;
    ADD_FAILURE() << "a holder without a list was made";
  } catch (const ToolboxException& e) {
    EXPECT_EQ(e.GetErrorCode(), memFullErr);
  }
  SetMemoryFailureCountdown(0);
  EXPECT_EQ(LiveHandleCount(), before);
}

}  // namespace
