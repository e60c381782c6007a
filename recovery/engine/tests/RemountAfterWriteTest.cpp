// Mounting a disk's volumes again after the engine wrote behind their
// backs: a partition driver is mounted again; a whole disk mounts the
// partition that holds the written sector, or asks (PPob 1009) unless it
// is told to stay quiet. The disk is attached under a private platform
// root, where mounts go through the platform's own disk arbitration.
#include <gtest/gtest.h>

#include <functional>

#include "devices/VolumeID.h"
#include "devices/ZBasicPartition.h"
#include "devices/ZBlockDeviceIO.h"
#include "devices/ZPartitionDriver.h"
#include "recovery/engine/RemountAfterWrite.h"
#include "recovery/engine/tests/support/PromptDialogs.h"
#include "recovery/engine/tests/support/SnapshotFileBuilder.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "platform/files/Files.h"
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
  DeviceAddress Address() const {
    return DeviceAddress{MakeVolumeIDWord(kVolumeIDPartition, UInt8(disk.volumeIndex), 0), device->GetIOObject()};
  }
  ZPartitionDriver* Driver() { return new ZPartitionDriver(Address(), SInt16(disk.volumeIndex)); }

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

TEST_F(RemountAfterWriteTest, NothingHoldsTheSectorQuietOrAsked) {
  ZBlockDeviceIO* raw = nullptr;
  ASSERT_EQ(ZBlockDeviceIO::CreateForDevice(device, &raw), noErr);
  ZIORef store;
  store.Adopt(raw);
  // Sector 1 is the map's first entry: no volume starts with it.
  EXPECT_EQ(FindPartitionHolding(device, store.Get(), 1), nullptr);

  EXPECT_EQ(RemountAfterWrite(device, nullptr, store.Get(), 1, true), noErr);
  EXPECT_TRUE(host.prompts.empty());

  host.AnswerPrompt(kRemountPromptID, kPromptCancel);
  EXPECT_EQ(RemountAfterWrite(device, nullptr, store.Get(), 1, false), kRemountStoppedErr);
  ASSERT_EQ(host.prompts.size(), 1u);
  EXPECT_EQ(host.prompts[0], kRemountPromptID);
  EXPECT_EQ(VolumeIDToVRefNum(Address()), 0);
}

TEST_F(RemountAfterWriteTest, GoingOnRereadsTheMapAndMountsTheDisksVolumes) {
  host.AnswerPrompt(kRemountPromptID, kPromptOK);
  ZPartitionDriver* handedIn = Driver();
  EXPECT_EQ(RemountAfterWrite(device, &handedIn, nullptr, 0, false), noErr);  // the refresh's
  EXPECT_EQ(handedIn, nullptr);  // forgotten
  ASSERT_NE(device->GetPartitions(), nullptr);
  const SInt16 vRefNum = VolumeIDToVRefNum(Address());
  ASSERT_NE(vRefNum, 0) << "the disk's volume was not mounted";
  HFSUniStr255 name{};
  ASSERT_EQ(FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, &name, nullptr), noErr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name.unicode), name.length), u"Remounted");

  // Asked again with everything mounted: the volume stays as it is.
  host.AnswerPrompt(kRemountPromptID, kPromptOK);
  EXPECT_EQ(RemountAfterWrite(device, nullptr, nullptr, 0, false), noErr);
  EXPECT_EQ(VolumeIDToVRefNum(Address()), vRefNum);
  EXPECT_EQ(host.prompts.size(), 2u);
}

// PPob 1009 as the real dialog: a click on Stop (or Escape) stops, Return
// goes on and mounts the disk's volume.
TEST_F(RemountAfterWriteTest, Dialog1009IsAnsweredByKeysAndClicks) {
  enginetest::PromptDialogs dialogs(HALVIK_RECOVERY_RESOURCES);
  host.runsDialogs = true;
  struct Case {
    const char* what;
    std::function<void()> answer;
    OSErr result;
  } cases[] = {
      {"Stop clicked", [&] { dialogs.Click(kRemountPromptID, 2); }, kRemountStoppedErr},
      {"Escape", [&] { dialogs.Escape(); }, kRemountStoppedErr},
      {"Return", [&] { dialogs.Return(); }, noErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.answer();
    EXPECT_EQ(RemountAfterWrite(device, nullptr, nullptr, 0, false), c.result);
    EXPECT_EQ(VolumeIDToVRefNum(Address()) != 0, c.result == noErr);
  }
  EXPECT_EQ(host.prompts, std::vector<SInt16>(3, kRemountPromptID));
}

TEST_F(RemountAfterWriteTest, APartitionDriverIsMountedAgain) {
  ZPartitionDriver* driver = Driver();
  ASSERT_EQ(driver->Mount(nullptr), noErr);
  // Written behind its back: unmounted, then mounted by itself.
  ASSERT_EQ(driver->Unmount(nullptr, false), noErr);
  EXPECT_EQ(VolumeIDToVRefNum(Address()), 0);
  EXPECT_EQ(RemountAfterWrite(driver, nullptr, nullptr, 0, true), noErr);
  EXPECT_TRUE(driver->IsMounted());
  EXPECT_NE(VolumeIDToVRefNum(Address()), 0);
  EXPECT_TRUE(host.prompts.empty());
  ASSERT_EQ(driver->Unmount(nullptr, false), noErr);
  driver->Release();
}

TEST_F(RemountAfterWriteTest, AWholeDiskMountsThePartitionHoldingTheSector) {
  ZBlockDeviceIO* raw = nullptr;
  ASSERT_EQ(ZBlockDeviceIO::CreateForDevice(device, &raw), noErr);
  ZIORef store;
  store.Adopt(raw);
  const UInt64 sector = disk.volumeOffset / 512;
  ZPartitionDriver* found = FindPartitionHolding(device, store.Get(), sector);
  ASSERT_NE(found, nullptr) << "the unmounted volume's partition was not found";
  EXPECT_EQ(found->GetMapIndex(), disk.volumeIndex);
  found->Release();

  ZPartitionDriver* partition = nullptr;
  EXPECT_EQ(RemountAfterWrite(device, &partition, store.Get(), sector, true), noErr);
  ASSERT_NE(partition, nullptr);
  EXPECT_EQ(partition->GetMapIndex(), disk.volumeIndex);
  EXPECT_TRUE(partition->IsMounted());
  const SInt16 vRefNum = VolumeIDToVRefNum(Address());
  EXPECT_NE(vRefNum, 0);
  EXPECT_TRUE(host.prompts.empty());
  partition->Release();

  // Found again while mounted: handed out bound to the mounted volume.
  partition = nullptr;
  EXPECT_EQ(RemountAfterWrite(device, &partition, store.Get(), sector, false), noErr);
  ASSERT_NE(partition, nullptr);
  EXPECT_TRUE(partition->IsMounted());
  SInt16 handed = 0;
  partition->GetVRefNum(&handed);
  EXPECT_EQ(handed, vRefNum);
  EXPECT_TRUE(host.prompts.empty());
  ASSERT_EQ(partition->Unmount(nullptr, false), noErr);
  partition->Release();
}

}  // namespace
