/*
 * Builds a fake /sys in a temporary root and checks what the I/O Registry and the disk namespace
 * make of it. FakeBlock writes the folders, IORegistryRefresh takes them in, and the tests then
 * walk the IOMedia entries, reading an entry's own properties with RegistryText and its ancestors'
 * with Above. The device number, major 240 with the minor passed to FakeBlock, ties a fake folder
 * to its DiskRecord. Files therefore have to be in place before the refresh that should show them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/IOKitLib.h"
#include "platform/disks/tests/RegistryText.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using testsupport::WriteFile;

// A block device in a fake /sys: its folder, its device folder (reached by
// the "device" link) and their files.
void FakeBlock(const std::string& root, const std::string& name, const std::string& devicePath, int minorNumber,
               const std::map<std::string, std::string>& deviceFiles, bool removable = false) {
  std::string block = root + "/sys/block/" + name;
  testsupport::MakeDirs(block + "/queue");
  testsupport::MakeDirs(root + "/sys" + devicePath);
  // Counted in 512-byte sectors: 2048 * 512 = 1048576, the "Size" the first test expects.
  WriteFile(block + "/size", "2048\n");
  WriteFile(block + "/dev", "240:" + std::to_string(minorNumber) + "\n");
  WriteFile(block + "/removable", removable ? "1\n" : "0\n");
  WriteFile(block + "/ro", "0\n");
  WriteFile(block + "/queue/logical_block_size", "512\n");
  // The link's text is resolved from the folder that holds it, so from /sys/block/sda "../.."
  // leads to /sys and devicePath carries on from there. ASSERT_EQ needs a function returning void.
  ASSERT_EQ(::symlink(("../.." + devicePath).c_str(), (block + "/device").c_str()), 0);
  for (const auto& [file, text] : deviceFiles) WriteFile(root + "/sys" + devicePath + "/" + file, text + "\n");
}

using disktest::RegistryText;

// The first ancestor of an entry (itself excluded) with a property.
std::string Above(io_object_t entry, const char* key) {
  io_object_t current = entry;
  // Takes a reference of its own, so that the loop can release whatever current holds, be it the
  // caller's entry or a parent it was handed. Exactly one reference is held at each break, and the
  // release after the loop drops it.
  IOObjectRetain(current);
  std::string found = "<none>";
  for (;;) {
    io_registry_entry_t parent = 0;
    if (IORegistryEntryGetParentEntry(current, kIOServicePlane, &parent) != kIOReturnSuccess) break;
    IOObjectRelease(current);
    current = parent;
    std::string v = RegistryText(current, key);
    if (v != "<none>") {
      found = v;
      break;
    }
  }
  IOObjectRelease(current);
  return found;
}

TEST(SysfsProvider, EachBusGetsItsAncestorsAndProperties) {
  testsupport::ScopedPlatformRoot root;
  const std::string r = root.path();
  // The last folder, 2:0:1:0, is host, channel, target and LUN. IOUnit is expected to be 1, the
  // target, and not the 3 of ata3 or the 2 of host2.
  FakeBlock(r, "sda", "/devices/pci0000:00/0000:00:1f.2/ata3/host2/target2:0:0/2:0:1:0", 0,
            {{"model", "ACME DISK-80"}, {"rev", "1.0"}, {"type", "0"}, {"vendor", "ATA"}});
  FakeBlock(r, "sdb", "/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0", 16,
            {{"model", "Stick"}, {"rev", "2.00"}, {"vendor", "Maker"}}, true);
  // These belong to the USB device's folder, four levels above the one "device" links to. The
  // manufacturer differs from the "Maker" in the vendor file, so the expected "Maker Inc" proves
  // which of the two was read.
  WriteFile(r + "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/busnum", "2\n");
  WriteFile(r + "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/devnum", "5\n");
  WriteFile(r + "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/manufacturer", "Maker Inc\n");
  FakeBlock(r, "sdc", "/devices/pci0000:00/0000:00:10.0/host0/target0:0:4/0:0:4:1", 32,
            {{"model", "SCSIDISK"}, {"rev", "0001"}, {"vendor", "VENDORX"}});
  FakeBlock(r, "vda", "/devices/pci0000:00/0000:00:05.0/virtio2", 48, {});
  testsupport::MakeDirs(r + "/run/udev/data");
  // Named after the block device number, so 240:16 speaks for sdb alone.
  WriteFile(r + "/run/udev/data/b240:16", "E:ID_PART_TABLE_TYPE=mac\n");

  IORegistrySetFixture("");
  IORegistryUseSysfs(true);
  IORegistryRefresh();
  // Counted after the refresh, so what the registry itself holds is already included and the later
  // comparison sees only references this test failed to give back.
  long baseline = IOKitLiveObjectCount();

  io_iterator_t it = 0;
  ASSERT_EQ(IOServiceGetMatchingServices(0, IOServiceMatching("IOMedia"), &it), kIOReturnSuccess);
  // Each entry keeps the reference IOIteratorNext gave it until the loop near the end releases
  // them all.
  std::map<std::string, io_object_t> media;  // by BSD name
  while (io_object_t e = IOIteratorNext(it)) media[RegistryText(e, "BSD Name")] = e;
  IOObjectRelease(it);
  ASSERT_EQ(media.size(), 3u);  // the virtio disk is not shown

  // Entered in the namespace by device number, in name order.
  std::vector<DiskRecord> disks = DiskNamespace::Disks();
  ASSERT_EQ(disks.size(), 3u);
  EXPECT_EQ(disks[0].rdev, uint64_t(makedev(240, 0)));
  // The test creates no such node under the root, which is why sda's content cannot be read below.
  EXPECT_EQ(disks[0].backing, r + "/dev/sda");
  std::string sda = DiskNamespace::BSDName(disks[0].number, 0);
  std::string sdb = DiskNamespace::BSDName(disks[1].number, 0);
  std::string sdc = DiskNamespace::BSDName(disks[2].number, 0);

  io_object_t ata = media[sda];
  EXPECT_EQ(Above(ata, "ata device type"), "ata");
  EXPECT_EQ(Above(ata, "IOUnit"), "1");
  EXPECT_EQ(Above(ata, "device model"), "ACME DISK-80");
  EXPECT_EQ(RegistryText(ata, "Size"), "1048576");

  io_object_t usb = media[sdb];
  EXPECT_EQ(Above(usb, "USB Address"), "5");
  EXPECT_EQ(Above(usb, "USBBusNumber"), "2");
  EXPECT_EQ(Above(usb, "USB Vendor Name"), "Maker Inc");
  EXPECT_EQ(Above(usb, "Product Identification"), "Stick");
  EXPECT_EQ(RegistryText(usb, "Ejectable"), "true");

  io_object_t scsi = media[sdc];
  EXPECT_EQ(Above(scsi, "SCSI Lun"), "1");
  EXPECT_EQ(Above(scsi, "IOUnit"), "4");
  EXPECT_EQ(Above(scsi, "SCSI Vendor Name"), "VENDORX");

  // Without a readable node the content is unknown (sda) unless udev knows it.
  EXPECT_EQ(RegistryText(ata, "Content"), "<none>");
  for (auto& [name, e] : media) IOObjectRelease(e);
  EXPECT_EQ(IOKitLiveObjectCount(), baseline);

  // The ATA and USB disks sit under a host folder too, so a count of 1 shows that such a folder
  // alone does not make a controller.
  ASSERT_EQ(IOServiceGetMatchingServices(0, IOServiceMatching("IOSCSIParallelController"), &it), kIOReturnSuccess);
  int controllers = 0;
  while (io_object_t e = IOIteratorNext(it)) {
    ++controllers;
    IOObjectRelease(e);
  }
  IOObjectRelease(it);
  EXPECT_EQ(controllers, 1);
  IORegistryRefresh();
}

// The medium ejected: the drive, still in /sys/block, is neither shown nor
// entered again; once it has left /sys/block (unplugged) and comes back it
// is, under a new number.
TEST(SysfsProvider, AnEjectedDriveStaysOutUntilItLeavesSysBlock) {
  testsupport::ScopedPlatformRoot root;
  const std::string r = root.path();
  // Used for both plug-ins, so the stick comes back with the same path and device number, and a
  // new disk number can only come from the namespace.
  const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0";
  FakeBlock(r, "sdb", usb, 16, {{"model", "Stick"}, {"vendor", "Maker"}}, true);
  FakeBlock(r, "sda", "/devices/pci0000:00/0000:00:1f.2/ata3/host2/target2:0:0/2:0:1:0", 0, {{"model", "DISK"}});
  IORegistrySetFixture("");
  IORegistryUseSysfs(true);
  // Refreshes before it looks, so each call is also one more pass of the registry over the fake
  // /sys.
  auto shown = [] {
    IORegistryRefresh();
    io_iterator_t it = 0;
    std::set<std::string> names;
    EXPECT_EQ(IOServiceGetMatchingServices(0, IOServiceMatching("IOMedia"), &it), kIOReturnSuccess);
    while (io_object_t e = IOIteratorNext(it)) {
      names.insert(Above(e, "Product Identification") != "<none>" ? "stick" : "ata");
      IOObjectRelease(e);
    }
    IOObjectRelease(it);
    return names;
  };
  // Gives 0 when no record has the stick's device number.
  auto stickNumber = [] {
    for (const DiskRecord& d : DiskNamespace::Disks())
      if (d.rdev == uint64_t(makedev(240, 16))) return d.number;
    return 0;
  };
  EXPECT_EQ(shown(), (std::set<std::string>{"ata", "stick"}));
  const int first = stickNumber();
  ASSERT_NE(first, 0);
  ASSERT_EQ(DiskArbUnmountAndEjectRequest_async_auto(DiskNamespace::BSDName(first, 0).c_str(),
                                                     kDiskArbUnmountAllFlag), 0);
  // The second pass shows that a further refresh does not bring the drive back either.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(shown(), std::set<std::string>{"ata"}) << pass;
    EXPECT_EQ(stickNumber(), 0) << pass;
  }
  // Unplugged, then plugged in again.
  std::filesystem::remove_all(r + "/sys/block/sdb");
  // This refresh has to fall between removal and return: it is the one that finds the folder gone.
  EXPECT_EQ(shown(), std::set<std::string>{"ata"});
  // remove_all deleted the "device" link but not the folder it leads to, so the device files are
  // merely written again while the block folder is made anew.
  FakeBlock(r, "sdb", usb, 16, {{"model", "Stick"}, {"vendor", "Maker"}}, true);
  EXPECT_EQ(shown(), (std::set<std::string>{"ata", "stick"}));
  // Checked separately because 0, meaning no record, would also differ from first.
  EXPECT_NE(stickNumber(), 0);
  EXPECT_NE(stickNumber(), first);
  IORegistryRefresh();
}

}  // namespace
