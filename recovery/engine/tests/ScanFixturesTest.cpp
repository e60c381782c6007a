// The scan's fixtures: each volume is what its maker promises (nested
// folders, ':' names, both forks, overflow extents, the node sizes asked
// for), the independent readers' extents lead to the bytes they extracted,
// and both headers agree before any damage. The damage functions are
// checked row by row in the completeness test, which applies each of them.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "recovery/engine/tests/support/ScanFixtures.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfsmount/tests/support/VolumeCheck.h"

namespace {

using namespace scanfix;

// Each test gets a newly made volume for the one maker named by its parameter, so no test sees a
// volume that another has used.
class ScanFixtures : public ::testing::TestWithParam<VolumeSource> {
 protected:
  // A maker that cannot run here skips the test and a failed build fails it. Either way gtest does
  // not run the test body, so the bodies use the volume without checking that it was made.
  void SetUp() override {
    std::string missing;
    if (!CanMake(GetParam(), &missing)) {
      GTEST_SKIP() << "needs " << missing;
    }
    std::string problem;
    ASSERT_TRUE(MakeFixtureVolume(GetParam(), dir.path(), &volume, &problem)) << problem;
  }

  // Members are destroyed in reverse order: the volume goes before the directory it was made in,
  // and the platform root goes last.
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"scan-fixtures"};
  FixtureVolume volume;
};

TEST_P(ScanFixtures, EachVolumeIsWhatItsMakerPromises) {
  // Fatal, because the next lines read the first item, which must be the root folder.
  ASSERT_FALSE(volume.items.empty());
  EXPECT_EQ(volume.items[0].id, UInt32(kHFSRootFolderID));
  EXPECT_EQ(volume.items[0].parentID, UInt32(kHFSRootParentID));
  size_t files = 0, folders = 0, nested = 0, mostExtents = 0;
  for (const ListedItem& item : volume.items) {
    SCOPED_TRACE(Printable(item.name));
    // The root is left out because its parent ID, 1 in HFS, belongs to no listed folder.
    if (item.id != kHFSRootFolderID) {
      EXPECT_NE(volume.Find(item.parentID), nullptr) << "parent " << item.parentID;
    }
    // Counts items at least two levels down: a folder directly in the root does not count, a file
    // inside that folder does.
    if (item.parentID != kHFSRootFolderID && item.id != kHFSRootFolderID) ++nested;
    if (item.kind == kListedFolder) {
      ++folders;
      continue;
    }
    ++files;
    for (const ListedFork* fork : {&item.data, &item.rsrc}) {
      UInt64 blocks = 0;
      for (const ListedExtent& e : fork->extents) blocks += e.blockCount;
      // The last block may be partly filled, so the blocks may hold more than the fork: 5000 bytes
      // in 4096-byte blocks take two, or 8192 bytes. An empty fork without extents passes as 0 >=
      // 0.
      EXPECT_GE(blocks * volume.blockSize, fork->logicalSize);
      // The block count alone would miss an extent with a wrong start; comparing the content read
      // through the extents catches it.
      EXPECT_EQ(ContentHash(ReadThroughExtents(volume, fork->extents, fork->logicalSize)), fork->contentHash);
    }
    mostExtents = std::max(mostExtents, std::max(item.data.extents.size(), item.rsrc.extents.size()));
  }
  EXPECT_GT(files, 0u);
  // The root is itself counted, so this asks for at least one more folder.
  EXPECT_GT(folders, 1u);
  EXPECT_GT(nested, 0u);
  EXPECT_TRUE(IsValidNodeSize(volume.catalog.nodeSize));
  EXPECT_TRUE(IsValidNodeSize(volume.extents.nodeSize));

  const VolumeSource s = GetParam();
  if (s == VolumeSource::kNewfsHFSPlus || s == VolumeSource::kNewfsHFS || s == VolumeSource::kWrapper) {
    // Names with ':', a resource fork, and forks beyond their record's extents.
    int colons = 0, withResource = 0;
    for (const ListedItem& item : volume.items) {
      colons += item.name.find(u':') != std::u16string::npos;
      withResource += item.rsrc.logicalSize > 0;
    }
    EXPECT_EQ(colons, 2);
    EXPECT_GT(withResource, 1);
    // A catalog record holds eight extents per fork on HFS Plus and three on HFS; one more proves
    // that the extents overflow file is in use.
    EXPECT_GT(mostExtents, volume.hfsPlus ? 8u : 3u);
  }
  if (s == VolumeSource::kHformat) {
    EXPECT_GT(mostExtents, 3u);
  }
  if (s == VolumeSource::kXorriso) {
    // The two trees differ in node size here, so a reader cannot take one tree's size for the
    // other.
    EXPECT_EQ(volume.catalog.nodeSize, 4096u);
    EXPECT_EQ(volume.extents.nodeSize, 2048u);
    EXPECT_EQ(volume.mapBlockSize, 2048u);
  }
  if (s == VolumeSource::kWrapper) {
    EXPECT_GT(volume.embeddedOffset, 0u);
  }
  if (s == VolumeSource::kSampleDiskHFS || s == VolumeSource::kSampleDiskHFSPlus) {
    EXPECT_GT(volume.mapIndex, 0);
  }

  // The alternate header carries the primary's special files: before any
  // damage both headers agree.
  std::vector<UInt8> image = testsupport::ReadFile(volume.image);
  // Both header offsets count from the start of the volume, which need not be the start of the
  // image.
  const UInt64 primary = volume.VolumeOffset() + kHFSHeaderOffset;
  const UInt64 alternate = volume.VolumeOffset() + AlternateHeaderOffset(volume.volumeBytes);
  // Fatal, because the decoders below read straight from the buffer. The alternate lies behind the
  // primary, so its end is the one to test.
  ASSERT_LE(alternate + 512, image.size());
  if (volume.hfsPlus) {
    HFSPlusVolumeHeader a, b;
    DecodeVolumeHeader(image.data() + primary, &a);
    DecodeVolumeHeader(image.data() + alternate, &b);
    EXPECT_EQ(b.signature, a.signature);
    EXPECT_EQ(b.blockSize, a.blockSize);
    // Member pointers let one loop body compare both special files, including unused extent slots.
    for (auto fork : {&HFSPlusVolumeHeader::catalogFile, &HFSPlusVolumeHeader::extentsFile}) {
      EXPECT_EQ((b.*fork).logicalSize, (a.*fork).logicalSize);
      EXPECT_EQ((b.*fork).totalBlocks, (a.*fork).totalBlocks);
      for (int i = 0; i < 8; ++i) {
        EXPECT_EQ((b.*fork).extents[i].startBlock, (a.*fork).extents[i].startBlock);
        EXPECT_EQ((b.*fork).extents[i].blockCount, (a.*fork).extents[i].blockCount);
      }
    }
  } else {
    HFSMasterDirectoryBlock a, b;
    DecodeMasterDirectoryBlock(image.data() + primary, &a);
    DecodeMasterDirectoryBlock(image.data() + alternate, &b);
    EXPECT_EQ(b.drSigWord, a.drSigWord);
    EXPECT_EQ(b.drCTFlSize, a.drCTFlSize);
    EXPECT_EQ(b.drXTFlSize, a.drXTFlSize);
    EXPECT_EQ(b.drAlBlkSiz, a.drAlBlkSiz);
    EXPECT_EQ(b.drClpSiz, a.drClpSiz);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(b.drCTExtRec[i].startBlock, a.drCTExtRec[i].startBlock);
      EXPECT_EQ(b.drCTExtRec[i].blockCount, a.drCTExtRec[i].blockCount);
      EXPECT_EQ(b.drXTExtRec[i].startBlock, a.drXTExtRec[i].startBlock);
      EXPECT_EQ(b.drXTExtRec[i].blockCount, a.drXTExtRec[i].blockCount);
    }
  }
}

// Our own volume check accepts every maker's sound volume.
TEST_P(ScanFixtures, EveryMakersVolumePassesTheVolumeCheck) {
  const hfstest::VolumeCheckReport report = hfstest::CheckVolumeFile(volume.image, volume.VolumeOffset());
  // A hybrid image's other file system holds blocks the HFS Plus volume
  // marks used: no fork of it owns them.
  if (GetParam() == VolumeSource::kXorriso) {
    EXPECT_TRUE(report.problems.empty()) << report.Text();
  } else if (GetParam() == VolumeSource::kHformat) {
    EXPECT_TRUE(report.SoundButReservedFields()) << report.Text();  // hcopy's own first blocks
  } else {
    EXPECT_TRUE(report.ok()) << report.Text();
  }
  // The check's own count must match the listing's, so a file missed by either one shows up.
  UInt32 files = 0;
  for (const ListedItem& item : volume.items) files += item.kind == kListedFile;
  EXPECT_EQ(report.files, files);
}

// gtest needs these labels to be unique and made of letters, digits or underscores.
std::string SourceLabel(const ::testing::TestParamInfo<VolumeSource>& info) { return SourceName(info.param); }

// Eight makers and two tests give sixteen runs.
INSTANTIATE_TEST_SUITE_P(Volumes, ScanFixtures,
                         ::testing::Values(VolumeSource::kNewfsHFSPlus, VolumeSource::kNewfsHFS,
                                           VolumeSource::kHformat, VolumeSource::kSampleDiskHFSPlus,
                                           VolumeSource::kSampleDiskHFS, VolumeSource::kWrapper,
                                           VolumeSource::kMacOSX, VolumeSource::kXorriso),
                         SourceLabel);

}  // namespace
