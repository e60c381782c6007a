// A disk that is one HFS or HFS Plus volume from its first byte presents it
// as partition 1 over the whole disk: which bytes make such a disk, and how
// the namespace, the registry, the mounts and hdiutil show it. A blank disk
// presents no partition; its node s1 still windows the whole disk, listed
// nowhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/disks/ApplePartitionMap.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"
#include "platform/disks/IOKitLib.h"
#include "platform/disks/tests/RegistryText.h"
#include "platform/toolbox/BigEndian.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using testsupport::ApplePartitionMapBuilder;

const std::string kHdiutilTool = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";
constexpr size_t kDisk = 2 << 20;

ByteReader Over(const std::vector<uint8_t>& bytes) {
  return [&bytes](uint64_t offset, void* buffer, size_t count) -> int64_t {
    if (offset >= bytes.size()) return 0;
    count = std::min<size_t>(count, bytes.size() - offset);
    std::memcpy(buffer, bytes.data() + offset, count);
    return int64_t(count);
  };
}

using disktest::RegistryText;

std::vector<uint8_t> HFSDisk(const std::string& name) {
  std::vector<uint8_t> b(kDisk, 0);
  ApplePartitionMapBuilder::PutHFSHeader(b, 0, name, 0x12345678, 512, kDisk / 512 - 3);
  return b;
}

TEST(WholeDiskVolume, WhichDisksAreOneVolume) {
  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    bool whole;
    std::string name;  // of the partition it presents
  };
  std::vector<Row> rows;
  rows.push_back({"zeros", std::vector<uint8_t>(kDisk, 0), false, ""});
  {
    std::vector<uint8_t> noise(kDisk);
    std::mt19937 random(70);
    for (uint8_t& b : noise) b = uint8_t(random());
    rows.push_back({"random bytes", noise, false, ""});
  }
  rows.push_back({"HFS", HFSDisk("Whole"), true, "Whole"});
  {
    std::vector<uint8_t> b(kDisk, 0);
    ApplePartitionMapBuilder::PutHFSPlusHeader(b, 0, 1, 4096, kDisk / 4096);
    rows.push_back({"HFS Plus", b, true, ""});
    PutBE16(b.data() + 1024 + kVHSignature, kHFSXSigWord);
    rows.push_back({"HFSX", b, true, ""});
  }
  {
    std::vector<uint8_t> b = HFSDisk("Wrapper");
    PutBE16(b.data() + 1024 + kMDBEmbedSigWord, kHFSPlusSigWord);
    // Named after the volume inside, whose catalog this one lacks.
    rows.push_back({"an HFS wrapper", b, true, ""});
  }
  {
    std::vector<uint8_t> b = HFSDisk("Described");
    PutBE16(b.data() + kDDSig, kDriverDescriptorSignature);
    rows.push_back({"a driver descriptor in block 0", b, false, ""});
  }
  {
    // The primary header damaged, the alternate one counting the disk's
    // blocks: still the volume.
    std::vector<uint8_t> b = HFSDisk("Damaged");
    std::memcpy(b.data() + kDisk - 1024, b.data() + 1024, 512);
    std::memset(b.data() + 1024, 0, 512);
    rows.push_back({"only the alternate header", b, true, ""});
    rows.push_back({"neither header", std::vector<uint8_t>(b.begin(), b.end() - 1024), false, ""});
  }
  {
    std::vector<uint8_t> b = HFSDisk("Short");
    b.resize(1100);
    rows.push_back({"shorter than its header", b, false, ""});
  }
  for (uint32_t unit : {512u, 2048u}) {
    ApplePartitionMapBuilder map(unit, kDisk / unit);
    map.AddPartition("Mapped", "Apple_HFS", 16, 64);
    map.OmitDriverDescriptor();
    std::vector<uint8_t> b = map.Build();
    b.resize(kDisk);
    ApplePartitionMapBuilder::PutHFSHeader(b, 0, "Under", 1);  // bytes 1024.. of a map's disk
    rows.push_back({unit == 512 ? "a map in 512-byte blocks" : "a map in 2048-byte blocks", b, false, ""});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(IsWholeDiskVolume(Over(row.bytes), row.bytes.size()), row.whole);
    const PartitionMapInfo map = ReadApplePartitionMap(Over(row.bytes), row.bytes.size());
    EXPECT_EQ(map.wholeVolume, row.whole);
    if (!row.whole) {
      if (!map.present) {
        EXPECT_TRUE(map.partitions.empty());
      }
      continue;
    }
    EXPECT_FALSE(map.present);
    ASSERT_EQ(map.partitions.size(), 1u);
    const MapPartition& p = map.partitions[0];
    EXPECT_EQ(p.index, kWholeDiskVolumeIndex);
    EXPECT_EQ(p.start, 0u);
    EXPECT_EQ(p.length, row.bytes.size());
    EXPECT_EQ(p.type, "Apple_HFS");
    EXPECT_EQ(p.name, row.name);
    EXPECT_FALSE(p.pastDiskEnd);
  }
}

// The namespace and the registry show the disk as a scheme holding s1;
// only s1 mounts, and unmounts as a partition does; hdiutil mounts and
// lists it so. A blank disk shows no partition, and its s1 is the whole
// disk still.
TEST(WholeDiskVolume, NodesRegistryMountsAndHdiutil) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir;
  const std::string image = dir / "whole.img", blank = dir / "blank.img";
  testsupport::WriteFile(image, HFSDisk("Whole"));
  testsupport::WriteFile(blank, std::vector<uint8_t>(kDisk, 0));
  int n = 0, b = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(image, false, 512, getuid(), &n), 0);
  ASSERT_EQ(DiskNamespace::AttachImage(blank, false, 512, getuid(), &b), 0);

  DiskNode node;
  ASSERT_EQ(DiskNamespace::ResolveName(DiskNamespace::BSDName(n, 0), false, &node), 0);
  EXPECT_EQ(node.contentHint, "Apple_partition_scheme");
  ASSERT_EQ(DiskNamespace::ResolveName(DiskNamespace::BSDName(n, 1), true, &node), 0);
  EXPECT_EQ(node.offset, 0u);
  EXPECT_EQ(node.length, kDisk);
  EXPECT_EQ(node.contentHint, "Apple_HFS");
  EXPECT_EQ(DiskNamespace::ResolveName(DiskNamespace::BSDName(n, 2), false, &node), ENOENT);
  ASSERT_EQ(DiskNamespace::ResolveName(DiskNamespace::BSDName(b, 0), false, &node), 0);
  EXPECT_EQ(node.contentHint, "");
  ASSERT_EQ(DiskNamespace::ResolveName(DiskNamespace::BSDName(b, 1), false, &node), 0);
  EXPECT_EQ(node.length, kDisk);
  EXPECT_EQ(node.contentHint, "");

  // The registry: the whole disk a scheme holding its one partition; the
  // blank disk without either.
  IORegistryRefresh();
  std::vector<std::string> media;
  io_iterator_t it = 0;
  ASSERT_EQ(IOServiceGetMatchingServices(kIOMasterPortDefault, IOServiceMatching("IOMedia"), &it), kIOReturnSuccess);
  while (io_object_t m = IOIteratorNext(it)) {
    media.push_back(RegistryText(m, "BSD Name") + " " + RegistryText(m, "Content") + " " + RegistryText(m, "Size"));
    IOObjectRelease(m);
  }
  IOObjectRelease(it);
  const std::string d = "disk" + std::to_string(n), size = std::to_string(kDisk);
  EXPECT_EQ(media, (std::vector<std::string>{d + " Apple_partition_scheme " + size, d + "s1 Apple_HFS " + size,
                                             "disk" + std::to_string(b) + "  " + size}));

  // One volume, one node: the whole disk is no second way to mount it.
  DiskArbMountNote note;
  EXPECT_EQ(DiskArbMountVolume(DiskNamespace::BSDName(n, 0).c_str(), &note), EINVAL);
  EXPECT_EQ(DiskArbMountVolume(DiskNamespace::BSDName(b, 1).c_str(), &note), EINVAL);
  DiskTableData table;
  ASSERT_EQ(DiskTable::Read(&table), 0);
  EXPECT_TRUE(table.mounts.empty());
  ASSERT_EQ(DiskNamespace::Detach(n), 0);
  ASSERT_EQ(DiskNamespace::Detach(b), 0);

  if (!testsupport::HaveProgram("hformat")) GTEST_SKIP() << "needs hfsutils";
  testsupport::TempDir home;
  ASSERT_EQ(testsupport::Run({"hformat", "-l", "Whole", image}, "", {{"HOME", home.path()}}).exitCode, 0);
  const std::map<std::string, std::string> env = {{"HALVIK_ROOT", root.path()}};
  testsupport::RunResult r = testsupport::Run({kHdiutilTool, "attach", image}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string disk = "/dev/disk" + std::to_string(b + 1);
  EXPECT_EQ(r.out, disk + "\tApple_partition_scheme\t\n" + disk + "s1\tApple_HFS\t" + root.path() + "/Volumes/Whole\n");
  ASSERT_EQ(DiskTable::Read(&table), 0);
  ASSERT_EQ(table.mounts.size(), 1u);
  EXPECT_EQ(table.mounts[0].from, disk + "s1");

  // s1 unmounts and mounts again as a mapped partition does, by its own
  // name or with every volume of its disk.
  const std::string s1 = disk.substr(5) + "s1";
  ASSERT_EQ(DiskArbUnmountRequest_async_auto(s1.c_str(), 0), 0);
  EXPECT_EQ(DiskArbMountPoint(s1), "");
  ASSERT_EQ(DiskArbMountVolume(s1.c_str(), &note), 0) << note.reason;
  EXPECT_EQ(DiskArbMountPoint(s1), root.path() + "/Volumes/Whole");
  ASSERT_EQ(DiskArbUnmountRequest_async_auto(disk.substr(5).c_str(), kDiskArbUnmountAllFlag), 0);
  EXPECT_EQ(DiskArbMountPoint(s1), "");
  r = testsupport::Run({kHdiutilTool, "attach", blank}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "/dev/disk" + std::to_string(b + 2) + "\t\t\n");
}

}  // namespace
