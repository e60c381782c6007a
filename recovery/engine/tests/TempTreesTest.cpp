// Where the rebuild's new trees go: memory when the estimate fits the free
// temporary memory (injected here), else B-tree files in the Temporary Items
// folder of the mounted HFS volumes with the most free space, never on a
// locked or foreign volume, nor on the disk being rebuilt; memory again when
// no volume has 4 MB or when the files cannot be made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "devices/VolumeID.h"
#include "devices/ZBasicDevice.h"
#include "formats/HFSFormat.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/files/Folders.h"
#include "platform/toolbox/MemoryManager.h"
#include "recovery/engine/tests/TestCatalogRebuild.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZMemoryBTree.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfs/ZFSFile.h"
#include "volumes/hfs/ZHFSVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

constexpr UInt64 kMB = 1 << 20;
const unsigned char kCatalogName[] = "\x0FJM Temp Catalog";
const unsigned char kExtentsName[] = "\x0FJM Temp Extents";

UInt64 FreeBytes(FSVolumeRefNum vRefNum) {
  XVolumeParam pb{};
  pb.ioVRefNum = vRefNum;
  pb.ioVolIndex = 0;
  EXPECT_EQ(PBXGetVolInfoSync(&pb), noErr);
  return pb.ioVFreeBytes;
}

// The item of that name in the volume's Temporary Items folder: noErr when
// it is there, fnfErr when not.
OSErr TempItem(FSVolumeRefNum vRefNum, const unsigned char* name, FSSpec* spec = nullptr) {
  FSVolumeRefNum folderVolume;
  SInt32 folderID;
  if (OSErr err = FindFolder(vRefNum, kTemporaryFolderType, kDontCreateFolder, &folderVolume, &folderID)) return err;
  FSSpec s;
  OSErr err = FSMakeFSSpec(folderVolume, folderID, name, &s);
  if (spec) *spec = s;
  return err;
}

class TempTrees : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root or the helper tool";
    ImageDiskTest::SetUp();
    SetTempFreeMemOverride(1 * kMB);  // too little for any estimate below
  }
  void TearDown() override {
    SetTempFreeMemOverride(-1);
    volumes.clear();
    for (const std::string& bsd : damagedMounts) DiskArbUnmountRequest_async_auto(bsd.c_str(), 0);
    if (damagedDisk) DiskNamespace::Detach(damagedDisk);
    if (!IsSkipped()) ImageDiskTest::TearDown();
  }

  // An HFS volume of that many bytes, mounted; its reference number.
  FSVolumeRefNum Mount(const std::string& name, UInt64 bytes, bool readOnly = false, bool softwareLock = false) {
    const std::string path = dir / (name + ".img");
    EXPECT_TRUE(hfstest::MakeImage(path, HFSVolumeKind::kHFS, bytes, name));
    if (softwareLock) {
      std::vector<uint8_t> image = testsupport::ReadFile(path);
      UInt8* mdb = image.data() + kHFSHeaderOffset;
      PutBE16(mdb + kMDBAtrb, UInt16(GetBE16(mdb + kMDBAtrb) | kVolumeSoftwareLockMask));
      testsupport::WriteFile(path, image);
    }
    volumes.push_back(std::make_unique<hfstest::MountedImage>(path, readOnly));
    EXPECT_TRUE(volumes.back()->ok());
    paths[volumes.back()->vRefNum] = path;
    return volumes.back()->vRefNum;
  }

  // The disk being rebuilt: two large HFS volumes, both mounted; the
  // rebuild's volume is the first.
  ZHFSVolume* MountDamagedDisk() {
    const std::string path = dir / "damaged.img";
    std::vector<int> indexes;
    EXPECT_TRUE(hfstest::MakePartitionedImage(path, {HFSVolumeKind::kHFS, HFSVolumeKind::kHFS}, 40 * kMB, &indexes));
    damagedDisk = Attach(path);
    for (int index : indexes) {
      damagedMounts.push_back(DiskNamespace::BSDName(damagedDisk, index));
      EXPECT_EQ(DiskArbRequestMount_auto(damagedMounts.back().c_str()), 0);
      damagedVolumes.push_back(hfstest::VolumeAt(DiskArbMountPoint(damagedMounts.back())));
      EXPECT_NE(damagedVolumes.back(), 0);
    }
    ZBasicDevice* device = ImageDevice(damagedDisk);
    EXPECT_NE(device, nullptr);
    if (!device) return nullptr;
    ZSharedObjectRef holder(device, false);
    ZHFSVolume* volume = nullptr;
    EXPECT_EQ(ZHFSVolume::CreateOnDiskDriver(&volume, MakeVolumeIDWord(kVolumeIDPartition, UInt8(indexes[0]), 0),
                                             device->GetIOObject()),
              noErr);
    return volume;
  }

  std::pair<FSVolumeRefNum, FSVolumeRefNum> Choice(ZMacFsVolume* rebuilt = nullptr) {
    TestCatalogRebuild rebuild(rebuilt);
    FSVolumeRefNum catalog = -1, extents = -1;
    rebuild.ChooseTempVolumes(&catalog, &extents);
    return {catalog, extents};
  }

  TestRecoveryHost host;
  std::vector<std::unique_ptr<hfstest::MountedImage>> volumes;
  std::map<FSVolumeRefNum, std::string> paths;
  int damagedDisk = 0;
  std::vector<std::string> damagedMounts;
  std::vector<FSVolumeRefNum> damagedVolumes;
};

TEST(TempTreesMemory, FitsWhenTheEstimateWithReserveIsBelowFreeMemory) {
  TestCatalogRebuild rebuild;
  struct Case {
    UInt64 estimate, free;
    bool fits;
  } cases[] = {
      {8 * kMB, 12 * kMB + 1, true},    // 8 + 2 + 2 MB
      {8 * kMB, 12 * kMB, false},       // not below
      {0, 2 * kMB + 1, true},
      {0, 2 * kMB, false},
      {1000 * kMB, 0x7FFFFFFF, true},   // 1250 MB + 2 MB of 2 GB
      {1700 * kMB, 6ull << 30, false},  // the free figure stops at 2 GB
      {~0ull, 0x7FFFFFFF, false},       // a wild estimate does not wrap into fitting
      {UInt64(1) << 62, 0x7FFFFFFF, false},
  };
  for (const Case& c : cases) {
    rebuild.estimate = c.estimate;
    SetTempFreeMemOverride(SInt64(c.free));
    EXPECT_EQ(rebuild.FitsInMemory(), c.fits) << c.estimate << " in " << c.free;
  }
  SetTempFreeMemOverride(-1);

  // Fitting trees are memory trees, whatever the volumes.
  rebuild.estimate = 1 * kMB;
  SetTempFreeMemOverride(SInt64(100 * kMB));
  ASSERT_EQ(rebuild.CreateTempTrees(), noErr);
  EXPECT_NE(dynamic_cast<ZMemoryBTree*>(rebuild.GetNewCatalogTree()), nullptr);
  EXPECT_NE(dynamic_cast<ZMemoryBTree*>(rebuild.GetNewExtentsTree()), nullptr);
  EXPECT_EQ(rebuild.GetNewCatalogTree()->GetNodeSize(), 512u);
  SetTempFreeMemOverride(-1);
}

// The best volume has the most free bytes; the extents file goes to the
// runner-up only when that has within 1 MB as much.
TEST_F(TempTrees, ChoiceTable) {
  // One volume with 3 MB free: too little, memory trees.
  FSVolumeRefNum small = Mount("Small", 3 * kMB + kMB / 2);
  ASSERT_LT(FreeBytes(small), 4 * kMB);
  EXPECT_EQ(Choice(), std::make_pair(FSVolumeRefNum(0), FSVolumeRefNum(0)));

  // One with 10 MB: both files there.
  FSVolumeRefNum ten = Mount("Ten", 10 * kMB + kMB / 2);
  ASSERT_GE(FreeBytes(ten), 10 * kMB);
  EXPECT_EQ(Choice(), std::make_pair(ten, ten));

  // 100 MB and 99.5 MB: the extents file goes to the runner-up...
  FSVolumeRefNum hundred = Mount("Hundred", 100 * kMB + kMB / 2);
  FSVolumeRefNum close = Mount("Close", 100 * kMB);
  ASSERT_GT(FreeBytes(hundred), FreeBytes(close));
  ASSERT_LE(FreeBytes(hundred) - FreeBytes(close), kMB);
  EXPECT_EQ(Choice(), std::make_pair(hundred, close));
  volumes.pop_back();

  // ... and with 98 MB it stays on the best.
  FSVolumeRefNum farther = Mount("Farther", 98 * kMB + kMB / 2);
  ASSERT_GT(FreeBytes(hundred) - FreeBytes(farther), kMB);
  EXPECT_EQ(Choice(), std::make_pair(hundred, hundred));

  // Locked volumes are never chosen, however large: read-only (hardware
  // lock) and software-locked. Nor are foreign ones: the host's own file
  // systems are on the list with far more free space.
  Mount("Hard", 150 * kMB, true);
  Mount("Soft", 150 * kMB, false, true);
  bool foreign = false;
  for (SInt16 index = 1;; index++) {
    XVolumeParam pb{};
    pb.ioVolIndex = index;
    if (PBXGetVolInfoSync(&pb) != noErr) break;
    if (pb.ioVFSID != 0 && pb.ioVFreeBytes > FreeBytes(hundred)) foreign = true;
  }
  EXPECT_TRUE(foreign) << "no host volume with more free space to pass over";
  EXPECT_EQ(Choice(), std::make_pair(hundred, hundred));
}

// The volume being rebuilt and every other volume on its disk are passed
// over: nothing is written to the damaged disk before the user confirms.
TEST_F(TempTrees, NeverTheDamagedDisk) {
  ZHFSVolume* rebuilt = MountDamagedDisk();
  ASSERT_NE(rebuilt, nullptr);
  ZVolumeRef holder(rebuilt);
  ASSERT_EQ(damagedVolumes.size(), 2u);
  for (FSVolumeRefNum v : damagedVolumes) ASSERT_GT(FreeBytes(v), 30 * kMB);
  EXPECT_EQ(Choice(rebuilt), std::make_pair(FSVolumeRefNum(0), FSVolumeRefNum(0)));
  FSVolumeRefNum ten = Mount("Ten", 10 * kMB + kMB / 2);
  EXPECT_EQ(Choice(rebuilt), std::make_pair(ten, ten));
  // Without knowing the disk, the large volumes would have won.
  EXPECT_NE(Choice().first, ten);
}

// The file route: both files in Temporary Items, typed for hls, gone with
// their trees.
TEST_F(TempTrees, FilesInTemporaryItemsGoWithTheirTrees) {
  FSVolumeRefNum ten = Mount("Ten", 10 * kMB + kMB / 2);
  auto rebuild = std::make_unique<TestCatalogRebuild>();
  rebuild->estimate = 8 * kMB;
  ASSERT_EQ(rebuild->CreateTempTrees(), noErr);
  ZIOBTree* catalog = dynamic_cast<ZIOBTree*>(rebuild->GetNewCatalogTree());
  ZIOBTree* extents = dynamic_cast<ZIOBTree*>(rebuild->GetNewExtentsTree());
  ASSERT_NE(catalog, nullptr);
  ASSERT_NE(extents, nullptr);
  EXPECT_EQ(catalog->GetNodeSize(), 512u);
  EXPECT_EQ(catalog->GetRecordDescriptor()->GetMaxKeyLength(), kHFSCatalogKeyMaxLength);
  EXPECT_EQ(rebuild->parameterCalls, 1);
  ASSERT_EQ(TempItem(ten, kCatalogName), noErr);
  ASSERT_EQ(TempItem(ten, kExtentsName), noErr);
  FSSpec spec;
  ASSERT_EQ(TempItem(ten, kCatalogName, &spec), noErr);
  FInfo info{};
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  EXPECT_EQ(info.fdType, OSType('BTFL'));
  EXPECT_EQ(info.fdCreator, OSType('RWjm'));

  // What hfsutils sees of a copy of the image.
  if (testsupport::HaveProgram("hls")) {
    testsupport::TempDir scratch("temp-trees");
    const std::string copy = scratch / "copy.img";
    testsupport::WriteFile(copy, testsupport::ReadFile(paths[ten]));
    hfstest::Hfsutils hfs(copy);
    ASSERT_TRUE(hfs.ok());
    testsupport::RunResult r = hfs.Run({"hls", "-l", "-a", ":.TemporaryItems"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    int typed = 0;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
      const bool ours = line.find("JM Temp Catalog") != std::string::npos ||
                        line.find("JM Temp Extents") != std::string::npos;
      if (ours && line.find("BTFL/RWjm") != std::string::npos) typed++;
    }
    EXPECT_EQ(typed, 2) << r.out;
  }

  rebuild.reset();
  EXPECT_EQ(TempItem(ten, kCatalogName), fnfErr);
  EXPECT_EQ(TempItem(ten, kExtentsName), fnfErr);
}

// A file that cannot be made sends both trees to memory, quietly, and the
// one file that was made goes again.
TEST_F(TempTrees, AFailingFileRouteFallsBackToMemory) {
  FSVolumeRefNum ten = Mount("Ten", 10 * kMB + kMB / 2);
  FSVolumeRefNum folderVolume;
  SInt32 folderID;
  ASSERT_EQ(FindFolder(ten, kTemporaryFolderType, kCreateFolder, &folderVolume, &folderID), noErr);
  // A folder where the extents file should go.
  FSSpec blocker;
  ASSERT_EQ(FSMakeFSSpec(folderVolume, folderID, kExtentsName, &blocker), fnfErr);
  SInt32 blockerID;
  ASSERT_EQ(FSpDirCreate(&blocker, 0, &blockerID), noErr);

  TestCatalogRebuild rebuild;
  rebuild.estimate = 8 * kMB;
  ASSERT_EQ(rebuild.CreateTempTrees(), noErr);
  EXPECT_NE(dynamic_cast<ZMemoryBTree*>(rebuild.GetNewCatalogTree()), nullptr);
  EXPECT_NE(dynamic_cast<ZMemoryBTree*>(rebuild.GetNewExtentsTree()), nullptr);
  EXPECT_EQ(rebuild.parameterCalls, 2);  // fresh descriptors for the memory trees
  EXPECT_EQ(TempItem(ten, kCatalogName), fnfErr);
}

}  // namespace
