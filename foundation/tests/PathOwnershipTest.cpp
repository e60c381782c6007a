// Owner and mode changes by path: the mode rule, who may change what, the
// FSRef and FSSpec forms, and, as root, links planted by an ordinary user;
// the file-system control call beside them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/FsctlSyscall.h"
#include "foundation/PathOwnership.h"
#include "foundation/ZFileUnlocker.h"
#include "platform/files/Files.h"
#include "platform/posix/DarwinErrno.h"
#include "platform/posix/DarwinFiles.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Reads the entry with lstat, so a symbolic link is described itself instead of the file it points
// to. The planted-link tests depend on this to see who owns the link.
struct stat LStatOf(const std::string& path) {
  // EXPECT_EQ records a failure but does not stop the caller, so the record starts zeroed and a
  // failed lookup returns zeros, not stray stack bytes.
  struct stat st {};
  EXPECT_EQ(0, ::lstat(path.c_str(), &st)) << path;
  return st;
}

// The mask drops the file type and keeps the setuid, setgid and sticky bits, which the mode table
// also checks.
mode_t ModeOf(const std::string& path) { return LStatOf(path).st_mode & 07777; }

std::string MakeFile(const std::string& path, mode_t mode) {
  testsupport::WriteFile(path, std::string("content"));
  // A separate chmod gives the exact mode, since the mode of a newly created file is cut by the
  // umask.
  EXPECT_EQ(0, ::chmod(path.c_str(), mode));
  return path;
}

// Runs `body` in a child process as `uid`/`gid`; its answer is the exit code.
int RunAs(uid_t uid, gid_t gid, const std::function<int()>& body) {
  pid_t pid = ::fork();
  // The child leaves through _exit, so it runs neither the exit handlers nor the destructors it
  // inherited by fork. A normal return would let its copy of TempDir act on the folder the parent
  // still uses.
  if (pid == 0) {
    // Groups go first and the user last: after setuid the process no longer has the privilege to
    // change its groups. Exit code 100 marks a failed switch, so it cannot pass for the body's
    // success.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code. It answers 200, which a caller expecting 0 sees as
  // a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// One row: a file starts with `before`, the call gets `add` and `keep`, and `after` is the mode
// expected. For example 0777 with add 0 and keep 0700 loses the group and other bits and ends as
// 0700.
struct ModeCase {
  mode_t before;
  UInt16 add;
  UInt16 keep;
  mode_t after;
};

TEST(PathOwnership, ModeIsAddedThenMaskedAndUnchangedModesAreLeftAlone) {
  testsupport::TempDir dir;
  const ModeCase cases[] = {
      {0600, 0644, 01666, 0644},
      {0644, 0644, 01666, 0644},  // nothing to change
      {04755, 0666, 0, 0666},     // keep 0: exactly the bits to add
      {0700, 0, 0777, 0700},
      {0777, 0, 0700, 0700},
      {02775, 0, 07777, 02775},
  };
  int n = 0;
  for (const ModeCase& c : cases) {
    std::string path = MakeFile(dir / ("f" + std::to_string(n++)), c.before);
    // Taken before the pause, so that a needless chmod, which renews the status change time even
    // for an equal mode, has a later time to show.
    struct stat before = LStatOf(path);
    ::usleep(2000);
    ASSERT_EQ(0, SetPathOwnerAndMode(path.c_str(), kOwnerKeep, kOwnerKeep, c.add, c.keep)) << std::oct << c.before;
    EXPECT_EQ(c.after, ModeOf(path)) << std::oct << c.before;
    if (c.after == c.before) {
      struct stat after = LStatOf(path);
      EXPECT_EQ(before.st_ctim.tv_nsec, after.st_ctim.tv_nsec) << "an unchanged mode is not set again";
    }
  }
  errno = 0;
  // With a missing file the call fails as a POSIX call does, with -1 and errno, and errno is
  // compared with the Darwin number.
  EXPECT_EQ(-1, SetPathOwnerAndMode((dir / "missing").c_str(), kOwnerKeep, kOwnerKeep, 0644, 0));
  EXPECT_EQ(darwin::kENOENT, errno);
}

TEST(PathOwnership, OwnersResolveTheirSentinels) {
  testsupport::TempDir dir;
  std::string path = MakeFile(dir / "f", 0600);
  // Adding 0 and keeping 0777 leaves 0600 as it is, so only the owner and group are in play. The
  // real user and the effective group are checked against getuid and getegid.
  ASSERT_EQ(0, SetPathOwnerAndMode(path.c_str(), kOwnerReal, kOwnerEffective, 0, 0777));
  EXPECT_EQ(::getuid(), LStatOf(path).st_uid);
  EXPECT_EQ(::getegid(), LStatOf(path).st_gid);
  // Giving a file to another user takes root, so the remaining steps are left out for an ordinary
  // user.
  if (!testsupport::IsRoot()) return;
  ASSERT_EQ(0, SetPathOwnerAndMode(path.c_str(), 65534, 65534, 0, 0777));
  EXPECT_EQ(65534u, LStatOf(path).st_uid);
  // The user and group are resolved separately: the user stays at 65534 from the step before while
  // the group becomes the caller's real one.
  ASSERT_EQ(0, SetPathOwnerAndMode(path.c_str(), kOwnerKeep, kOwnerReal, 0, 0777));
  EXPECT_EQ(65534u, LStatOf(path).st_uid);
  EXPECT_EQ(::getgid(), LStatOf(path).st_gid);
}

TEST(PathOwnership, OnlyTheOwnerOrRootMayChangeAFile) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "needs root to have a file of another user";
  testsupport::TempDir dir;
  // The other user must be able to search the folder. Otherwise the path lookup itself would fail
  // with EACCES and the test would pass without reaching the ownership rule.
  ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0755));
  std::string path = MakeFile(dir / "roots", 0644);
  int answer = RunAs(65534, 65534, [&] {
    errno = 0;
    int r = SetPathOwnerAndMode(path.c_str(), kOwnerKeep, kOwnerKeep, 0666, 0);
    // The child checks errno itself, because only the exit code reaches the parent. The expected
    // error is EACCES, although chmod reports EPERM to a user who does not own the file.
    return r == -1 && errno == darwin::kEACCES ? 0 : 1;
  });
  EXPECT_EQ(0, answer);
  EXPECT_EQ(0644u, ModeOf(path));
}

TEST(PathOwnership, FSRefAndFSSpecForms) {
  testsupport::TempDir dir;
  std::string path = MakeFile(dir / "f", 0600);
  FSRef ref;
  ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr));
  ASSERT_EQ(noErr, SetFSRefOwnerAndMode(&ref, kOwnerKeep, kOwnerKeep, 0640, 0777));
  EXPECT_EQ(0640u, ModeOf(path));
  FSSpec spec;
  // Derives the FSSpec from the same reference, asking for no other catalog information, so both
  // forms name one file.
  ASSERT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr));
  // Starts from the 0640 set through the FSRef. Keeping only 0600 removes the group's read bit.
  ASSERT_EQ(noErr, SetFSSpecOwnerAndMode(&spec, kOwnerKeep, kOwnerKeep, 0, 0600));
  EXPECT_EQ(0600u, ModeOf(path));
  ::unlink(path.c_str());
  // The FSSpec outlives the file it names, and using it after the unlink must give an error.
  EXPECT_NE(noErr, SetFSSpecOwnerAndMode(&spec, kOwnerKeep, kOwnerKeep, 0, 0600));
}

// A folder the user "nobody" may write to, and a root-only file elsewhere:
// nobody plants a link to the file in the folder, and root is asked to
// change the link's path.
class PlantedLink : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsRoot()) GTEST_SKIP() << "needs root";
    if (!testsupport::HaveProgram("setpriv") || ::getpwnam("nobody") == nullptr || ::getgrnam("nogroup") == nullptr)
      GTEST_SKIP() << "needs setpriv and the user nobody";
    // Lets nobody pass through the outer folder to reach the one it owns.
    ASSERT_EQ(0, ::chmod(fDir.path().c_str(), 0755));
    fSecret = fDir / "secret";
    // Mode 0700 keeps nobody away from the target. The link can be made all the same, since
    // creating a symbolic link does not check access to what it points to.
    ASSERT_EQ(0, ::mkdir(fSecret.c_str(), 0700));
    fTarget = MakeFile(fSecret + "/target", 0600);
    fUserDir = fDir / "user";
    ASSERT_EQ(0, ::mkdir(fUserDir.c_str(), 0755));
    ASSERT_EQ(0, ::chown(fUserDir.c_str(), 65534, 65534));
    fLink = fUserDir + "/link";
    // A separate program creates the link under the other user's identity, so the link belongs to
    // nobody and the test process stays root for the calls that follow.
    auto r = testsupport::Run(
        {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "ln", "-s", fTarget, fLink});
    ASSERT_EQ(0, r.exitCode) << r.err;
    ASSERT_EQ(65534u, LStatOf(fLink).st_uid);  // the user's own link
    // Taken last, so that none of the preparation counts as a change to the target.
    fBefore = LStatOf(fTarget);
  }
  void ExpectTargetUntouched() {
    struct stat now = LStatOf(fTarget);
    EXPECT_EQ(fBefore.st_uid, now.st_uid);
    EXPECT_EQ(fBefore.st_gid, now.st_gid);
    EXPECT_EQ(fBefore.st_mode, now.st_mode);
    EXPECT_EQ(fBefore.st_mtim.tv_sec, now.st_mtim.tv_sec);
    // The status change time moves with every chown or chmod, even one that sets equal values, so
    // it also reveals a change that was made and then undone.
    EXPECT_EQ(fBefore.st_ctim.tv_nsec, now.st_ctim.tv_nsec);
  }
  testsupport::TempDir fDir;
  std::string fSecret, fTarget, fUserDir, fLink;
  struct stat fBefore {};
};

TEST_F(PlantedLink, OwnerAndModeChangesRefuseTheLink) {
  errno = 0;
  EXPECT_EQ(-1, SetPathOwnerAndMode(fLink.c_str(), 65534, 65534, 0666, 0));
  EXPECT_EQ(darwin::kELOOP, errno);
  errno = 0;
  // Asks for the real user, root, who already owns the target. The link must be refused even when
  // the owner would stay the same.
  EXPECT_EQ(-1, SetPathOwnerAndMode(fLink.c_str(), kOwnerReal, kOwnerKeep, 0644, 0));
  EXPECT_EQ(darwin::kELOOP, errno);
  ExpectTargetUntouched();
  EXPECT_TRUE(S_ISLNK(LStatOf(fLink).st_mode));
}

TEST_F(PlantedLink, UnlockerRefusesTheLink) {
  {
    // The inner block destroys the unlocker before the target is compared, so whatever its
    // destructor does is covered too. The next test passes false as the second argument.
    ZFileUnlocker unlocker(fLink.c_str(), true);
    EXPECT_EQ(darwin::kELOOP, unlocker.GetStatus());
    EXPECT_FALSE(unlocker.IsActive());
  }
  ExpectTargetUntouched();
}

TEST_F(PlantedLink, FlagsAreNeverSetThroughTheLink) {
  int fd = ::open(fTarget.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  uint32_t flags = 0;
  // Setting the append flag both prepares the target and finds out whether this file system has
  // flags at all.
  bool haveFlags = GetDarwinFileFlags(fd, &flags) == 0 && SetDarwinFileFlags(fd, darwin::kUF_APPEND) == 0;
  ::close(fd);
  if (!haveFlags) GTEST_SKIP() << "no file flags on this file system";
  fBefore = LStatOf(fTarget);
  {
    ZFileUnlocker unlocker(fLink.c_str(), false);
    EXPECT_EQ(darwin::kELOOP, unlocker.GetStatus());
  }
  // Opened for reading only, because an append-only file refuses an ordinary open for writing.
  fd = ::open(fTarget.c_str(), O_RDONLY);
  ASSERT_EQ(0, GetDarwinFileFlags(fd, &flags));
  EXPECT_EQ(darwin::kUF_APPEND, flags);
  // The flag must be cleared before the test ends, since an append-only file cannot be removed
  // with the temporary folder.
  SetDarwinFileFlags(fd, 0);
  ::close(fd);
}

// Linux gives the Darwin call number to another call: the request must be
// refused here, never handed to the kernel, and its data left alone.
TEST(FsctlSyscall, EveryRequestIsRefusedWithoutTouchingItsData) {
  testsupport::TempDir dir;
  const std::string path = MakeFile(dir / "target", 0644);
  UInt8 data[16];
  // A known pattern fills the buffer, so a byte written by any of the three requests shows up in
  // the check after the loop.
  std::memset(data, 0x5A, sizeof data);
  for (unsigned long request : {0ul, 0x80044104ul, 0xC0104A01ul}) {
    // Cleared on each round, so the error left by the previous request cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(-1, FsctlSyscall(path.c_str(), request, data, 0)) << request;
    EXPECT_EQ(darwin::kENOTSUP, errno) << request;
  }
  for (UInt8 b : data) EXPECT_EQ(0x5A, b);
  const std::vector<uint8_t> after = testsupport::ReadFile(path);
  EXPECT_EQ("content", std::string(after.begin(), after.end()));
}

}  // namespace
