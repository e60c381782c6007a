// The partition map and driver descriptor writers and the readers that
// bound what a damaged block claims.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/PartitionMapFormat.h"

namespace {

std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

TEST(PartitionMapFormat, AnEntryAsWrittenReadsBack) {
  std::vector<UInt8> entry(kMapEntrySize + 8, 0xEE);
  BuildMapEntry(entry.data(), 3, 64, 2048, kPMStatusValid | kPMStatusAllocated);
  const std::string longName(40, 'n');
  SetMapEntryName(entry.data(), longName.data(), longName.size());
  SetMapEntryType(entry.data(), "Apple_HFS", 9);

  EXPECT_TRUE(IsMapEntry(entry.data()));
  EXPECT_EQ(GetBE16(entry.data()), 0x504D);  // 'PM' at byte 0
  EXPECT_EQ(MapEntryCount(entry.data()), 3u);
  EXPECT_EQ(GetPartitionStart(entry.data()), 64u);
  EXPECT_EQ(MapEntryBlockCount(entry.data()), 2048u);
  EXPECT_EQ(GetBE32(entry.data() + 84), 2048u);  // the data area covers the partition
  EXPECT_EQ(GetBE32(entry.data() + 88), 0x3u);
  Str255 text;
  MapEntryName(entry.data(), text);
  EXPECT_EQ(Text(text), std::string(32, 'n'));  // cut to the field
  MapEntryType(entry.data(), text);
  EXPECT_EQ(Text(text), "Apple_HFS");
  // The rest of the entry is cleared, the bytes after it untouched.
  EXPECT_EQ(entry[200], 0);
  EXPECT_EQ(entry[kMapEntrySize], 0xEE);
  EXPECT_FALSE(MapEntryHasSetData(entry.data()));

  // A type is equal as a whole, never as a prefix.
  EXPECT_TRUE(MapEntryTypeIs(entry.data(), "Apple_HFS"));
  EXPECT_FALSE(MapEntryTypeIs(entry.data(), "Apple_HF"));
  EXPECT_FALSE(MapEntryTypeIs(entry.data(), "Apple_HFSX"));
  const std::string full(32, 't');
  SetMapEntryType(entry.data(), full.data(), full.size());
  EXPECT_TRUE(MapEntryTypeIs(entry.data(), full.c_str()));
  EXPECT_FALSE(MapEntryTypeIs(entry.data(), (full + "t").c_str()));
}

TEST(PartitionMapFormat, DriverDescriptorsStayInsideTheirBlock) {
  std::vector<UInt8> block0(600, 0xEE);
  BuildDriverDescriptor(block0.data(), 512, 512, 100000);
  EXPECT_TRUE(IsDriverDescriptor(block0.data()));
  EXPECT_EQ(GetBE16(block0.data()), 0x4552);  // 'ER' at byte 0
  EXPECT_EQ(DriverDescriptorBlockSize(block0.data()), 512);
  EXPECT_EQ(GetBE32(block0.data() + 4), 100000u);
  EXPECT_EQ(block0[512], 0xEE);  // nothing written past the block

  ASSERT_TRUE(AddDriverDescriptor(block0.data(), 512, 64, 16, kDriverTypeATA));
  EXPECT_EQ(DriverDescriptorCount(block0.data(), 512), 1u);
  const UInt8* driver = DriverDescriptorAt(block0.data(), 0);
  EXPECT_EQ(driver, block0.data() + 18);
  EXPECT_EQ(DriverStartBlock(driver), 64u);
  EXPECT_EQ(DriverBlockCount(driver), 16);
  EXPECT_EQ(DriverType(driver), kDriverTypeATA);

  // 61 descriptors fill a 512-byte block; one more is refused, count kept.
  for (UInt32 i = 1; i < 61; ++i) ASSERT_TRUE(AddDriverDescriptor(block0.data(), 512, i, 1, kDriverTypeSCSI)) << i;
  EXPECT_FALSE(AddDriverDescriptor(block0.data(), 512, 99, 1, kDriverTypeSCSI));
  EXPECT_EQ(GetBE16(block0.data() + 16), 61);
  EXPECT_EQ(block0[512], 0xEE);

  // A damaged count is cut to what the block holds.
  PutBE16(block0.data() + 16, 0xFFFF);
  EXPECT_EQ(DriverDescriptorCount(block0.data(), 512), 61u);
  EXPECT_EQ(DriverDescriptorCount(block0.data(), 2048), 253u);
  EXPECT_EQ(DriverDescriptorCount(block0.data(), 10), 0u);
}

}  // namespace
