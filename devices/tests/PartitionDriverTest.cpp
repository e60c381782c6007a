// Partition drivers over attached images: 512-byte blocks on devices of
// larger blocks (through whole device blocks of the raw node), the
// partition's start, and mount, unmount and eject with their waits run on
// the driven clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "devices/VolumeID.h"
#include "devices/ZPartitionDriver.h"
#include "devices/tests/DeviceTestSupport.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/Clock.h"
#include "storage/io/ZIO.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"

namespace {

using testsupport::ApplePartitionMapBuilder;

constexpr uint32_t kStart = 16;   // in 2048-byte map blocks
constexpr uint32_t kBlocks = 64;  // 128 KiB, 256 sectors
constexpr UInt64 kPartitionBytes = UInt64(kBlocks) * 2048;
constexpr uint32_t kLongBlocks = 1280;  // 2.5 MiB: a transfer of it is checked on the way

class PartitionDriver : public devicetest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ApplePartitionMapBuilder b(2048, kStart + 2 * kBlocks + kLongBlocks);
    index = b.AddPartition("Driven", "Apple_HFS", kStart, kBlocks);
    neighbour = b.AddPartition("Neighbour", "Apple_HFS", kStart + kBlocks, kBlocks);
    longer = b.AddPartition("Long", "Apple_HFS", kStart + 2 * kBlocks, kLongBlocks);
    far = b.AddPartition("Far", "Apple_Free", 0x00300000, 16);  // 6 GiB in: past 32 bits of bytes
    image = b.Build();
    for (UInt64 i = kStart * 2048; i < image.size(); ++i) image[i] = UInt8(i * 13 + i / 2048);
    ApplePartitionMapBuilder::PutHFSHeader(image, kStart * 2048, "Driven", 0xA1B2C3D4, 2048, 60);
    ApplePartitionMapBuilder::PutHFSHeader(image, (kStart + kBlocks) * 2048, "Neighbour", 0xA1B2C3D5, 2048, 60);
    img = dir / "driven.img";
    testsupport::WriteFile(img, image);
    disk = Attach(img, 2048);
    device = ImageDevice(disk);
    ASSERT_NE(device, nullptr);
  }
  void TearDown() override {
    DriveClock(false);
    SetDiskArbFault(DiskArbFault::kNone);
    if (device) device->Release();
    DeviceTest::TearDown();
  }
  ZPartitionDriver* NewDriver(int mapIndex) {
    DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(mapIndex), 0), device->GetIOObject()};
    return new ZPartitionDriver(address, SInt16(mapIndex));
  }
  // The partition's bytes as the image file holds them now.
  std::vector<UInt8> OnDisk() {
    std::vector<UInt8> all = testsupport::ReadFile(img);
    return std::vector<UInt8>(all.begin() + kStart * 2048, all.begin() + kStart * 2048 + kPartitionBytes);
  }

  std::vector<uint8_t> image;
  std::string img;
  int index = 0, neighbour = 0, longer = 0, far = 0, disk = 0;
  ZBasicDevice* device = nullptr;
};

TEST_F(PartitionDriver, SectorsOfADeviceWithBiggerBlocks) {
  ZPartitionDriver* driver = NewDriver(index);
  EXPECT_EQ(driver->GetDeviceKind(), kBlockedDeviceKindPartition);
  EXPECT_EQ(driver->GetBlockSize(), 512);
  EXPECT_EQ(driver->GetBlockCount(), kPartitionBytes / 512);
  EXPECT_EQ(std::string(driver->GetBSDName()), DiskNamespace::BSDName(disk, index));
  const UInt8* partition = image.data() + kStart * 2048;

  UInt8 sector[512];
  ASSERT_EQ(driver->ReadBlocks(sector, 5, 1, nullptr), noErr);
  EXPECT_EQ(driver->GetDeviceBlockSize(), 2048);  // the raw node moves whole device blocks only
  EXPECT_EQ(std::memcmp(sector, partition + 2560, 512), 0);

  std::vector<UInt8> many(7 * 512);
  UInt32 done = 0;
  ASSERT_EQ(driver->ReadBlocks(many.data(), 3, 7, &done), noErr);
  EXPECT_EQ(done, 7u);
  EXPECT_EQ(std::memcmp(many.data(), partition + 3 * 512, many.size()), 0);

  UInt64 last = driver->GetBlockCount() - 1;
  EXPECT_EQ(driver->ReadBlocks(sector, last, 1, &done), noErr);
  EXPECT_EQ(std::memcmp(sector, partition + last * 512, 512), 0);
  done = 99;
  EXPECT_EQ(driver->ReadBlocks(many.data(), last, 2, &done), kIOErrBeyondDevice);
  EXPECT_EQ(done, 0u);

  // A copy reads through its own descriptor.
  ZBlockedDevice* copy = nullptr;
  ASSERT_EQ(driver->Clone(&copy), noErr);
  driver->Close();
  ASSERT_EQ(copy->ReadBlocks(sector, 9, 1, nullptr), noErr);
  EXPECT_EQ(std::memcmp(sector, partition + 9 * 512, 512), 0);
  copy->Release();
  driver->Release();
}

TEST_F(PartitionDriver, WritesThroughWholeDeviceBlocksKeepTheirNeighbours) {
  ZPartitionDriver* driver = NewDriver(index);
  std::vector<UInt8> model = OnDisk();
  std::mt19937 rng(5);
  const UInt64 sectors = driver->GetBlockCount();
  for (int op = 0; op < 200; ++op) {
    UInt32 count = 1 + rng() % 9;
    UInt64 first = rng() % (sectors - count + 1);
    if (op == 0) first = sectors - 1, count = 1;  // the last sector: no block past the end is needed
    std::vector<UInt8> data(count * 512);
    for (UInt8& b : data) b = UInt8(rng());
    UInt32 done = 0;
    ASSERT_EQ(driver->WriteBlocks(data.data(), first, count, &done), noErr) << "op " << op;
    EXPECT_EQ(done, count);
    std::memcpy(model.data() + first * 512, data.data(), data.size());
  }
  driver->Close();
  EXPECT_TRUE(OnDisk() == model);
  driver->Release();
}

TEST_F(PartitionDriver, AWriteWhoseBlocksCannotBeReadWritesNothing) {
  ZPartitionDriver* driver = NewDriver(index);
  UInt8 sector[512];
  std::memset(sector, 0x5A, sizeof sector);
  ASSERT_EQ(driver->WriteBlocks(sector, 0, 1, nullptr), noErr);  // opens the node read-write
  // The image loses its last blocks under the open node: the partition's
  // end can no longer be read.
  UInt64 cut = (kStart + kBlocks - 1) * 2048;
  ASSERT_EQ(::truncate(img.c_str(), off_t(cut)), 0);
  UInt32 done = 99;
  EXPECT_EQ(driver->WriteBlocks(sector, driver->GetBlockCount() - 1, 1, &done), eofErr);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(testsupport::ReadFile(img).size(), cut);  // nothing written past the cut
  driver->Release();
}

// Between the pieces of a long transfer the driver asks its progress for a
// cancel, which runs the program's events; one of them may close the
// driver's node (the wipe program's disk list, built again, closes every
// node of its devices). The transfer goes on through the node opened again.
class ClosingProgress : public devicetest::QuietProgress {
 public:
  explicit ClosingProgress(ZPartitionDriver* driver) : fDriver(driver) {}
  OSErr Check() override {
    ++fChecks;
    fDriver->Close();
    return noErr;
  }
  ZPartitionDriver* fDriver;
  int fChecks = 0;
};

TEST_F(PartitionDriver, ATransferGoesOnWhenItsCheckClosedTheNode) {
  ZPartitionDriver* driver = NewDriver(longer);
  ClosingProgress progress(driver);
  driver->SetProgress(&progress);
  const UInt32 sectors = kLongBlocks * 4;
  std::vector<UInt8> data(UInt64(sectors) * 512);
  std::mt19937 rng(11);
  for (UInt8& b : data) b = UInt8(rng());
  UInt32 done = 0;
  ASSERT_EQ(driver->WriteBlocks(data.data(), 0, sectors, &done), noErr);
  EXPECT_EQ(done, sectors);
  EXPECT_GE(progress.fChecks, 2);
  std::vector<UInt8> back(data.size());
  progress.fChecks = 0;
  ASSERT_EQ(driver->ReadBlocks(back.data(), 0, sectors, &done), noErr);
  EXPECT_EQ(done, sectors);
  EXPECT_GE(progress.fChecks, 2);
  EXPECT_TRUE(back == data);
  driver->SetProgress(nullptr);
  driver->Release();
  const std::vector<UInt8> all = testsupport::ReadFile(img);
  const UInt64 at = UInt64(kStart + 2 * kBlocks) * 2048;
  ASSERT_GE(all.size(), at + data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), all.begin() + at));
}

TEST_F(PartitionDriver, PartitionStartsInTheMapsBlocks) {
  ZPartitionDriver* driver = NewDriver(index);
  UInt32 idWord = 0;
  UInt64 start = 0;
  SInt16 mapIndex = 0, vRefNum = -1;
  ASSERT_EQ(driver->GetPartitionLocation(&idWord, &start, &mapIndex, &vRefNum), noErr);
  EXPECT_EQ(idWord, driver->GetIDWord());
  EXPECT_EQ(start, UInt64(kStart) * 2048);
  EXPECT_EQ(mapIndex, index);
  EXPECT_EQ(vRefNum, 0);
  EXPECT_FALSE(driver->IsUnpartitioned());
  driver->Release();

  driver = NewDriver(far);
  ASSERT_EQ(driver->GetPartitionLocation(nullptr, &start, nullptr, nullptr), noErr);
  EXPECT_EQ(start, UInt64(0x00300000) * 2048);
  EXPECT_EQ(driver->GetBlockCount(), 0u);  // no node: the partition lies past the disk's end
  driver->Release();
}

// A mounted volume named by its reference number alone (the block editor's
// driver of a mounted volume) writes its own partition's node: the bytes
// land in the image at the partition's offset and nothing else changes.
TEST_F(PartitionDriver, AMountedVolumeByItsNumberWritesItsPartition) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting through the helper needs its tool";
  const std::string bsd = DiskNamespace::BSDName(disk, index);
  ASSERT_EQ(DiskArbRequestMount_auto(bsd.c_str()), 0);
  devicetest::MountedStub stub(bsd);
  stub.Sync();
  ASSERT_NE(stub.RefNum(), 0);
  ZPartitionDriver* driver = new ZPartitionDriver(MakeMountedVolumeID(stub.RefNum()), -1);
  EXPECT_TRUE(driver->IsMounted());

  const std::vector<UInt8> before = testsupport::ReadFile(img);
  std::vector<UInt8> block(512);
  for (size_t i = 0; i < block.size(); ++i) block[i] = UInt8(0xA5 ^ i);
  constexpr UInt64 kSector = 7;
  ASSERT_EQ(driver->WriteBlocks(block.data(), kSector, 1, nullptr), noErr);
  EXPECT_EQ(std::string(driver->GetBSDName()), bsd);
  std::vector<UInt8> expected = before;
  std::memcpy(expected.data() + kStart * 2048 + kSector * 512, block.data(), block.size());
  EXPECT_TRUE(testsupport::ReadFile(img) == expected) << "bytes other than the sector's changed";
  UInt8 back[512];
  ASSERT_EQ(driver->ReadBlocks(back, kSector, 1, nullptr), noErr);
  EXPECT_EQ(std::memcmp(back, block.data(), sizeof back), 0);
  char mountPoint[90];
  EXPECT_EQ(driver->GetMountInfo(mountPoint, nullptr), noErr);
  EXPECT_EQ(std::string(mountPoint), root.path() + "/Volumes/Driven");
  driver->Release();
  ASSERT_EQ(DiskArbUnmountRequest_async_auto(bsd.c_str(), 0), 0);
  stub.Sync();
}

devicetest::MountedStub* gStub = nullptr;
void SyncStub() {
  gStub->Sync();
  AdvanceTicks(1);
}

TEST_F(PartitionDriver, MountUnmountAndEjectWaitOnTheDrivenClock) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting through the helper needs its tool";
  DriveClock(true);
  SetDrivenTicks(1000);
  ZPartitionDriver* driver = NewDriver(index);
  devicetest::MountedStub stub(driver->GetBSDName());
  gStub = &stub;

  // Requests that never show: -60 after 3600 ticks, still a partition.
  SetDiskArbFault(DiskArbFault::kNeverAppears);
  EXPECT_EQ(driver->Mount(nullptr), badMDBErr);
  EXPECT_GE(TickCount(), 1000u + ZPartitionDriver::kWaitTicks);
  EXPECT_EQ(VolumeIDKind(driver->GetIDWord()), kVolumeIDPartition);
  SetDiskArbFault(DiskArbFault::kNone);

  ASSERT_EQ(driver->Mount(SyncStub), noErr);
  ASSERT_NE(stub.RefNum(), 0);
  EXPECT_EQ(VolumeIDKind(driver->GetIDWord()), kVolumeIDMounted);
  EXPECT_EQ(VolumeIDRefNum(driver->GetIDWord()), stub.RefNum());
  EXPECT_TRUE(driver->IsMounted());
  EXPECT_EQ(driver->GetPath(), "/.com_calverin_vekfs_private/Driven/whole");
  char mountPoint[90];
  UInt64 fsID = 0;
  ASSERT_EQ(driver->GetMountInfo(mountPoint, &fsID), noErr);
  EXPECT_EQ(std::string(mountPoint), root.path() + "/Volumes/Driven");
  // Reads now come from the volume's private whole file.
  UInt8 sector[512];
  ASSERT_EQ(driver->ReadBlocks(sector, 2, 1, nullptr), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sector) + 37, 6), "Driven");
  EXPECT_NE(GetPrivateWholeFileDevice(driver), -1);

  // An unmount that changes nothing: -47, and the volume stays bound.
  SetDiskArbFault(DiskArbFault::kStaysMounted);
  UInt32 before = TickCount();
  EXPECT_EQ(driver->Unmount(nullptr, false), fBsyErr);
  EXPECT_GE(TickCount() - before, ZPartitionDriver::kWaitTicks);
  EXPECT_EQ(VolumeIDKind(driver->GetIDWord()), kVolumeIDMounted);
  EXPECT_EQ(VolumeIDRefNum(driver->GetIDWord()), stub.RefNum());
  SetDiskArbFault(DiskArbFault::kNone);

  // The other volume of the same disk stays mounted across this one's unmount.
  const std::string neighbourName = DiskNamespace::BSDName(disk, neighbour);
  ASSERT_EQ(DiskArbRequestMount_auto(neighbourName.c_str()), 0);
  ASSERT_FALSE(DiskArbMountPoint(neighbourName).empty());

  ASSERT_EQ(driver->Unmount(SyncStub, false), noErr);
  EXPECT_EQ(stub.RefNum(), 0);
  EXPECT_EQ(VolumeIDKind(driver->GetIDWord()), kVolumeIDPartition);
  EXPECT_EQ(VolumeIDRefNum(driver->GetIDWord()), 0);
  EXPECT_FALSE(driver->IsMounted());
  EXPECT_EQ(driver->GetMountInfo(mountPoint, &fsID), nsvErr);
  EXPECT_EQ(DiskArbMountPoint(neighbourName), root.path() + "/Volumes/Neighbour");

  // Mounted again, then ejected: the disk leaves the namespace with both volumes.
  ASSERT_EQ(driver->Mount(SyncStub), noErr);
  ASSERT_EQ(driver->Eject(SyncStub), noErr);
  EXPECT_TRUE(DiskArbMountPoint(neighbourName).empty());
  for (const DiskRecord& d : DiskNamespace::Disks()) EXPECT_NE(d.number, disk);
  driver->Release();
  gStub = nullptr;
}

}  // namespace
