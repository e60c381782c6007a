// A random model run on a volume of each format: thousands of creations,
// writes, size changes, renames, moves and deletions through the File
// Manager, the tree compared with the model after every batch; then the
// tree checker, the independent readers, the bitmap and the header.
#include <gtest/gtest.h>

#include "volumes/hfsmount/tests/support/HFSModel.h"
#include "volumes/hfsmount/tests/support/HFSReaders.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTreeCheck.h"

using namespace hfstest;

namespace {

struct ModelCase {
  const char* label;
  HFSVolumeKind kind;
  UInt64 volumeBytes;
  UInt32 blockSize;
  size_t largestWrite;
};

class ModelRun : public ::testing::TestWithParam<ModelCase> {
 protected:
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"hfs-model"};
};

TEST_P(ModelRun, VolumeFollowsTheModelAndReadersAgree) {
  const ModelCase& c = GetParam();
  std::string image = dir / "volume.img";
  ASSERT_TRUE(MakeImage(image, c.kind, c.volumeBytes, "Model", c.blockSize));
  const UInt32 reserved = ReservedBlocks(image);
  VolumeFacts before;
  ASSERT_TRUE(ReadVolumeFacts(image, &before));
  std::unique_ptr<VolumeModel> model;
  {
    MountedImage volume(image);
    ASSERT_TRUE(volume.ok());
    model = std::make_unique<VolumeModel>(volume.root, c.kind != HFSVolumeKind::kHFS, 1234, c.volumeBytes / 3,
                                          c.largestWrite);
    for (int batch = 0; batch < 16; ++batch) {
      model->Step(250);
      ASSERT_FALSE(HasFailure()) << "after " << model->operations() << " operations";
      model->ExpectSame(batch % 4 == 3);
      ASSERT_FALSE(HasFailure()) << "after " << model->operations() << " operations";
    }
    RecordProperty("files", int(model->Files()));
    RecordProperty("folders", int(model->Folders()));
  }
  EXPECT_EQ(CheckVolumeTrees(image), "");
  EXPECT_EQ(FreeNodesNotErased(TreeFileBytes(image, true)), std::vector<UInt32>()) << "catalog";
  EXPECT_EQ(FreeNodesNotErased(TreeFileBytes(image, false)), std::vector<UInt32>()) << "extents";
  ExpectReadersAgree(image, *model, reserved, 20);
  // The run reached what it is for: a catalog grown past its first size
  // and deeper, forks in more runs than their records hold.
  VolumeFacts after;
  ASSERT_TRUE(ReadVolumeFacts(image, &after));
  EXPECT_GT(after.catalogBlocks, before.catalogBlocks);
  EXPECT_GT(after.catalogDepth, 1u);
  EXPECT_GT(after.extentsRecords, 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, ModelRun,
                         ::testing::Values(ModelCase{"HFSPlus", HFSVolumeKind::kHFSPlus, 24 << 20, 1024, 20000},
                                           ModelCase{"HFS", HFSVolumeKind::kHFS, 12 << 20, 0, 9000}),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return info.param.label; });

}  // namespace
