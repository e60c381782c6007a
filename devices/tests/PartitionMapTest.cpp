// Reading Apple partition maps into partition records, checked against maps
// written by parted and xorriso (read back by mmls and parted) and against
// maps of our own builder for what those tools never write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>
#include <map>

#include "devices/PartitionMapEntry.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZBasicPartition.h"
#include "devices/bus/ZATABasicDevice.h"
#include "devices/bus/ZSCSIBasicDevice.h"
#include "devices/bus/ZUSBBasicDevice.h"
#include "devices/tests/DeviceTestSupport.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/disks/IOKitLib.h"
#include "platform/toolbox/BigEndian.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"

namespace {

using devicetest::Text;
using testsupport::ApplePartitionMapBuilder;

// The name field of a map entry as the image holds it.
std::string RawName(const std::vector<uint8_t>& image, uint64_t entryOffset) {
  // strnlen stops at the first zero byte or at the field's size, so a name that fills the whole
  // field without a terminator does not run on into the next field.
  const char* p = reinterpret_cast<const char*>(image.data() + entryOffset + kPMPartName);
  return std::string(p, strnlen(p, kPMNameSize));
}

// Reads the whole file, lets the callback change the bytes in memory, then writes them all back.
// The parted test calls it before attaching the image and before taking its reference copy, so
// device and copy see the same bytes.
void Patch(const std::string& path, const std::function<void(std::vector<uint8_t>&)>& change) {
  std::vector<uint8_t> image = testsupport::ReadFile(path);
  change(image);
  testsupport::WriteFile(path, image);
}

// Fixture for the map tests. Its two helpers reduce a device to plain values: Records gives what
// the device made of its map, and ExpectEntriesAsMmls compares the raw entries with an outside
// tool and with the file.
class PartitionMap : public devicetest::DeviceTest {
 protected:
  // The records of a device as (map index, start, size).
  std::vector<std::tuple<int, uint32_t, uint32_t>> Records(ZBasicDevice* d) {
    std::vector<std::tuple<int, uint32_t, uint32_t>> out;
    // A device without records hands back a null list, not an empty one, as the blank disk test
    // shows. The check turns that into an empty vector.
    if (ZObjectArray<ZBasicPartition>* parts = d->GetPartitions())
      for (UInt32 i = 0; i < parts->GetCount(); ++i) {
        ZBasicPartition* p = parts->ValueAt(i);
        out.emplace_back(p->GetMapIndex(), p->GetStart(), p->GetSize());
      }
    return out;
  }

  // Every entry as the device reads it equals mmls's row and the image's bytes.
  void ExpectEntriesAsMmls(ZBasicDevice* d, const std::string& image, const std::vector<uint8_t>& bytes) {
    // Mmls fills this in with the block size it worked in. The name offsets below are computed
    // from it, so it is first compared with the size the device found.
    uint32_t unit = 0;
    std::vector<testsupport::MmlsRow> rows = testsupport::Mmls(image, uint32_t(d->GetMapBlockSize()), &unit);
    // A failed ASSERT in this helper leaves the helper alone; the calling test carries on with its
    // next statement.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(unit, uint32_t(d->GetMapBlockSize()));
    EXPECT_EQ(size_t(d->GetMapEntryCount()), rows.size());
    for (const testsupport::MmlsRow& row : rows) {
      SCOPED_TRACE("entry " + std::to_string(row.entry));
      UInt8 entry[512];
      // Entry n sits in block n of the map, while ReadSector512 counts in 512-byte sectors. With
      // 2048-byte map blocks, entry 3 is at sector 3 x 2048 / 512 = 12; with 512-byte blocks the
      // two numbers are equal.
      ASSERT_EQ(d->ReadSector512(entry, UInt64(row.entry) * UInt64(d->GetMapBlockSize()) / 512), noErr);
      ASSERT_TRUE(IsMapEntry(entry));
      Str255 type, name;
      MapEntryType(entry, type);
      MapEntryName(entry, name);
      EXPECT_EQ(Text(type), row.type);
      EXPECT_EQ(GetPartitionStart(entry), row.start);
      EXPECT_EQ(MapEntryBlockCount(entry), row.length);
      // The expected name comes straight from the file, not from mmls, so the device's name
      // decoding is checked against the stored bytes.
      EXPECT_EQ(Text(name), RawName(bytes, uint64_t(row.entry) * unit));
    }
  }
};

TEST_F(PartitionMap, PartedMapsReadAsMmlsAndPartedShowThem) {
  std::string img = dir / "parted.img";
  // In 512-byte sectors 1MiB is 2048 and 4MiB is 8192, and each of the two HFS partitions is 2
  // MiB, or 4096 sectors, long. The records expected further down use these numbers.
  if (!devicetest::MakePartedImage(img, 8, {{"Data", "hfs", "1MiB", "3MiB"},
                                            {"Other", "hfs+", "4MiB", "6MiB"},
                                            {"Linux", "ext2", "6MiB", "7MiB"}}))
    GTEST_SKIP() << "parted missing";
  if (!testsupport::HaveProgram("mmls")) GTEST_SKIP() << "mmls missing";
  // The volume headers are put in by hand at the two partitions' first sectors, 2048 and 8192,
  // each with its own date, so that a date read from the wrong partition shows up.
  Patch(img, [](std::vector<uint8_t>& image) {
    ApplePartitionMapBuilder::PutHFSHeader(image, 2048 * 512, "Data Volume", 0xB0000001);
    ApplePartitionMapBuilder::PutHFSPlusHeader(image, 8192 * 512, 0xC0000002);
  });
  // Taken after the patch, so this copy matches what the attached device reads.
  std::vector<uint8_t> bytes = testsupport::ReadFile(img);

  int n = Attach(img);
  ZBasicDevice* d = ImageDevice(n);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->IsMapPresent());
  EXPECT_EQ(d->GetMapBlockSize(), 512);
  ExpectEntriesAsMmls(d, img, bytes);

  // parted's own names for the partitions it made.
  testsupport::RunResult printed = testsupport::Run({"parted", "-s", "-m", img, "unit", "s", "print"});
  std::map<int, std::string> partedNames;
  std::istringstream lines(printed.out);
  // In parted's machine-readable output the partition lines are colon-separated and start with a
  // number, with the name as the sixth field. The digit test skips the lines for the format and
  // the disk itself.
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, ':');) f.push_back(x);
    if (f.size() >= 6 && !f[0].empty() && std::isdigit(static_cast<unsigned char>(f[0][0])))
      partedNames[std::stoi(f[0])] = f[5];
  }
  // Three partitions were asked for; the fourth is the map's own entry, number 1. That is why the
  // new partitions start at index 2.
  ASSERT_EQ(partedNames.size(), 4u);
  for (auto [index, name] : partedNames) {
    UInt8 entry[512];
    // The map's blocks are 512 bytes here, checked above, so the entry's index serves directly as
    // its sector number.
    ASSERT_EQ(d->ReadSector512(entry, UInt64(index)), noErr);
    Str255 ours;
    MapEntryName(entry, ours);
    EXPECT_EQ(Text(ours), name);
  }

  // Only the Apple_HFS entries become records: HFS takes its volume's
  // name, HFS Plus the map's.
  ASSERT_EQ(Records(d), (std::vector<std::tuple<int, uint32_t, uint32_t>>{{2, 2048, 4096}, {3, 8192, 4096}}));
  // ValueAt counts records, not map entries: record 0 is map entry 2 and record 1 is map entry 3.
  ZBasicPartition* data = d->GetPartitions()->ValueAt(0);
  ZBasicPartition* other = d->GetPartitions()->ValueAt(1);
  EXPECT_EQ(Text(data->GetName()), "Data Volume");
  EXPECT_EQ(data->GetCreationDate(), 0xB0000001u);
  EXPECT_EQ(Text(other->GetName()), "Other");
  EXPECT_EQ(other->GetCreationDate(), 0xC0000002u);
  EXPECT_FALSE(d->IsStripeSetMember());
  EXPECT_EQ(d->HasDriverPartition(), -26);  // a disk image has no bus driver
  d->Release();
}

// One image is read twice, at two device block sizes, and must give the same map both times. Entry
// numbers, starts and lengths stay in the map's 2048-byte blocks even when the device counts in
// 512.
TEST_F(PartitionMap, XorrisoMapIn2048ByteBlocks) {
  if (!testsupport::HaveProgram("xorriso") || !testsupport::HaveProgram("mmls"))
    GTEST_SKIP() << "xorriso or mmls missing";
  testsupport::MakeDirs(dir / "tree/folder");
  testsupport::WriteFile(dir / "tree/folder/file.txt", std::string("some bytes\n"));
  std::string img = dir / "hybrid.iso";
  ASSERT_EQ(testsupport::RunTool({"xorriso", "-as", "mkisofs", "-hfsplus", "-apm-block-size", "2048", "-V", "HYBRID",
                                  "-o", img, dir / "tree"})
                .exitCode,
            0);
  std::vector<uint8_t> bytes = testsupport::ReadFile(img);

  // In the device's own blocks, and on a device of 512-byte blocks (as an
  // image attached with the default block size), where the driver
  // descriptor names the map's block size.
  for (const uint32_t blockSize : {2048u, 512u}) {
    SCOPED_TRACE("blocks of " + std::to_string(blockSize));
    int n = Attach(img, blockSize, true);
    ZBasicDevice* d = ImageDevice(n);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetBlockSize(), SInt32(blockSize));
    // Expected in both passes: the map's block size is a property of the map and may differ from
    // the device's, which the line above checks.
    EXPECT_EQ(d->GetMapBlockSize(), 2048);
    ExpectEntriesAsMmls(d, img, bytes);

    uint32_t unit = 0;
    int hfsEntry = 0;
    for (const testsupport::MmlsRow& row : testsupport::Mmls(img, 2048, &unit))
      if (row.type == "Apple_HFS") {
        // The assertion below demands that the record list hold this row and nothing else, so a
        // second Apple_HFS row in the map would fail the test.
        hfsEntry = row.entry;
        ASSERT_EQ(Records(d), (std::vector<std::tuple<int, uint32_t, uint32_t>>{
                                  {row.entry, uint32_t(row.start), uint32_t(row.length)}}));
      }
    // Entry numbers start at 1, because block 0 belongs to the driver descriptor. Zero therefore
    // means that mmls showed no Apple_HFS row and the loop checked nothing.
    ASSERT_NE(hfsEntry, 0);
    ZBasicPartition* p = d->GetPartitions()->ValueAt(0);
    // The volume header sits at sector 4 x start + 2.
    EXPECT_EQ(p->GetCreationDate(),
              GetBE32(bytes.data() + uint64_t(p->GetStart()) * 2048 + kHFSHeaderOffset + kVHCreateDate));
    // The volume is HFS Plus, so its record keeps the name from the map entry.
    EXPECT_EQ(Text(p->GetName()), RawName(bytes, uint64_t(hfsEntry) * 2048));
    d->Release();
  }
}

TEST_F(PartitionMap, ASectorOfABigBlockDeviceAndAShortRead) {
  ApplePartitionMapBuilder b(2048, 16);
  std::vector<uint8_t> image = b.Build();
  // Blocks 0 and 1 keep the descriptor and the first map entry. The i / 512 term makes sectors
  // differ: i * 7 alone repeats every 256 bytes, so each sector would look the same and a read
  // from the wrong one would pass.
  for (size_t i = 0; i < image.size(); ++i)
    if (i >= 2048 * 2) image[i] = uint8_t(i * 7 + i / 512);
  std::string img = dir / "big.img";
  testsupport::WriteFile(img, image);
  int n = Attach(img, 2048);
  ZBasicDevice* d = ImageDevice(n);
  ASSERT_NE(d, nullptr);
  UInt8 sector[512];
  // The device's blocks hold four sectors each, so sector 21 is 5 x 4 + 1: the second quarter of
  // block 5.
  ASSERT_EQ(d->ReadSector512(sector, 21), noErr);  // block 5, bytes 512-1023
  EXPECT_EQ(std::memcmp(sector, image.data() + 5 * 2048 + 512, 512), 0);

  // Blocks 14 and 15 exist, block 16 does not: two whole blocks, then -39.
  std::vector<UInt8> buffer(4 * 2048);
  // Starts at a value the call cannot rightly produce, so a count left unset on the error path
  // would be noticed.
  UInt32 done = 99;
  EXPECT_EQ(d->ReadBlocks(buffer.data(), 14, 4, &done), eofErr);
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(std::memcmp(buffer.data(), image.data() + 14 * 2048, 2 * 2048), 0);
  d->Release();
}

// A user who may not open the nodes, and no helper tool to ask: the
// helper's failure (a local one, so -50) and no descriptor.
TEST_F(PartitionMap, NodesRefusedAndNoHelperToOpenThem) {
  // Root is needed to switch to another user id, and root itself would not be stopped by the file
  // mode set below.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  ApplePartitionMapBuilder b(512, 64);
  std::string img = dir / "private.img";
  ASSERT_TRUE(b.WriteImage(img));
  // Owner access alone: the user the child turns into can find the image but not open it.
  ASSERT_EQ(::chmod(img.c_str(), 0600), 0);
  int n = Attach(img);
  ZBasicDevice* d = ImageDevice(n);
  ASSERT_NE(d, nullptr);
  // Everything the other user needs to find the disk stays readable.
  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
  // The capital X adds search permission to directories without making plain files executable.
  ASSERT_EQ(testsupport::Run({"chmod", "-R", "a+rX", root.path() + "/var"}).exitCode, 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  // Giving up root cannot be undone, so it happens in a child process. The parent keeps its rights
  // for releasing the device and for the fixture's cleanup.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group ids go first, since a process that has given up its root user id may no longer
    // change them. Exit status 2 marks a failed switch, apart from 1 for a wrong result from the
    // read.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
    // The child reports through _exit, which skips exit handlers and stream flushing, so it does
    // not repeat work that belongs to the parent.
    UInt8 block[512];
    OSErr err = d->ReadBlocks(block, 0, 1, nullptr);
    ::_exit(err == paramErr && d->GetDescriptor() == -1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status has a meaning only if the child ended by itself; one killed by a signal fails
  // here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  d->Release();
}

// Builder maps attached behind an ATA or SCSI registry entry, so that the
// bus's driver partition can be looked for.
constexpr const char* kATADisk =
    "IOPCIDevice \"AAPL,bus-id\"=<00000000>\n"
    "  IOATAController\n"
    "    ATADeviceNub IOUnit=0 \"ata device type\"=\"ata\" \"device model\"=\"TEST-DISK\" \"device revision\"=\"1\"\n"
    "      IOATABlockStorageDevice\n"
    "        IOBlockStorageDriver\n"
    "          IOMedia @backing=\"PATH\"\n";
constexpr const char* kSCSIDisk =
    "IOSCSIParallelInterfaceController:IOSCSIParallelController\n"
    "  Target IOUnit=3 \"SCSI Lun\"=0 \"SCSI Vendor Name\"=\"ACME\" \"SCSI Product Name\"=\"DISK\" \"SCSI Product Revision\"=\"1.0\"\n"
    "    IOSCSIPeripheralDeviceType00\n"
    "      IOBlockStorageDriver\n"
    "        IOMedia @backing=\"PATH\"\n";

// Each case builds a map, puts it behind the chosen bus and asks for the driver partition. The ATA
// disk wants the entry to start where the descriptor's ATA driver does: 64 against 64 is found, 80
// against 64 gives -26. The SCSI disk accepts its driver by entry type, even without a descriptor
// or with an ATA one naming another block.
TEST_F(PartitionMap, DriverPartitionsOfTheBus) {
  struct Case {
    const char* what;
    bool scsi;
    bool descriptor;
    uint16_t driverType;
    uint32_t driverBlock;
    const char* entryType;
    uint32_t entryStart;
    OSErr expected;
  };
  const Case cases[] = {
      {"ATA driver where the descriptor says", false, true, kDriverTypeATA, 64, "Apple_Driver_ATA", 64, noErr},
      {"ATA driver elsewhere", false, true, kDriverTypeATA, 64, "Apple_Driver_ATA", 80, -26},
      {"ATA disk with a SCSI driver", false, true, kDriverTypeSCSI, 64, "Apple_Driver43", 64, -26},
      {"SCSI driver", true, true, kDriverTypeSCSI, 64, "Apple_Driver43", 64, noErr},
      {"SCSI driver, no descriptor block", true, false, 0, 0, "Apple_Driver", 90, noErr},
      {"SCSI disk, descriptor for ATA only", true, true, kDriverTypeATA, 64, "Apple_Driver", 72, noErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApplePartitionMapBuilder b(512, 2048);
    if (!c.descriptor) b.OmitDriverDescriptor();
    // A driver type of 0 stands for no driver in the descriptor; the case without a descriptor
    // block uses it.
    if (c.driverType) b.AddDriver(c.driverBlock, 16, c.driverType);
    b.AddPartition("Macintosh", "Apple_Driver43_CD", 100, 16);  // not a driver of either bus
    b.AddPartition("Driver", c.entryType, c.entryStart, 16);
    b.AddPartition("Free", "Apple_Free", 200, 1000);
    std::string img = dir / "driver.img";
    ASSERT_TRUE(b.WriteImage(img));
    std::string text = c.scsi ? kSCSIDisk : kATADisk;
    // The text holds PATH once, as the backing file of the media, and the image's real path takes
    // its place.
    text.replace(text.find("PATH"), 4, img);
    // The registry text has to be set and refreshed before the device list is filled, because the
    // bus classes look for their disks there.
    IORegistrySetFixture(text);
    IORegistryRefresh();
    ZBasicDeviceList* list = nullptr;
    ASSERT_EQ(ZBasicDeviceList::Create(&list), noErr);
    if (c.scsi)
      ZSCSIBasicDevice::AddAllToList(list, -1, nullptr);
    else
      ZATABasicDevice::AddAllToList(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1u);
    EXPECT_EQ(list->ValueAt(0)->HasDriverPartition(), c.expected);
    // The device was borrowed from the list, so it gets no Release of its own.
    delete list;
    DeviceInfoForget();
    IORegistrySetFixture("");
    IORegistryRefresh();
  }
}

// A plain map records its Apple_HFS entries alone. Once a set's mark is met in a name or type,
// every entry from there on is recorded, whatever its type. In the Remus case entry 2 is recorded
// as HFS, the free entry 3 before the mark is left out, and 4 and 5 follow.
TEST_F(PartitionMap, StripedAndRAIDSetsRecordEveryEntry) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;  // name, type
    bool anub;
    std::vector<int> recorded;
    bool member;
  };
  // Sixteen filler characters put the mark in the middle of the type, so a comparison of the
  // type's beginning would miss it.
  const std::string raidDriver = std::string(16, 'X') + "RaiDvr";
  // Added entries count from 2, as the map describes itself in entry 1. With the mark in block 0
  // the set is known before the first entry is read, so that case records entry 1 as well.
  const Case cases[] = {
      {"plain HFS only", {{"A", "Apple_HFS"}, {"B", "Apple_Free"}, {"C", "Apple_HFSX"}}, false, {2}, false},
      {"Remus in the middle",
       {{"A", "Apple_HFS"}, {"B", "Apple_Free"}, {"C", "Apple_HFS_Remus"}, {"D", "Apple_Free"}},
       false,
       {2, 4, 5},
       true},
      {"Apple_HFS_0 and more", {{"A", "Apple_Free"}, {"B", "Apple_HFS_0abc"}}, false, {3}, true},
      {"stripe head by name", {{"T_StripeHead", "Apple_Free"}, {"B", "Apple_Boot"}}, false, {2, 3}, true},
      {"RaiDvr in the type", {{"A", raidDriver}}, false, {2}, true},
      {"ANUB block 0", {{"A", "Apple_Free"}}, true, {1, 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApplePartitionMapBuilder b(512, 4096);
    uint32_t start = 100;
    for (const auto& [name, type] : c.entries) {
      b.AddPartition(name, type, start, 64);
      start += 64;
    }
    std::vector<uint8_t> image = b.Build();
    // This mark lies in the descriptor block, not in an entry, so it is written into the finished
    // image.
    if (c.anub) {
      PutBE32(image.data() + kDDSetMarker, kDDSetMarkerValue);
      image[kDDSetMarkerFlag] = 1;
    }
    std::string img = dir / "set.img";
    testsupport::WriteFile(img, image);
    int n = Attach(img);
    ZBasicDevice* d = ImageDevice(n);
    ASSERT_NE(d, nullptr);
    std::vector<int> recorded;
    bool allMembers = true;
    if (ZObjectArray<ZBasicPartition>* parts = d->GetPartitions())
      for (UInt32 i = 0; i < parts->GetCount(); ++i) {
        recorded.push_back(parts->ValueAt(i)->GetMapIndex());
        // Covers records made before the mark was met too: in the Remus case entry 2 must also
        // count as a member. An empty list would leave this true, but the comparison of recorded
        // indices rules that out.
        allMembers = allMembers && parts->ValueAt(i)->IsSetMember();
      }
    EXPECT_EQ(recorded, c.recorded);
    EXPECT_EQ(d->IsStripeSetMember(), c.member);
    if (c.member) {
      EXPECT_TRUE(allMembers);
    }
    d->Release();
  }
}

// An entry can carry a second start that replaces the ordinary one. The ordinary start here lies
// far past the end of the 4096-block image, so a device that used it could not find the volume.
TEST_F(PartitionMap, ReplacementStartsAndSetData) {
  ApplePartitionMapBuilder b(512, 4096);
  int ringed = b.AddPartition("Ring", "Apple_HFS", 0xFFFFFF00u, 64);
  std::vector<uint8_t> image = b.Build();
  // Points into the image in memory. The edit at the end of the test goes through it too and does
  // not touch the file already written.
  uint8_t* e = image.data() + b.EntryOffset(ringed);
  PutBE32(e + kPMReplacementStart, 1000);
  PutBE32(e + kPMSetMarker, kPMSetMarkerValue);
  PutBE16(e + kPMSetWord, 0x1234);
  PutBE32(e + kPMSetLong, 0xCAFEF00D);
  PutBE32(e + kPMSecondMarker, kPMSecondMarkerValue);
  EXPECT_EQ(GetPartitionStart(e), 1000u);
  // The header stands at block 1000, the replacement start, so the name and date expected below
  // can be read only if that start was used.
  ApplePartitionMapBuilder::PutHFSHeader(image, 1000 * 512, "Ringed", 77);
  std::string img = dir / "ring.img";
  testsupport::WriteFile(img, image);
  int n = Attach(img);
  ZBasicDevice* d = ImageDevice(n);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(Records(d), (std::vector<std::tuple<int, uint32_t, uint32_t>>{{ringed, 1000, 64}}));
  ZBasicPartition* p = d->GetPartitions()->ValueAt(0);
  EXPECT_TRUE(p->HasSetData());
  EXPECT_EQ(p->GetSetWord(), 0x1234);
  EXPECT_EQ(p->GetSetLong(), 0xCAFEF00Du);
  EXPECT_EQ(Text(p->GetName()), "Ringed");
  EXPECT_EQ(p->GetCreationDate(), 77u);
  d->Release();

  // Changing the second marker alone is enough to bring back the ordinary start, though the
  // replacement value and the first marker are still in place.
  PutBE32(e + kPMSecondMarker, 'HXQ8');
  EXPECT_EQ(GetPartitionStart(e), 0xFFFFFF00u);
}

constexpr const char* kUSBStick =
    "IOUSBHubDevice USBBusNumber=1\n"
    "  IOUSBDevice \"USB Address\"=3 \"USB Vendor Name\"=\"ACME\"\n"
    "    IOUSBMassStorageClass\n"
    "      IOSCSIPeripheralDeviceNub \"Vendor Identification\"=\"ACME\" \"Product Identification\"=\"Stick\"\n"
    "        IOSCSIPeripheralDeviceType00\n"
    "          IOBlockStorageDriver\n"
    "            IOMedia @backing=\"PATH\"\n";

// The volume begins at the disk's first byte, with no map before it. The device still presents one
// record, so callers can treat such a disk like a partitioned one.
TEST_F(PartitionMap, AWholeDiskVolumeWithoutAMap) {
  for (bool plus : {true, false}) {
    SCOPED_TRACE(plus ? "HFS Plus" : "HFS");
    // 3 MiB is 6144 sectors of 512 bytes, the size expected of the single record.
    std::vector<uint8_t> image(3 * 1024 * 1024, 0);
    if (plus)
      ApplePartitionMapBuilder::PutHFSPlusHeader(image, 0, 0x12345678);
    else
      ApplePartitionMapBuilder::PutHFSHeader(image, 0, "Whole", 0x12345678);
    std::string img = dir / (plus ? "plus.img" : "hfs.img");
    testsupport::WriteFile(img, image);
    std::string text = kUSBStick;
    text.replace(text.find("PATH"), 4, img);
    IORegistrySetFixture(text);
    IORegistryRefresh();
    ZBasicDeviceList* list = nullptr;
    ASSERT_EQ(ZBasicDeviceList::Create(&list), noErr);
    ASSERT_EQ(ZUSBBasicDevice::AddAllToList(list, nullptr), noErr);
    ASSERT_EQ(list->GetCount(), 1u);
    ZBasicDevice* d = list->ValueAt(0);
    // The partition the disk presents: entry 1 over the whole disk.
    ASSERT_EQ(Records(d), (std::vector<std::tuple<int, uint32_t, uint32_t>>{{1, 0, 6144}}));
    ZBasicPartition* p = d->GetPartitions()->ValueAt(0);
    EXPECT_EQ(p->GetCreationDate(), 0x12345678u);
    // The HFS header carries a volume name. For HFS Plus the name would come from the map, and
    // with no map it stays empty.
    EXPECT_EQ(Text(p->GetName()), plus ? "" : "Whole");
    EXPECT_EQ(d->GetPartitionCount(), 1);
    delete list;
    DeviceInfoForget();
  }
}

// Two separate things are kept: the records, and a count that tells whether the map was read. The
// second half drops them one at a time to show that the count decides whether ReadPartitionMap
// goes to the disk again.
TEST_F(PartitionMap, ABlankDiskHasNoRecordsAndTheMapIsReadOnce) {
  std::string img = dir / "blank.img";
  testsupport::WriteFile(img, std::vector<uint8_t>(1024 * 1024, 0));
  int n = Attach(img);
  ZBasicDevice* d = ImageDevice(n);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetPartitions(), nullptr);
  EXPECT_FALSE(d->IsMapPresent());
  // Finding no map is not an error; the read succeeds and leaves no records.
  EXPECT_EQ(d->ReadPartitionMap(false), noErr);
  d->Release();

  ApplePartitionMapBuilder b(512, 4096);
  b.AddPartition("A", "Apple_HFS", 100, 64);
  img = dir / "once.img";
  ASSERT_TRUE(b.WriteImage(img));
  n = Attach(img);
  d = ImageDevice(n);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->GetPartitionCount(), 1);
  // Drops the records but not the count, so the next read returns noErr without building them
  // again.
  d->ForgetPartitions();
  EXPECT_EQ(d->ReadPartitionMap(false), noErr);
  EXPECT_EQ(d->GetPartitions(), nullptr);  // the count still says it was read
  // With the count cleared the map no longer passes as read, and the next call has to do the work
  // again.
  d->ResetPartitionCount();
  EXPECT_NE(d->ReadPartitionMap(false), noErr);  // read again, now without geometry
  d->Release();
}

}  // namespace
