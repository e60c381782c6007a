#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/disks/DiskTable.h"
#include "platform/disks/DiskTableWatch.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using testsupport::ScopedPlatformRoot;

std::string TablePath() { return DiskTable::StateDir() + "/disks"; }

// Puts a new table in place the way any writer must (a new file renamed
// over the old one), with the mtime of `earlier`. On ext4 such a file takes
// the inode the table before last freed, so only the file itself tells the
// two tables apart.
void ReplaceWithStampOf(const struct stat& earlier) {
  std::vector<uint8_t> bytes = testsupport::ReadFile(TablePath());
  bytes.push_back('\n');
  std::string next = DiskTable::StateDir() + "/disks.hand";
  testsupport::WriteFile(next, bytes);
  struct timespec times[2] = {earlier.st_atim, earlier.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, next.c_str(), times, 0), 0);
  ASSERT_EQ(::rename(next.c_str(), TablePath().c_str()), 0);
}

TEST(DiskTableWatch, EveryReplacementIsSeenOnce) {
  ScopedPlatformRoot root;
  DiskTableWatch watch, late;
  EXPECT_TRUE(watch.Changed()) << "the first look";
  EXPECT_FALSE(watch.Changed()) << "no table, still none";

  // Many rounds: two replacements between looks, the second with the mtime
  // of the table seen last.
  for (int round = 0; round < 200; ++round) {
    ASSERT_EQ(DiskTable::Update([](DiskTableData& t) {
                t.nextFsid++;
                return 0;
              }),
              0);
    EXPECT_TRUE(watch.Changed()) << "update in round " << round;
    EXPECT_FALSE(watch.Changed()) << "round " << round;
    DiskTableData read;
    ASSERT_EQ(DiskTable::Read(&read), 0);
    EXPECT_FALSE(watch.Changed()) << "a read changes nothing, round " << round;

    struct stat seen;
    ASSERT_EQ(::stat(TablePath().c_str(), &seen), 0);
    ASSERT_EQ(DiskTable::Update([](DiskTableData& t) {
                t.nextNumber++;
                return 0;
              }),
              0);
    ReplaceWithStampOf(seen);
    EXPECT_TRUE(watch.Changed()) << "two replacements in round " << round;
    EXPECT_FALSE(watch.Changed()) << "round " << round;
  }

  // A watch that first looks late sees the table once.
  EXPECT_TRUE(late.Changed());
  EXPECT_FALSE(late.Changed());

  // Removal and return are changes too.
  ASSERT_EQ(::unlink(TablePath().c_str()), 0);
  EXPECT_TRUE(watch.Changed());
  EXPECT_FALSE(watch.Changed());
  ASSERT_EQ(DiskTable::Update([](DiskTableData&) { return 0; }), 0);
  EXPECT_TRUE(watch.Changed());
  EXPECT_FALSE(watch.Changed());
}

}  // namespace
