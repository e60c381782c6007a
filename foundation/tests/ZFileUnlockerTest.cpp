// The file unlocker: directly as root (owner, mode, date, flags put back),
// and through the helper's requests as another user, with a recording
// stand-in for the helper.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/ZFileUnlocker.h"
#include "platform/posix/DarwinErrno.h"
#include "platform/posix/DarwinFiles.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Uses EXPECT because ASSERT cannot be used in a function returning a value. If stat fails the
// test is marked failed and the result is all zeros.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(0, ::stat(path.c_str(), &st));
  return st;
}

// Sets the modification time alone; UTIME_OMIT leaves the access time as it is.
void SetModTime(const std::string& path, time_t seconds) {
  struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
}

TEST(FileUnlocker, AsRootOwnerModeAndDateComeBack) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "needs root";
  testsupport::TempDir dir;
  std::string path = dir / "f";
  testsupport::WriteFile(path, std::string("old"));
  // Gives the file away, so that the unlocker has an owner to change and to put back.
  ASSERT_EQ(0, ::chown(path.c_str(), 65534, 65534));
  ASSERT_EQ(0, ::chmod(path.c_str(), 0644));
  SetModTime(path, 1000000000);
  {
    // The inner block matters: the destructor puts everything back, so the checks behind it see
    // the restored file. The second argument asks for the modification date to be kept as well.
    ZFileUnlocker unlocker(path.c_str(), true);
    ASSERT_EQ(0, unlocker.GetStatus());
    EXPECT_TRUE(unlocker.IsActive());
    struct stat st = StatOf(path);
    EXPECT_EQ(0u, st.st_uid);
    EXPECT_EQ(65534u, st.st_gid);  // the group stays
    // Only the owner's read and write bits of 0644 remain, so group and others are shut out while
    // the file is unlocked.
    EXPECT_EQ(0600u, st.st_mode & 07777);
    // This write would move the modification time to now, so the old date found later must have
    // been put back.
    testsupport::WriteFile(path, std::string("new"));
  }
  struct stat st = StatOf(path);
  EXPECT_EQ(65534u, st.st_uid);
  EXPECT_EQ(0644u, st.st_mode & 07777);
  EXPECT_EQ(1000000000, st.st_mtime);
  std::vector<uint8_t> bytes = testsupport::ReadFile(path);
  EXPECT_EQ("new", std::string(bytes.begin(), bytes.end()));
}

TEST(FileUnlocker, AsRootUserFlagsAreClearedAndPutBack) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "needs root";
  testsupport::TempDir dir;
  std::string path = dir / "f";
  testsupport::WriteFile(path, std::string("frozen"));
  ASSERT_EQ(0, ::chmod(path.c_str(), 0600));
  // Opened before the flag is set. The descriptor stays usable for reading and changing the flags
  // throughout the test.
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  if (SetDarwinFileFlags(fd, darwin::kUF_IMMUTABLE) != 0) {
    ::close(fd);
    GTEST_SKIP() << "no file flags on this file system";
  }
  {
    ZFileUnlocker unlocker(path.c_str(), false);
    ASSERT_EQ(0, unlocker.GetStatus());
    // Preset to a wrong value, so that the zero must come from the call.
    uint32_t flags = 99;
    ASSERT_EQ(0, GetDarwinFileFlags(fd, &flags));
    EXPECT_EQ(0u, flags);
    // Opening for writing shows that the file can really be changed, beyond the flags reading as
    // zero.
    int w = ::open(path.c_str(), O_WRONLY | O_APPEND);
    EXPECT_GE(w, 0);
    if (w >= 0) ::close(w);
  }
  uint32_t flags = 0;
  ASSERT_EQ(0, GetDarwinFileFlags(fd, &flags));
  EXPECT_EQ(darwin::kUF_IMMUTABLE, flags);
  // An immutable file cannot be deleted, so the flag has to go before the directory is cleaned up.
  SetDarwinFileFlags(fd, 0);
  ::close(fd);
}

// ---- through the helper --------------------------------------------------

struct Recorder {
  std::vector<std::string> calls;
  SInt32 nextToken = 40;
  SInt32 failRun = 0;  // the status runDeferred answers
  SInt32 failOwner = 0;
};
// Global because the helper table holds plain functions, which have no context argument to carry
// the recorder.
Recorder* gRecorder = nullptr;

// Joins name and numbers with spaces, in decimal: Args("run", {40}) gives "run 40". Modes written
// in octal in the tests therefore compare as decimal text.
std::string Args(const char* name, std::initializer_list<long> values) {
  std::string s = name;
  for (long v : values) s += " " + std::to_string(v);
  return s;
}

// The entries are matched by position, so their order must follow the struct. Flags, owner and
// date each come as an immediate request and a deferred one that returns a token; the last entry
// runs a deferred request by its token. Nothing here touches the file, so it keeps its original
// state throughout.
const FileUnlockerHelperCalls kRecordingHelper = {
    [](const char*, UInt32 flags) -> SInt32 {
      gRecorder->calls.push_back(Args("flags", {long(flags)}));
      return 0;
    },
    [](const char*, UInt32 flags, SInt32* token) -> SInt32 {
      *token = gRecorder->nextToken++;
      gRecorder->calls.push_back(Args("defer flags", {long(flags), long(*token)}));
      return 0;
    },
    [](const char*, SInt32 owner, SInt32 group, UInt16 mode, UInt16 mask) -> SInt32 {
      gRecorder->calls.push_back(Args("owner", {owner, group, mode, mask}));
      return gRecorder->failOwner;
    },
    [](const char*, SInt32 owner, SInt32 group, UInt16 mode, UInt16 mask, SInt32* token) -> SInt32 {
      *token = gRecorder->nextToken++;
      gRecorder->calls.push_back(Args("defer owner", {owner, group, mode, mask, *token}));
      return 0;
    },
    [](const char*, UInt32 date) -> SInt32 {
      gRecorder->calls.push_back(Args("date", {long(date)}));
      return 0;
    },
    [](const char*, UInt32 date, SInt32* token) -> SInt32 {
      *token = gRecorder->nextToken++;
      gRecorder->calls.push_back(Args("defer date", {long(date), long(*token)}));
      return 0;
    },
    [](SInt32 token) -> SInt32 {
      gRecorder->calls.push_back(Args("run", {token}));
      return gRecorder->failRun;
    },
};

class ThroughTheHelper : public ::testing::Test {
 protected:
  void SetUp() override {
    gRecorder = &fRecorder;
    SetFileUnlockerHelperCalls(&kRecordingHelper);
    // Forces the path through the helper even when the tests run as root; TearDown passes -1 to
    // end the override.
    ZFileUnlocker::SetActingAsRootForTesting(0);
    fPath = fDir / "f";
    testsupport::WriteFile(fPath, std::string("x"));
    ASSERT_EQ(0, ::chmod(fPath.c_str(), 0644));
    SetModTime(fPath, 1000000000);
  }
  void TearDown() override {
    ZFileUnlocker::SetActingAsRootForTesting(-1);
    // The helper table is taken out before the recorder pointer is cleared, because its functions
    // use that pointer unchecked.
    SetFileUnlockerHelperCalls(nullptr);
    gRecorder = nullptr;
  }
  Recorder fRecorder;
  testsupport::TempDir fDir;
  std::string fPath;
};

TEST_F(ThroughTheHelper, RequestsAndDeferredRequestsInOrder) {
  const long euid = long(::geteuid());
  // The helper takes dates in seconds since 1904, and 2082844800 is the distance from there to
  // 1970. The sum, 3082844800, fits a UInt32 but not a signed 32-bit value.
  const long date1904 = 1000000000L + 2082844800L;
  {
    ZFileUnlocker unlocker(fPath.c_str(), true);
    ASSERT_EQ(0, unlocker.GetStatus());
  }
  // The owner is changed at once, with -1 leaving the group alone. The way back is registered
  // while the unlocker is being built, owner first and then date, and its destructor merely runs
  // the two tokens. Reading the owner after the block still gives the original, since the recorder
  // changed nothing.
  std::vector<std::string> expected = {
      Args("owner", {euid, -1, 0600, 07700}),
      Args("defer owner", {long(StatOf(fPath).st_uid), -1, 0644, 0, 40}),
      Args("defer date", {date1904, 41}),
      "run 40",
      "run 41",
  };
  EXPECT_EQ(expected, fRecorder.calls);
}

TEST_F(ThroughTheHelper, WithoutDeferredRequestsTheFileIsPutBackDirectly) {
  // Every deferred request now fails when run. Each failure is followed at once by the immediate
  // request for the same step, so the seven calls are the three from unlocking and then two pairs.
  fRecorder.failRun = darwin::kENOENT;
  {
    ZFileUnlocker unlocker(fPath.c_str(), true);
    ASSERT_EQ(0, unlocker.GetStatus());
  }
  const long owner = long(StatOf(fPath).st_uid);
  ASSERT_EQ(7u, fRecorder.calls.size());
  EXPECT_EQ("run 40", fRecorder.calls[3]);
  EXPECT_EQ(Args("owner", {owner, -1, 0644, 0644}), fRecorder.calls[4]);
  EXPECT_EQ("run 41", fRecorder.calls[5]);
  EXPECT_EQ(Args("date", {1000000000L + 2082844800L}), fRecorder.calls[6]);
}

TEST_F(ThroughTheHelper, AFailedStepIsUndoneAndLeavesItInactive) {
  // Makes the immediate owner request fail, the first one sent; its status must come back
  // unchanged from GetStatus.
  fRecorder.failOwner = darwin::kEPERM;
  ZFileUnlocker unlocker(fPath.c_str(), true);
  EXPECT_EQ(darwin::kEPERM, unlocker.GetStatus());
  EXPECT_FALSE(unlocker.IsActive());
  // Nothing was changed, so nothing is put back and no date is registered.
  ASSERT_EQ(1u, fRecorder.calls.size());
}

TEST_F(ThroughTheHelper, AFileThatNeedsNothingIsLeftAlone) {
  // With mode 0600, the right owner and no date to keep there is nothing to change. The unlocker
  // still counts as active, but no request is sent on building or on destruction.
  ASSERT_EQ(0, ::chmod(fPath.c_str(), 0600));
  if (StatOf(fPath).st_uid != ::geteuid()) GTEST_SKIP();
  {
    ZFileUnlocker unlocker(fPath.c_str(), false);
    EXPECT_EQ(0, unlocker.GetStatus());
    EXPECT_TRUE(unlocker.IsActive());
  }
  EXPECT_TRUE(fRecorder.calls.empty());
}

TEST_F(ThroughTheHelper, NoHelperMeansNoUnlocking) {
  // Takes out the table that SetUp installed. Without root and without a helper the result is
  // EPERM, and the mode has to stay 0644.
  SetFileUnlockerHelperCalls(nullptr);
  ZFileUnlocker unlocker(fPath.c_str(), false);
  EXPECT_EQ(darwin::kEPERM, unlocker.GetStatus());
  EXPECT_FALSE(unlocker.IsActive());
  EXPECT_EQ(0644u, StatOf(fPath).st_mode & 07777);
}

TEST(FileUnlocker, ItemsThatCannotBeFound) {
  testsupport::TempDir dir;
  ZFileUnlocker missing((dir / "missing").c_str(), false);
  EXPECT_EQ(darwin::kENOENT, missing.GetStatus());
  FSSpec nowhere{};
  // A volume number that no volume has, so the spec cannot be resolved to a path. The answer is
  // the same ENOENT as for a missing path.
  nowhere.vRefNum = 31999;
  ZFileUnlocker bySpec(&nowhere, false);
  EXPECT_EQ(darwin::kENOENT, bySpec.GetStatus());
  EXPECT_FALSE(bySpec.IsActive());
}

}  // namespace
