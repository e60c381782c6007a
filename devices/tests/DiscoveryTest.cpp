// Discovery of the devices of every bus: images attached by hdiutil, a real
// loop device, and registry fixtures whose media are images, including
// devices that fail to open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "devices/DeviceDiscovery.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZBasicPartition.h"
#include "devices/bus/ZATABasicDevice.h"
#include "devices/bus/ZDiskImageBasicDevice.h"
#include "devices/bus/ZFireWireBasicDevice.h"
#include "devices/bus/ZSCSIBasicDevice.h"
#include "devices/bus/ZUSBBasicDevice.h"
#include "devices/tests/DeviceTestSupport.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/IOKitLib.h"
#include "platform/text/TextUtilities.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"

namespace {

using devicetest::Text;

const std::string kHdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";

// Count takes no argument, so its tally has to live outside it. List zeroes it before each fill,
// and a test that fills a list by itself must do the same.
int gCallbacks = 0;
void Count() { ++gCallbacks; }

class Discovery : public devicetest::DeviceTest {
 protected:
  // The list goes first because DeviceTest::TearDown compares the registry's live object count,
  // and references still held by listed devices would fail that check.
  void TearDown() override {
    delete list;
    list = nullptr;
    DeviceTest::TearDown();
  }
  // A fresh list filled by one bus.
  ZBasicDeviceList* List(SInt32 kind) {
    // Deleting the previous list drops its hold on its devices, so a test that wants a device from
    // an earlier call has to retain it before calling List again.
    delete list;
    list = nullptr;
    DeviceInfoForget();
    EXPECT_EQ(ZBasicDeviceList::Create(&list), noErr);
    gCallbacks = 0;
    switch (kind) {
      case kBlockedDeviceKindSCSI:
        EXPECT_EQ(ZSCSIBasicDevice::AddAllToList(list, -1, Count), noErr);
        break;
      case kBlockedDeviceKindATA:
        EXPECT_EQ(ZATABasicDevice::AddAllToList(list, Count), noErr);
        break;
      case kBlockedDeviceKindFireWire:
        EXPECT_EQ(ZFireWireBasicDevice::AddAllToList(list, Count), noErr);
        break;
      case kBlockedDeviceKindUSB:
        EXPECT_EQ(ZUSBBasicDevice::AddAllToList(list, Count), noErr);
        break;
      default:
        EXPECT_EQ(ZDiskImageBasicDevice::AddAllToList(list, Count), noErr);
    }
    return list;
  }
  // A small image with an Apple map and one HFS partition.
  std::string Image(const std::string& name, uint64_t blocks = 1024) {
    testsupport::ApplePartitionMapBuilder b(512, blocks);
    // The partition runs from block 128 to the end of the disk: with the default 1024 blocks it
    // has 896. The HFS header below goes to byte 128 * 512 = 65536, the partition's first byte, so
    // the two uses of 128 must change together.
    b.AddPartition("Volume", "Apple_HFS", 128, uint32_t(blocks - 128));
    std::vector<uint8_t> image = b.Build();
    testsupport::ApplePartitionMapBuilder::PutHFSHeader(image, 128 * 512, name, 1);
    std::string path = dir / (name + ".img");
    testsupport::WriteFile(path, image);
    return path;
  }
  void UseFixture(std::string text, const std::vector<std::string>& images) {
    // Each pass replaces the first PATH still left, so images are handed out in the order the
    // placeholders appear. The text needs at least as many placeholders as there are images: with
    // none left, find returns npos and replace throws std::out_of_range.
    for (const std::string& path : images) text.replace(text.find("PATH"), 4, path);
    IORegistrySetFixture(text);
    IORegistryRefresh();
  }

  ZBasicDeviceList* list = nullptr;
};

TEST_F(Discovery, ImagesAttachedByHdiutil) {
  // hdiutil runs as a separate process, so the test's private root has to reach it through the
  // environment; otherwise it would not attach the images where this test looks for them.
  std::map<std::string, std::string> env = {{"HALVIK_ROOT", root.path()}};
  std::string first = Image("First"), second = Image("Second", 2048);
  for (const std::string& img : {first, second})
    ASSERT_EQ(testsupport::Run({kHdiutil, "attach", "-nomount", img}, "", env).exitCode, 0);
  // The attachments were made by another process, so the registry is read again before the devices
  // are listed.
  IORegistryRefresh();

  ZBasicDeviceList* devices = List(kBlockedDeviceKindDiskImage);
  ASSERT_EQ(devices->GetCount(), 2u);
  EXPECT_EQ(gCallbacks, 2);
  std::set<UInt32> ids;
  // Block counts in the order of attachment. The different sizes show which image is at which
  // index, so the loop checks the list's order as well as its contents.
  UInt64 blocks[2] = {1024, 2048};
  for (UInt32 i = 0; i < 2; ++i) {
    ZBasicDevice* d = devices->ValueAt(i);
    EXPECT_EQ(d->GetDeviceKind(), kBlockedDeviceKindDiskImage);
    EXPECT_EQ(Text(d->GetDisplayName()), "Disk Image");
    Str255 location;
    d->GetLocationString(location);
    EXPECT_EQ(Text(location), "Disk Image");
    EXPECT_EQ(d->GetBlockSize(), 512);
    EXPECT_EQ(d->GetBlockCount(), blocks[i]);
    EXPECT_EQ(d->GetInterleave(), 1);
    ASSERT_NE(d->GetPartitions(), nullptr);
    EXPECT_EQ(Text(d->GetPartitions()->ValueAt(0)->GetName()), i == 0 ? "First" : "Second");
    ids.insert(d->GetIDWord());
  }
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_FALSE(devices->ValueAt(0)->IsSameDevice(devices->ValueAt(1)));
  EXPECT_TRUE(devices->ValueAt(0)->IsBefore(devices->ValueAt(1)));

  // A clone of an image reads the device again and is the same device.
  ZBlockedDevice* clone = nullptr;
  ASSERT_EQ(devices->ValueAt(1)->Clone(&clone), noErr);
  EXPECT_TRUE(static_cast<ZBasicDevice*>(clone)->IsSameDevice(devices->ValueAt(1)));
  EXPECT_TRUE(static_cast<ZBasicDevice*>(clone)->IsBeforeOrSame(devices->ValueAt(1)));
  // The count shows that the clone read the partition map for itself; an ATA clone, tested further
  // down, only carries the number over.
  EXPECT_EQ(static_cast<ZBasicDevice*>(clone)->GetPartitionCount(), 1);
  clone->Release();
}

TEST_F(Discovery, ARealLoopDevice) {
  if (geteuid() != 0 || !testsupport::HaveProgram("losetup")) GTEST_SKIP() << "needs root and losetup";
  std::string img = Image("Looped", 8192);
  // A 2048-byte sector size is tried first, so that the device's block size differs from the 512
  // used by the image. Where losetup or the kernel refuses it, the second call takes the default
  // size.
  testsupport::RunResult r = testsupport::Run({"losetup", "-f", "--show", "-b", "2048", img});
  if (r.exitCode != 0) r = testsupport::Run({"losetup", "-f", "--show", img});
  if (r.exitCode != 0) GTEST_SKIP() << "losetup failed: " << r.err;
  std::string loop = r.out.substr(0, r.out.find('\n'));
  std::string name = loop.substr(loop.find_last_of('/') + 1);
  // Detaches the loop device on every way out of the test, including the skip below and a failed
  // ASSERT, both of which return early.
  struct Detach {
    std::string loop;
    ~Detach() { testsupport::Run({"losetup", "-d", loop}); }
  } detach{loop};
  if (!testsupport::ShowBlockDevice(root.path(), loop)) GTEST_SKIP() << "cannot make a device node here";

  ZBasicDeviceList* devices = List(kBlockedDeviceKindDiskImage);
  ASSERT_EQ(devices->GetCount(), 1u);
  ZBasicDevice* d = devices->ValueAt(0);
  EXPECT_EQ(d->GetDeviceKind(), kBlockedDeviceKindDiskImage);
  // Either losetup call may have made the device, so the expected size comes from the kernel. The
  // image has 8192 * 512 = 4194304 bytes, which is 2048 blocks at 2048 bytes a sector or 8192
  // blocks at 512.
  SInt32 sectorSize = std::stoi(testsupport::Run({"blockdev", "--getss", loop}).out);
  UInt64 bytes = std::stoull(testsupport::Run({"blockdev", "--getsize64", loop}).out);
  EXPECT_EQ(d->GetBlockSize(), sectorSize);
  EXPECT_EQ(d->GetBlockCount(), bytes / UInt64(sectorSize));
  // The ID word is the loop number: /dev/loop3 gives the name loop3, and skipping its first four
  // characters leaves 3.
  EXPECT_EQ(d->GetIDWord(), UInt32(std::stoi(name.substr(4))));
  std::vector<UInt8> block(size_t(d->GetBlockSize()));
  ASSERT_EQ(d->ReadBlocks(block.data(), 0, 1, nullptr), noErr);
  // Block 0 of a disk with an Apple partition map begins with the driver descriptor's signature,
  // the letters ER.
  EXPECT_EQ(block[0], 'E');
  EXPECT_EQ(block[1], 'R');
  // The list is dropped here and not left to TearDown, because detach runs at the end of this body
  // and the device should no longer be in use by then.
  delete list;
  list = nullptr;
  DeviceInfoForget();
}

// Two devices of each bus: the first has no medium that can be read.
constexpr const char* kATA =
    "IOPCIDevice \"AAPL,bus-id\"=<00000000>\n"
    "  IOATAController\n"
    "    ATADeviceNub IOUnit=0 \"ata device type\"=\"ata\" \"device model\"=\"BROKEN-1\"\n"
    "      IOATABlockStorageDevice\n"
    "        IOBlockStorageDriver\n"
    "          IOMedia \"BSD Name\"=\"disk90\" Size=524288 \"Preferred Block Size\"=512 Ejectable=false Writable=true Content=\"Apple_partition_scheme\"\n"
    "IOPCIDevice \"AAPL,bus-id\"=<00000001>\n"
    "  IOATAController\n"
    "    ATADeviceNub IOUnit=1 \"ata device type\"=\"ata\" \"device model\"=\"WORKING-2\" \"device revision\"=\"2.0\"\n"
    "      IOATABlockStorageDevice\n"
    "        IOBlockStorageDriver\n"
    "          IOMedia @backing=\"PATH\"\n";
// Both targets are unit 4, so only their controllers tell them apart. The working disk hangs on
// the second controller, which the tests expect to be numbered bus 1.
constexpr const char* kSCSI =
    "IOSCSIParallelInterfaceController:IOSCSIParallelController\n"
    "  Target IOUnit=4 \"SCSI Lun\"=0 \"SCSI Vendor Name\"=\"BROKEN\" \"SCSI Product Name\"=\"DISK\" \"SCSI Product Revision\"=\"1\"\n"
    "    IOSCSIPeripheralDeviceType00\n"
    "      IOBlockStorageDriver\n"
    "        IOMedia \"BSD Name\"=\"disk91\" Size=524288 \"Preferred Block Size\"=512 Ejectable=false Writable=true Content=\"Apple_partition_scheme\"\n"
    "IOSCSIParallelInterfaceController:IOSCSIParallelController\n"
    "  Target IOUnit=4 \"SCSI Lun\"=0 \"SCSI Vendor Name\"=\"WORKING\" \"SCSI Product Name\"=\"DISK\" \"SCSI Product Revision\"=\"2\"\n"
    "    IOSCSIPeripheralDeviceType00\n"
    "      IOBlockStorageDriver\n"
    "        IOMedia @backing=\"PATH\"\n";
// The node IDs differ between the two units, and the test expects the working one's, 0xffc2, back
// unchanged as the device's ID word.
constexpr const char* kFireWire =
    "IOFireWireDevice \"FireWire Node ID\"=0xffc1\n"
    "  IOFireWireUnit \"FireWire Vendor Name\"=\"Broken\"\n"
    "    IOFireWireSBP2LUN \"Product Revision Level\"=\"1\"\n"
    "      IOSCSIPeripheralDeviceType00\n"
    "        IOBlockStorageDriver\n"
    "          IOMedia \"BSD Name\"=\"disk92\" Size=524288 \"Preferred Block Size\"=512 Ejectable=false Writable=true Content=\"\"\n"
    "IOFireWireDevice \"FireWire Node ID\"=0xffc2\n"
    "  IOFireWireUnit \"FireWire Vendor Name\"=\"Working\"\n"
    "    IOFireWireSBP2LUN \"Product Revision Level\"=\"2\"\n"
    "      IOSCSIPeripheralDeviceType00\n"
    "        IOBlockStorageDriver\n"
    "          IOMedia @backing=\"PATH\"\n";
// Both sticks have address 3, on buses 1 and 2. The ID expected for the working one is 515 = 2 *
// 256 + 3, so the bus number is part of it and keeps equal addresses apart.
constexpr const char* kUSB =
    "IOUSBHubDevice USBBusNumber=1\n"
    "  IOUSBDevice \"USB Address\"=3 \"USB Vendor Name\"=\"Broken\"\n"
    "    IOUSBMassStorageClass\n"
    "      IOSCSIPeripheralDeviceNub \"Vendor Identification\"=\"Broken\" \"Product Identification\"=\"Stick\"\n"
    "        IOSCSIPeripheralDeviceType00\n"
    "          IOBlockStorageDriver\n"
    "            IOMedia \"BSD Name\"=\"disk93\" Size=524288 \"Preferred Block Size\"=512 Ejectable=true Writable=true Content=\"Apple_partition_scheme\"\n"
    "IOUSBHubDevice USBBusNumber=2\n"
    "  IOUSBDevice \"USB Address\"=3 \"USB Vendor Name\"=\"Working\"\n"
    "    IOUSBMassStorageClass\n"
    "      IOSCSIPeripheralDeviceNub \"Vendor Identification\"=\"Working\" \"Product Identification\"=\"Stick\"\n"
    "        IOSCSIPeripheralDeviceType00\n"
    "          IOBlockStorageDriver\n"
    "            IOMedia @backing=\"PATH\"\n";

TEST_F(Discovery, AFailingDeviceDoesNotHideTheNextOne) {
  struct Case {
    SInt32 kind;
    const char* fixture;
    const char* name;
    const char* location;
  };
  // The names show that the broken device still takes its place in the numbering: the working ATA
  // and SCSI disks are on bus 1, not bus 0. FireWire has null strings because its name is checked
  // by pattern below.
  const Case cases[] = {
      {kBlockedDeviceKindATA, kATA, "ATA Bus 1, ID 1", "1"},
      {kBlockedDeviceKindSCSI, kSCSI, "SCSI Bus 1, ID 4, LUN 4", "1,4,4"},
      {kBlockedDeviceKindFireWire, kFireWire, nullptr, nullptr},
      {kBlockedDeviceKindUSB, kUSB, "USB Device 515", "USB Device 515"},
  };
  std::string img = Image("Working");
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    UseFixture(c.fixture, {img});
    ZBasicDeviceList* devices = List(c.kind);
    // Each fixture describes two devices, but only the one backed by an image can be opened. The
    // other must neither end the search nor be listed, and the single callback shows that it is
    // not reported either.
    ASSERT_EQ(devices->GetCount(), 1u);
    EXPECT_EQ(gCallbacks, 1);
    ZBasicDevice* d = devices->ValueAt(0);
    EXPECT_EQ(d->GetDeviceKind(), c.kind);
    EXPECT_EQ(d->GetBlockCount(), 1024u);
    ASSERT_NE(d->GetPartitions(), nullptr);
    EXPECT_EQ(Text(d->GetPartitions()->ValueAt(0)->GetName()), "Working");
    Str255 location;
    d->GetLocationString(location);
    if (c.name) {
      EXPECT_EQ(Text(d->GetDisplayName()), c.name);
      EXPECT_EQ(Text(location), c.location);
    } else {
      // Calling rfind from position 0 can match only at the start, so this is a prefix test. The
      // rest of the name is left open, and the next check only asks that both strings agree.
      EXPECT_EQ(Text(location).rfind("FireWire Device ", 0), 0u);
      EXPECT_EQ(Text(d->GetDisplayName()), Text(location));
      EXPECT_EQ(d->GetIDWord(), 0xffc2u);
    }
    EXPECT_EQ(d->BusQuery(), 0u);
    EXPECT_EQ(d->BusOperation(), kDeviceErrNotSupportedByBus);
  }
}

TEST_F(Discovery, TwoDisksOfOneBusAreNeverTheSameDevice) {
  std::string a = Image("One"), b = Image("Two");
  std::string twoUSB = kUSB;
  // Turns the broken first device into a working one by swapping its BSD name for a backing image.
  // The line's remaining properties, from Size to the line end, are then erased, which leaves the
  // same form as the second device's medium. With two placeholders in the text, the first disk
  // gets image a and the second gets b.
  twoUSB.replace(twoUSB.find("\"BSD Name\"=\"disk93\""), std::string("\"BSD Name\"=\"disk93\"").size(),
                 "@backing=\"PATH\"");
  twoUSB.erase(twoUSB.find(" Size=524288"), twoUSB.find('\n', twoUSB.find(" Size=524288")) - twoUSB.find(" Size=524288"));
  std::string twoSCSI = kSCSI;
  twoSCSI.replace(twoSCSI.find("\"BSD Name\"=\"disk91\""), std::string("\"BSD Name\"=\"disk91\"").size(),
                  "@backing=\"PATH\"");
  twoSCSI.erase(twoSCSI.find(" Size=524288"),
                twoSCSI.find('\n', twoSCSI.find(" Size=524288")) - twoSCSI.find(" Size=524288"));
  for (auto [kind, text] : {std::pair<SInt32, std::string>{kBlockedDeviceKindUSB, twoUSB},
                            {kBlockedDeviceKindSCSI, twoSCSI}}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    UseFixture(text, {a, b});
    ZBasicDeviceList* devices = List(kind);
    ASSERT_EQ(devices->GetCount(), 2u);
    ZBasicDevice* first = devices->ValueAt(0);
    ZBasicDevice* second = devices->ValueAt(1);
    // Unit 4 or address 3 is the same for both disks, so an ID without the bus would make them
    // equal. For USB the two words are 1 * 256 + 3 = 259 and 2 * 256 + 3 = 515.
    EXPECT_NE(first->GetIDWord(), second->GetIDWord());
    EXPECT_FALSE(first->IsSameDevice(second));
    EXPECT_NE(Text(first->GetDisplayName()), Text(second->GetDisplayName()));
    EXPECT_TRUE(first->IsBefore(second));
    EXPECT_FALSE(second->IsBefore(first));
  }
}

TEST_F(Discovery, DevicesOrderByKindThenByTheirBus) {
  std::string img = Image("Ordered");
  // Each text has one placeholder, so three images are needed. The broken devices stay in the
  // registry as well, but each list below still holds a single device.
  UseFixture(std::string(kSCSI) + kATA + kUSB, {img, img, img});
  std::vector<ZBasicDevice*> held;
  for (SInt32 kind : {kBlockedDeviceKindUSB, kBlockedDeviceKindATA, kBlockedDeviceKindSCSI}) {
    ZBasicDeviceList* devices = List(kind);
    ASSERT_EQ(devices->GetCount(), 1u);
    held.push_back(devices->ValueAt(0));
    // The next List call deletes the list this device came from; the extra reference keeps it
    // alive until the release at the end of the test.
    held.back()->Retain();
  }
  ZBasicDevice *usb = held[0], *ata = held[1], *scsi = held[2];
  EXPECT_TRUE(scsi->IsBefore(ata));
  EXPECT_TRUE(ata->IsBefore(usb));
  EXPECT_FALSE(usb->IsBefore(scsi));
  EXPECT_TRUE(ata->IsBeforeOrSame(ata));
  // ATA orders by bus, then unit (this drive: bus 1, unit 1).
  EXPECT_TRUE(ata->IsIDBefore(0x00000102u, 0));   // unit 1, bus 2
  // The drive itself is 0x0101, unit in the high byte and bus in the low one. As a plain number it
  // would come before 0x0500, but the bus is compared first, and bus 1 comes after bus 0.
  EXPECT_FALSE(ata->IsIDBefore(0x00000500u, 0));  // unit 5, bus 0

  // Cloning an ATA device copies it without opening it again.
  ZBlockedDevice* clone = nullptr;
  ASSERT_EQ(ata->Clone(&clone), noErr);
  ZBasicDevice* copy = static_cast<ZBasicDevice*>(clone);
  EXPECT_TRUE(copy->IsSameDevice(ata));
  EXPECT_EQ(Text(copy->GetDisplayName()), Text(ata->GetDisplayName()));
  // The copy has no partition list, though the next check finds the original's count in it. Code
  // that is handed a cloned ATA device must not take a nonzero count to mean that the list is
  // there.
  EXPECT_EQ(copy->GetPartitions(), nullptr);
  EXPECT_EQ(copy->GetPartitionCount(), ata->GetPartitionCount());
  clone->Release();

  // The SCSI location uses the system's thousands separator.
  Intl0Separators separators;
  // With a comma as separator the same kind of location reads 1,4,4. Changing only this character
  // shows that the string is built from the setting and not from a fixed comma.
  separators.thousSep = '.';
  SetIntl0Separators(separators);
  Str255 location;
  scsi->GetLocationString(location);
  // The separators are shared by the whole process, so they are put back before anything else
  // runs.
  ResetIntl0Separators();
  EXPECT_EQ(Text(location), "1.4.4");
  // These references must be given up before TearDown counts the live registry objects. The last
  // device is still in the current list, which TearDown deletes.
  for (ZBasicDevice* d : held) d->Release();
}

TEST_F(Discovery, EveryBusInTheOrderOfItsKindImagesWhenAsked) {
  std::map<std::string, std::string> env = {{"HALVIK_ROOT", root.path()}};
  // Attached under the private root before the fixture is set; the cases below rely on this image
  // being found next to the fixture's devices.
  ASSERT_EQ(testsupport::Run({kHdiutil, "attach", "-nomount", Image("Attached")}, "", env).exitCode, 0);
  std::string img = Image("Fixed");
  // The registry lists the buses in another order than their kinds.
  UseFixture(std::string(kUSB) + kFireWire + kATA + kSCSI, {img, img, img, img});
  struct Case {
    DiskImages images;
    std::vector<SInt32> kinds;
  };
  const Case cases[] = {
      {DiskImages::kIncluded,
       {kBlockedDeviceKindSCSI, kBlockedDeviceKindATA, kBlockedDeviceKindFireWire, kBlockedDeviceKindUSB,
        kBlockedDeviceKindDiskImage}},
      {DiskImages::kLeftOut,
       {kBlockedDeviceKindSCSI, kBlockedDeviceKindATA, kBlockedDeviceKindFireWire, kBlockedDeviceKindUSB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.images == DiskImages::kIncluded ? "with images" : "without images");
    // CollectEveryDevice stores a list of its own through the pointer, so the one from the
    // previous case is deleted here or it would leak.
    delete list;
    list = nullptr;
    DeviceInfoForget();
    gCallbacks = 0;
    ASSERT_EQ(CollectEveryDevice(&list, c.images, Count), noErr);
    ASSERT_NE(list, nullptr);
    std::vector<SInt32> kinds;
    for (UInt32 i = 0; i < list->GetCount(); ++i) kinds.push_back(list->ValueAt(i)->GetDeviceKind());
    EXPECT_EQ(kinds, c.kinds);
    // One call for each listed device and none for the four broken ones: 5 with images, 4 without.
    EXPECT_EQ(gCallbacks, int(c.kinds.size()));
    // Writing the bound as i + 1 keeps an empty list from wrapping the unsigned count below zero.
    for (UInt32 i = 0; i + 1 < list->GetCount(); ++i) EXPECT_TRUE(list->ValueAt(i)->IsBefore(list->ValueAt(i + 1)));
  }
}

}  // namespace
