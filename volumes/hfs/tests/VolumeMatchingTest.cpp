// Which map entry, and which device of a list, holds a volume: volumes
// opened on partitions of attached images and volumes read from copies of
// their bytes, with the small differences a mount since leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "devices/VolumeID.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZBasicPartition.h"
#include "devices/ZBlockDeviceIO.h"
#include "devices/bus/ZDiskImageBasicDevice.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "volumes/hfs/tests/VolumeTestSupport.h"

namespace {

// Both match the 5MiB and 11MiB bounds given to parted below: 5242880 bytes in, 6291456 bytes
// long.
constexpr UInt64 kSecondStart = 5ull << 20;  // bytes
constexpr UInt64 kSecondLength = 6ull << 20;

class VolumeMatching : public testsupport::ImageDiskTest {
 protected:
  // When parted or hformat is missing, image stays empty, and the test takes that as its sign to
  // skip.
  void SetUp() override {
    ImageDiskTest::SetUp();
    if (!testsupport::HaveProgram("parted") || !testsupport::HaveProgram("hformat")) return;
    image = dir / "mapped.img";
    ASSERT_EQ(testsupport::Run({"truncate", "-s", "12M", image}).exitCode, 0);
    // The map's own entry comes first in an Apple partition map, so First is entry 2 and Second
    // entry 3, while hformat below counts the HFS partitions from 1.
    ASSERT_EQ(testsupport::Run({"parted", "-s", image, "mklabel", "mac", "mkpart", "First", "hfs", "1MiB", "5MiB",
                                "mkpart", "Second", "hfs", "5MiB", "11MiB"})
                  .exitCode,
              0);
    ASSERT_EQ(hfs.Run({"hformat", "-l", "First Vol", image, "1"}).exitCode, 0);
    ASSERT_EQ(hfs.Run({"hformat", "-l", "Second Vol", image, "2"}).exitCode, 0);
    ASSERT_EQ(hfs.Run({"humount"}).exitCode, 0);
  }
  void TearDown() override {
    // The list is still null when the test was skipped; deleting null does nothing.
    delete list;
    ImageDiskTest::TearDown();
  }
  // The attached image's device, its map read, and a list of every image disk.
  ZBasicDevice* AttachMapped() {
    int n = Attach(image);
    ZBasicDevice* device = ImageDevice(n);
    EXPECT_NE(device, nullptr);
    if (device == nullptr) return nullptr;
    // The service entry is remembered as the device's identity, since the list holds its own
    // device objects. The loop finds the one with the same entry, and the pointer returned belongs
    // to the list, so the caller does not release it.
    io_object_t entry = device->GetIOObject();
    device->Release();
    EXPECT_EQ(ZBasicDeviceList::Create(&list), noErr);
    ZDiskImageBasicDevice::AddAllToList(list, nullptr);
    for (UInt32 i = 0; i < list->GetCount(); ++i)
      if (list->ValueAt(i)->GetIOObject() == entry) return list->ValueAt(i);
    return nullptr;
  }
  // A store-only volume over a copy of the second partition's bytes, changed by `edit`.
  ZHFSVolume* CopyOfSecond(void (*edit)(UInt8* mdb)) {
    // Copies bytes 5242880 up to 11534336 of the image file and edits the master directory block
    // inside the copy, so neither the attached disk nor the file changes. The volume returned is
    // the caller's to release.
    std::vector<uint8_t> all = testsupport::ReadFile(image);
    std::vector<UInt8> part(all.begin() + kSecondStart, all.begin() + kSecondStart + kSecondLength);
    if (edit) edit(part.data() + kHFSHeaderOffset);
    ZIORef store;
    store.Adopt(voltest::MemoryStore(part));
    ZHFSVolume* volume = nullptr;
    EXPECT_EQ(ZHFSVolume::CreateOnIO(&volume, store), noErr);
    return volume;
  }

  voltest::Hfsutils hfs;
  std::string image;
  ZBasicDeviceList* list = nullptr;
};

TEST_F(VolumeMatching, VolumesOnPartitionsAndCopiesOfThem) {
  if (image.empty()) GTEST_SKIP() << "parted or hfsutils missing";
  ZBasicDevice* device = AttachMapped();
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(device->ReadPartitionMap(false), noErr);

  // A volume on the partition, through its driver.
  ZHFSVolume* opened = nullptr;
  ASSERT_EQ(ZHFSVolume::CreateOnDiskDriver(&opened, MakeVolumeIDWord(kVolumeIDPartition, 3, 0),
                                           device->GetIOObject()),
            noErr);
  ZHFSVolumeRef onDriver(opened);
  SInt16 index = -1;
  UInt8 entry[512];
  ASSERT_EQ(device->FindPartitionOfVolume(onDriver, &index, entry), noErr);
  EXPECT_EQ(index, 3);
  Str255 text;
  MapEntryName(entry, text);
  // Map names come back as Pascal strings: text[0] is the length and the letters start at text[1].
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Second");

  // Copies of the partition's bytes, as after a mount since: close enough,
  // or too far apart.
  struct Case {
    const char* what;
    void (*edit)(UInt8* mdb);
    // The map index expected; 0 stands for no match.
    SInt16 index;
  };
  // The limits are probed from both sides: a write count 9 ahead still matches and 10 ahead does
  // not. A remount that moves the count by 1 and the modification date by 5 seconds and flips the
  // unmounted bit is accepted, but a date 10 seconds back or another file count is not.
  const Case cases[] = {
      {"unchanged", nullptr, 3},
      {"mounted once more",
       [](UInt8* mdb) {
         PutBE32(mdb + kMDBWrCnt, GetBE32(mdb + kMDBWrCnt) + 1);
         PutBE32(mdb + kMDBLsMod, GetBE32(mdb + kMDBLsMod) + 5);
         PutBE16(mdb + kMDBAtrb, GetBE16(mdb + kMDBAtrb) ^ kVolumeUnmountedMask);
       },
       3},
      {"nine writes later", [](UInt8* mdb) { PutBE32(mdb + kMDBWrCnt, GetBE32(mdb + kMDBWrCnt) + 9); }, 3},
      {"ten writes later", [](UInt8* mdb) { PutBE32(mdb + kMDBWrCnt, GetBE32(mdb + kMDBWrCnt) + 10); }, 0},
      {"ten seconds earlier", [](UInt8* mdb) { PutBE32(mdb + kMDBLsMod, GetBE32(mdb + kMDBLsMod) - 10); }, 0},
      {"another file count", [](UInt8* mdb) { PutBE32(mdb + kMDBFilCnt, 7); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZHFSVolumeRef copy(CopyOfSecond(c.edit));
    ASSERT_NE(copy.Get(), nullptr);
    // Finding nothing is not an error: the call answers noErr and sets index to 0, so the index
    // carries the result.
    ASSERT_EQ(device->FindPartitionOfVolume(copy, &index, nullptr), noErr);
    EXPECT_EQ(index, c.index);
  }

  // On the list: the device is found and the driver re-bound to its entry.
  ZPartitionDriver* driver = onDriver->GetPartitionDriver();
  // Besides returning a device the caller has to release, the call changes the driver's ID word:
  // it was made with kind kVolumeIDPartition and reads kVolumeIDMounted afterwards, still with map
  // index 3.
  ZBasicDevice* found = LocatePartitionOnDevices(driver, list, onDriver, &index, true);
  ASSERT_EQ(found, device);
  found->Release();
  EXPECT_EQ(index, 3);
  EXPECT_EQ(driver->GetMapIndex(), 3);
  EXPECT_EQ(VolumeIDKind(driver->GetIDWord()), kVolumeIDMounted);
  EXPECT_EQ(VolumeIDMapIndex(driver->GetIDWord()), 3);
  // Positions in the record list are not map indices: position 1 holds map entry 3.
  ZBasicPartition* record = device->GetPartitions()->ValueAt(1);
  EXPECT_EQ(record->GetMapIndex(), 3);
  EXPECT_EQ(record->GetVolume(), static_cast<ZPartitionVolume*>(onDriver.Get()));

  found = FindDeviceOfVolume(onDriver, list);
  EXPECT_EQ(found, device);
  if (found) found->Release();
  EXPECT_EQ(FindDeviceOfVolume(nullptr, list), nullptr);

  // A volume over the whole device's own store names that device.
  ZBlockDeviceIO* whole = nullptr;
  ASSERT_EQ(ZBlockDeviceIO::CreateForDevice(device, &whole), noErr);
  ZIORef wholeHolder(whole, false);
  ASSERT_EQ(ZHFSVolume::CreateOnIO(&opened, whole), noErr);
  ZHFSVolumeRef onWhole(opened);
  found = FindDeviceOfVolume(onWhole, list);
  EXPECT_EQ(found, device);
  if (found) found->Release();
}

// A disk in memory: the device layer lists only partitioned image disks,
// so a disk that is one volume without a map is built here.
class MemoryDisk : public ZBasicDevice {
 public:
  // Sizes come from fBytes, since the parameter has been moved from by then. A length that is no
  // multiple of 512 loses its tail in the block count.
  explicit MemoryDisk(std::vector<UInt8> bytes) : fBytes(std::move(bytes)) {
    fBlockSize = 512;
    fBlockCount = fBytes.size() / 512;
    fDeviceKind = kBlockedDeviceKindDiskImage;
    fIDWord = 7;
  }
  OSErr Clone(ZBlockedDevice** outDevice) override {
    *outDevice = new MemoryDisk(fBytes);
    return noErr;
  }
  // Blocks are 512 bytes here, so a sector number is a block number.
  OSErr ReadSector512(void* buffer, UInt64 sector) override { return ReadBlocks(buffer, sector, 1, nullptr); }
  OSErr ReadBlocks(void* buffer, UInt64 first, UInt32 count, UInt32* outDone) override {
    if (outDone) *outDone = 0;
    // Refuses a request that runs past the end as a whole, with 0 blocks reported. On the
    // 8112-block fixture, reading 2 blocks from 8111 ends at 8113 and answers eofErr.
    if ((first + count) * 512 > fBytes.size()) return eofErr;
    std::memcpy(buffer, fBytes.data() + first * 512, size_t(count) * 512);
    if (outDone) *outDone = count;
    return noErr;
  }
  OSErr WriteBlocks(const void*, UInt64, UInt32, UInt32*) override { return wPrErr; }
  void GetLocationString(Str255 location) override { location[0] = 0; }
  UInt32 BusQuery() override { return 0; }
  OSErr BusOperation() override { return noErr; }
  bool GetDeviceAddress(DeviceAddress* address) override {
    *address = GetAddress();
    return true;
  }
  OSErr Prepare() override { return ReadPartitionMap(false); }
  SInt32 CheckReady(bool) override { return 0; }

 private:
  std::vector<UInt8> fBytes;
};

// A disk that is one volume presents entry 1 over the whole disk, named
// after the volume; its record and LocatePartitionOnDevices say index 1.
TEST(VolumeMatchingInMemory, DiskThatIsOneVolume) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  std::vector<uint8_t> bytes = testsupport::ReadFile(testsupport::SharedFixture("mac-hfsplus.raw"));
  ASSERT_EQ(bytes.size(), 4153344u);
  auto* disk = new MemoryDisk(std::vector<UInt8>(bytes.begin(), bytes.end()));
  ZBasicDeviceList* list = nullptr;
  ASSERT_EQ(ZBasicDeviceList::Create(&list), noErr);
  std::unique_ptr<ZBasicDeviceList> listHolder(list);
  list->AppendValue(disk);
  // The list keeps the disk alive from here on, so disk stays usable as a plain pointer while
  // listHolder exists.
  disk->Release();
  ASSERT_EQ(disk->ReadPartitionMap(false), noErr);
  ASSERT_NE(disk->GetPartitions(), nullptr);
  EXPECT_EQ(disk->GetPartitions()->ValueAt(0)->GetMapIndex(), 1);

  ZIORef store;
  // The volume stands on its own copy of the bytes, so the match below has to come from the
  // contents, not from a shared store.
  store.Adopt(voltest::MemoryStore(std::vector<UInt8>(bytes.begin(), bytes.end())));
  ZHFSPlusVolume* opened = nullptr;
  ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&opened, store), noErr);
  ZHFSPlusVolumeRef volume(opened);
  SInt16 index = -1;
  UInt8 entry[512];
  ASSERT_EQ(disk->FindPartitionOfVolume(volume, &index, entry), noErr);
  EXPECT_EQ(index, 1);
  Str255 text;
  MapEntryType(entry, text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Apple_HFS");
  MapEntryName(entry, text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "hfsplus_test");
  // 4153344 / 512 = 8112 blocks, the whole disk, in a map that counts one entry.
  EXPECT_EQ(MapEntryBlockCount(entry), 4153344u / 512);
  EXPECT_EQ(MapEntryCount(entry), 1u);

  // Without a driver there is nothing to re-bind; the volume alone leads to the disk, and it is
  // still attached to the partition record.
  ZBasicDevice* found = LocatePartitionOnDevices(nullptr, list, volume, &index, true);
  ASSERT_EQ(found, disk);
  found->Release();
  EXPECT_EQ(index, 1);
  EXPECT_EQ(disk->GetPartitions()->ValueAt(0)->GetVolume(), static_cast<ZPartitionVolume*>(volume.Get()));

  // Another volume's bytes match nothing.
  std::vector<UInt8> other(bytes.begin(), bytes.end());
  // The file count in the volume header is the single change, and it is enough to keep the volume
  // from matching.
  PutBE32(other.data() + kHFSHeaderOffset + kVHFileCount, 99);
  ZIORef otherStore;
  otherStore.Adopt(voltest::MemoryStore(other));
  ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&opened, otherStore), noErr);
  ZHFSPlusVolumeRef otherVolume(opened);
  ASSERT_EQ(disk->FindPartitionOfVolume(otherVolume, &index, nullptr), noErr);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(LocatePartitionOnDevices(nullptr, list, otherVolume, &index, true), nullptr);
}

}  // namespace
