// A disk attached under a private platform root: an HFS Plus volume on
// one partition of an Apple-partitioned image, the host recording prompts.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "devices/VolumeID.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZPartitionDriver.h"
#include "recovery/engine/tests/support/SnapshotFileBuilder.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "tests/fixtures/TestSupport.h"

namespace enginetest {

// SetUp attaches the image and takes its device; Address() and Driver() use that device, so they
// work only after SetUp has succeeded.
class RemountAfterWriteTest : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    ImageDiskTest::SetUp();
    disk = MakeTestDisk(HFSVolumeKind::kHFSPlus, 8ull << 20, "Remounted");
    image = dir / "disk.img";
    testsupport::WriteFile(image, disk.bytes);
    number = Attach(image);
    ASSERT_GT(number, 0);
    device = ImageDevice(number);
    ASSERT_NE(device, nullptr);
  }
  void TearDown() override {
    // Still null when SetUp stopped at a failed assertion before taking it.
    if (device) device->Release();
    ImageDiskTest::TearDown();
  }
  DeviceAddress Address() const {
    // The map index is narrowed to a byte here, so it must stay below 256.
    return DeviceAddress{MakeVolumeIDWord(kVolumeIDPartition, UInt8(disk.volumeIndex), 0), device->GetIOObject()};
  }
  // Each call makes a new driver that the test must release itself, since TearDown gives up only
  // the device.
  ZPartitionDriver* Driver() { return new ZPartitionDriver(Address(), SInt16(disk.volumeIndex)); }

  TestRecoveryHost host;
  TestDisk disk;
  std::string image;
  int number = 0;
  ZBasicDevice* device = nullptr;
};

}  // namespace enginetest
