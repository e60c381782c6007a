// A folder holding a chain of folders deeper than a walk of a call per
// level could go on the default 8 MB stack: its wipe takes the whole chain.
#include <gtest/gtest.h>

#include "tests/fixtures/ImageDiskTest.h"
#include "wipe/model/tests/WipeImageSupport.h"

namespace {

using DeepFolderWipeSlow = testsupport::ImageDiskTest;

TEST_F(DeepFolderWipeSlow, AChainDeeperThanAStackHoldsGoesWhole) {
  wipetest::ExpectFolderChainWipedWhole(dir / "deep.img", 32768, true);
}

}  // namespace
