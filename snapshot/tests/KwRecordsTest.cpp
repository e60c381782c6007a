// The snapshot file records: big-endian fields at their offsets, the daily
// slot toggle, the saved-entry bitmap, the extent tables of both layouts,
// and the reader's acceptance of index headers.
#include <gtest/gtest.h>

#include <vector>

#include "snapshot/KwIndexHeader.h"
#include "snapshot/KwVolumeHeader.h"

namespace {

TEST(KwIndexHeader, FreshHeaderIsBigEndianAtItsOffsets) {
  KwIndexHeader h;
  h.MakeFresh('IXtp', 0xC0DE1234);
  const UInt8* b = h.Bytes();
  // These 32 bytes end with the current slot, 4. The comparison below stops at a fixed 32, so the
  // table must keep that length.
  const UInt8 expectStart[] = {'K', 'W', '0', '5', 0, 0, 0x50, 0x01, 'I', 'X', 't', 'p', 0xC0, 0xDE, 0x12, 0x34,
                               0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 4};
  EXPECT_EQ(std::vector<UInt8>(b, b + sizeof expectStart), std::vector<UInt8>(expectStart, expectStart + 32));
  EXPECT_EQ(GetBE32(b + 48), 0xC0DE1234u);  // switch date = creation
  // Past the start, everything but the switch date is zero, so a fresh header names no location
  // for either slot.
  for (UInt32 i = 32; i < KwIndexHeader::kSize; ++i)
    if (i < 48 || i >= 52) {
      EXPECT_EQ(b[i], 0) << i;
    }
}

// Slot 3 has its volume sector at offset 32 and its device sector at 36, slot 4 at 40 and 44.
// Toggling leads from 3 to 4, and from the other values tried to 3, so the bad numbers 5 and 0 end
// in a valid slot.
TEST(KwIndexHeader, SlotsAndToggle) {
  KwIndexHeader h;
  h.MakeFresh('IXtp', 1);
  h.SetSlotLocation(3, 0x11, 0x22);
  h.SetSlotLocation(4, 0x33, 0x44);
  EXPECT_EQ(GetBE32(h.Bytes() + 32), 0x11u);
  EXPECT_EQ(GetBE32(h.Bytes() + 36), 0x22u);
  EXPECT_EQ(GetBE32(h.Bytes() + 40), 0x33u);
  EXPECT_EQ(GetBE32(h.Bytes() + 44), 0x44u);
  struct Case {
    UInt32 from, to;
  } cases[] = {{3, 4}, {4, 3}, {5, 3}, {0, 3}};
  for (const Case& c : cases) {
    h.SetCurrentSlot(c.from);
    h.ToggleSlot();
    EXPECT_EQ(h.GetCurrentSlot(), c.to) << c.from;
  }
}

// One field of a fresh header is overwritten per case, so a refusal can come from that field
// alone. The reader takes versions from 0x4000 to 0x6003, a wider range than Open of the index
// file, which replaces 0x5000 and refuses 0x5002.
TEST(KwIndexHeader, ReaderAcceptance) {
  struct Case {
    const char* what;
    UInt32 offset, value;
    bool accepted;
  } cases[] = {
      {"fresh", 0, 'KW05', true},        {"KW04", 0, 'KW04', true},       {"KW06", 0, 'KW06', true},
      {"KW07", 0, 'KW07', false},        {"version 0x4000", 4, 0x4000, true}, {"version 0x3FFF", 4, 0x3FFF, false},
      {"version 0x6003", 4, 0x6003, true}, {"version 0x6004", 4, 0x6004, false}, {"volume type", 8, 'VStp', false},
      {"flag 2", 16, 2, true},           {"flag 3", 16, 3, false},        {"enabled 0", 20, 0, false},
      {"slot 3", 28, 3, true},           {"slot 5", 28, 5, false},
  };
  for (const Case& c : cases) {
    KwIndexHeader h;
    h.MakeFresh('IXtp', 1);
    PutBE32(h.Bytes() + c.offset, c.value);
    EXPECT_EQ(h.IsAcceptableToReader(), c.accepted) << c.what;
  }
}

TEST(KwVolumeHeader, RunsDatesAndKindAtTheirOffsets) {
  KwVolumeHeader h;
  // Offset 208 is 72 + 17 * 8: the runs begin at 72 and take eight bytes, first sector before
  // count.
  h.SetRun(kRunHFSPlusCatalogNodes, KwSectorRun{0x01020304, 0x05060708});
  EXPECT_EQ(GetBE32(h.Bytes() + 208), 0x01020304u);
  EXPECT_EQ(GetBE32(h.Bytes() + 212), 0x05060708u);
  h.SetKind(1);
  EXPECT_EQ(h.Bytes()[44], 1);
  h.SetSaveStartDate(7);
  h.SetSaveFinishDate(9);
  h.SetExtents({{5, 6}});
  h.SetDeviceSector(0xAABBCCDD);
  h.ClearSaveState();
  // Only the finish date, the bitmap and the runs go.
  EXPECT_EQ(h.GetSaveStartDate(), 7u);
  EXPECT_EQ(h.GetSaveFinishDate(), 0u);
  EXPECT_TRUE(h.GetRun(kRunHFSPlusCatalogNodes).IsEmpty());
  EXPECT_EQ(h.GetExtentCount(), 1u);
  EXPECT_EQ(h.GetDeviceSector(), 0xAABBCCDDu);
  EXPECT_EQ(h.Bytes()[44], 1);
}

// Entry n is in byte 56 + n / 8 under the mask 0x80 >> (n % 8), so entry 9 gives byte 57 and 0x40.
// Entry 128 would fall in byte 72, where the runs begin, so it must be dropped.
TEST(KwVolumeHeader, SavedEntryBitmapIsMostSignificantBitFirst) {
  KwVolumeHeader h;
  h.MarkEntrySaved(0);
  h.MarkEntrySaved(9);
  h.MarkEntrySaved(127);
  h.MarkEntrySaved(128);  // beyond the bitmap: ignored
  EXPECT_EQ(h.Bytes()[56], 0x80);
  EXPECT_EQ(h.Bytes()[57], 0x40);
  EXPECT_EQ(h.Bytes()[71], 0x01);
  EXPECT_EQ(h.Bytes()[72], 0x00);  // the first run is untouched
  EXPECT_TRUE(h.IsEntrySaved(9));
  EXPECT_FALSE(h.IsEntrySaved(8));
  EXPECT_FALSE(h.IsEntrySaved(128));
}

TEST(KwVolumeHeader, ExtentTableHoldsNinetySix) {
  for (UInt32 n : {0u, 1u, 96u, 97u}) {
    std::vector<KwExtent> extents;
    // Block counts start at 1, so the last extent kept has a count equal to the table's length.
    // The 97th is cut off without an error, since 256 + 96 * 8 = 1024 is the end of the header.
    for (UInt32 i = 0; i < n; ++i) extents.push_back({i * 10, i + 1});
    KwVolumeHeader h;
    h.SetVersion(KwVolumeHeader::kVersion);
    h.SetExtents(extents);
    std::vector<KwExtent> back;
    ASSERT_TRUE(h.GetExtents(&back));
    ASSERT_EQ(back.size(), std::min<size_t>(n, 96)) << n;
    if (n > 0) {
      EXPECT_EQ(GetBE32(h.Bytes() + 256 + 8 * (back.size() - 1)), back.back().firstBlock);
      EXPECT_EQ(back.back().blockCount, UInt32(back.size()));
    }
  }
}

TEST(KwVolumeHeader, OlderLayoutExtentTable) {
  KwVolumeHeader h;
  // The version picks the layout. With 0x6002 the count is a 16-bit field at 156, the extents
  // start at 158, and 100 of them are allowed.
  h.SetVersion(0x6002);
  PutBE16(h.Bytes() + 156, 2);
  PutBE32(h.Bytes() + 158, 100);
  PutBE32(h.Bytes() + 162, 4);
  PutBE32(h.Bytes() + 166, 300);
  PutBE32(h.Bytes() + 170, 8);
  std::vector<KwExtent> back;
  ASSERT_TRUE(h.GetExtents(&back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].firstBlock, 300u);
  EXPECT_EQ(back[1].blockCount, 8u);
  PutBE16(h.Bytes() + 156, 100);
  EXPECT_TRUE(h.GetExtents(&back));
  PutBE16(h.Bytes() + 156, 101);
  EXPECT_FALSE(h.GetExtents(&back));
  // The same bytes are now read by the newer layout, with a 32-bit count at 252. A stored count of
  // 97 is refused, whereas SetExtents cuts a longer list to 96.
  h.SetVersion(0x6003);
  PutBE32(h.Bytes() + 252, 97);
  EXPECT_FALSE(h.GetExtents(&back));
}

}  // namespace
