// The scan driver end to end on damaged volumes of the sample disk's
// partitions (its HFS Plus catalog has one leaf: a record damaged there),
// attached as a disk: a volume whose damage still lets it
// mount is unmounted, previewed and mounted again for reading only; one
// the disk layer refuses is scanned unmounted and the rebuild options are
// offered. Nothing reaches the disk before dialog 2005 is answered OK;
// after it the rebuilt volume mounts and holds what the scan found.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "devices/VolumeID.h"
#include "devices/ZPartitionDriver.h"
#include "platform/disks/MountTable.h"
#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/resources/ResourceManager.h"
#include "recovery/engine/JMFauxVolume.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/ScanFixtures.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

using namespace scanfix;

struct Row {
  VolumeSource source;
  Damage damage;
  bool mounts;  // the damaged volume still mounts
};

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name = std::string(SourceName(info.param.source)) + "_" + DamageName(info.param.damage);
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class Entry : public RecoveryDiskEntry {
 public:
  Entry(ZMacFsVolume* volume, ZBasicDevice* device) : fVolume(volume), fDevice(device) {}
  JMFauxVolume* GetFauxVolume() override { return dynamic_cast<JMFauxVolume*>(fVolume); }
  ZBasicDevice* GetDevice() override { return fDevice; }

 private:
  ZMacFsVolume* fVolume;
  ZBasicDevice* fDevice;
};

class ScanDriverMatrix : public testsupport::ImageDiskTest, public ::testing::WithParamInterface<Row> {
 protected:
  void TearDown() override {
    if (driver && driver->IsMounted()) driver->Unmount(nullptr, false);
    if (volume) volume->Release();
    if (driver) driver->Release();
    if (device) device->Release();
    ImageDiskTest::TearDown();
  }
  int Mounted() {
    for (const MountedFileSystem& m : ListMountedFileSystems())
      if (m.f_mntfromname == std::string("/dev/") + driver->GetBSDName()) return (m.f_flags & 1) ? 1 : 2;
    return 0;
  }

  ZBasicDevice* device = nullptr;
  ZPartitionDriver* driver = nullptr;
  ZMacFsVolume* volume = nullptr;
};

TEST_P(ScanDriverMatrix, PreviewFirstAndTheDiskOnlyAfterDialog2005) {
  const Row row = GetParam();
  std::string missing;
  if (!CanMake(row.source, &missing)) GTEST_SKIP() << "needs " << missing;
  FixtureVolume made, damaged;
  std::string problem;
  ASSERT_TRUE(MakeFixtureVolume(row.source, dir.path(), &made, &problem)) << problem;
  ASSERT_GT(made.mapIndex, 0);
  ASSERT_TRUE(CopyFixture(made, dir / "damaged.img", &damaged, &problem)) << problem;
  DamageReport report;
  ASSERT_TRUE(ApplyDamage(damaged, row.damage, &report, &problem)) << problem;

  const SInt16 resources = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm);
  ASSERT_GT(resources, 0);
  struct Closer {
    SInt16 file;
    ~Closer() { CloseResFile(file); }
  } closer{resources};

  const int number = Attach(damaged.image, damaged.mapBlockSize);
  ASSERT_GT(number, 0);
  device = ImageDevice(number);
  ASSERT_NE(device, nullptr);
  DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(damaged.mapIndex), 0), device->GetIOObject()};
  driver = new ZPartitionDriver(address, SInt16(damaged.mapIndex));
  volume = JmCreateFauxVolume(driver, true);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(driver->Mount(nullptr) == noErr, row.mounts);
  ASSERT_EQ(Mounted(), row.mounts ? 2 : 0);
  const std::string hash = testsupport::Sha256(damaged.image);

  TestRecoveryHost host;
  host.makesVirtualRebuild = true;
  host.AnswerPrompt(kPromptWholeVolumeNeeded, kPromptOK);
  Entry entry(volume, device);
  JmScavenge scan(&host.progress, &host.mainWindow);
  ASSERT_EQ(scan.Scan(&entry, false), 0);
  for (SInt16 prompt : host.prompts) EXPECT_EQ(prompt, kPromptWholeVolumeNeeded);
  EXPECT_FALSE(host.Called("Window.EndScan 0"));
  EXPECT_TRUE(host.Called("MountPreview"));
  EXPECT_TRUE(host.Called("ShowRebuildOptions 0") || host.Called("ShowRebuildOptions 1"));
  EXPECT_GT(scan.GetFileCount(), 0u);
  // Back for reading only where it mounted before; still refused otherwise.
  EXPECT_EQ(Mounted(), row.mounts ? 1 : 0);
  EXPECT_EQ(testsupport::Sha256(damaged.image), hash) << "the preview wrote to the disk";

  if (Mounted()) ASSERT_EQ(scan.UnmountVolume(), noErr);
  host.AnswerPrompt(kDialogRebuildOnDisk, kPromptCancel);
  scan.RebuildOnDisk();
  EXPECT_EQ(testsupport::Sha256(damaged.image), hash) << "Cancel wrote to the disk";

  host.AnswerPrompt(kDialogRebuildOnDisk, kPromptOK);
  scan.RebuildOnDisk();
  EXPECT_TRUE(host.Called("Window.EndScan 1"));
  EXPECT_NE(testsupport::Sha256(damaged.image), hash);
  // The rebuilt volume passes the disk layer's checks and holds every file
  // the scan found.
  ASSERT_EQ(Mounted(), 2);
  HParamBlockRec pb{};
  pb.volumeParam.ioVRefNum = volume->GetVRefNum();
  ASSERT_EQ(PBHGetVInfoSync(&pb), noErr);
  EXPECT_EQ(UInt64(pb.volumeParam.ioVFilCnt), scan.GetFileCount());
}

INSTANTIATE_TEST_SUITE_P(Rows, ScanDriverMatrix,
                         ::testing::Values(Row{VolumeSource::kSampleDiskHFSPlus, Damage::kFolderReservedID, true},
                                           Row{VolumeSource::kSampleDiskHFS, Damage::kLeafNodesZeroed, true},
                                           Row{VolumeSource::kSampleDiskHFSPlus, Damage::kCatalogHeaderZeroed, false},
                                           Row{VolumeSource::kSampleDiskHFS, Damage::kCatalogHeaderZeroed, false}),
                         RowName);

}  // namespace
