// The scan leaves the snapshot volume files alone: old copies of catalog
// nodes saved in them do not bring deleted items back, unless the files'
// headers are gone and nothing tells the scan where they lie.
#include <gtest/gtest.h>

#include "recovery/engine/tests/support/SnapshotSkipFixture.h"
#include "tests/fixtures/TestSupport.h"

TEST(ScanSnapshotSkip, OldNodesInsideTheSnapshotFilesBringNothingBack) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "the snapshot tool runs as root";
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("scan-snapshot");
  scanfix::SnapshotSkipVolume volume;
  std::string problem;
  ASSERT_TRUE(scanfix::MakeSnapshotSkipVolume(dir.path(), 32ull << 20, &volume, &problem)) << problem;
  scanfix::ExpectSnapshotFilesSkipped(volume);
}
