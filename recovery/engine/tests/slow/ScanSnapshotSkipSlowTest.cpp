// The snapshot skip on a volume over 6 GB: the second snapshot volume file
// lies two thirds in, beyond 4 GiB, where 32-bit byte positions wrap.
#include <gtest/gtest.h>

#include "recovery/engine/tests/support/SnapshotSkipFixture.h"
#include "tests/fixtures/TestSupport.h"

TEST(ScanSnapshotSkipSlow, SnapshotFilesBeyond4GiBAreSkippedToo) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "the snapshot tool runs as root";
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("scan-snapshot-large");
  scanfix::SnapshotSkipVolume volume;
  std::string problem;
  // A sparse image: only what the formatter and the tool write takes room.
  ASSERT_TRUE(scanfix::MakeSnapshotSkipVolume(dir.path(), 6656ull << 20, &volume, &problem)) << problem;
  UInt64 last = 0;
  for (UInt64 at : volume.snapshotHeaders) last = std::max(last, at);
  ASSERT_GT(last, 4ull << 30) << "no snapshot volume file beyond 4 GiB";
  scanfix::ExpectSnapshotFilesSkipped(volume);
}
