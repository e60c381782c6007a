// The special files' trees on volumes the suite mounted: a node a deletion
// frees is erased.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/toolbox/BigEndian.h"
#include "storage/btree/BTreeFormat.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/HFSFormat.h"
#include "volumes/hfsmount/HFSCatalogEntry.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTreeCheck.h"

using namespace hfstest;

namespace {

class HFSTreeFiles : public ::testing::Test {
 protected:
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"hfs-trees"};
};

// Names long enough to fill catalog nodes quickly (HFS keeps 31 bytes).
std::u16string LongName(int i, bool plus) {
  std::string name = "Item " + std::to_string(i) + " ";
  name.resize(plus ? 120 : 31, 'x');
  return U(name);
}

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
    const int count = plus ? 300 : 120;
    {
      MountedImage volume(image);
      ASSERT_TRUE(volume.ok());
      FSRef folder = MakeFolder(volume.root, u"Doomed");
      for (int i = 0; i < count; ++i) MakeFile(folder, LongName(i, plus));
      ASSERT_FALSE(HasFailure());
    }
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
        for (int i = pass; i < count; i += 2) {
          const std::u16string item = LongName(i, plus);
          FSRef ref{};
          ASSERT_EQ(noErr, FSMakeFSRefUnicode(&folder, item.size(), reinterpret_cast<const UniChar*>(item.data()),
                                              0, &ref));
          ASSERT_EQ(noErr, FSDeleteObject(&ref));
        }
      }
      ASSERT_EQ(noErr, FSDeleteObject(&folder));
    }
    const std::vector<UInt8> catalog = TreeFileBytes(image, true);
    const std::vector<bool> after = NodesInUse(catalog);
    ASSERT_EQ(after.size(), before.size());
    UInt32 freed = 0;
    for (size_t n = 0; n < after.size(); ++n) freed += before[n] && !after[n];
    EXPECT_GT(freed, 2u) << "the deletions freed catalog nodes";
    EXPECT_EQ(FreeNodesNotErased(catalog), std::vector<UInt32>());
    EXPECT_EQ(FreeNodesNotErased(TreeFileBytes(image, false)), std::vector<UInt32>());
    EXPECT_EQ(CheckVolumeTrees(image), "");
    if (plus) {
      EXPECT_EQ(ReadersTrouble(image), "");
    }
  }
}

}  // namespace
