// The scan driver's fixture: an attached disk whose HFS Plus volume (our
// formatter's, with a few items put there through the File Manager) is
// mounted writable, the program's resources open, the host recording.
// Skips where volumes of attached images cannot be mounted.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/VolumeID.h"
#include "devices/ZPartitionDriver.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/MountTable.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceManager.h"
#include "recovery/engine/JMFauxVolume.h"
#include "recovery/engine/tests/support/SnapshotFileBuilder.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace enginetest {

class TestDiskEntry : public RecoveryDiskEntry {
 public:
  TestDiskEntry(ZMacFsVolume* volume, ZBasicDevice* device) : fVolume(volume), fDevice(device) {}
  JMFauxVolume* GetFauxVolume() override { return dynamic_cast<JMFauxVolume*>(fVolume); }
  ZBasicDevice* GetDevice() override { return fDevice; }

 private:
  ZMacFsVolume* fVolume;
  ZBasicDevice* fDevice;
};

class ScanDriver : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    ImageDiskTest::SetUp();
    resources = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm);
    ASSERT_GT(resources, 0);
    disk = MakeTestDisk(HFSVolumeKind::kHFSPlus, 8ull << 20, "Scanned");
    image = dir / "disk.img";
    testsupport::WriteFile(image, disk.bytes);
    const int number = Attach(image);
    ASSERT_GT(number, 0);
    device = ImageDevice(number);
    ASSERT_NE(device, nullptr);
    DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(disk.volumeIndex), 0), device->GetIOObject()};
    driver = new ZPartitionDriver(address, SInt16(disk.volumeIndex));
    volume = JmCreateFauxVolume(driver, true);
    ASSERT_NE(volume, nullptr);
    if (driver->Mount(nullptr) != noErr) GTEST_SKIP() << "volumes of attached images cannot be mounted here";
    // A few items, so that the scan has something to find.
    FSRef root;
    ASSERT_EQ(FSGetVolumeInfo(volume->GetVRefNum(), 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root), noErr);
    const FSRef docs = hfstest::MakeFolder(root, hfstest::U("Docs"));
    hfstest::MakeFile(docs, hfstest::U("letter"), "dear reader");
    hfstest::MakeFile(root, hfstest::U("notes"), "notes");
    ASSERT_EQ(driver->Unmount(nullptr, false), noErr);
    ASSERT_EQ(driver->Mount(nullptr), noErr);
    ASSERT_EQ(Mounted(), 2);
    entry = std::make_unique<TestDiskEntry>(volume, device);
    host.makesVirtualRebuild = true;
    hash = testsupport::Sha256(image);
  }
  void TearDown() override {
    SetDiskArbFault(DiskArbFault::kNone);
    if (driver && driver->IsMounted()) driver->Unmount(nullptr, false);
    if (volume) volume->Release();
    if (driver) driver->Release();
    if (device) device->Release();
    if (resources > 0) CloseResFile(resources);
    ImageDiskTest::TearDown();
  }
  // The mount table's entry of the volume: 0 none, 1 read-only, 2 writable.
  int Mounted() {
    for (const MountedFileSystem& m : ListMountedFileSystems())
      if (m.f_mntfromname == std::string("/dev/") + driver->GetBSDName()) return (m.f_flags & 1) ? 1 : 2;
    return 0;
  }
  // Whether an item is on the mounted volume at the path of names.
  bool Holds(const std::vector<std::string>& path) {
    FSRef at;
    if (FSGetVolumeInfo(volume->GetVRefNum(), 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &at) != noErr)
      return false;
    for (const std::string& name : path) {
      const std::u16string u = hfstest::U(name);
      FSRef next;
      if (FSMakeFSRefUnicode(&at, u.size(), reinterpret_cast<const UniChar*>(u.data()), 0, &next) != noErr)
        return false;
      at = next;
    }
    return true;
  }

  TestRecoveryHost host;
  SInt16 resources = 0;
  TestDisk disk;
  std::string image, hash;
  ZBasicDevice* device = nullptr;
  ZPartitionDriver* driver = nullptr;
  ZMacFsVolume* volume = nullptr;
  std::unique_ptr<TestDiskEntry> entry;
};

}  // namespace enginetest
