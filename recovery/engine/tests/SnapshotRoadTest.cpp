// The snapshot road on an attached disk: the snapshot tool saved the
// volume, a folder was deleted and the catalog header zeroed. The search
// finds the saved volume file through the index without the catalog (and
// reads only); the restore puts the saved catalog back, so that the
// deleted folder and its files are listed again and the trees are sound.
#include <gtest/gtest.h>

#include <optional>

#include "devices/VolumeID.h"
#include "devices/ZBasicPartition.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/files/FileRefs.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/tests/support/DrivenClock.h"
#include "recovery/engine/tests/support/SnapshotSaveFixture.h"
#include "devices/ZPartitionDriver.h"
#include "recovery/engine/JMFauxVolume.h"
#include "recovery/engine/JMRepair.h"
#include "recovery/engine/JmSnapshotSearch.h"
#include "recovery/engine/tests/support/SnapshotSkipFixture.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "platform/resources/ResourceManager.h"
#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

class SnapshotRoad : public testsupport::ImageDiskTest {};

TEST_F(SnapshotRoad, SearchThenRestoreBringsTheSavedCatalogBack) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "the snapshot tool runs as root";
  const SInt16 resources = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm);
  ASSERT_GT(resources, 0);
  scanfix::SnapshotSkipVolume saved;
  std::string problem;
  ASSERT_TRUE(scanfix::MakeSnapshotSkipVolume(dir.path(), 32ull << 20, &saved, &problem)) << problem;
  const std::string image = saved.volume.image;
  const std::string before = testsupport::Sha256(image);

  TestRecoveryHost host;
  const int number = Attach(image);
  ASSERT_GT(number, 0);
  ZBasicDevice* device = ImageDevice(number);
  ASSERT_NE(device, nullptr);
  const int mapIndex = 2;
  DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(mapIndex), 0), device->GetIOObject()};
  auto* driver = new ZPartitionDriver(address, SInt16(mapIndex));
  ZMacFsVolume* volume = JmCreateFauxVolume(driver, true);
  ASSERT_NE(volume, nullptr);

  OSErr restored = -1;
  {
    JmSnapshotSearch search(volume, driver, nullptr, nullptr, false, device);
    ASSERT_NE(search.GetDeviceIO(), nullptr);
    EXPECT_EQ(search.GetVolumeStart(), saved.volume.partitionOffset / 512);
    // The catalog cannot be opened: the name step ends with its error.
    EXPECT_EQ(search.RunStep(2), kBTreeErrBadNodeSize);
    EXPECT_EQ(search.GetFoundFiles(), nullptr);
    EXPECT_EQ(search.RunStep(3), noErr);
    ASSERT_NE(search.GetFoundFiles(), nullptr);
    // One save fills only the current slot's file: the other is unfinished.
    ASSERT_EQ(search.GetFoundFiles()->size(), 1u);
    EXPECT_TRUE(search.GetStateFlags() & JmSnapshotSearch::kIndexFollowed);
    EXPECT_EQ(search.RunStep(6), noErr);
    EXPECT_EQ(search.GetFoundFiles()->size(), 1u);
    EXPECT_EQ(testsupport::Sha256(image), before) << "the search wrote";

    JMRepair repair((*search.GetFoundFiles())[0], volume, device);
    ASSERT_EQ(repair.Open(), noErr);
    restored = repair.Run();
  }
  EXPECT_EQ(restored, noErr);
  EXPECT_TRUE(host.Called("CloseAllVolumes"));
  EXPECT_FALSE(device->IsBusy());
  volume->Release();
  driver->Release();
  device->Release();
  CloseResFile(resources);

  // The saved catalog: the deleted folder and its files are back, the trees sound.
  scanfix::OpenedVolume opened(saved.volume);
  ASSERT_TRUE(opened.ok());
  ZIOBTree* catalog = nullptr;
  ASSERT_EQ(opened.get()->GetCatalogTree(&catalog, nullptr), noErr);
  EXPECT_EQ(catalog->Verify(nullptr), noErr);
  for (UInt32 id : saved.deletedFileIDs) EXPECT_EQ(FindLargeCatalogThread(catalog, id, nullptr, nullptr, nullptr), noErr);
  EXPECT_EQ(FindLargeCatalogThread(catalog, saved.deletedFolderID, nullptr, nullptr, nullptr), noErr);
  for (UInt32 id : saved.keptIDs) EXPECT_EQ(FindLargeCatalogThread(catalog, id, nullptr, nullptr, nullptr), noErr);
  ZIOBTree* extents = nullptr;
  ASSERT_EQ(opened.get()->GetExtentsTree(&extents, nullptr), noErr);
  EXPECT_EQ(extents->Verify(nullptr), noErr);
}

// A disk whose other volume will not unmount: the restore writes through
// the volume's partition alone, leaves block 0 and the map as they are,
// and brings the saved catalog back.
TEST_F(SnapshotRoad, APartitionIsRestoredAloneWhileTheDiskStaysMounted) {
  std::string problem;
  if (!scanfix::CanMakeSavedDisk(scanfix::SavedDiskKind::kSampleDisk, &problem)) GTEST_SKIP() << problem;
  scanfix::SavedDisk disk;
  ASSERT_TRUE(scanfix::MakeSavedDisk(scanfix::SavedDiskKind::kSampleDisk, dir.path(), 1, false, &disk, &problem))
      << problem;
  const scanfix::SavedVolume* plus = nullptr;
  const scanfix::SavedVolume* hfs = nullptr;
  for (const scanfix::SavedVolume& v : disk.volumes) (v.hfsPlus ? plus : hfs) = &v;
  ASSERT_TRUE(plus && hfs);
  scanfix::DamageReport report;
  ASSERT_TRUE(scanfix::ApplyDamage(plus->now, scanfix::Damage::kCatalogHeaderZeroed, &report, &problem)) << problem;
  std::vector<UInt8> block0(512, 0x5A);
  {
    std::vector<UInt8> bytes = testsupport::ReadFile(disk.image);
    std::copy(block0.begin(), block0.end(), bytes.begin());
    testsupport::WriteFile(disk.image, bytes);
  }

  TestRecoveryHost host;
  const int number = Attach(disk.image);
  ASSERT_GT(number, 0);
  const std::string other = DiskNamespace::BSDName(number, hfs->mapIndex);
  ASSERT_EQ(DiskArbRequestMount_auto(other.c_str()), 0);
  ZMacFsVolume::InstallPartitionVolumeFactory();
  ZBasicDevice* device = ImageDevice(number);
  ASSERT_NE(device, nullptr);
  // The map read again, its records matched to the mounted volumes.
  ASSERT_EQ(device->Refresh(), noErr);
  bool otherRecorded = false;
  for (UInt32 i = 0; device->GetPartitions() && i < device->GetPartitions()->GetCount(); ++i)
    otherRecorded |= device->GetPartitions()->ValueAt(i)->GetVolume() != nullptr;
  ASSERT_TRUE(otherRecorded) << "the mounted volume is not among the disk's";

  DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(plus->mapIndex), 0), device->GetIOObject()};
  auto* driver = new ZPartitionDriver(address, SInt16(plus->mapIndex));
  ZMacFsVolume* volume = JmCreateFauxVolume(driver, true);
  ASSERT_NE(volume, nullptr);
  std::optional<testsupport::DrivenClock> clock(std::in_place);
  SetDiskArbFault(DiskArbFault::kStaysMounted);
  OSErr restored = -1;
  bool partitionMode = false;
  std::vector<IORange> planned;
  UInt64 regionStart = 0, regionEnd = 0;
  {
    JmSnapshotSearch search(volume, driver, nullptr, nullptr, false, device);
    EXPECT_EQ(search.RunStep(3), noErr);
    ASSERT_NE(search.GetFoundFiles(), nullptr);
    const VsResult* current = nullptr;
    for (const VsResult& r : *search.GetFoundFiles())
      if (!r.older) current = &r;
    ASSERT_NE(current, nullptr);
    JMRepair repair(*current, volume, device);
    ASSERT_EQ(repair.Open(), noErr);
    restored = repair.Run();
    partitionMode = repair.InPartitionMode();
    planned = repair.GetCheckedVolumeRanges();
    regionStart = repair.GetRegionStart();
    regionEnd = repair.GetRegionEnd();
  }
  SetDiskArbFault(DiskArbFault::kNone);
  clock.reset();
  EXPECT_EQ(restored, noErr);
  EXPECT_TRUE(partitionMode) << "the disk was taken as unmounted";
  EXPECT_FALSE(device->IsBusy());
  EXPECT_FALSE(DiskArbMountPoint(other).empty()) << "the other volume went";
  EXPECT_EQ(regionStart, plus->atSave.partitionOffset);
  EXPECT_EQ(regionEnd, plus->atSave.partitionOffset + plus->atSave.partitionBytes);
  for (const IORange& r : planned) EXPECT_TRUE(r.start >= regionStart && r.start + r.length <= regionEnd);
  volume->Release();
  driver->Release();
  device->Release();
  DiskArbUnmountRequest_async_auto(other.c_str(), 0);
  DiskNamespace::Detach(number);

  // Block 0 was not the restore's to write; the saved catalog is back:
  // the files deleted after the save are there, those added are not.
  const std::vector<UInt8> bytes = testsupport::ReadFile(disk.image);
  EXPECT_TRUE(std::equal(block0.begin(), block0.end(), bytes.begin()));
  scanfix::OpenedVolume opened(plus->now);
  ASSERT_TRUE(opened.ok());
  ZIOBTree* catalog = nullptr;
  ASSERT_EQ(opened.get()->GetCatalogTree(&catalog, nullptr), noErr);
  EXPECT_EQ(catalog->Verify(nullptr), noErr);
  HFSUniStr255 name{};
  ToHFSUniStr255(u"Doomed 1", &name);
  EXPECT_EQ(FindLargeCatalogRecord(catalog, kHFSRootFolderID, name, nullptr, nullptr, nullptr), noErr);
  ToHFSUniStr255(u"Added", &name);
  EXPECT_NE(FindLargeCatalogRecord(catalog, kHFSRootFolderID, name, nullptr, nullptr, nullptr), noErr);
}

}  // namespace
