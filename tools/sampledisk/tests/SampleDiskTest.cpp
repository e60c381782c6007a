// The sample disk: an Apple map with an HFS Plus and an HFS volume, their
// items as the independent readers see them, resource forks that parse,
// trees the checker finds nothing wrong with, and nothing left attached.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/resources/ResourceForkFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZIO.h"
#include "tests/fixtures/TestSupport.h"
#include "tools/sampledisk/SampleDisk.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTreeCheck.h"

namespace {

// The bytes of one partition, as an image of its own.
std::string PartitionImage(const std::string& image, const SampleVolume& v, const std::string& to) {
  // The whole image is read again for each volume, 64 MB at the default size. The range from
  // startBytes over lengthBytes must lie inside it, since the iterators are not checked.
  std::vector<uint8_t> all = testsupport::ReadFile(image);
  testsupport::WriteFile(to, std::vector<uint8_t>(all.begin() + v.startBytes,
                                                  all.begin() + v.startBytes + v.lengthBytes));
  return to;
}

TEST(SampleDisk, TwoVolumesFilledThroughTheFileManager) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("sample-disk");
  std::string image = dir / "sample.img";
  std::vector<SampleVolume> volumes;
  std::string problem;
  ASSERT_EQ(noErr, MakeSampleDisk(image, SampleDiskOptions(), &volumes, &problem)) << problem;
  // Fatal, because with an empty list the loop over the volumes would pass without checking
  // anything.
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_TRUE(DiskNamespace::Disks().empty()) << "the disk stays attached";

  // Where mmls is not installed the partition map goes unchecked here and the test can still pass.
  if (testsupport::HaveProgram("mmls")) {
    const std::vector<testsupport::MmlsRow> rows = testsupport::Mmls(image);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [](const testsupport::MmlsRow& row) { return row.type == "Apple_partition_map"; }));
    EXPECT_EQ(testsupport::MmlsHFSPartitions(image).size(), 2u);
  }
  for (const SampleVolume& v : volumes) {
    SCOPED_TRACE(v.name);
    std::string part = PartitionImage(image, v, dir / (v.hfsPlus ? "plus.img" : "hfs.img"));
    EXPECT_EQ(hfstest::CheckVolumeTrees(part), "");
    EXPECT_EQ(hfstest::FreeNodesNotErased(hfstest::TreeFileBytes(part, true)), std::vector<UInt32>());
    if (v.hfsPlus) {
      // The attributes tree in the layout current systems write.
      std::vector<uint8_t> bytes = testsupport::ReadFile(part);
      HFSPlusVolumeHeader vh;
      DecodeVolumeHeader(bytes.data() + kHFSHeaderOffset, &vh);
      // Node 0 of a B-tree, its header node, opens the file's first extent. The offset counts from
      // the start of the volume, which is why the partition was cut out first: block 10 of 4096
      // bytes is byte 40960. Widening to UInt64 keeps the product from wrapping at 32 bits.
      const UInt8* header = bytes.data() + UInt64(vh.attributesFile.extents[0].startBlock) * vh.blockSize;
      // The key's own two-byte length field is not counted in this maximum.
      EXPECT_EQ(GetBE16(header + kHeaderRecordOffset + kHdrMaxKeyLength), 266);
      EXPECT_EQ(GetBE32(header + kHeaderRecordOffset + kHdrAttributes), UInt32(kBTBigKeysMask | kBTVariableIndexKeysMask));
      if (testsupport::HaveProgram("fshfsinfo")) {
        testsupport::RunResult info = testsupport::Run({"fshfsinfo", "-H", part});
        EXPECT_EQ(info.exitCode, 0) << info.err;
      }
    }
    std::map<std::string, hfstest::SeenItem> seen = hfstest::ReadersView(part, v.hfsPlus, "");
    // The readers' paths in the maker's form: ':' before each name, folders ending with ':'.
    std::set<std::string> listed, made(v.items.begin(), v.items.end());
    for (const auto& [path, item] : seen) {
      // The reader's "Documents/Notes" becomes ":Documents:Notes", and the folder "Documents"
      // becomes ":Documents:".
      std::string p = ":" + path + (item.folder ? ":" : "");
      for (char& c : p)
        if (c == '/') c = ':';
      listed.insert(p);
    }
    // Equal sets fail on a missing item as well as on an unexpected one. A path the maker listed
    // twice would go unnoticed, as the set keeps one copy.
    EXPECT_EQ(listed, made);
    // Indexing adds an empty item when the file is missing, so the checks below fail instead of
    // crashing. It comes after the comparison of the paths, which are already copied.
    const hfstest::SeenItem& readMe = seen["Read Me"];
    EXPECT_NE(readMe.data.find("sample disk"), std::string::npos);
    rsrcfork::Fork fork;
    ASSERT_EQ(noErr, rsrcfork::Parse(reinterpret_cast<const uint8_t*>(readMe.rsrc.data()), readMe.rsrc.size(), &fork));
    // Fatal, as the next line indexes the first type.
    ASSERT_EQ(fork.types.size(), 1u);
    EXPECT_EQ(fork.types[0].type, ResType('STR '));
  }
}

TEST(SampleDisk, TheProgramWritesItAndRefusesWhatCannotBe) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("sample-disk-program");
  const std::string program = std::string(HALVIK_BINARY_DIR) + "/tools/sampledisk/make-sample-disk";
  testsupport::RunResult r = testsupport::Run({program, dir / "disk.img"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Sample HFS+\tHFS Plus"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(":Documents:Notes"), std::string::npos) << r.out;
  // 8 is a valid number of megabytes, so parsing succeeds, but the HFS volume keeps its default of
  // 16 MB and cannot fit. The failure therefore comes from MakeSampleDisk with exit 1, not as a
  // usage error.
  r = testsupport::Run({program, "-size", "8", dir / "small.img"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("too small"), std::string::npos) << r.err;
  // A command line it does not take: the usage, exit 64.
  EXPECT_EQ(testsupport::Run({program}).exitCode, 64);
  // Arguments are parsed in full before MakeSampleDisk is called, so a refused command line writes
  // no image.
  EXPECT_EQ(testsupport::Run({program, "-bogus", dir / "x.img"}).exitCode, 64);
}

}  // namespace
