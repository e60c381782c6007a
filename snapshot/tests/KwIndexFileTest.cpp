// The snapshot index file on a host folder: creation, the header rules of
// Open (usable, newer, replaced, empty, short), the daily switch on the
// suite's clock, the location record and placement near the volume's end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/toolbox/Clock.h"
#include "snapshot/KwIndexFile.h"
#include "snapshot/tests/SnapshotTestSupport.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/ZVolume.h"

namespace {

using snaptest::SpecIn;
// The top bit is set, so a date handled as signed would show, and adding a day still does not wrap
// 32 bits.
constexpr UInt32 kNow = 0xD0000000;

// One file goes by two names: path for direct host calls, spec for the code under test. The clock
// stands at kNow until a test advances it, so dates can be compared exactly.
class IndexFile : public ::testing::Test {
 protected:
  void SetUp() override {
    DriveClock(true);
    SetDrivenDateTime(kNow);
    path = dir / "Halvik KW Index";
    spec = SpecIn(dir.path(), "Halvik KW Index");
  }
  // The driven clock is not a member of the fixture; if it were not given back, it would carry
  // over into later tests of the same program.
  void TearDown() override { DriveClock(false); }

  // The date 1234 differs from kNow, and slot 3 from a fresh header's 4, so contents that Open
  // kept cannot be mistaken for ones it rewrote. The version is put in by hand, big-endian at
  // offset 4.
  std::vector<UInt8> Header(UInt32 version, OSType type, UInt32 slot = 3) {
    KwIndexHeader h;
    h.MakeFresh(type, 1234);
    PutBE32(h.Bytes() + 4, version);
    h.SetCurrentSlot(slot);
    h.SetSlotLocation(3, 77, 88);
    return std::vector<UInt8>(h.Bytes(), h.Bytes() + KwIndexHeader::kSize);
  }
  // Compares length and bytes with a header made at kNow. Once the clock has moved on, a match
  // also shows that the file was not written again.
  bool IsFresh(const std::vector<UInt8>& bytes) {
    KwIndexHeader fresh;
    fresh.MakeFresh('IXtp', kNow);
    return bytes == std::vector<UInt8>(fresh.Bytes(), fresh.Bytes() + KwIndexHeader::kSize);
  }

  testsupport::TempDir dir;
  std::string path;
  FSSpec spec;
};

TEST_F(IndexFile, CreateWritesAHiddenFreshFile) {
  KwIndexFile index(spec);
  EXPECT_FALSE(index.Exists());
  ASSERT_EQ(index.Create(0), noErr);
  EXPECT_TRUE(index.Exists());
  EXPECT_TRUE(IsFresh(testsupport::ReadFile(path)));
  FInfo info;
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  EXPECT_EQ(info.fdType, OSType('IXtp'));
  EXPECT_EQ(info.fdCreator, OSType('RWkv'));
  EXPECT_TRUE(info.fdFlags & kIsInvisible);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  if (geteuid() == 0) {
    EXPECT_EQ(st.st_uid, 0u);
  }
}

// The stat comes after the object is gone, so neither building nor destroying it may create the
// file.
TEST_F(IndexFile, BuildingTheObjectLeavesTheDiskAlone) {
  { KwIndexFile index(spec); }
  struct stat st;
  EXPECT_NE(::stat(path.c_str(), &st), 0);
}

// A newer version is refused with -7 and kept, and an empty file gives eofErr and stays empty. An
// older version, a wrong type or foreign bytes give way to a fresh header, even if the file holds
// a single byte.
TEST_F(IndexFile, OpenRulesByContents) {
  struct Case {
    const char* what;
    std::vector<UInt8> contents;
    OSErr result;
    bool rewritten;  // a fresh header replaced the contents
  } cases[] = {
      {"current version", Header(0x5001, 'IXtp'), noErr, false},
      {"newer version", Header(0x5002, 'IXtp'), -7, false},
      {"much newer version", Header(0x6000, 'IXtp'), -7, false},
      {"old version", Header(0x5000, 'IXtp'), noErr, true},
      {"volume file type", Header(0x5001, 'VStp'), noErr, true},
      {"foreign bytes", std::vector<UInt8>(100, 0x41), noErr, true},
      {"one byte", std::vector<UInt8>(1, 0x41), noErr, true},
      {"99 bytes", std::vector<UInt8>(99, 0x41), noErr, true},
      {"empty", {}, eofErr, false},
  };
  for (const Case& c : cases) {
    testsupport::WriteFile(path, c.contents);
    KwIndexFile index(spec);
    EXPECT_EQ(index.Open(), c.result) << c.what;
    const std::vector<UInt8> after = testsupport::ReadFile(path);
    if (c.rewritten) {
      EXPECT_TRUE(IsFresh(after)) << c.what;
      EXPECT_EQ(index.GetCurrentSlot(), 4u) << c.what;
    } else {
      EXPECT_EQ(after, c.contents) << c.what;
    }
    EXPECT_FALSE(index.GetFile()->IsOpen()) << c.what;
  }
}

TEST_F(IndexFile, OpenCreatesAMissingFile) {
  KwIndexFile index(spec);
  ASSERT_EQ(index.Open(), noErr);
  EXPECT_TRUE(IsFresh(testsupport::ReadFile(path)));
}

TEST_F(IndexFile, AShortUsableHeaderLeavesNoOldBytesBehind) {
  testsupport::WriteFile(path, Header(0x5001, 'IXtp', 3));
  KwIndexFile index(spec);
  ASSERT_EQ(index.Open(), noErr);
  EXPECT_EQ(index.GetHeader().GetSlotVolumeSector(3), 77u);
  // The same object reads a file that holds only the first 32 bytes.
  std::vector<UInt8> shortHeader = Header(0x5001, 'IXtp', 4);
  // The cut falls right behind the current slot at offset 28. Slot 4 is therefore read, while the
  // location of slot 3 at offset 32 is missing and must not stay 77 from the first Open.
  shortHeader.resize(32);
  testsupport::WriteFile(path, shortHeader);
  ASSERT_EQ(index.Open(), noErr);
  EXPECT_EQ(index.GetCurrentSlot(), 4u);
  for (UInt32 i = 32; i < KwIndexHeader::kSize; ++i) EXPECT_EQ(index.GetHeader().Bytes()[i], 0) << i;
}

TEST_F(IndexFile, SwitchesOnlyWhenTheLastSwitchIsMoreThanADayOld) {
  KwIndexFile index(spec);
  ASSERT_EQ(index.Create(0), noErr);
  ASSERT_EQ(index.Open(), noErr);
  // This changes the header in memory. An age of exactly 86400 seconds is not yet more than a day,
  // so neither a switch nor a write follows.
  index.GetHeader().SetSwitchDate(kNow - 86400);
  ASSERT_EQ(index.SwitchSlotIfOlder(86400), noErr);
  EXPECT_EQ(index.GetCurrentSlot(), 4u);
  EXPECT_TRUE(IsFresh(testsupport::ReadFile(path)));  // nothing written

  // Sixty ticks are one second, so the age becomes 86401. The slot goes from 4 to 3, and this time
  // the header is written, with its own date renewed too.
  AdvanceTicks(60);
  ASSERT_EQ(index.SwitchSlotIfOlder(86400), noErr);
  EXPECT_EQ(index.GetCurrentSlot(), 3u);
  EXPECT_EQ(index.GetHeader().GetSwitchDate(), kNow + 1);
  KwIndexFile reread(spec);
  ASSERT_EQ(reread.Open(), noErr);
  EXPECT_EQ(reread.GetCurrentSlot(), 3u);
  EXPECT_EQ(reread.GetHeader().GetHeaderDate(), kNow + 1);
}

TEST_F(IndexFile, RecordVolumeFileFillsTheCurrentSlotAndMaySwitch) {
  KwIndexFile index(spec);
  ASSERT_EQ(index.Create(0), noErr);
  ASSERT_EQ(index.Open(), noErr);
  index.RecordVolumeFile(1000, 2000);
  EXPECT_EQ(index.GetHeader().GetSlotVolumeSector(4), 1000u);
  EXPECT_EQ(index.GetHeader().GetSlotDeviceSector(4), 2000u);
  EXPECT_EQ(index.GetCurrentSlot(), 4u);
  EXPECT_TRUE(IsFresh(testsupport::ReadFile(path)));  // the caller writes

  // The age is now 86401 seconds. The location goes into slot 4 first and the switch to 3 follows;
  // in the other order it would land in slot 3.
  AdvanceTicks(60 * 86401);
  index.RecordVolumeFile(1001, 2001);
  EXPECT_EQ(index.GetHeader().GetSlotVolumeSector(4), 1001u);
  EXPECT_EQ(index.GetCurrentSlot(), 3u);
  EXPECT_EQ(index.GetHeader().GetSwitchDate(), kNow + 86401);
}

TEST_F(IndexFile, ALocationPast32BitSectorsIsRecordedAsNotKnown) {
  // Cut to 32 bits, 2^32 + 5000 would send a reader to sector 5000.
  struct Case {
    // The two sectors are judged apart: in the second case the volume sector 5000 is kept while
    // the device sector becomes 0. 0xFFFFFFFF is the largest value stored as it is.
    UInt64 volumeSector, deviceSector;
    UInt32 storedVolume, storedDevice;
  } cases[] = {
      {0xFFFFFFFFull, 0xFFFFFFFFull, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {5000, 0x100000000ull + 5000, 5000, 0},
      {0x100000000ull + 5000, 0x100000000ull + 9000, 0, 0},
  };
  for (const Case& c : cases) {
    KwIndexFile index(spec);
    ASSERT_EQ(index.Create(0), noErr);
    ASSERT_EQ(index.Open(), noErr);
    index.RecordVolumeFile(c.volumeSector, c.deviceSector);
    EXPECT_EQ(index.GetHeader().GetSlotVolumeSector(4), c.storedVolume) << c.volumeSector;
    EXPECT_EQ(index.GetHeader().GetSlotDeviceSector(4), c.storedDevice) << c.deviceSector;
    ::unlink(path.c_str());
  }
}

// A volume that answers only its geometry.
class GeometryVolume : public ZVolume {
 public:
  GeometryVolume(UInt32 blockSize, UInt32 totalBlocks) : fBlockSize(blockSize), fTotalBlocks(totalBlocks) {}
  bool IsHFSPlus() override { return true; }
  OSErr GetGeometry(UInt32* blockSize, UInt64* firstSector, UInt32* totalBlocks, UInt32* freeBlocks) override {
    *blockSize = fBlockSize;
    *firstSector = 0;
    *totalBlocks = fTotalBlocks;
    if (freeBlocks) *freeBlocks = 0;
    return noErr;
  }

 private:
  UInt32 fBlockSize, fTotalBlocks;
};

// At 100 blocks the position stays 0. With 101 it is 101 - 10 = 91 blocks, or 372736 bytes. The
// last volume is 4 GiB, and its position of 4294926336 no longer fits a signed 32-bit number.
TEST_F(IndexFile, PlacedTenBlocksBeforeTheVolumeEnd) {
  struct Case {
    UInt32 blocks;
    UInt64 position;
  } cases[] = {{100, 0}, {101, 91 * 4096ull}, {0x100000, (0x100000ull - 10) * 4096}};
  for (const Case& c : cases) {
    GeometryVolume* volume = new GeometryVolume(4096, c.blocks);
    KwIndexFile index(spec);
    EXPECT_EQ(index.PlaceNearVolumeEnd(volume), noErr);
    EXPECT_EQ(index.GetFile()->GetPreallocationPosition(), c.position) << c.blocks;
    volume->Release();
  }
}

}  // namespace
