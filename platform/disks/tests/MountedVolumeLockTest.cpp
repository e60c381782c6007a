// Who may keep a mounted volume's lock from root's calls. The disk's user
// has the file from the helper tool and can hold its lock as long as he
// likes: root's calls wait a few seconds for it, then give up with EBUSY
// instead of hanging, and the unmount still retires the mount. A program
// of root's own is waited for however long it holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/disks/DiskNamespace.h"
#include "platform/disks/MountedVolumeLock.h"
#include "tests/fixtures/NobodyLockHolder.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// A blank disk image attached under a private platform root: the node its
// volume would be mounted from.
class AttachedDisk {
 public:
  AttachedDisk() {
    const std::string image = fDir / "disk.img";
    testsupport::WriteFile(image, std::vector<uint8_t>(64 * 1024, 0));
    int n = 0;
    if (DiskNamespace::AttachImage(image, false, 512, getuid(), &n) == 0) from = "/dev/" + DiskNamespace::BSDName(n, 0);
  }
  const std::string& RootPath() const { return fRoot.path(); }

  std::string from;  // empty when the attach failed

 private:
  testsupport::ScopedPlatformRoot fRoot;
  testsupport::TempDir fDir;
};

// An unmount retires the mount whose record it took out of the table: when
// the node was mounted again before the retire came, the new mount keeps
// its generation and nothing is flushed for the old one.
TEST(MountedVolumeLockRetire, OnlyTheMountTakenOutIsRetired) {
  AttachedDisk disk;
  ASSERT_FALSE(disk.from.empty());
  const std::string& from = disk.from;
  uint64_t old = 0, again = 0;
  ASSERT_EQ(MountedVolumeLock::Begin(from, true, &old), 0);
  ASSERT_EQ(MountedVolumeLock::Begin(from, true, &again), 0);
  ASSERT_NE(old, again);
  EXPECT_EQ(MountedVolumeLock::OwnGeneration(from), again);

  int finished = 0;
  const auto finish = [&](bool) { ++finished; };
  EXPECT_EQ(MountedVolumeLock::Retire(from, old, finish), 0);
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(MountedVolumeLock::CurrentGeneration(from), again);

  EXPECT_EQ(MountedVolumeLock::Retire(from, again, finish), 0);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(MountedVolumeLock::CurrentGeneration(from), 0u);
  // Unknown (0): whatever is there.
  ASSERT_EQ(MountedVolumeLock::Begin(from, true, &again), 0);
  EXPECT_EQ(MountedVolumeLock::Retire(from, 0, finish), 0);
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(MountedVolumeLock::CurrentGeneration(from), 0u);
}

TEST(MountedVolumeLockHolders, OnlyAnotherUsersHolderIsGivenUpOn) {
  if (!testsupport::IsRoot() || !testsupport::HaveProgram("setpriv") || !testsupport::HaveProgram("flock"))
    GTEST_SKIP() << "needs root, setpriv and flock";
  AttachedDisk disk;
  ASSERT_FALSE(disk.from.empty());
  const std::string& from = disk.from;
  uint64_t generation = 0;
  ASSERT_EQ(MountedVolumeLock::Begin(from, true, &generation), 0);
  const std::string file = MountedVolumeLock::PathFor(from);

  {
    // What the helper's descriptor gives the disk's user: the file read-only.
    ASSERT_EQ(::chmod(disk.RootPath().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    testsupport::NobodyLockHolder holder(file);
    ASSERT_TRUE(holder.Holds());
    // In a child with an alarm far above its time, lest a wait that never
    // ends hang the test: 1 for a lock taken, 2 for a retire refused.
    const pid_t caller = ::fork();
    if (caller == 0) {
      ::alarm(120);
      MountedVolumeLock lock;
      if (lock.Open(from) != 0 || lock.Lock() != EBUSY) ::_exit(1);
      ::_exit(MountedVolumeLock::Retire(from, generation) == 0 ? 0 : 2);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(caller, &status, 0), caller);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(MountedVolumeLock::CurrentGeneration(from), 0u) << "the unmount retired the mount";
  }

  // A root program in a long call: held past the bound above, then let go.
  ASSERT_EQ(MountedVolumeLock::Begin(from, true, &generation), 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    const int fd = ::open(file.c_str(), O_RDWR);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    (void)!::write(ready[1], "h", 1);
    ::sleep(6);
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  MountedVolumeLock lock;
  ASSERT_EQ(lock.Open(from), 0);
  EXPECT_EQ(lock.Lock(), 0);
  int status = -1;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the lock came only once its holder ended";
  lock.Unlock();
}

}  // namespace
