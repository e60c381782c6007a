// The tool on mounted volumes: the three hidden files placed where the
// index and the two volume files belong, what is saved per volume (block
// 0, the map, the driver partition, each format's structures) read back
// through the file's own extent table, the daily switch of slots, and the
// per-volume errors that stop or do not stop a run.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "BTreeFormat.h"
#include "Clock.h"
#include "Files.h"
#include "SnapshotTestSupport.h"
#include "SnapwardenDisks.h"
#include "SnapwardenTestSupport.h"
#include "SnapwardenTool.h"
#include "VolumeSnapshot.h"

namespace {

using namespace disktest;
using namespace toolltest;

constexpr UInt32 kPlusSectors = 65536;  // 32 MB
constexpr UInt32 kHFSSectors = 16384;   // 8 MB

// Files and folders through the File Manager, so that the trees hold more
// than a fresh volume's.
void Populate(FSVolumeRefNum vRefNum, int files) {
  FSRef root;
  ASSERT_EQ(FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root), noErr);
  FSRef folder;
  const UniChar folderName[] = {'D', 'o', 'c', 's'};
  ASSERT_EQ(FSCreateDirectoryUnicode(&root, 4, folderName, kFSCatInfoNone, nullptr, &folder, nullptr, nullptr),
            noErr);
  for (int i = 0; i < files; ++i) {
    std::string name = "File " + std::to_string(i);
    std::vector<UniChar> unicode(name.begin(), name.end());
    FSRef file;
    ASSERT_EQ(FSCreateFileUnicode(i % 2 ? &folder : &root, unicode.size(), unicode.data(), kFSCatInfoNone, nullptr,
                                  &file, nullptr),
              noErr);
  }
}

class SnapshotRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsRoot()) GTEST_SKIP() << "the tool runs as root";
    ASSERT_TRUE(InstallSuite(root.path()));
    ResetSnapshotLog();
    SetSnapshotLogSink(&sink);
    image = dir / "disk.img";
  }
  void TearDown() override {
    SetSnapshotLogSink(nullptr);
    ResetSnapshotLog();
  }
  std::vector<std::string> LinesFor(const std::string& volume) {
    std::vector<std::string> lines;
    const std::string tail = " '" + volume + "'.";
    for (const std::string& line : sink.lines)
      if (line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        lines.push_back(line.substr(0, line.size() - tail.size()));
    return lines;
  }

  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"snapwarden"};
  RecordingSink sink;
  std::string image;
};

TEST_F(SnapshotRun, EachVolumeGetsItsThreeHiddenFilesAndAFinishedSnapshot) {
  const std::vector<PartitionPlace> places =
      MakeDisk(image, {{"Data", HFSVolumeKind::kHFSPlus, kPlusSectors, {}}, {"Old", HFSVolumeKind::kHFS, kHFSSectors, {}}},
               true);
  {
    AttachedDisk disk(image);
    ASSERT_TRUE(disk.ok());
    Populate(VolumeNamed("Data"), 300);
    Populate(VolumeNamed("Old"), 120);
    ASSERT_EQ(RunTool({"Snapwarden"}), 0);
  }
  const std::vector<std::string> plusSteps = {
      "Creating Halvik KW Index on", "Creating Halvik KW Volume on", "Creating Halvik KW Volume 2 on",
      "Beginning volume snapshot on", "Saving low level disk info for", "Saving HFS Plus information for",
      "Finished saving"};
  EXPECT_EQ(LinesFor("Data"), plusSteps);
  std::vector<std::string> hfsSteps = plusSteps;
  hfsSteps[5] = "Saving HFS information for";
  EXPECT_EQ(LinesFor("Old"), hfsSteps);

  for (const PartitionPlace& place : places) {
    SCOPED_TRACE(place.name);
    const std::vector<UInt8> bytes = PartitionBytes(image, place);
    ImageVolume volume(bytes);
    ASSERT_NE(volume.get(), nullptr);
    EXPECT_EQ(volume.CheckTrees(), noErr);
    UInt32 blockSize = 0, totalBlocks = 0;
    UInt64 firstSector = 0;
    ASSERT_EQ(volume->GetGeometry(&blockSize, &firstSector, &totalBlocks, nullptr), noErr);

    ImageVolume::FileFacts index = volume.RootFile(kKwIndexFileName);
    ImageVolume::FileFacts first = volume.RootFile(kKwVolumeFileName);
    ImageVolume::FileFacts second = volume.RootFile(kKwVolumeFile2Name);
    for (const ImageVolume::FileFacts* f : {&index, &first, &second}) {
      ASSERT_TRUE(f->found);
      EXPECT_EQ(f->creator, OSType('RWkv'));
      EXPECT_TRUE(f->finderFlags & kIsInvisible);
      ASSERT_FALSE(f->extents.empty());
    }
    EXPECT_EQ(index.type, OSType('IXtp'));
    EXPECT_EQ(first.type, OSType('VStp'));
    EXPECT_EQ(second.type, OSType('VStp'));
    EXPECT_EQ(index.logicalSize, 100u);
    EXPECT_EQ(first.logicalSize, 102400u);  // created, never saved yet
    // Placed: the index ten blocks before the end, the volume files a third
    // and two thirds in (HFS counts from its first allocation block).
    const UInt32 skew = volume->IsHFSPlus() ? 0 : UInt32((firstSector * 512 + blockSize - 1) / blockSize);
    EXPECT_EQ(index.extents[0].firstBlock, totalBlocks - 10 - skew);
    EXPECT_EQ(first.extents[0].firstBlock, totalBlocks / 3 - skew);
    EXPECT_EQ(second.extents[0].firstBlock, 2 * (totalBlocks / 3) - skew);

    // The first snapshot goes to slot 4, "Halvik KW Volume 2".
    SavedVolumeFile saved(bytes, second);
    ASSERT_TRUE(saved.ok());
    const KwVolumeHeader& h = saved.reader()->GetHeader();
    EXPECT_TRUE(h.IsCurrentLayout('VStp'));
    EXPECT_NE(h.GetSaveFinishDate(), 0u);
    EXPECT_GE(h.GetSaveFinishDate(), h.GetSaveStartDate());
    EXPECT_EQ(h.GetKind(), volume->IsHFSPlus() ? 1 : 0);
    EXPECT_EQ(h.GetBlockSize(), blockSize);
    EXPECT_EQ(h.GetTotalBlocks(), totalBlocks);
    EXPECT_EQ(h.GetDeviceSector(), place.startSector + h.GetVolumeSector());
    EXPECT_EQ(UInt64(h.GetExtentCount()), second.extents.size());
    EXPECT_EQ(second.logicalSize % 512, 0u);

    // The disk's block 0, its map and the driver partition.
    const std::vector<UInt8> disk = testsupport::ReadFile(image);
    std::vector<UInt8> sector(512);
    ASSERT_EQ(saved.reader()->ReadBlock0(sector.data()), noErr);
    EXPECT_TRUE(std::equal(sector.begin(), sector.end(), disk.begin()));
    const KwSectorRun map = h.GetRun(kRunPartitionMap);
    EXPECT_EQ(map.sectorCount, 4u);  // the map's own entry, the driver and the two volumes
    std::vector<UInt8> mapBytes(map.ByteLength());
    ASSERT_EQ(saved.reader()->ReadRun(kRunPartitionMap, 0, mapBytes.data(), UInt32(mapBytes.size())), noErr);
    EXPECT_TRUE(std::equal(mapBytes.begin(), mapBytes.end(), disk.begin() + 512));
    const std::vector<UInt8> driver = DriverBytes();
    std::vector<UInt8> driverSaved(h.GetRun(kRunDriverData).ByteLength());
    ASSERT_EQ(driverSaved.size(), driver.size());
    ASSERT_EQ(saved.reader()->ReadAllDriverData(driverSaved.data()), noErr);
    EXPECT_EQ(driverSaved, driver);
    EXPECT_TRUE(h.IsEntrySaved(1));  // the driver's entry (0 is the map's own)
    EXPECT_FALSE(h.IsEntrySaved(0));
    EXPECT_FALSE(h.IsEntrySaved(2));

    // The saved trees are sound and list what the volume lists.
    const bool small = !volume->IsHFSPlus();
    const KwRun catalogBitmap = small ? kRunHFSCatalogBitmap : kRunHFSPlusCatalogBitmap;
    const KwRun catalogNodes = small ? kRunHFSCatalogNodes : kRunHFSPlusCatalogNodes;
    const KwRun extentsBitmap = small ? kRunHFSExtentsBitmap : kRunHFSPlusExtentsBitmap;
    const KwRun extentsNodes = small ? kRunHFSExtentsNodes : kRunHFSPlusExtentsNodes;
    const std::vector<UInt8> savedCatalog = snaptest::RebuildTree(saved.reader(), catalogBitmap, catalogNodes);
    const std::vector<UInt8> savedExtents = snaptest::RebuildTree(saved.reader(), extentsBitmap, extentsNodes);
    EXPECT_EQ(snaptest::CheckTreeBytes(savedCatalog, true, small), noErr);
    EXPECT_EQ(snaptest::CheckTreeBytes(savedExtents, false, small), noErr);
    EXPECT_EQ(TreeKeys(savedCatalog, true, small), volume.CatalogKeys());
    if (small) {
      ASSERT_EQ(saved.reader()->ReadMDB(sector.data(), false), noErr);
      EXPECT_EQ(GetBE16(sector.data()), 0x4244);  // 'BD'
      EXPECT_TRUE(h.GetRun(kRunHFSPlusHeader).IsEmpty());
    } else {
      ASSERT_EQ(saved.reader()->ReadHFSPlusHeader(sector.data(), true), noErr);
      EXPECT_EQ(GetBE16(sector.data()), 0x482B);  // 'H+'
      EXPECT_TRUE(h.GetRun(kRunHFSMasterDirectoryBlock).IsEmpty());
      EXPECT_EQ(h.GetRun(kRunHFSPlusAllocation).sectorCount, (totalBlocks + 4095) / 4096);
    }
  }
}

}  // namespace
