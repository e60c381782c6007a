// Whole-device actions through the volumes opened on a device's partitions:
// the mounted volumes, unmounting all of them, ejecting, closing files.
#include <gtest/gtest.h>
#include <unistd.h>

#include "devices/VolumeID.h"
#include "devices/ZBasicPartition.h"
#include "devices/ZPartitionDriver.h"
#include "devices/ZPartitionVolume.h"
#include "devices/tests/DeviceTestSupport.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/toolbox/Clock.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"

namespace {

using testsupport::ApplePartitionMapBuilder;

// Takes over the creator's reference to the driver: the constructor doesn't retain it and the
// destructor releases it. GetPartitionDriver lends the pointer, so callers don't release it.
class DriverVolume : public ZPartitionVolume {
 public:
  explicit DriverVolume(ZPartitionDriver* driver) : fDriver(driver) {}
  ~DriverVolume() override { fDriver->Release(); }
  ZPartitionDriver* GetPartitionDriver() override { return fDriver; }
  // Counts the calls, then really closes the driver, so that a test can check each volume is
  // closed exactly once.
  void CloseDevice() override {
    ++closes;
    fDriver->Close();
  }
  int closes = 0;

 private:
  ZPartitionDriver* fDriver;
};

class DeviceActions : public devicetest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ApplePartitionMapBuilder b(512, 8192);
    std::vector<std::string> names = {"First", "Second", "Third"};
    std::vector<int> indexes;
    // The partitions start at blocks 1000, 3000 and 5000 and end before 7000, so they fit in the
    // 8192 blocks without overlapping.
    for (size_t i = 0; i < names.size(); ++i) indexes.push_back(b.AddPartition(names[i], "Apple_HFS", uint32_t(1000 + i * 2000), 2000));
    std::vector<uint8_t> image = b.Build();
    for (size_t i = 0; i < names.size(); ++i)
      ApplePartitionMapBuilder::PutHFSHeader(image, (1000 + i * 2000) * 512, names[i], uint32_t(i + 1), 4096, 200);
    img = dir / "three.img";
    testsupport::WriteFile(img, image);
    disk = Attach(img);
    device = ImageDevice(disk);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->GetPartitionCount(), 3);
  }
  // The clock and the fault setting live outside the fixture and would leak into later tests.
  // device is null if SetUp stopped early.
  void TearDown() override {
    DriveClock(false);
    SetDiskArbFault(DiskArbFault::kNone);
    if (device) device->Release();
    DeviceTest::TearDown();
  }
  std::string Node(int index) { return DiskNamespace::BSDName(disk, index); }
  bool Mounted(int index) { return !DiskArbMountPoint(Node(index)).empty(); }
  void MountAll() {
    // Map entry 1 describes the partition map itself, so the three volumes are entries 2 to 4.
    for (int index : {2, 3, 4}) ASSERT_EQ(DiskArbRequestMount_auto(Node(index).c_str()), 0);
  }
  // Each record gets a volume whose driver is bound to the device as mounted.
  std::vector<DriverVolume*> AttachVolumes() {
    std::vector<DriverVolume*> volumes;
    ZObjectArray<ZBasicPartition>* records = device->GetPartitions();
    for (UInt32 i = 0; i < records->GetCount(); ++i) {
      ZBasicPartition* record = records->ValueAt(i);
      DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(record->GetMapIndex()), 0), 0};
      auto* driver = new ZPartitionDriver(address, record->GetMapIndex());
      driver->AttachToDevice(record->GetMapIndex(), device);
      auto* volume = new DriverVolume(driver);
      record->SetVolume(volume);
      // The record keeps its own reference, so after this release it is the sole owner. The
      // returned pointers are borrowed and last only as long as the records hold their volumes.
      volume->Release();
      volumes.push_back(volume);
    }
    return volumes;
  }

  std::string img;
  int disk = 0;
  ZBasicDevice* device = nullptr;
};

TEST_F(DeviceActions, WithoutVolumesNothingHappens) {
  EXPECT_EQ(device->Eject(), noErr);
  EXPECT_EQ(device->UnmountAll(), noErr);
  // No record has a volume yet, and the answer is null rather than an empty array. Eject succeeds
  // too, but leaves the disk attached.
  EXPECT_EQ(GetMountedVolumes(device), nullptr);
  EXPECT_FALSE(DiskNamespace::Disks().empty());
}

TEST_F(DeviceActions, UnmountAllStopsAtTheFirstErrorAndEjectTakesTheDisk) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting through the helper needs its tool";
  DriveClock(true);
  // Mounting comes before AttachVolumes, because the drivers take on the mounted state when they
  // are attached.
  MountAll();
  std::vector<DriverVolume*> volumes = AttachVolumes();

  ZSharedObjectArray<ZPartitionVolume>* mounted = GetMountedVolumes(device);
  ASSERT_NE(mounted, nullptr);
  EXPECT_EQ(mounted->GetCount(), 3u);
  EXPECT_EQ(volumes[0]->GetRefCount(), 2);  // the record's and the array's
  delete mounted;
  EXPECT_EQ(volumes[0]->GetRefCount(), 1);

  SetDiskArbFault(DiskArbFault::kStaysMounted);
  // The failed unmount must give the driver back its mounted ID, and no volume may be lost on the
  // way.
  EXPECT_EQ(device->UnmountAll(), fBsyErr);
  EXPECT_EQ(VolumeIDKind(volumes[0]->GetPartitionDriver()->GetIDWord()), kVolumeIDMounted);  // restored
  SetDiskArbFault(DiskArbFault::kNone);
  EXPECT_TRUE(Mounted(2) && Mounted(3) && Mounted(4));

  // The first unmount takes every volume of the disk (flag 4); the others
  // are found unmounted and left alone.
  EXPECT_EQ(device->UnmountAll(), noErr);
  EXPECT_FALSE(Mounted(2) || Mounted(3) || Mounted(4));
  EXPECT_EQ(VolumeIDKind(volumes[0]->GetPartitionDriver()->GetIDWord()), kVolumeIDPartition);
  EXPECT_FALSE(volumes[1]->GetPartitionDriver()->IsMounted());

  device->CloseAllFiles();
  for (DriverVolume* v : volumes) EXPECT_EQ(v->closes, 1);

  MountAll();
  // The driver went back to its partition ID at the unmount, and mounting again doesn't change
  // that, so it is attached anew. One mounted volume is enough for Eject to take the whole disk,
  // including partition 3, whose driver was not attached again.
  volumes[0]->GetPartitionDriver()->AttachToDevice(2, device);
  EXPECT_EQ(device->Eject(), noErr);
  for (const DiskRecord& d : DiskNamespace::Disks()) EXPECT_NE(d.number, disk);
  EXPECT_FALSE(Mounted(3));
}

}  // namespace
