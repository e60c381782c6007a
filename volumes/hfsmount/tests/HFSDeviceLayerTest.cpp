// The device layer on volumes the File Manager serves: a partition driver
// mounts a partition and finds its volume reference number, the volume
// model reads the mounted volume's catalog through the private file system
// and sees what the File Manager wrote a moment before, and unmounting and
// ejecting end without waiting out their time limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include "devices/DeviceInfo.h"
#include "devices/VolumeID.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZPartitionDriver.h"
#include "devices/bus/ZDiskImageBasicDevice.h"
#include "devices/privileged/PrivateFsClient.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/IOKitLib.h"
#include "platform/files/FileRefs.h"
#include "platform/toolbox/Clock.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

using namespace hfstest;

namespace {

void AdvanceOneTick() { AdvanceTicks(1); }

class DeviceLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    IORegistryUseSysfs(false);
    IORegistrySetFixture("");
    IORegistryRefresh();
    DeviceInfoForget();
  }
  void TearDown() override {
    DriveClock(false);
    DeviceInfoForget();
    PrivateFsUnload();
    IORegistryRefresh();
    IORegistryUseSysfs(true);
  }
  // The disk-image device of disk N (retained), or null.
  ZBasicDevice* ImageDevice(int diskNumber) {
    return RetainedImageDevice(diskNumber);
  }

  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"hfs-devices"};
};

TEST_F(DeviceLayer, PartitionDriversMountUnmountAndEjectFileManagerVolumes) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting through the helper needs its tool";
  std::string image = dir / "disk.img";
  std::vector<int> indexes;
  ASSERT_TRUE(MakePartitionedImage(image, {HFSVolumeKind::kHFSPlus}, 8 << 20, &indexes));
  int disk = 0;
  ASSERT_EQ(0, DiskNamespace::AttachImage(image, false, 512, getuid(), &disk));
  IORegistryRefresh();
  ZBasicDevice* device = ImageDevice(disk);
  ASSERT_NE(device, nullptr);
  DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(indexes[0]), 0), device->GetIOObject()};
  auto* driver = new ZPartitionDriver(address, SInt16(indexes[0]));
  DriveClock(true);
  SetDrivenTicks(1000);

  ASSERT_EQ(driver->Mount(AdvanceOneTick), noErr);
  SInt16 vRefNum = 0;
  driver->GetVRefNum(&vRefNum);
  ASSERT_NE(vRefNum, 0);
  HFSUniStr255 name{};
  FSRef root{};
  ASSERT_EQ(noErr, FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, &name, &root));
  EXPECT_EQ(Narrow(std::u16string(reinterpret_cast<char16_t*>(name.unicode), name.length)), "Volume 1");

  // Written through the File Manager, read at once by the volume model
  // through the private file system's window onto the partition.
  FSRef file = MakeFile(root, u"Through", "the window");
  {
    ZHFSPlusVolume* opened = nullptr;
    ASSERT_EQ(noErr, ZHFSPlusVolume::CreateForVRefNum(&opened, vRefNum));
    ZHFSPlusVolumeRef model(opened);
    EXPECT_TRUE(model->IsMounted());
    ZIOBTree* catalog = nullptr;
    ASSERT_EQ(noErr, model->GetCatalogTree(&catalog, nullptr));
    HFSUniStr255 key{};
    ToHFSUniStr255(u"Through", &key);
    EXPECT_EQ(noErr, FindLargeCatalogRecord(catalog, fsRtDirID, key, nullptr, nullptr, nullptr));
  }

  // Unmounting sees the volume leave the File Manager at once.
  UInt32 before = TickCount();
  ASSERT_EQ(driver->Unmount(AdvanceOneTick, false), noErr);
  EXPECT_LT(TickCount() - before, ZPartitionDriver::kWaitTicks);
  EXPECT_EQ(nsvErr, FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, nullptr));
  FSCatalogInfo info{};
  EXPECT_EQ(nsvErr, FSGetCatalogInfo(&file, kFSCatInfoNone, &info, nullptr, nullptr, nullptr));

  ASSERT_EQ(driver->Mount(AdvanceOneTick), noErr);
  before = TickCount();
  ASSERT_EQ(driver->Eject(AdvanceOneTick), noErr);
  EXPECT_LT(TickCount() - before, ZPartitionDriver::kWaitTicks);
  for (const DiskRecord& d : DiskNamespace::Disks()) EXPECT_NE(d.number, disk);
  driver->Release();
  device->Release();
  if (HaveSleuthkit()) {
    std::string out = testsupport::Run({"fls", "-f", "hfs", "-o", "64", image}).out;
    EXPECT_NE(out.find("Through"), std::string::npos) << out;
  }
}

}  // namespace
