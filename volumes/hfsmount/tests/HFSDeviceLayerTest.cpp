// The device layer on volumes the File Manager serves: a partition driver
// mounts a partition and finds its volume reference number, the volume
// model reads the mounted volume's catalog through the private file system
// and sees what the File Manager wrote a moment before, and unmounting and
// ejecting end without waiting out their time limit; an image and its copy
// are told apart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "devices/DeviceInfo.h"
#include "devices/VolumeID.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZBasicPartition.h"
#include "devices/ZBlockDeviceIO.h"
#include "devices/ZPartitionDriver.h"
#include "devices/bus/ZDiskImageBasicDevice.h"
#include "devices/privileged/PrivateFsClient.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/IOKitLib.h"
#include "platform/files/FileRefs.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/Clock.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZChunkedWithOffsetIO.h"
#include "storage/io/ZHandleIO.h"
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

// An image and a copy of it beside it, the original's volume mounted: the
// two volumes agree in every header field, dates too, and only the
// original's is mounted, whether read from its file, from its disk's store
// or as a partition record of its disk. Bytes in memory have no place: the
// creation date is all there is to go by.
TEST_F(DeviceLayer, AnImageAndItsCopyAreToldApart) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting through the helper needs its tool";
  const std::string original = dir / "original.img", copy = dir / "copy.img";
  std::vector<int> indexes;
  ASSERT_TRUE(MakePartitionedImage(original, {HFSVolumeKind::kHFSPlus}, 8 << 20, &indexes));
  ASSERT_EQ(testsupport::Run({"cp", original, copy}).exitCode, 0);
  int copyDisk = 0;
  ASSERT_EQ(0, DiskNamespace::AttachImage(copy, false, 512, getuid(), &copyDisk));
  MountedImage mounted(original, false, indexes[0]);
  ASSERT_TRUE(mounted.ok());
  IORegistryRefresh();
  DiskNode node;
  ASSERT_EQ(0, DiskNamespace::ResolveName(DiskNamespace::BSDName(mounted.disk, indexes[0]), false, &node));
  ZBasicDevice* originalDevice = ImageDevice(mounted.disk);
  ZBasicDevice* copyDevice = ImageDevice(copyDisk);
  ASSERT_NE(originalDevice, nullptr);
  ASSERT_NE(copyDevice, nullptr);
  ZSharedObjectRef originalHolder(originalDevice, false), copyHolder(copyDevice, false);

  auto fileStore = [](const std::string& path) -> ZIO* {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd < 0 ? nullptr : new ZBSDFileIO(fd, true);
  };
  auto deviceStore = [](ZBasicDevice* device) -> ZIO* {
    ZBlockDeviceIO* store = nullptr;
    return ZBlockDeviceIO::CreateForDevice(device, &store) == noErr ? store : nullptr;
  };
  auto memoryStore = [](const std::vector<uint8_t>& bytes) -> ZIO* {
    auto* store = new ZHandleIO(0);
    UInt32 moved = 0;
    store->WriteAt(bytes.data(), 0, UInt32(bytes.size()), &moved);
    return store;
  };
  auto partitionNode = [&](int disk) -> ZIO* {
    const int fd = seam::open(("/dev/" + DiskNamespace::BSDName(disk, indexes[0])).c_str(), O_RDONLY);
    return fd < 0 ? nullptr : new ZBSDFileIO(fd, true);
  };
  struct Case {
    const char* what;
    ZIO* disk;
    UInt64 volumeStart;
    bool mounted;
  } cases[] = {
      {"the original's file", fileStore(original), node.offset, true},
      {"the copy's file", fileStore(copy), node.offset, false},
      {"the original's disk", deviceStore(originalDevice), node.offset, true},
      {"the copy's disk", deviceStore(copyDevice), node.offset, false},
      {"the original's partition node", partitionNode(mounted.disk), 0, true},
      {"the copy's partition node", partitionNode(copyDisk), 0, false},
      {"the copy's bytes in memory", memoryStore(testsupport::ReadFile(copy)), node.offset, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.disk, nullptr);
    ZIORef disk(c.disk, false);
    ZIORef store(new ZChunkedWithOffsetIO(disk, 512, node.length / 512, c.volumeStart), false);
    ZHFSPlusVolume* opened = nullptr;
    ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&opened, store), noErr);
    ZHFSPlusVolumeRef volume(opened);
    EXPECT_EQ(volume->GetVRefNum(), c.mounted ? mounted.vRefNum : 0);
  }

  ZMacFsVolume::InstallPartitionVolumeFactory();
  for (ZBasicDevice* device : {originalDevice, copyDevice}) {
    const bool isOriginal = device == originalDevice;
    SCOPED_TRACE(isOriginal ? "the original's record" : "the copy's record");
    ASSERT_EQ(device->Refresh(), noErr);
    ASSERT_NE(device->GetPartitions(), nullptr);
    ASSERT_EQ(device->GetPartitions()->GetCount(), 1u);
    const ZBasicPartition* record = device->GetPartitions()->ValueAt(0);
    EXPECT_EQ(record->GetVRefNum(), isOriginal ? mounted.vRefNum : 0);
    EXPECT_EQ(record->GetVolume() != nullptr, isOriginal);
  }
  ZBasicPartition::SetVolumeFactory(nullptr);
}

}  // namespace
