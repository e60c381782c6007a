// The special files' trees on volumes the suite mounted: a node a deletion
// frees is erased, and the catalog grows by whole nodes, each inside one
// extent, also when 512-byte blocks meet fragmented free space.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfsmount/HFSCatalogEntry.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTreeCheck.h"

using namespace hfstest;

namespace {

// GoogleTest builds a new fixture object for each test, so no image carries over from one test to
// the next. Members are destroyed in reverse order: the temporary directory goes first, while the
// platform root still stands.
class HFSTreeFiles : public ::testing::Test {
 protected:
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"hfs-trees"};
};

// Names long enough to fill catalog nodes quickly (HFS keeps 31 bytes).
std::u16string LongName(int i, bool plus) {
  // The number comes first so that cutting or padding to a fixed length keeps names distinct: item
  // 7 becomes "Item 7 " and then x's up to 31 or 120 characters.
  std::string name = "Item " + std::to_string(i) + " ";
  name.resize(plus ? 120 : 31, 'x');
  return U(name);
}

// Collects complaints from whichever outside readers are installed. Only exit codes are judged;
// the tool's label makes the result non-empty even if the tool printed nothing. With none
// installed the result is also "", so an empty string alone doesn't show that a reader ran.
std::string ReadersTrouble(const std::string& image) {
  std::string trouble;
  if (HaveSleuthkit()) {
    testsupport::RunResult fs = testsupport::Run({"fsstat", image});
    if (fs.exitCode != 0) trouble += "fsstat: " + fs.err;
    testsupport::RunResult fls = testsupport::Run({"fls", "-r", image});
    if (fls.exitCode != 0) trouble += "fls: " + fls.err;
  }
  if (testsupport::HaveProgram("fshfsinfo")) {
    testsupport::RunResult info = testsupport::Run({"fshfsinfo", "-H", image});
    if (info.exitCode != 0) trouble += "fshfsinfo: " + info.err;
  }
  return trouble;
}

TEST_F(HFSTreeFiles, ANodeADeletionFreesIsErased) {
  for (HFSVolumeKind kind : {HFSVolumeKind::kHFSPlus, HFSVolumeKind::kHFS}) {
    const bool plus = kind == HFSVolumeKind::kHFSPlus;
    SCOPED_TRACE(plus ? "HFS Plus" : "HFS");
    const std::string image = dir / (plus ? "plus.img" : "hfs.img");
    ASSERT_TRUE(MakeImage(image, kind, 8 << 20, "Trees"));
    // In UTF-16 the 300 HFS Plus names alone take 300 * 120 * 2 = 72,000 bytes, enough to spread
    // the catalog over many leaves. Plain HFS packs 512-byte nodes, so fewer and shorter names do.
    const int count = plus ? 300 : 120;
    {
      // The scope ends the mount before the tree files are read from the image below.
      MountedImage volume(image);
      ASSERT_TRUE(volume.ok());
      FSRef folder = MakeFolder(volume.root, u"Doomed");
      for (int i = 0; i < count; ++i) MakeFile(folder, LongName(i, plus));
      // A fatal failure inside a helper returns only from that helper, so the test has to look for
      // it here and stop.
      ASSERT_FALSE(HasFailure());
    }
    // Indexed by node number, true for a node in use. TreeFileBytes takes true for the catalog and
    // false for the extents overflow file.
    const std::vector<bool> before = NodesInUse(TreeFileBytes(image, true));
    ASSERT_FALSE(before.empty());
    {
      MountedImage volume(image);
      ASSERT_TRUE(volume.ok());
      FSRef folder{};
      const std::u16string name = u"Doomed";
      ASSERT_EQ(noErr, FSMakeFSRefUnicode(&volume.root, name.size(), reinterpret_cast<const UniChar*>(name.data()),
                                          0, &folder));
      // Every other item, then the rest: leaves empty in the middle of the
      // chain and at its end.
      for (int pass = 0; pass < 2; ++pass) {
        // For 300 items the first pass deletes 0, 2, ... 298 and the second 1, 3, ... 299. The
        // catalog sorts by name, not number ("Item 10" comes before "Item 2"), so both passes hit
        // leaves all over the chain.
        for (int i = pass; i < count; i += 2) {
          const std::u16string item = LongName(i, plus);
          FSRef ref{};
          ASSERT_EQ(noErr, FSMakeFSRefUnicode(&folder, item.size(), reinterpret_cast<const UniChar*>(item.data()),
                                              0, &ref));
          ASSERT_EQ(noErr, FSDeleteObject(&ref));
        }
      }
      // The File Manager won't delete a folder that still has items, so this also shows that both
      // passes emptied it.
      ASSERT_EQ(noErr, FSDeleteObject(&folder));
    }
    const std::vector<UInt8> catalog = TreeFileBytes(image, true);
    const std::vector<bool> after = NodesInUse(catalog);
    // Both maps are indexed by the same n below, so they must cover the same nodes; deletions free
    // nodes but leave the file's length alone.
    ASSERT_EQ(after.size(), before.size());
    UInt32 freed = 0;
    // Adds 1 only for a node used before and free now. A node that was free all along, or came
    // into use since, adds 0.
    for (size_t n = 0; n < after.size(); ++n) freed += before[n] && !after[n];
    EXPECT_GT(freed, 2u) << "the deletions freed catalog nodes";
    EXPECT_EQ(FreeNodesNotErased(catalog), std::vector<UInt32>());
    EXPECT_EQ(FreeNodesNotErased(TreeFileBytes(image, false)), std::vector<UInt32>());
    EXPECT_EQ(CheckVolumeTrees(image), "");
    // The Sleuth Kit reads HFS Plus but not plain HFS, so the outside readers are asked about the
    // first kind only.
    if (plus) {
      EXPECT_EQ(ReadersTrouble(image), "");
    }
  }
}

// The catalog file's runs in file order: the header's eight, then the
// overflow records of file 4's data fork, read from the image's bytes.
std::vector<HFSExtent> CatalogRuns(const std::string& image, UInt32* blockSize) {
  // The header is looked for at a fixed offset from the image's first byte, so the image must be a
  // bare HFS Plus volume with no partition map or wrapper.
  std::vector<uint8_t> disk = testsupport::ReadFile(image);
  HFSPlusVolumeHeader vh;
  DecodeVolumeHeader(disk.data() + kHFSHeaderOffset, &vh);
  *blockSize = vh.blockSize;
  // Overflow records are met in node order, which need not be file order; the map sorts them by
  // first file block. If the header's runs cover 64 blocks, they sit under key 0 and the first
  // overflow record under key 64.
  std::map<UInt32, std::vector<HFSExtent>> byStart;  // file block -> runs
  for (const HFSPlusExtentDescriptor& e : vh.catalogFile.extents)
    if (e.blockCount) byStart[0].push_back({e.startBlock, e.blockCount});
  const std::vector<UInt8> extents = TreeFileBytes(image, false);
  const std::vector<bool> used = NodesInUse(extents);
  // The map has one entry per node, so 65,536 bytes and 16 entries give 4,096. An empty map gives
  // 0 without dividing, and the loop below doesn't run.
  const size_t nodeSize = used.empty() ? 0 : extents.size() / used.size();
  // Node 0 is the tree's header node and holds no extent records.
  for (size_t n = 1; n < used.size(); ++n) {
    const UInt8* node = extents.data() + n * nodeSize;
    // Leaf nodes have kind -1, stored as the byte 0xFF; without the signed cast it would compare
    // as 255 and no leaf would match.
    if (!used[n] || SInt8(node[kNodeKind]) != kBTLeafNode) continue;
    for (UInt32 i = 0; i < NodeRecordCount(node); ++i) {
      const UInt8* r = node + NodeOffset(node, UInt32(nodeSize), UInt16(i));
      // Key: length, fork type, pad, file ID, start block; eight runs follow.
      if (r[2] != 0 || GetBE32(r + 4) != kHFSCatalogFileID) continue;
      // The key takes 2 + 1 + 1 + 4 + 4 = 12 bytes, so run k has its start at r + 12 + 8k and its
      // count at r + 16 + 8k. Runs with a count of 0 are unused slots.
      for (int k = 0; k < 8; ++k)
        if (UInt32 count = GetBE32(r + 12 + 8 * k + 4)) byStart[GetBE32(r + 8)].push_back({GetBE32(r + 12 + 8 * k), count});
    }
  }
  std::vector<HFSExtent> runs;
  for (const auto& [start, list] : byStart) runs.insert(runs.end(), list.begin(), list.end());
  return runs;
}

// Counts what the image file's bytes say at the moment of the call, so a call during a mount sees
// only growth already written there.
UInt32 CatalogBlocks(const std::string& image) {
  UInt32 blockSize = 0, blocks = 0;
  for (const HFSExtent& r : CatalogRuns(image, &blockSize)) blocks += r.count;
  return blocks;
}

TEST_F(HFSTreeFiles, CatalogGrowsByWholeNodesEachInOneExtent) {
  const std::string image = dir / "small-blocks.img";
  ASSERT_TRUE(MakeImage(image, HFSVolumeKind::kHFSPlus, 4 << 20, "Small Blocks", 512));
  UInt32 blockSize = 0;
  const size_t runsBefore = CatalogRuns(image, &blockSize).size();
  {
    MountedImage volume(image);
    ASSERT_TRUE(volume.ok());
    // Free runs of 20 blocks: 2.5 catalog nodes of 4 KiB.
    FSRef blockers = MakeFolder(volume.root, u"Blockers");
    // A run of 20 blocks is 10,240 bytes, so whole nodes can use 16 blocks of it and must leave 4.
    // Growth that took all 20 would split a node across two runs.
    ASSERT_TRUE(FragmentFreeSpace(volume, blockers, 20));
    FSRef folder = MakeFolder(volume.root, u"Names");
    // Taken after the blockers and the folder exist, so catalog growth they caused isn't mistaken
    // for growth into the fragmented space.
    const UInt32 fragmentedAt = CatalogBlocks(image);
    UInt32 blocks = fragmentedAt;
    // Each count reads the whole image, so it is taken once per 20 files, at i = 19, 39 and so on
    // to 1999. The loop may therefore add up to 19 files after the catalog has grown.
    for (int i = 0; i < 2000 && blocks == fragmentedAt; ++i) {
      MakeFile(folder, LongName(i, true));
      ASSERT_FALSE(HasFailure());
      if (i % 20 == 19) blocks = CatalogBlocks(image);
    }
    // Without this, a loop that ran to its limit with no growth would leave the checks below with
    // nothing to test.
    ASSERT_GT(blocks, fragmentedAt) << "the catalog grew into the fragmented space";
  }
  const std::vector<HFSExtent> runs = CatalogRuns(image, &blockSize);
  ASSERT_EQ(blockSize, 512u);
  // At least five runs more than the fresh volume had, which pushes the catalog towards the
  // overflow records that CatalogRuns also reads.
  EXPECT_GT(runs.size(), runsBefore + 4) << "growth had to take many runs";
  const std::vector<UInt8> catalog = TreeFileBytes(image, true);
  ASSERT_GE(catalog.size(), 512u);
  // The tree's own header record in node 0 gives the node size, as a big-endian 16-bit value; the
  // size check above keeps this read inside the buffer.
  const UInt32 nodeSize = GetBE16(catalog.data() + kHeaderRecordOffset + kHdrNodeSize);
  ASSERT_EQ(nodeSize, 4096u);
  UInt64 fileBlocks = 0;
  for (const HFSExtent& r : runs) {
    // With 512-byte blocks and 4,096-byte nodes each run must start at a multiple of 8 file
    // blocks. After a run of 16 the next starts at byte 8,192, remainder 0; after one of 20 it
    // would start at 10,240, remainder 2,048.
    EXPECT_EQ(fileBlocks * blockSize % nodeSize, 0u) << "a run starts inside a node";
    fileBlocks += r.count;
  }
  // The loop checks where runs start; this and the next line check the end, so the last run can't
  // stop inside a node and no run is missing from the sum.
  EXPECT_EQ(fileBlocks * blockSize, catalog.size());
  EXPECT_EQ(catalog.size() % nodeSize, 0u);
  EXPECT_EQ(CheckVolumeTrees(image), "");
  EXPECT_EQ(ReadersTrouble(image), "");
}

}  // namespace
