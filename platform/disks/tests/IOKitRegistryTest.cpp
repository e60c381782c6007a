/*
 * Checks the registry calls against two sources of entries: an indented fixture text, and a disk
 * image attached through DiskNamespace. Matching hands a test retained handles, RegistryText turns
 * their properties into strings to compare, and ReleaseAll gives the handles back. The Registry
 * fixture counts live objects before and after a test, so a handle or CF object left unreleased
 * fails the test that took it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/disks/DiskNamespace.h"
#include "platform/disks/IOKitLib.h"
#include "platform/disks/tests/DiskTestImages.h"
#include "platform/disks/tests/RegistryText.h"
#include "tests/fixtures/TestSupport.h"

namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    IORegistryUseSysfs(false);
    IORegistrySetFixture("");
    // Baselines, not zero: the tests compare differences, so objects already alive in the process
    // don't matter.
    baseline = IOKitLiveObjectCount();
    cfBaseline = LiveCFObjectCount();
  }
  void TearDown() override {
    IORegistrySetFixture("");
    // The counts are compared last, with the fixture empty again as it was when SetUp measured
    // them.
    IORegistryRefresh();
    IORegistryUseSysfs(true);
    EXPECT_EQ(IOKitLiveObjectCount(), baseline);
    EXPECT_EQ(LiveCFObjectCount(), cfBaseline);
  }
  long baseline = 0, cfBaseline = 0;
  // As a member it is built before SetUp and destroyed after TearDown, so both run under the
  // private root.
  testsupport::ScopedPlatformRoot root;
};

using disktest::RegistryText;

// The caller owns one reference to each handle returned and must release it; a zero handle ends
// the walk.
std::vector<io_object_t> Matching(const char* cls) {
  io_iterator_t it = 0;
  // The matching dictionary isn't released here because the call consumes a reference to it, as in
  // IOKit.
  EXPECT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching(cls), &it), kIOReturnSuccess);
  std::vector<io_object_t> out;
  while (io_object_t e = IOIteratorNext(it)) out.push_back(e);
  IOObjectRelease(it);
  return out;
}

// Drops one reference per handle but leaves the numbers in the vector, so a test can still try a
// stale one.
void ReleaseAll(const std::vector<io_object_t>& objects) {
  for (io_object_t o : objects) IOObjectRelease(o);
}

// Deeper indentation makes an entry a child of the one above, and a name after a colon is a class
// the entry also conforms to. The comment and the malformed last line yield no entry, which leaves
// five on the ATA side and four on the SCSI side.
constexpr const char* kFixture =
    "# two buses\n"
    "IOATAController \"AAPL,bus-id\"=<00000002>\n"
    "  ATADeviceNub IOUnit=1 \"ata device type\"=\"ata\" \"device model\"=\"ACME-X 80\"\n"
    "    IOATABlockStorageDevice\n"
    "      IOBlockStorageDriver\n"
    "        IOMedia \"BSD Name\"=\"disk40\" Size=0x100000 \"Preferred Block Size\"=512 Ejectable=false\n"
    "IOSCSIParallelInterfaceController:IOSCSIParallelController\n"
    "  Target IOUnit=3 \"SCSI Lun\"=0\n"
    "    IOSCSIPeripheralDeviceType05\n"
    "      IODVDBlockStorageDriver\n"
    "  bad line without = value\n";

TEST_F(Registry, FixtureEntriesMatchByClassAndWalkTheirParents) {
  IORegistrySetFixture(kFixture);
  std::vector<io_object_t> drivers = Matching("IOBlockStorageDriver");
  ASSERT_EQ(drivers.size(), 2u);  // the DVD driver conforms too
  EXPECT_EQ(RegistryText(drivers[0], "IOClass"), "IOBlockStorageDriver");
  EXPECT_EQ(RegistryText(drivers[1], "IOClass"), "IODVDBlockStorageDriver");
  EXPECT_TRUE(IOObjectConformsTo(drivers[1], "IOCDBlockStorageDriver"));
  io_name_t cls;
  ASSERT_EQ(IOObjectGetClass(drivers[1], cls), kIOReturnSuccess);
  EXPECT_STREQ(cls, "IODVDBlockStorageDriver");

  // Parents are handed out retained.
  io_registry_entry_t parent = 0, grand = 0;
  ASSERT_EQ(IORegistryEntryGetParentEntry(drivers[0], kIOServicePlane, &parent), kIOReturnSuccess);
  ASSERT_EQ(IORegistryEntryGetParentEntry(parent, kIOServicePlane, &grand), kIOReturnSuccess);
  // Two steps up from the driver: past IOATABlockStorageDevice to ATADeviceNub, which carries
  // these properties.
  EXPECT_EQ(RegistryText(grand, "ata device type"), "ata");
  EXPECT_EQ(RegistryText(grand, "IOUnit"), "1");
  // Two drivers plus parent and grand.
  EXPECT_EQ(IOKitLiveObjectCount(), baseline + 4);
  IOObjectRelease(parent);
  IOObjectRelease(grand);

  io_iterator_t children = 0;
  ASSERT_EQ(IORegistryEntryGetChildIterator(drivers[0], kIOServicePlane, &children), kIOReturnSuccess);
  io_object_t media = IOIteratorNext(children);
  EXPECT_EQ(RegistryText(media, "BSD Name"), "disk40");
  // Numbers read back in decimal: 0x100000 is 1048576.
  EXPECT_EQ(RegistryText(media, "Size"), "1048576");
  EXPECT_EQ(RegistryText(media, "Ejectable"), "false");
  EXPECT_EQ(RegistryText(media, "Missing"), "<none>");
  EXPECT_EQ(IOIteratorNext(children), 0u);
  IOIteratorReset(children);
  io_object_t again = IOIteratorNext(children);
  EXPECT_EQ(again, media);
  // The same handle came out twice, each time with its own reference, so both are released.
  IOObjectRelease(again);
  IOObjectRelease(media);
  IOObjectRelease(children);
  ReleaseAll(drivers);

  // The recursive walk sees every entry, and one SCSI controller.
  io_iterator_t all = 0;
  ASSERT_EQ(IORegistryCreateIterator(kIOMasterPortDefault, kIOServicePlane, kIORegistryIterateRecursively, &all),
            kIOReturnSuccess);
  int count = 0, controllers = 0;
  while (io_object_t e = IOIteratorNext(all)) {
    ++count;
    if (IOObjectConformsTo(e, "IOSCSIParallelController")) ++controllers;
    IOObjectRelease(e);
  }
  IOObjectRelease(all);
  EXPECT_EQ(count, 9);
  EXPECT_EQ(controllers, 1);
  std::vector<io_object_t> ata = Matching("IOATAController");
  // A data value reads as its length: <00000002> is four bytes.
  EXPECT_EQ(RegistryText(ata[0], "AAPL,bus-id"), "data:4");
  ReleaseAll(ata);
}

TEST_F(Registry, EntriesKeepTheirHandlesAcrossRefreshesAndLoseEverythingWhenGone) {
  IORegistrySetFixture(kFixture);
  std::vector<io_object_t> before = Matching("IOMedia");
  ASSERT_EQ(before.size(), 1u);
  IORegistryRefresh();
  std::vector<io_object_t> after = Matching("IOMedia");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0], before[0]);
  // The references in before stay, and keep the handle valid once its entry has gone.
  ReleaseAll(after);

  IORegistrySetFixture("IOATAController\n");
  IORegistryRefresh();
  // Still a valid handle for its holder, but out of the registry.
  io_name_t cls;
  EXPECT_EQ(IOObjectGetClass(before[0], cls), kIOReturnSuccess);
  EXPECT_STREQ(cls, "");
  EXPECT_EQ(RegistryText(before[0], "BSD Name"), "<none>");
  io_registry_entry_t parent = 0;
  EXPECT_NE(IORegistryEntryGetParentEntry(before[0], kIOServicePlane, &parent), kIOReturnSuccess);
  ReleaseAll(before);
  // ReleaseAll dropped the last reference, so the number no longer names an object.
  EXPECT_EQ(IOObjectRelease(before[0]), kIOReturnBadArgument);  // gone now
}

TEST_F(Registry, AttachedImagesAppearWithTheirPartitions) {
  testsupport::TempDir dir;
  std::string img = dir / "mac.img";
  if (!disktest::MakeMacImage(img)) GTEST_SKIP() << "parted missing";
  int n = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(img, true, 512, getuid(), &n), 0);
  std::vector<io_object_t> media = Matching("IOMedia");
  ASSERT_EQ(media.size(), 6u);  // the whole disk and five map entries
  EXPECT_EQ(RegistryText(media[0], "BSD Name"), "disk" + std::to_string(n));
  EXPECT_EQ(RegistryText(media[0], "Content"), "Apple_partition_scheme");
  EXPECT_EQ(RegistryText(media[0], "Writable"), "false");
  // The whole disk comes first, so index 2 is partition 2.
  EXPECT_EQ(RegistryText(media[2], "BSD Name"), "disk" + std::to_string(n) + "s2");
  EXPECT_EQ(RegistryText(media[2], "Content Hint"), "Apple_HFS");
  EXPECT_EQ(RegistryText(media[2], "Partition ID"), "2");
  EXPECT_EQ(RegistryText(media[2], "Size"), std::to_string(6144 * 512));
  // Each disk spans 64 minors: partition 2 of disk 1 would be 66.
  EXPECT_EQ(RegistryText(media[2], "BSD Minor"), std::to_string(n * 64 + 2));
  ReleaseAll(media);
  std::vector<io_object_t> images = Matching("IODiskImageDevice");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(RegistryText(images[0], "image-type"), "read-only disk image");
  ReleaseAll(images);

  // Detaching removes it at the next look.
  ASSERT_EQ(DiskNamespace::Detach(n), 0);
  EXPECT_TRUE(Matching("IOMedia").empty());
}

}  // namespace
