#include <errno.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix/GroupMembership.h"
#include "tests/fixtures/TestSupport.h"

namespace {

constexpr gid_t kFirst = 41000;
constexpr int kMany = 300;  // more than the 256 an old fixed buffer held

// Runs `body` in a child process; its answer is the child's exit status
// (77 when the child could not set itself up, which skips).
int InChild(int (*body)()) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

int CallerWithManyGroups() {
  std::vector<gid_t> groups;
  for (int i = 0; i < kMany; ++i) groups.push_back(kFirst + gid_t(i));
  if (::setgroups(groups.size(), groups.data()) != 0) return 77;
  int wrong = 0;
  if (!CallerIsInGroup(kFirst)) wrong |= 1;
  if (!CallerIsInGroup(kFirst + kMany - 1)) wrong |= 2;  // the last of them
  if (CallerIsInGroup(kFirst + kMany)) wrong |= 4;
  if (!CallerIsInGroup(::getegid())) wrong |= 8;
  if (::setgroups(0, nullptr) != 0) return 77;
  if (CallerIsInGroup(kFirst)) wrong |= 16;
  return wrong;
}

// A user listed in many groups of a private /etc/group, bound over the
// real one in a mount namespace of the child's own.
int UserWithManyGroups() {
  if (::unshare(CLONE_NEWNS) != 0) return 77;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
  testsupport::TempDir dir;
  std::string passwd = "root:x:0:0:root:/root:/bin/sh\nmany:x:41999:41999::/nonexistent:/bin/false\n";
  std::string group = "root:x:0:\nmanyown:x:41999:\n";
  for (int i = 0; i < kMany; ++i) group += "g" + std::to_string(i) + ":x:" + std::to_string(kFirst + i) + ":many\n";
  testsupport::WriteFile(dir / "passwd", passwd);
  testsupport::WriteFile(dir / "group", group);
  if (::mount((dir / "passwd").c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0) return 77;
  if (::mount((dir / "group").c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0) return 77;
  int wrong = 0;
  if (!UserIsInGroup(41999, 41999)) wrong |= 1;  // the primary group
  if (!UserIsInGroup(41999, kFirst)) wrong |= 2;
  if (!UserIsInGroup(41999, kFirst + kMany - 1)) wrong |= 4;
  if (UserIsInGroup(41999, kFirst + kMany)) wrong |= 8;
  if (UserIsInGroup(41998, kFirst)) wrong |= 16;  // no such user
  ::umount("/etc/group");
  ::umount("/etc/passwd");
  return wrong;
}

TEST(GroupMembership, NoLimitOnTheNumberOfGroups) {
  EXPECT_TRUE(CallerIsInGroup(::getegid()));
  if (!testsupport::IsRoot()) GTEST_SKIP() << "setting groups needs root";
  int caller = InChild(CallerWithManyGroups);
  if (caller == 77) GTEST_SKIP() << "cannot set groups";
  EXPECT_EQ(caller, 0) << "caller: wrong answers, bit mask";
  int user = InChild(UserWithManyGroups);
  if (user == 77) GTEST_SKIP() << "no private mount namespace";
  EXPECT_EQ(user, 0) << "user: wrong answers, bit mask";
}

}  // namespace
