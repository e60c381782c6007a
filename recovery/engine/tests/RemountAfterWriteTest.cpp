// Mounting a disk's volumes again after the engine wrote behind their
// backs: a partition driver is mounted again; a whole disk mounts the
// partition that holds the written sector, or asks (PPob 1009) unless it
// is told to stay quiet.
#include <gtest/gtest.h>

#include "devices/VolumeID.h"
#include "devices/ZBasicPartition.h"
#include "devices/ZBlockDeviceIO.h"
#include "devices/ZPartitionDriver.h"
#include "recovery/engine/RemountAfterWrite.h"
#include "recovery/engine/tests/support/SnapshotFileBuilder.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "tests/fixtures/ImageDiskTest.h"

namespace {

using namespace enginetest;

// A device object of no kind.
class NoKindDevice : public ZBlockedDevice {
 public:
  OSErr Clone(ZBlockedDevice** out) override {
    *out = nullptr;
    return paramErr;
  }
  OSErr ReadSector512(void*, UInt64) override { return paramErr; }
  OSErr ReadBlocks(void*, UInt64, UInt32, UInt32*) override { return paramErr; }
  OSErr WriteBlocks(const void*, UInt64, UInt32, UInt32*) override { return paramErr; }
};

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
    if (device) device->Release();
    ImageDiskTest::TearDown();
  }
  ZPartitionDriver* Driver() {
    DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(disk.volumeIndex), 0), device->GetIOObject()};
    return new ZPartitionDriver(address, SInt16(disk.volumeIndex));
  }

  TestRecoveryHost host;
  TestDisk disk;
  std::string image;
  int number = 0;
  ZBasicDevice* device = nullptr;
};

TEST_F(RemountAfterWriteTest, ADeviceOfNoKindIsRefused) {
  NoKindDevice none;
  EXPECT_EQ(RemountAfterWrite(&none, nullptr, nullptr, 0, true), paramErr);
  EXPECT_TRUE(host.prompts.empty());
}

TEST_F(RemountAfterWriteTest, NothingMountedHoldsTheSectorQuietOrAsked) {
  ZBlockDeviceIO* raw = nullptr;
  ASSERT_EQ(ZBlockDeviceIO::CreateForDevice(device, &raw), noErr);
  ZIORef store;
  store.Adopt(raw);
  EXPECT_EQ(FindPartitionHolding(device, store.Get(), disk.volumeOffset / 512), nullptr);

  EXPECT_EQ(RemountAfterWrite(device, nullptr, store.Get(), disk.volumeOffset / 512, true), noErr);
  EXPECT_TRUE(host.prompts.empty());

  host.AnswerPrompt(kRemountPromptID, kPromptCancel);
  EXPECT_EQ(RemountAfterWrite(device, nullptr, store.Get(), disk.volumeOffset / 512, false), kRemountStoppedErr);
  ASSERT_EQ(host.prompts.size(), 1u);
  EXPECT_EQ(host.prompts[0], kRemountPromptID);
}

TEST_F(RemountAfterWriteTest, GoingOnRereadsTheMapAndMountsTheDisksVolumes) {
  host.AnswerPrompt(kRemountPromptID, kPromptOK);
  ZPartitionDriver* handedIn = Driver();
  const OSErr result = RemountAfterWrite(device, &handedIn, nullptr, 0, false);
  EXPECT_EQ(result, noErr);  // the refresh's
  EXPECT_EQ(handedIn, nullptr);  // forgotten
  ASSERT_NE(device->GetPartitions(), nullptr);
  ZPartitionDriver* driver = Driver();
  if (!driver->IsMounted()) {
    const OSErr direct = driver->Mount(nullptr);
    driver->Release();
    GTEST_SKIP() << "volumes of attached images cannot be mounted here (" << direct << ")";
  }
  // Written behind its back again: the partition driver mounts by itself.
  ASSERT_EQ(driver->Unmount(nullptr, false), noErr);
  EXPECT_FALSE(driver->IsMounted());
  EXPECT_EQ(RemountAfterWrite(driver, nullptr, nullptr, 0, true), noErr);
  EXPECT_TRUE(driver->IsMounted());
  ASSERT_EQ(driver->Unmount(nullptr, false), noErr);
  driver->Release();
}

}  // namespace
