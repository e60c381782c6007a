/*
 * Checks what the device lookup calls report for ATA, SCSI, FireWire, USB, RAID and disk image
 * devices. A test either loads a text description of a registry tree or attaches an image file,
 * then gets its driver entries from Entries or from a Match call followed by Next calls, and
 * compares the names, sizes, numbers and flags read from each entry. The registry is shared by the
 * whole process and the lookup code keeps a record between calls, so tests call DeviceInfoForget
 * around a change of tree. The fixture counts live IOKit and CF objects before and after each
 * test, which turns an unreleased entry or iterator into a failure.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/DeviceInfo.h"
#include "platform/disks/DiskNamespace.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Turns a Pascal string into a std::string: the first byte is the length and the text starts at
// the second, so the bytes 5, L, a, C, i, e give "LaCie". A null pointer becomes visible text, so
// a failed expectation prints it instead of crashing.
std::string P(const unsigned char* s) { return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : "<null>"; }

// Gives each test an empty record and a starting count of live objects. A test has to release its
// iterators and call ReleaseHeld for what Entries returned before it ends, or the counts in
// TearDown will not match.
class DeviceInfo : public ::testing::Test {
 protected:
  // The record is dropped before the counts are taken. Objects still held for an earlier test
  // would otherwise be part of the baseline, and their later release would upset the comparison.
  void SetUp() override {
    IORegistryUseSysfs(false);
    DeviceInfoForget();
    baseline = IOKitLiveObjectCount();
    cfBaseline = LiveCFObjectCount();
  }
  // The order matters: the record is forgotten first so that its objects do not count as leaks,
  // and the counts are compared before the registry is changed and refreshed.
  void TearDown() override {
    DeviceInfoForget();
    EXPECT_EQ(IOKitLiveObjectCount(), baseline);
    EXPECT_EQ(LiveCFObjectCount(), cfBaseline);
    IORegistrySetFixture("");
    IORegistryRefresh();
    IORegistryUseSysfs(true);
  }
  // The entries of a class, in registry order (released by the test's end).
  std::vector<io_object_t> Entries(const char* cls) {
    // The matching dictionary is consumed by this call, so it is not released here. The iterator
    // belongs to the caller and is released once the loop has drained it.
    io_iterator_t it = 0;
    IOServiceGetMatchingServices(0, IOServiceMatching(cls), &it);
    std::vector<io_object_t> out;
    while (io_object_t e = IOIteratorNext(it)) out.push_back(e);
    IOObjectRelease(it);
    held.insert(held.end(), out.begin(), out.end());
    return out;
  }
  // TearDown does not call this, so each test that uses Entries must. Clearing the list allows a
  // second round of Entries in the same test without releasing the first round's objects twice.
  void ReleaseHeld() {
    for (io_object_t e : held) IOObjectRelease(e);
    held.clear();
  }
  // Collects the entries of every Entries call, so one ReleaseHeld covers several calls. The
  // vectors handed to the tests are plain copies of the handles and release nothing themselves.
  std::vector<io_object_t> held;
  long baseline = 0, cfBaseline = 0;
  // As a member it is built before SetUp and destroyed after TearDown, so the test's platform root
  // is still in place while the counts are checked.
  testsupport::ScopedPlatformRoot root;
};

// An ATA disk with an Apple map (model with a dash) and an ATAPI CD drive
// on bus 1 holding a CD whose second track has an Apple map.
constexpr const char* kATADiskAndCD =
    "IOPCIDevice \"AAPL,bus-id\"=<00000000>\n"
    "  IOATAController\n"
    "    ATADeviceNub IOUnit=0 \"ata device type\"=\"ata\" \"device model\"=\"WDC WD800-00JB\" \"device revision\"=\"20.06\"\n"
    "      IOATABlockStorageDevice\n"
    "        IOBlockStorageDriver\n"
    "          IOMedia \"BSD Name\"=\"disk0\" Size=0x40000000 \"Preferred Block Size\"=512 Ejectable=false Writable=true Content=\"Apple_partition_scheme\"\n"
    "            IOApplePartitionScheme \"Content Mask\"=\"Apple_partition_scheme\"\n"
    "              IOMedia \"BSD Name\"=\"disk0s1\" \"Content Hint\"=\"Apple_partition_map\" \"Partition ID\"=1 Size=32256 \"Preferred Block Size\"=512\n"
    "              IOMedia \"BSD Name\"=\"disk0s2\" \"Content Hint\"=\"Apple_Driver43\" \"Partition ID\"=2 Size=65536 \"Preferred Block Size\"=512\n"
    "              IOMedia \"BSD Name\"=\"disk0s3\" \"Content Hint\"=\"Apple_HFS\" \"Partition ID\"=3 Size=0x20000000 \"Preferred Block Size\"=512 \"BSD Major\"=14 \"BSD Minor\"=3\n"
    "              IOMedia \"BSD Name\"=\"disk0s4\" \"Content Hint\"=\"Apple_HFS\" \"Partition ID\"=4 Size=0x10000000 \"Preferred Block Size\"=512\n"
    "IOPCIDevice \"AAPL,bus-id\"=<00000001>\n"
    "  IOATAController\n"
    "    ATADeviceNub IOUnit=1 \"ata device type\"=\"atapi\" \"device model\"=\"MATSHITA CD-RW\" \"device revision\"=\"1.0\"\n"
    "      IOSCSIPeripheralDeviceNub \"Vendor Identification\"=\"MATSHITA\"\n"
    "      IOATABlockStorageDevice\n"
    "        IOCDBlockStorageDriver\n"
    "          IOMedia \"BSD Name\"=\"disk1\" Size=2352000 \"Preferred Block Size\"=2352 Ejectable=true Writable=false Content=\"CD_partition_scheme\"\n"
    "            IOCDPartitionScheme \"Content Mask\"=\"CD_partition_scheme\"\n"
    "              IOMedia \"BSD Name\"=\"disk1s1\" \"Content Hint\"=\"CD_DA\" Content=\"CD_DA\"\n"
    "              IOMedia \"BSD Name\"=\"disk1s2\" Content=\"Apple_partition_scheme\"\n"
    "                IOApplePartitionScheme \"Content Mask\"=\"Apple_partition_scheme\"\n"
    "                  IOMedia \"BSD Name\"=\"disk1s2s1\" \"Content Hint\"=\"Apple_HFS\" \"Partition ID\"=1 Size=2048000 \"Preferred Block Size\"=2048\n";

TEST_F(DeviceInfo, ATADisksAndATAPICompactDiscs) {
  IORegistrySetFixture(kATADiskAndCD);
  // Matching by class also finds subclasses: the CD's driver is an IOCDBlockStorageDriver, yet it
  // is the second result. Registry order makes index 0 the disk and index 1 the CD.
  std::vector<io_object_t> drivers = Entries("IOBlockStorageDriver");
  ASSERT_EQ(drivers.size(), 2u);
  io_object_t disk = drivers[0], cd = drivers[1];
  EXPECT_EQ(DeviceInfoGetKind(disk), kDeviceKindATA);
  EXPECT_EQ(DeviceInfoGetKind(cd), kDeviceKindATA);

  SInt32 blockSize = 0;
  UInt64 blocks = 0;
  ASSERT_EQ(DeviceInfoGetBlockGeometry(disk, &blockSize, &blocks), 0);
  EXPECT_EQ(blockSize, 512);
  // The media's Size divided by its block size: 0x40000000 / 512 = 2097152 blocks.
  EXPECT_EQ(blocks, 0x40000000u / 512);
  StringPtr vendor, product, revision;
  ASSERT_EQ(DeviceInfoGetStrings(disk, &vendor, &product, &revision, kDeviceKindATA), 0);
  // This model holds both a space and a dash, and the dash decides: the result is "WDC WD800", not
  // "WDC".
  EXPECT_EQ(P(vendor), "WDC WD800");  // the model up to its dash
  EXPECT_EQ(P(product), "WDC WD800-00JB");
  EXPECT_EQ(P(revision), "20.06");
  char name[kDeviceBSDNameSize];
  ASSERT_EQ(DeviceInfoGetBSDName(disk, name, 0), 0);
  EXPECT_STREQ(name, "disk0");
  ASSERT_EQ(DeviceInfoGetPartitionBSDName(disk, 3, name), 0);
  EXPECT_STREQ(name, "disk0s3");
  ASSERT_EQ(DeviceInfoGetPartitionBSDName(disk, 4, name), 0);
  EXPECT_STREQ(name, "disk0s4");
  // A missing partition is not an error: the call still returns 0 and falls back to the whole
  // disk's name. A caller that must know whether the partition exists has to compare the name, not
  // the result.
  ASSERT_EQ(DeviceInfoGetPartitionBSDName(disk, 9, name), 0);
  EXPECT_STREQ(name, "disk0");  // no such partition: the whole disk
  // Both start at -1 because the expected values are 0, so a call that succeeded without writing
  // its result would be noticed.
  SInt16 bus = -1, unit = -1;
  ASSERT_EQ(DeviceInfoGetBusNumber(disk, &bus, kDeviceKindATA), 0);
  ASSERT_EQ(DeviceInfoGetUnitNumber(disk, &unit, kDeviceKindATA), 0);
  EXPECT_EQ(bus, 0);
  EXPECT_EQ(unit, 0);
  Boolean ejectable, atapi, cdScheme, noAppleMap;
  ASSERT_EQ(DeviceInfoGetATAFlags(disk, &ejectable, &atapi, &cdScheme, &noAppleMap), 0);
  EXPECT_FALSE(ejectable || atapi || cdScheme || noAppleMap);
  EXPECT_FALSE(DeviceInfoIsReadOnly(disk));
  EXPECT_TRUE(DeviceInfoIsPresent(disk, 0));
  // The pair 14, 3 is set on the partition disk0s3 and not on the whole disk, so the search has to
  // reach the media below the driver. No entry in the tree carries 14, 4.
  EXPECT_TRUE(DeviceHasBSDNumber(disk, 14, 3));
  EXPECT_FALSE(DeviceHasBSDNumber(disk, 14, 4));

  ASSERT_EQ(DeviceInfoGetStrings(cd, &vendor, &product, &revision, 0), 0);
  EXPECT_EQ(P(vendor), "MATSHITA");
  ASSERT_EQ(DeviceInfoGetATAFlags(cd, &ejectable, &atapi, &cdScheme, &noAppleMap), 0);
  EXPECT_TRUE(ejectable);
  EXPECT_TRUE(atapi);
  EXPECT_TRUE(cdScheme);
  // The flag stays false although the outer map is a CD scheme and the first track is audio: the
  // second track holds an Apple map.
  EXPECT_FALSE(noAppleMap);
  ASSERT_EQ(DeviceInfoGetBSDName(cd, name, 0), 0);
  EXPECT_STREQ(name, "disk1s2");  // the inner Apple map's entry
  ASSERT_EQ(DeviceInfoGetGeometry(cd, &blockSize, &blocks, 0), 0);
  EXPECT_EQ(blockSize, 2048);  // 2352 is shown as 2048
  ASSERT_EQ(DeviceInfoGetBusNumber(cd, &bus, kDeviceKindATA), 0);
  EXPECT_EQ(bus, 1);
  ReleaseHeld();
}

// Covers the two vendor rules that the dash in the first tree hides: without a dash the model is
// cut at its first space, and with neither the whole model serves as the vendor.
TEST_F(DeviceInfo, VendorOfAModelWithASpaceOrNeither) {
  std::string ata = kATADiskAndCD;
  // Only the first pair names its type. That fixes the element type of the list, and the second
  // pair is converted to it.
  for (auto [model, vendor] : {std::pair<std::string, std::string>{"ACME DRIVE X", "ACME"}, {"PLAINMODEL", "PLAINMODEL"}}) {
    std::string text = ata;
    // The 14 is the length of "WDC WD800-00JB", so exactly the model is swapped and the quotes
    // around it stay.
    text.replace(text.find("WDC WD800-00JB"), 14, model);
    IORegistrySetFixture(text);
    // Without this the second round could be answered from the record made for the first round's
    // tree.
    DeviceInfoForget();
    std::vector<io_object_t> drivers = Entries("IOBlockStorageDriver");
    StringPtr v = nullptr, p = nullptr, r = nullptr;
    ASSERT_EQ(DeviceInfoGetStrings(drivers[0], &v, &p, &r, 0), 0);
    EXPECT_EQ(P(v), vendor);
    DeviceInfoForget();
    ReleaseHeld();
  }
}

// Two SCSI controllers; an audio CD as the first partition of a disk on the second.
constexpr const char* kSCSIAudioCD =
    "IOSCSIParallelInterfaceController:IOSCSIParallelController\n"
    "  Target IOUnit=4 \"SCSI Lun\"=0 \"SCSI Vendor Name\"=\"QUANTUM   \" \"SCSI Product Name\"=\"ATLAS\" \"SCSI Product Revision\"=\"0A0B\" \"SCSI Removable Media\"=false\n"
    "    IOSCSIPeripheralDeviceType00\n"
    "      IOBlockStorageDriver\n"
    "        IOMedia \"BSD Name\"=\"disk5\" Size=1048576 \"Preferred Block Size\"=512 Ejectable=false Writable=true Content=\"Apple_partition_scheme\"\n"
    "          IOApplePartitionScheme \"Content Mask\"=\"Apple_partition_scheme\"\n"
    "            IOMedia \"BSD Name\"=\"disk5s2\" \"Content Hint\"=\"Apple_HFS\" \"Partition ID\"=2 Size=524288 \"Preferred Block Size\"=512\n"
    "IOSCSIParallelInterfaceController:IOSCSIParallelController\n"
    "  Target IOUnit=2 \"SCSI Lun\"=0 \"SCSI Vendor Name\"=\"SONY\" \"SCSI Product Name\"=\"CDU\" \"SCSI Product Revision\"=\"1.0\" \"SCSI Removable Media\"=true\n"
    "    IOSCSIPeripheralDeviceType05\n"
    "      IOCDBlockStorageDriver\n"
    "        IOMedia \"BSD Name\"=\"disk6\" Size=235200 \"Preferred Block Size\"=2352 Ejectable=true Writable=false Content=\"Apple_partition_scheme\"\n"
    "          IOApplePartitionScheme \"Content Mask\"=\"Apple_partition_scheme\"\n"
    "            IOMedia \"BSD Name\"=\"disk6s1\" \"Content Hint\"=\"CD_DA\"\n"
    "            IOMedia \"BSD Name\"=\"disk6s2\" \"Content Hint\"=\"Apple_HFS\" \"Partition ID\"=2 Size=2048 \"Preferred Block Size\"=2048\n";

// Walks the SCSI devices with the Match and Next calls and compares the walk with the plain list
// from Entries. The test releases the outer iterator only, never partitions or entry, and the
// counts in TearDown must still balance after the walk has run to its end.
TEST_F(DeviceInfo, SCSIDevicesTheirControllersAndAudioTracks) {
  IORegistrySetFixture(kSCSIAudioCD);
  std::vector<io_object_t> drivers = Entries("IOBlockStorageDriver");
  ASSERT_EQ(drivers.size(), 2u);
  UInt16 count = 0;
  ASSERT_EQ(DeviceInfoCountSCSIControllers(&count), 0);
  EXPECT_EQ(count, 2);

  io_iterator_t it = 0;
  // Starts nonzero so that the check below proves the call cleared it.
  io_object_t spare = 1;
  ASSERT_EQ(MatchSCSIDevices(&it, &spare), 0);
  EXPECT_EQ(spare, 0u);
  io_iterator_t partitions = 0;
  io_object_t entry = 0;
  ASSERT_EQ(NextSCSIDevice(it, &partitions, &entry), 0);
  // The walk hands out the block storage driver's entry, the same handle that Entries found, and
  // not the SCSI target above it.
  EXPECT_EQ(entry, drivers[0]);
  SInt16 bus = -1;
  // The reader's bus numbers: the first controller gives 0, the second 1.
  ASSERT_EQ(DeviceInfoGetBusNumber(entry, &bus, 0), 0);
  EXPECT_EQ(bus, 0);
  StringPtr vendor, product, revision;
  ASSERT_EQ(DeviceInfoGetStrings(entry, &vendor, &product, &revision, 0), 0);
  EXPECT_EQ(P(vendor), "QUANTUM");  // trailing spaces removed
  UInt8 inquiry[36];
  // A filler that the call is not expected to produce, so bytes it leaves alone can be told from
  // bytes it sets to zero.
  std::memset(inquiry, 0xEE, sizeof inquiry);
  ASSERT_EQ(DeviceInfoGetInquiry(entry, inquiry), 0);
  EXPECT_EQ(inquiry[0], 0);
  EXPECT_EQ(inquiry[1], 0x80);
  EXPECT_EQ(inquiry[2], 0xEE);  // not written
  // The text fields have fixed widths, are padded with spaces and have no ending zero, hence the
  // explicit lengths: 8 bytes at 8, 16 at 16 and 4 at 32, which ends exactly at the buffer's 36
  // bytes. "QUANTUM" has seven letters, so one space follows.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry + 8), 8), "QUANTUM ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry + 16), 16), "ATLAS           ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry + 32), 4), "0A0B");

  ASSERT_EQ(NextSCSIDevice(it, &partitions, &entry), 0);
  EXPECT_EQ(entry, drivers[1]);
  ASSERT_EQ(DeviceInfoGetBusNumber(entry, &bus, 0), 0);
  EXPECT_EQ(bus, 1);
  ASSERT_EQ(DeviceInfoGetBusNumber(entry, &bus, kDeviceKindSCSI), 0);
  EXPECT_EQ(bus, 1);  // the SCSI hint keeps the bus, so disks on two buses differ
  // Each flag starts as the opposite of what is expected, so a flag the call failed to write would
  // show up.
  Boolean ejectable = false, cdScheme = true, noAppleMap = false;
  ASSERT_EQ(DeviceInfoGetSCSIFlags(entry, &ejectable, &cdScheme, &noAppleMap), 0);
  EXPECT_TRUE(ejectable);
  EXPECT_FALSE(cdScheme);
  EXPECT_TRUE(noAppleMap);  // the first matching child is an audio track
  // The call takes no entry, so its answer depends on state left by earlier calls. Keep it after
  // the calls for this drive. The result is -1 even though disk6s2 is an HFS partition, because
  // the audio track comes first.
  EXPECT_EQ(DeviceInfoHFSPartition(), io_object_t(-1));
  ASSERT_EQ(DeviceInfoGetInquiry(entry, inquiry), 0);
  // Byte 1 differs from the first device's 0x80 in the low bit; the fixture marks this drive's
  // media as removable and the first one's as not.
  EXPECT_EQ(inquiry[1], 0x81);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry + 32), 4), "1.0 ");

  // The end of the walk gives -1 and also clears entry, so no stale handle remains from the last
  // device.
  EXPECT_EQ(NextSCSIDevice(it, &partitions, &entry), -1);
  EXPECT_EQ(entry, 0u);
  IOObjectRelease(it);
  ReleaseHeld();
}

// A FireWire disk with no partition scheme, a USB disk with an Apple map, and a FireWire unit
// whose parent lacks a node ID. The properties of one device are spread over several levels: the
// USB bus number sits on the hub, the address on the device below it and the product name on the
// nub further down.
constexpr const char* kFireWireAndUSB =
    "IOFireWireDevice \"FireWire Node ID\"=0xffc2\n"
    "  IOFireWireUnit \"FireWire Vendor Name\"=\"LaCie\"\n"
    "    IOFireWireSBP2LUN \"Product Revision Level\"=\"3.10\"\n"
    "      IOSCSIPeripheralDeviceType00\n"
    "        IOBlockStorageDriver\n"
    "          IOMedia \"BSD Name\"=\"disk7\" \"BSD Unit\"=7 Size=4096 \"Preferred Block Size\"=512 Ejectable=false Writable=true Content=\"\"\n"
    "IOUSBHubDevice USBBusNumber=2\n"
    "  IOUSBDevice \"USB Address\"=5 \"USB Vendor Name\"=\"SanDisk\"\n"
    "    IOUSBMassStorageClass\n"
    "      IOSCSIPeripheralDeviceNub \"Vendor Identification\"=\"SanDisk \" \"Product Identification\"=\"Cruzer\" \"Product Revision Level\"=\"8.02\"\n"
    "        IOSCSIPeripheralDeviceType00\n"
    "          IOBlockStorageDriver\n"
    "            IOMedia \"BSD Name\"=\"disk8\" Size=8192 \"Preferred Block Size\"=512 Ejectable=true Writable=true Content=\"Apple_partition_scheme\"\n"
    "              IOApplePartitionScheme \"Content Mask\"=\"Apple_partition_scheme\"\n"
    "                IOMedia \"BSD Name\"=\"disk8s2\" \"Content Hint\"=\"Apple_HFS\" \"Partition ID\"=2 Size=4096 \"Preferred Block Size\"=512\n"
    "IOFireWireDevice\n"
    "  IOFireWireUnit \"FireWire Vendor Name\"=\"NoNode\"\n";

TEST_F(DeviceInfo, FireWireAndUSBUnits) {
  IORegistrySetFixture(kFireWireAndUSB);
  io_iterator_t it = 0;
  ASSERT_EQ(MatchFireWireDevices(&it), 0);
  io_iterator_t partitions = 0;
  io_object_t entry = 0;
  ASSERT_EQ(NextFireWireDevice(it, &partitions, &entry), 0);
  EXPECT_EQ(DeviceInfoGetKind(entry), kDeviceKindFireWire);
  UInt32 node = 0;
  SInt16 unit = 0;
  ASSERT_EQ(DeviceInfoGetNodeNumber(entry, &node, 0), 0);
  EXPECT_EQ(node, 0xffc2u);
  ASSERT_EQ(DeviceInfoGetUnitNumber(entry, &unit, 0), 0);
  // The 7 comes from the media's "BSD Unit", as no FireWire entry above it has a unit number.
  EXPECT_EQ(unit, 7);
  StringPtr vendor, product, revision;
  ASSERT_EQ(DeviceInfoGetStrings(entry, &vendor, &product, &revision, 0), 0);
  EXPECT_EQ(P(vendor), "LaCie");
  // The tree gives no product name for this unit, so a fixed text stands in for it. The revision
  // comes from the LUN entry, one level below the vendor's.
  EXPECT_EQ(P(product), "FireWire Device");
  EXPECT_EQ(P(revision), "3.10");
  EXPECT_EQ(DeviceInfoHFSPartition(), io_object_t(-1));  // empty content
  // A unit whose parent has no node ID is handed out with 5, to be skipped.
  EXPECT_EQ(NextFireWireDevice(it, &partitions, &entry), 5);
  // The entry is filled in although the result is not 0. A loop over the devices must therefore
  // treat 5 as "go on with the next one" and only -1 as the end.
  EXPECT_NE(entry, 0u);
  EXPECT_EQ(NextFireWireDevice(it, &partitions, &entry), -1);
  IOObjectRelease(it);

  it = 0;
  ASSERT_EQ(MatchUSBDevices(&it), 0);
  ASSERT_EQ(NextUSBDevice(it, &partitions, &entry), 0);
  SInt16 bus = 0;
  ASSERT_EQ(DeviceInfoGetBusNumber(entry, &bus, 0), 0);
  ASSERT_EQ(DeviceInfoGetUnitNumber(entry, &unit, 0), 0);
  // The bus is the hub's USBBusNumber and the unit is the device's own "USB Address".
  EXPECT_EQ(bus, 2);
  EXPECT_EQ(unit, 5);
  ASSERT_EQ(DeviceInfoGetStrings(entry, &vendor, &product, &revision, 0), 0);
  EXPECT_EQ(P(vendor), "SanDisk");
  // The product is the vendor and the product joined by one space, although the vendor text in the
  // tree already ends in a space.
  EXPECT_EQ(P(product), "SanDisk Cruzer");
  EXPECT_EQ(P(revision), "8.02");
  char name[kDeviceBSDNameSize];
  ASSERT_EQ(DeviceInfoGetPartitionBSDName(entry, 2, name), 0);
  EXPECT_STREQ(name, "disk8s2");
  EXPECT_TRUE(DeviceInfoIsEjectable(entry));
  EXPECT_EQ(NextUSBDevice(it, &partitions, &entry), -1);
  IOObjectRelease(it);
}

// Runs the same tree twice with different slice numbers: slice 0 stands for the whole set, while
// slice 1 is not reported as RAID.
TEST_F(DeviceInfo, AppleRAIDSlices) {
  const char* raid =
      "IOPCIDevice \"AAPL,bus-id\"=<00000000>\n"
      "  IOATAController\n"
      "    ATADeviceNub IOUnit=0 \"ata device type\"=\"ata\" \"device model\"=\"X\"\n"
      "      IOATABlockStorageDevice\n"
      "        IOBlockStorageDriver\n"
      "          IOMedia \"BSD Name\"=\"disk2\" Size=1024 \"Preferred Block Size\"=512 Ejectable=false Writable=true Content=\"Apple_partition_scheme\"\n"
      "            IOApplePartitionScheme \"Content Mask\"=\"Apple_partition_scheme\"\n"
      "              IOMedia \"BSD Name\"=\"disk2s3\" \"Content Hint\"=\"Apple_Boot_RAID\" AppleRAID-SliceNumber=SLICE\n"
      "                AppleRAID\n"
      "                  IOMedia \"BSD Name\"=\"disk9\" Size=4096 \"Preferred Block Size\"=512\n";
  std::string text = raid;
  // The search is case sensitive, so it passes over "SliceNumber" and finds the capital
  // placeholder after the equals sign.
  text.replace(text.find("SLICE"), 5, "0");
  IORegistrySetFixture(text);
  std::vector<io_object_t> drivers = Entries("IOBlockStorageDriver");
  EXPECT_TRUE(DeviceInfoIsAppleRAID(drivers[0]));
  char name[kDeviceBSDNameSize];
  ASSERT_EQ(DeviceInfoGetBSDName(drivers[0], name, 0), 0);
  // The name is that of the set's media below the slice, not disk2, the disk that holds the slice.
  EXPECT_STREQ(name, "disk9");
  SInt32 blockSize;
  UInt64 blocks;
  ASSERT_EQ(DeviceInfoGetBlockGeometry(drivers[0], &blockSize, &blocks), 0);
  // 4096 / 512 = 8 blocks from the set's media; the slice's own disk would give 1024 / 512 = 2.
  EXPECT_EQ(blocks, 8u);  // the set is larger than the slice's disk
  // The record describes the slice 0 tree, so it has to go before the second tree is loaded.
  DeviceInfoForget();
  ReleaseHeld();

  text = raid;
  text.replace(text.find("SLICE"), 5, "1");
  IORegistrySetFixture(text);
  drivers = Entries("IOBlockStorageDriver");
  EXPECT_FALSE(DeviceInfoIsAppleRAID(drivers[0]));  // a second slice: the scan fails and is dropped
  ReleaseHeld();
}

TEST_F(DeviceInfo, AttachedImagesAreDiskImageDevices) {
  testsupport::TempDir dir;
  std::string img = dir / "mac.img";
  if (!testsupport::HaveProgram("parted")) GTEST_SKIP() << "parted missing";
  ASSERT_EQ(testsupport::Run({"truncate", "-s", "8M", img}).exitCode, 0);
  ASSERT_EQ(testsupport::Run({"parted", "-s", img, "mklabel", "mac", "mkpart", "Data", "hfs", "1MiB", "4MiB"}).exitCode,
            0);
  int n = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(img, true, 512, getuid(), &n), 0);
  io_iterator_t it = 0;
  ASSERT_EQ(MatchDiskImageDevices(&it), 0);
  io_iterator_t partitions = 0;
  io_object_t entry = 0;
  ASSERT_EQ(NextDiskImageDevice(it, &partitions, &entry), 0);
  EXPECT_EQ(DeviceInfoGetKind(entry), kDeviceKindDiskImage);
  char name[kDeviceBSDNameSize];
  ASSERT_EQ(DeviceInfoGetBSDName(entry, name, 0), 0);
  EXPECT_EQ(std::string(name), "disk" + std::to_string(n));
  ASSERT_EQ(DeviceInfoGetPartitionBSDName(entry, 2, name), 0);
  // An Apple map lists itself as its first partition, so the one partition made by parted is
  // number 2.
  EXPECT_EQ(std::string(name), "disk" + std::to_string(n) + "s2");
  SInt32 blockSize;
  UInt64 blocks;
  ASSERT_EQ(DeviceInfoGetBlockGeometry(entry, &blockSize, &blocks), 0);
  // 8 MiB in blocks of 512 bytes is 16384 blocks, the size of the whole image and not of its
  // partition.
  EXPECT_EQ(blocks, (8u << 20) / 512);
  EXPECT_TRUE(DeviceInfoIsReadOnly(entry));
  EXPECT_TRUE(DeviceInfoIsEjectable(entry));
  StringPtr vendor, product, revision;
  ASSERT_EQ(DeviceInfoGetStrings(entry, &vendor, &product, &revision, 0), 0);
  EXPECT_EQ(P(product), "Disk Image");
  EXPECT_EQ(NextDiskImageDevice(it, &partitions, &entry), -1);
  IOObjectRelease(it);

  // Ejected: the record's device is no longer present.
  ASSERT_EQ(DiskNamespace::Detach(n), 0);
  io_iterator_t again = 0;
  ASSERT_EQ(MatchDiskImageDevices(&again), 0);  // looks at the registry afresh
  // With entry 0 the question is about the record left by the calls above, so that record must not
  // be forgotten before this line.
  EXPECT_FALSE(DeviceInfoIsPresent(0, kDeviceKindDiskImage));
  IOObjectRelease(again);
}

// Runs the same lookups on a loop device of the running kernel. It is skipped where the device
// cannot be made, since that needs root and the losetup tool.
TEST_F(DeviceInfo, ARealLoopDevice) {
  if (geteuid() != 0 || !testsupport::HaveProgram("losetup")) GTEST_SKIP() << "needs root and losetup";
  testsupport::TempDir dir;
  std::string img = dir / "loop.img";
  ASSERT_EQ(testsupport::Run({"truncate", "-s", "8M", img}).exitCode, 0);
  ASSERT_EQ(testsupport::Run({"parted", "-s", img, "mklabel", "mac", "mkpart", "Data", "hfs", "1MiB", "4MiB"}).exitCode,
            0);
  testsupport::RunResult r = testsupport::Run({"losetup", "-f", "--show", img});
  if (r.exitCode != 0) GTEST_SKIP() << "losetup failed: " << r.err;
  // losetup prints the device it chose and a newline: "/dev/loop3\n" becomes "/dev/loop3" here and
  // "loop3" on the next line.
  std::string loop = r.out.substr(0, r.out.find('\n'));
  std::string name = loop.substr(loop.find_last_of('/') + 1);
  // The destructor detaches the loop device on every way out, including a failed ASSERT or a skip,
  // both of which return from the test. As detach is declared after dir, it runs before the folder
  // with the image is removed.
  struct Detach {
    std::string loop;
    ~Detach() { testsupport::Run({"losetup", "-d", loop}); }
  } detach{loop};

  // The test's platform root sees this one device: its sysfs folder and node.
  if (!testsupport::ShowBlockDevice(root.path(), loop)) GTEST_SKIP() << "cannot make a device node here";

  io_iterator_t it = 0;
  ASSERT_EQ(MatchDiskImageDevices(&it), 0);
  io_iterator_t partitions = 0;
  io_object_t entry = 0;
  ASSERT_EQ(NextDiskImageDevice(it, &partitions, &entry), 0);
  SInt32 blockSize;
  UInt64 blocks;
  ASSERT_EQ(DeviceInfoGetBlockGeometry(entry, &blockSize, &blocks), 0);
  std::string size = testsupport::Run({"blockdev", "--getsize64", loop}).out;
  // Compares total bytes, so the check holds for any block size the device reports. The newline
  // after the printed number is ignored by stoull.
  EXPECT_EQ(blocks * UInt64(blockSize), std::stoull(size));
  SInt16 unit = -1;
  ASSERT_EQ(DeviceInfoGetUnitNumber(entry, &unit, 0), 0);
  // Skips the four letters of "loop", so loop3 must give unit 3.
  EXPECT_EQ(unit, std::stoi(name.substr(4)));
  char bsd[kDeviceBSDNameSize];
  ASSERT_EQ(DeviceInfoGetPartitionBSDName(entry, 2, bsd), 0);
  // Only the partition suffix is checked, because the test does not fix which disk number the
  // device gets.
  EXPECT_EQ(std::string(bsd).substr(std::string(bsd).size() - 2), "s2");
  IOObjectRelease(it);
  // TearDown forgets the record too, but only after this body's locals are gone. Doing it here
  // drops the record while the loop device is still attached.
  DeviceInfoForget();
}

}  // namespace
