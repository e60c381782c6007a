// Volume IDs and the volume information read straight from unmounted
// partitions, checked against hfsutils and sleuthkit; mounted volumes
// answered by the File Manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

#include "devices/MountedVolumeIterator.h"
#include "devices/VolumeID.h"
#include "devices/ZBasicPartition.h"
#include "devices/ZPartitionDriver.h"
#include "devices/ZPartitionVolume.h"
#include "devices/tests/DeviceTestSupport.h"
#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/IOKitLib.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/files/VolumeList.h"
#include "platform/toolbox/BigEndian.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"

namespace {

using testsupport::ApplePartitionMapBuilder;

// Narrows each unit to a char, which is right for the ASCII names used in these tests.
std::string Ascii(const HFSUniStr255& name) {
  std::string s;
  for (UInt16 i = 0; i < name.length; ++i) s += char(name.unicode[i]);
  return s;
}

// A value after "key" on a line of a tool's report.
std::string After(const std::string& text, const std::string& key) {
  size_t at = text.find(key);
  // A missing key gives an empty string, so the comparison in the caller fails and shows what was
  // expected.
  if (at == std::string::npos) return std::string();
  at += key.size();
  // When no newline follows, find gives npos and substr clamps the length, so a value on the last
  // line is taken to the end. From "Volume has 12 bytes free" and "Volume has " comes "12 bytes
  // free".
  return text.substr(at, text.find('\n', at) - at);
}

class VolumeIDs : public devicetest::DeviceTest {
 protected:
  // The last argument of zero is the place of the volume reference number, so the ID names a map
  // entry without being bound to a mounted volume. The index must fit in a byte.
  DeviceAddress PartitionID(ZBasicDevice* d, int mapIndex) {
    return DeviceAddress{MakeVolumeIDWord(kVolumeIDPartition, UInt8(mapIndex), 0), d->GetIOObject()};
  }
};

TEST_F(VolumeIDs, IDWordsAndRebinding) {
  DeviceAddress mounted = MakeMountedVolumeID(-5);
  // The top byte is the kind and the low half is the reference number: -5 in 16 bits is 0xFFFB.
  // The byte between is the map index, zero here.
  EXPECT_EQ(mounted.idWord, 0xED00FFFBu);
  EXPECT_EQ(mounted.ioObject, 0u);
  EXPECT_TRUE(IsMountedVolumeID(mounted.idWord));
  EXPECT_FALSE(IsMountedVolumeID(0xED030000u));  // no reference number
  EXPECT_FALSE(IsMountedVolumeID(0xEC00FFFBu));
  for (UInt32 kind : {0xEBu, 0xEDu, 0xEEu}) EXPECT_TRUE(IsPartitionVolumeID(kind << 24));
  for (UInt32 kind : {0xECu, 0xEFu, 0x00u}) EXPECT_FALSE(IsPartitionVolumeID(kind << 24));

  // Two identical entries give two distinct objects, which lets the test tell the old binding from
  // the new one.
  IORegistrySetFixture("IOMedia\nIOMedia\n");
  IORegistryRefresh();
  io_iterator_t it = 0;
  IOServiceGetMatchingServices(0, IOServiceMatching("IOMedia"), &it);
  io_object_t a = IOIteratorNext(it), b = IOIteratorNext(it);
  IOObjectRelease(it);
  // Counted after the iterator is released, so that the later comparison sees only what rebinding
  // does.
  long held = IOKitLiveObjectCount();
  DeviceAddress bound = RebindVolumeID(DeviceAddress{0xEE07FFFBu, a}, 3, b);  // takes over the retain on a
  // From 0xEE07FFFB the index 07 becomes 03, the reference number FFFB stays, and the kind becomes
  // 0xED.
  EXPECT_EQ(bound.idWord, 0xED03FFFBu);
  EXPECT_EQ(bound.ioObject, b);
  EXPECT_EQ(IOKitLiveObjectCount(), held);  // a released, b retained
  IOObjectRelease(b);  // the bound address's retain
  IOObjectRelease(b);  // the iterator's
}

TEST_F(VolumeIDs, UnmountedHFSPartitionAsHfsutilsSeesIt) {
  if (!testsupport::HaveProgram("hformat") || !testsupport::HaveProgram("hvol")) GTEST_SKIP() << "hfsutils missing";
  std::string img = dir / "hfs.img";
  ASSERT_TRUE(devicetest::MakePartedImage(img, 8, {{"Data", "hfs", "1MiB", "4MiB"}, {"Other", "hfs", "4MiB", "7MiB"}}));
  // hfsutils remembers the current volume in a file under HOME. One private HOME carries that
  // state from hformat to humount and keeps it away from the user's own.
  testsupport::TempDir home("hfshome");
  std::map<std::string, std::string> env = {{"HOME", home.path()}};
  // hformat counts HFS partitions only, so "2" is the partition called Other, which begins at 4
  // MiB.
  ASSERT_EQ(testsupport::Run({"hformat", "-l", "Second Vol", img, "2"}, "", env).exitCode, 0);
  ASSERT_EQ(testsupport::Run({"hmkdir", ":Folder"}, "", env).exitCode, 0);
  testsupport::WriteFile(dir / "note.txt", std::string(3000, 'n'));
  ASSERT_EQ(testsupport::Run({"hcopy", "-r", dir / "note.txt", ":Note"}, "", env).exitCode, 0);
  // Must run before humount, as hvol reports on the current volume.
  std::string hvol = testsupport::Run({"hvol"}, "", env).out;
  ASSERT_EQ(testsupport::Run({"humount"}, "", env).exitCode, 0);
  // Read after humount, so the bytes are those hfsutils finally left on the image.
  std::vector<uint8_t> bytes = testsupport::ReadFile(img);

  int n = Attach(img);
  ZBasicDevice* d = ImageDevice(n);
  ASSERT_NE(d, nullptr);
  // The partition map describes itself in entry 1, so the two HFS partitions are entries 2 and 3.
  DeviceAddress id = PartitionID(d, 3);  // parted's third entry is the second HFS partition
  FSVolumeInfo info{};
  HFSUniStr255 name{};
  // Starts at 99 to prove that the call writes zero for a volume that is not mounted.
  FSVolumeRefNum actual = 99;
  ASSERT_EQ(GetVolumeInfoByID(id, 0, &actual, kFSVolInfoGettableInfo, &info, &name, nullptr), noErr);
  EXPECT_EQ(actual, 0);
  // The key ends with the opening quote, so the rest of the line is the name with its closing
  // quote, which is added here to match.
  EXPECT_EQ(Ascii(name) + "\"", After(hvol, "Volume name is \""));
  EXPECT_EQ(std::to_string(info.freeBytes) + " bytes free", After(hvol, "Volume has "));
  EXPECT_EQ(info.fileCount, 1u);    // files and folders at the root
  EXPECT_EQ(info.folderCount, 1u);
  EXPECT_EQ(info.signature, kHFSSigWord);
  // The HFS header has no date of a last check, so zero is expected.
  EXPECT_EQ(info.checkedDate.lowSeconds, 0u);
  // HFS keeps one default clump size for both forks.
  EXPECT_EQ(info.rsrcClumpSize, info.dataClumpSize);
  EXPECT_FALSE(IsHFSPlusVolumeID(id));
  UInt32 allocationStart = 0;
  ASSERT_EQ(GetHFSAllocationStart(id, &allocationStart), noErr);
  // Reads the raw field from the second partition, 4,194,304 bytes into the image, so the expected
  // value does not pass through the code under test.
  EXPECT_EQ(allocationStart, GetBE16(bytes.data() + 4 * 1024 * 1024 + kHFSHeaderOffset + kMDBAlBlSt));
  d->Release();
}

TEST_F(VolumeIDs, UnmountedHFSPlusPartitionIn2048ByteMapBlocks) {
  if (!testsupport::HaveProgram("xorriso") || !testsupport::HaveProgram("fsstat")) GTEST_SKIP() << "tools missing";
  testsupport::MakeDirs(dir / "tree/folder");
  testsupport::WriteFile(dir / "tree/folder/file.txt", std::string("bytes\n"));
  std::string img = dir / "plus.iso";
  ASSERT_EQ(testsupport::RunTool({"xorriso", "-as", "mkisofs", "-hfsplus", "-apm-block-size", "2048", "-V", "HYBRID",
                                  "-o", img, dir / "tree"})
                .exitCode,
            0);
  int n = Attach(img, 2048, true);
  ZBasicDevice* d = ImageDevice(n);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->GetPartitions(), nullptr);
  ZBasicPartition* p = d->GetPartitions()->ValueAt(0);
  // fsstat wants its offset in 512-byte sectors, while the map counts 2048-byte blocks, hence the
  // factor 4: block 16 is sector 64. Widening first keeps the product from overflowing 32 bits.
  std::string report =
      testsupport::Run({"fsstat", "-o", std::to_string(UInt64(p->GetStart()) * 4), img}).out;

  DeviceAddress id = PartitionID(d, p->GetMapIndex());
  FSVolumeInfo info{};
  HFSUniStr255 name{};
  ASSERT_EQ(GetVolumeInfoByID(id, 0, nullptr, kFSVolInfoGettableInfo, &info, &name, nullptr), noErr);
  EXPECT_EQ(Ascii(name), After(report, "Volume Name: "));
  EXPECT_EQ(std::to_string(info.blockSize), After(report, "Allocation Block Size: "));
  // Blocks count from zero, so the last one is the total minus one: 1000 blocks are "0 - 999".
  EXPECT_EQ("0 - " + std::to_string(info.totalBlocks - 1), After(report, "Block Range: "));
  EXPECT_EQ(std::to_string(info.fileCount), After(report, "Number of files: "));
  EXPECT_EQ(std::to_string(info.folderCount), After(report, "Number of folders: "));
  EXPECT_EQ(info.signature, kHFSPlusSigWord);
  EXPECT_NE(info.flags & kFSVolFlagSoftwareLockedMask, 0);  // xorriso's software lock
  EXPECT_TRUE(IsHFSPlusVolumeID(id));
  // Starts at 99 so that the zero below must come from the call. HFS Plus allocation blocks begin
  // at the start of the volume.
  UInt32 allocationStart = 99;
  EXPECT_EQ(GetHFSAllocationStart(id, &allocationStart), noErr);
  EXPECT_EQ(allocationStart, 0u);
  d->Release();
}

// A catalog whose 512-byte nodes are smaller than its 4096-byte allocation
// blocks: the first leaf (node 3) lies 1536 bytes into a block.
TEST_F(VolumeIDs, TheRootNameFromALeafInsideAnAllocationBlock) {
  ApplePartitionMapBuilder b(512, 4096);
  int index = b.AddPartition("Small Nodes", "Apple_HFS", 64, 2048);
  std::vector<uint8_t> image = b.Build();
  const uint64_t volume = 64 * 512;
  // 256 blocks of 4096 bytes are 1 MiB, the same as the partition's 2048 sectors of 512.
  ApplePartitionMapBuilder::PutHFSPlusHeader(image, volume, 1234, 4096, 256);
  HFSPlusForkData catalog;
  // 4096 bytes hold the eight 512-byte nodes that the tree's header declares below.
  catalog.logicalSize = 4096;
  catalog.totalBlocks = 1;
  catalog.extents[0] = {2, 1};  // block 2, one block
  EncodeForkData(catalog, image.data() + volume + kHFSHeaderOffset + kVHCatalogFile);
  // Allocation block 2 lies 8192 bytes into the volume, at byte 40,960 of the image.
  uint8_t* header = image.data() + volume + 2 * 4096;
  SetNodeKind(header, kBTHeaderNode);
  // A B-tree header node holds three records: the header record, a reserved one and the node map.
  SetNodeRecordCount(header, 3);
  BTreeHeaderRecord fields;
  fields.firstLeafNode = 3;
  fields.nodeSize = 512;
  fields.totalNodes = 8;
  WriteHeaderCopy(fields, header + kHeaderRecordOffset);
  // Byte 42,496 of the image. Reading from the start of the allocation block instead would find
  // the header node, so the test needs the offset within the block to be honoured.
  uint8_t* leaf = header + 3 * 512;
  SetNodeKind(leaf, kBTLeafNode);
  SetNodeRecordCount(leaf, 1);
  uint8_t* record = leaf + kNodeDescriptorSize;
  // The root's thread: its key is the root's ID and an empty name.
  uint8_t* thread = record + BuildHFSPlusCatalogKey(kHFSRootFolderID, nullptr, 0, record);
  // After the key come the record type, the parent's ID and the name, the layout of an HFS Plus
  // thread record.
  PutBE16(thread + kCatalogRecordType, kCatalogFolderThreadRecord);
  PutBE32(thread + kHFSPlusThreadParentID, kHFSRootParentID);
  const char* name = "Right";
  // The length counts UTF-16 units and not bytes; each letter below takes two bytes.
  PutBE16(thread + kHFSPlusThreadNameLength, 5);
  for (int i = 0; i < 5; ++i) PutBE16(thread + kHFSPlusThreadName + 2 * i, uint16_t(name[i]));
  // Record offsets are stored at the end of a node, so the node size is needed to place this one.
  // Without it a reader could not find record 0.
  SetNodeOffset(leaf, 512, 0, kNodeDescriptorSize);
  std::string img = dir / "nodes.img";
  testsupport::WriteFile(img, image);

  int n = Attach(img);
  ZBasicDevice* d = ImageDevice(n);
  ASSERT_NE(d, nullptr);
  HFSUniStr255 volumeName{};
  // No information is asked for, only the name, so the answer rests on the catalog read from the
  // disk.
  ASSERT_EQ(GetVolumeInfoByID(PartitionID(d, index), 0, nullptr, 0, nullptr, &volumeName, nullptr), noErr);
  EXPECT_EQ(Ascii(volumeName), "Right");
  d->Release();
}

TEST_F(VolumeIDs, AWrapperAndThingsThatAreNoVolume) {
  ApplePartitionMapBuilder b(512, 4096);
  int wrapped = b.AddPartition("Wrapped", "Apple_HFS", 100, 1000);
  int blank = b.AddPartition("Blank", "Apple_HFS", 1100, 100);
  std::vector<uint8_t> image = b.Build();
  // The wrapper has creation date 5 and 100 blocks, the embedded volume 6 and 50, so the results
  // below show which header was used.
  ApplePartitionMapBuilder::PutHFSHeader(image, 100 * 512, "Wrapper", 5, 4096, 100);
  uint8_t* mdb = image.data() + 100 * 512 + kHFSHeaderOffset;
  PutBE16(mdb + kMDBAlBlSt, 4);  // allocation blocks start at sector 4
  PutBE16(mdb + kMDBEmbedSigWord, kHFSPlusSigWord);  // an embedded HFS Plus volume
  PutBE16(mdb + kMDBEmbedExtent + kHFSExtentStartBlock, 3);  // at allocation block 3
  PutBE16(mdb + kMDBEmbedExtent + kHFSExtentBlockCount, 50);
  // The embedded volume starts at 51,200 for the partition, plus 2048 for four sectors, plus
  // 12,288 for three allocation blocks: byte 65,536.
  ApplePartitionMapBuilder::PutHFSPlusHeader(image, 100 * 512 + 4 * 512 + 3 * 4096, 6, 4096, 50);
  std::string img = dir / "wrapped.img";
  testsupport::WriteFile(img, image);
  int n = Attach(img);
  ZBasicDevice* d = ImageDevice(n);
  ASSERT_NE(d, nullptr);

  DeviceAddress id = PartitionID(d, wrapped);
  EXPECT_TRUE(IsHFSPlusVolumeID(id));
  UInt8 header[512];
  VolumeProbe probe;
  // The probe reports both places: where the partition starts and where the embedded volume's own
  // header is reckoned from.
  ASSERT_EQ(ReadVolumeHeaderByID(id, header, &probe, nullptr), noErr);
  EXPECT_EQ(probe.format, kVolumeFormatHFSPlus);
  EXPECT_EQ(probe.partitionStart, 100u * 512);
  EXPECT_EQ(probe.volumeStart, 100u * 512 + 4 * 512 + 3 * 4096);
  FSVolumeInfo info{};
  HFSUniStr255 name{};
  ASSERT_EQ(GetVolumeInfoByID(id, 0, nullptr, kFSVolInfoBlocks | kFSVolInfoCreateDate, &info, &name, nullptr),
            noErr);
  EXPECT_EQ(info.createDate.lowSeconds, 6u);  // the embedded volume's
  EXPECT_EQ(info.totalBlocks, 50u);
  EXPECT_EQ(Ascii(name), "Wrapper");  // no catalog to read: the wrapper's name

  // Not a volume, not a map entry, not an ID of a partition.
  EXPECT_EQ(GetVolumeInfoByID(PartitionID(d, blank), 0, nullptr, kFSVolInfoGettableInfo, &info, nullptr, nullptr),
            noMacDskErr);
  // Each refusal has its own error: entry 9 is not in the map, 0x12 is no partition kind, and the
  // last ID has a valid kind but no device object.
  EXPECT_EQ(ReadVolumeHeaderByID(PartitionID(d, 9), header, nullptr, nullptr), noMacDskErr);
  EXPECT_EQ(ReadVolumeHeaderByID(DeviceAddress{0x12000000u, d->GetIOObject()}, header, nullptr, nullptr), paramErr);
  EXPECT_EQ(ReadVolumeHeaderByID(DeviceAddress{0xEE010000u, 0}, header, nullptr, nullptr), nsvErr);
  d->Release();
}

TEST_F(VolumeIDs, MountedVolumesAnswerThroughTheFileManager) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting through the helper needs its tool";
  ApplePartitionMapBuilder b(512, 4096);
  int index = b.AddPartition("Mounted", "Apple_HFS", 100, 1000);
  std::vector<uint8_t> image = b.Build();
  ApplePartitionMapBuilder::PutHFSHeader(image, 100 * 512, "Mounted", 5, 4096, 100);
  std::string img = dir / "mounted.img";
  testsupport::WriteFile(img, image);
  int n = Attach(img);
  ZBasicDevice* d = ImageDevice(n);
  ASSERT_NE(d, nullptr);
  std::string bsd = DiskNamespace::BSDName(n, index);
  ASSERT_EQ(DiskArbRequestMount_auto(bsd.c_str()), 0);
  devicetest::MountedStub stub(bsd);
  // The stub gets its reference number by following the mount state, so Sync comes after each
  // mount or unmount request and before any question about the volume.
  stub.Sync();
  ASSERT_NE(stub.RefNum(), 0);

  // The partition's ID (not yet bound as mounted) finds the volume through the mount table.
  DeviceAddress partition = PartitionID(d, index);
  EXPECT_EQ(VolumeIDToVRefNum(partition), stub.RefNum());
  DeviceAddress mounted = MakeMountedVolumeID(stub.RefNum());
  EXPECT_EQ(VolumeIDToVRefNum(mounted), stub.RefNum());
  char path[256];
  ASSERT_EQ(MakePrivateVolumePath(mounted, "catalog", path), noErr);
  // The path is the private folder, then the volume's name, then the name asked for.
  EXPECT_STREQ(path, "/.com_calverin_vekfs_private/Mounted/catalog");
  // Found once, by either ID: the number and the mount point together.
  for (DeviceAddress id : {partition, mounted}) {
    MountedVolume found;
    ASSERT_EQ(FindMountedVolume(id, &found), noErr);
    EXPECT_EQ(found.vRefNum, stub.RefNum());
    // The mount point carries the test's platform root, whereas the private path above is written
    // without it.
    EXPECT_EQ(found.mountPoint, root.path() + "/Volumes/Mounted");
    ASSERT_EQ(MakePrivateVolumePath(found, "whole", path), noErr);
    EXPECT_STREQ(path, "/.com_calverin_vekfs_private/Mounted/whole");
  }
  // A driver bound to the partition's ID takes its private file and its
  // lock from the one volume found.
  ZPartitionDriver* bound = new ZPartitionDriver(partition, SInt16(index));
  EXPECT_EQ(bound->GetPath(), "/.com_calverin_vekfs_private/Mounted/whole");
  EXPECT_TRUE(bound->IsLocked());
  bound->Release();
  char name[kDeviceBSDNameSize];
  // With index 0 the name is the one for the disk's entry 0 and not that of the partition that is
  // mounted.
  ASSERT_EQ(GetVolumeIDDeviceName(mounted, name, 0), noErr);
  EXPECT_EQ(std::string(name), DiskNamespace::BSDName(n, 0));
  // Information of a mounted volume is the File Manager's (the stub's), not the disk's.
  FSVolumeInfo info{};
  ASSERT_EQ(GetVolumeInfoByID(partition, 0, nullptr, kFSVolInfoGettableInfo, &info, nullptr, nullptr), noErr);
  // The header on the disk says 4096, so 512 can only have come from the stub.
  EXPECT_EQ(info.blockSize, 512u);
  EXPECT_NE(info.flags & kFSVolFlagHardwareLockedMask, 0);

  // The iterator: HFS volumes once each; host volumes and the private folder never.
  SInt16 hidden = VolumeList::Instance().Add(std::make_shared<devicetest::StubVolume>(
      "/nowhere", u".com_calverin_vekfs_private", 1));
  MountedVolumeIterator iterator;
  std::vector<SInt16> seen;
  ZPartitionDriver* driver = nullptr;
  // Next hands over a driver on each turn, and the loop must release it.
  while (iterator.Next(&driver)) {
    SInt16 vRefNum = 0;
    driver->GetVRefNum(&vRefNum);
    seen.push_back(vRefNum);
    // These drivers come from mounted volumes and not from a map entry, so their index is -1.
    EXPECT_EQ(driver->GetMapIndex(), -1);
    driver->Release();
  }
  EXPECT_EQ(seen, std::vector<SInt16>{stub.RefNum()});
  // The list is a single instance shared by the process, so the extra volume must not stay for
  // later tests.
  VolumeList::Instance().Remove(hidden);

  EXPECT_EQ(DiskArbUnmountRequest_async_auto(bsd.c_str(), 0), 0);
  stub.Sync();
  // The partition's ID is still good, but no mounted volume answers to it any more.
  EXPECT_EQ(VolumeIDToVRefNum(partition), 0);
  MountedVolume gone;
  EXPECT_EQ(FindMountedVolume(partition, &gone), nsvErr);
  // A MountedVolume that was never filled in is refused with the same error as a failed search.
  EXPECT_EQ(MakePrivateVolumePath(gone, "whole", path), nsvErr);
  d->Release();
}

// Does nothing beyond what is needed to create one; the test only counts objects and references.
class CountedVolume : public ZPartitionVolume {
 public:
  ZPartitionDriver* GetPartitionDriver() override { return nullptr; }
  void CloseDevice() override {}
};
// The factory is a plain function without state of its own, so the count is global and each case
// resets it.
int gVolumesMade = 0;
ZPartitionVolume* MakeVolume(DeviceAddress address, UInt16 signature) {
  EXPECT_TRUE(IsMountedVolumeID(address.idWord));
  EXPECT_EQ(signature, kHFSSigWord);
  ++gVolumesMade;
  return new CountedVolume;
}

TEST_F(VolumeIDs, PartitionRecordsFindTheirMountedVolumes) {
  SInt16 ref = VolumeList::Instance().Add(std::make_shared<devicetest::StubVolume>("/nowhere", u"Match Me", 77));
  UInt32 created = 0;
  // Volume indexes start at 1. The loop has no bound of its own: asking past the last volume
  // returns an error, and the ASSERT then ends the test.
  for (SInt16 i = 1;; ++i) {
    Str255 volumeName;
    HParamBlockRec pb{};
    pb.volumeParam.ioNamePtr = volumeName;
    pb.volumeParam.ioVolIndex = i;
    ASSERT_EQ(PBHGetVInfoSync(&pb), noErr);
    if (pb.volumeParam.ioVRefNum == ref) {
      // Takes the date as the File Manager reports it, so the cases can shift it without knowing
      // how it was converted.
      created = pb.volumeParam.ioVCrDate;
      break;
    }
  }
  ZBasicPartition::SetVolumeFactory(MakeVolume);
  struct Case {
    const char* name;
    SInt64 offset;
    bool match;
  };
  // With equal dates the name does not matter. With dates exactly one hour apart, either way, the
  // names must agree apart from case. 3599 seconds is neither, so even the right name fails.
  for (Case c : {Case{"Other Name", 0, true}, {"match me", 3600, true}, {"MATCH ME", -3600, true},
                 {"Other Name", 3600, false}, {"match me", 3599, false}}) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.offset));
    std::vector<uint8_t> image(2048, 0);
    // The sum is made in 64 signed bits so that a negative offset works: 10,000 with -3600 gives
    // 6400.
    ApplePartitionMapBuilder::PutHFSHeader(image, 0, c.name, UInt32(SInt64(created) + c.offset));
    gVolumesMade = 0;
    // The record gets no device, only the header bytes in memory, so a match can rest on nothing
    // but what that header says.
    ZBasicPartition record(nullptr, 2, image.data() + kHFSHeaderOffset, false, 0, 100, true);
    EXPECT_EQ(record.GetVRefNum(), c.match ? ref : 0);
    EXPECT_EQ(record.GetVolume() != nullptr, c.match);
    // The factory must run once for a match and not at all otherwise.
    EXPECT_EQ(gVolumesMade, c.match ? 1 : 0);
    if (record.GetVolume()) {
      // The record keeps the reference that came with the new volume and adds none of its own.
      EXPECT_EQ(record.GetVolume()->GetRefCount(), 1);
    }
  }
  // The factory is set for the whole class, so it is cleared before other tests make partition
  // records.
  ZBasicPartition::SetVolumeFactory(nullptr);
  VolumeList::Instance().Remove(ref);
}

}  // namespace
