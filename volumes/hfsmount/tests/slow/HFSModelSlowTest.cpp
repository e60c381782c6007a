// The model run at a larger scale (HALVIK_SLOW_SCALE multiplies its length):
// bigger volumes, bigger writes, every resource fork compared.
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
  // The wrapped and plain HFS cases pass 0 and so name no size of their own.
  UInt32 blockSize;
  // Upper limit, in bytes, for one random write, for a gap before it and for one growth of a fork.
  size_t largestWrite;
};

class SlowModelRun : public ::testing::TestWithParam<ModelCase> {
 protected:
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"hfs-slow-model"};
};

TEST_P(SlowModelRun, VolumeFollowsTheModelAndReadersAgree) {
  const ModelCase& c = GetParam();
  std::string image = dir / "volume.img";
  ASSERT_TRUE(MakeImage(image, c.kind, c.volumeBytes, "Slow Model", c.blockSize));
  // Taken while the volume holds no files yet, so the block count at the end can be split into
  // reserved, special and file blocks.
  const UInt32 reserved = ReservedBlocks(image);
  // At scale 1 this is 40 batches of 500, or 20000 operations; a very small scale still runs one
  // batch.
  const int batches = std::max(1, int(40 * testsupport::SlowScale()));
  std::unique_ptr<VolumeModel> model;
  {
    // The inner scope ends the mount before the image file is read below; the model outlives it
    // because the readers are compared with its names and bytes.
    MountedImage volume(image);
    ASSERT_TRUE(volume.ok());
    // The fixed seed makes a failing run repeatable. Half the volume's bytes, 64 MiB of 128,
    // leaves room for block rounding and the trees.
    model = std::make_unique<VolumeModel>(volume.root, c.kind != HFSVolumeKind::kHFS, 98765, c.volumeBytes / 2,
                                          c.largestWrite);
    for (int batch = 0; batch < batches; ++batch) {
      model->Step(500);
      ASSERT_FALSE(HasFailure()) << "after " << model->operations() << " operations";
      // Each tenth batch and the last compare fork contents; the others settle for names, sizes
      // and flags, which is much quicker.
      model->ExpectSame(batch % 10 == 9 || batch == batches - 1);
      ASSERT_FALSE(HasFailure()) << "after " << model->operations() << " operations";
    }
  }
  EXPECT_EQ(CheckVolumeTrees(image), "");
  EXPECT_EQ(FreeNodesNotErased(TreeFileBytes(image, true)), std::vector<UInt32>()) << "catalog";
  EXPECT_EQ(FreeNodesNotErased(TreeFileBytes(image, false)), std::vector<UInt32>()) << "extents";
  ExpectReadersAgree(image, *model, reserved);
}

INSTANTIATE_TEST_SUITE_P(Formats, SlowModelRun,
                         ::testing::Values(ModelCase{"HFSPlus", HFSVolumeKind::kHFSPlus, 128 << 20, 4096, 200000},
                                           ModelCase{"HFSPlusSmallBlocks", HFSVolumeKind::kHFSPlus, 64 << 20, 512,
                                                     30000},
                                           ModelCase{"Wrapped", HFSVolumeKind::kHFSPlusWrapped, 64 << 20, 0, 60000},
                                           ModelCase{"HFS", HFSVolumeKind::kHFS, 64 << 20, 0, 60000}),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return info.param.label; });

}  // namespace
