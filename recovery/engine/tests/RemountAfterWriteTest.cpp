// Mounting a disk's volumes again after the engine wrote behind their
// backs: a partition driver is mounted again; a whole disk mounts the
// partition that holds the written sector, or asks (PPob 1009) unless it
// is told to stay quiet. The disk is attached under a private platform
// root, where mounts go through the platform's own disk arbitration.
#include <gtest/gtest.h>

#include "devices/VolumeID.h"
#include "devices/ZBasicPartition.h"
#include "devices/ZBlockDeviceIO.h"
#include "devices/ZPartitionDriver.h"
#include "recovery/engine/RemountAfterWrite.h"
#include "recovery/engine/tests/support/RemountAfterWriteFixture.h"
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
