// The helper tool installed set-uid root and driven by a client that runs
// as "nobody": what root may read opens read-only through the tool, and
// everything outside the policy is refused. Runs only as root.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "devices/privileged/HelperClient.h"
#include "devices/privileged/PrivateFsClient.h"
#include "devices/privileged/tests/HelperTestSupport.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/posix/DarwinErrno.h"
#include "platform/posix/PosixSeam.h"
#include "tests/fixtures/TestSupport.h"

namespace {

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The child's half: run as nobody by the test below.
TEST(HelperAsNobody, ClientSide) {
  if (std::getenv("HELPER_NOBODY_NODE") == nullptr) GTEST_SKIP() << "only run by HelperSetuid";
  ASSERT_NE(getuid(), 0u);
  std::string node = Env("HELPER_NOBODY_NODE");
  std::string dir = Env("HELPER_NOBODY_DIR");

  // Direct access is denied; the tool opens it read-only.
  EXPECT_EQ(seam::open(node.c_str(), O_RDONLY), -1);
  EXPECT_EQ(errno, darwin::kEACCES);
  int fd = -1;
  ASSERT_EQ(HelperOpenFile(node.c_str(), O_RDONLY, &fd), 0);
  char block[512] = {};
  ASSERT_EQ(seam::pread(fd, block, sizeof block, 1024), 512);  // a raw node: whole blocks
  EXPECT_EQ(std::string(block, 2), "BD");
  seam::close(fd);

  EXPECT_EQ(HelperOpenFile(node.c_str(), O_RDWR, &fd), darwin::kEACCES);
  EXPECT_EQ(HelperOpenFile(node.c_str(), O_RDONLY | O_TRUNC, &fd), darwin::kEINVAL);
  EXPECT_EQ(HelperOpenFile((dir + "/rootfile").c_str(), O_RDONLY, &fd), darwin::kEPERM);

  // Owner and mode: another's file, root's file, a link, set-id, giving away.
  EXPECT_EQ(HelperSetOwnerAndMode((dir + "/rootfile").c_str(), -1, -1, 0666, 0), darwin::kEPERM);
  EXPECT_EQ(HelperSetOwnerAndMode("/etc/shadow", -1, -1, 0644, 0), darwin::kEPERM);
  EXPECT_EQ(HelperSetOwnerAndMode((dir + "/rootfile").c_str(), int(getuid()), -1, 0600, 07700),
            darwin::kEPERM);  // unlocking is for administrators
  EXPECT_EQ(HelperSetOwnerAndMode((dir + "/link").c_str(), -1, -1, 0600, 0), darwin::kELOOP);
  EXPECT_EQ(HelperSetOwnerAndMode((dir + "/mine").c_str(), -1, -1, 04755, 0), darwin::kEPERM);
  EXPECT_EQ(HelperSetOwnerAndMode((dir + "/mine").c_str(), 0, -1, 0644, 0), darwin::kEPERM);
  EXPECT_EQ(HelperSetOwnerAndMode((dir + "/mine").c_str(), -1, -1, 0600, 0), 0);
  EXPECT_EQ(HelperRestartComputer(), darwin::kEPERM);
  // Attaching needs read access of the caller's own.
  EXPECT_EQ(HelperAttachDiskImage((dir + "/secret.img").c_str()), darwin::kEACCES);

  // The private file system through the tool.
  EXPECT_EQ(PrivateFsUnloadAtHelperExit(), noErr);
  EXPECT_EQ(PrivateFsEnsureLoaded(), noErr);
  EXPECT_TRUE(PrivateFsIsMounted());
  EXPECT_GE(PrivateFsInUseDescriptor(), 0);
  EXPECT_EQ(PrivateFsUnload(), noErr);
  EXPECT_FALSE(PrivateFsIsMounted());
  HelperShutdown();
}

TEST(HelperSetuid, NobodyGetsReadOnlyNodesAndNothingOutsideThePolicy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  if (!testsupport::HaveProgram("setpriv")) GTEST_SKIP() << "setpriv missing";
  if (testsupport::Run({"findmnt", "-no", "OPTIONS", "-T", "/tmp"}).out.find("nosuid") != std::string::npos)
    GTEST_SKIP() << "/tmp is nosuid";

  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("setuid");
  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);

  // The tool: set-uid root, where the client looks for it.
  helpertest::InstallTool(root.path(), helpertest::RealHelperBinary());
  std::string tool = helpertest::ToolPath(root.path());
  for (std::string p = tool.substr(0, tool.find_last_of('/')); p.size() > root.path().size();
       p = p.substr(0, p.find_last_of('/')))
    ::chmod(p.c_str(), 0755);
  ASSERT_EQ(::chown(tool.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(tool.c_str(), 04555), 0);

  // A set-uid tool takes its platform root from /etc/halvik/root.
  helpertest::ScopedEtcRootFile etcRoot(root.path());

  // A root-only image, attached in the test's table.
  std::string img = dir / "secret.img";
  testsupport::TempDir home("hfshome");
  if (!testsupport::HaveProgram("parted") || !testsupport::HaveProgram("hformat")) GTEST_SKIP() << "tools missing";
  ASSERT_EQ(testsupport::Run({"truncate", "-s", "4M", img}).exitCode, 0);
  ASSERT_EQ(testsupport::Run({"parted", "-s", img, "mklabel", "mac", "mkpart", "Data", "hfs", "1MiB", "3MiB"})
                .exitCode,
            0);
  ASSERT_EQ(testsupport::Run({"hformat", "-l", "Secret", img, "1"}, "", {{"HOME", home.path()}}).exitCode, 0);
  ASSERT_EQ(::chmod(img.c_str(), 0600), 0);
  int n = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(img, false, 512, 0, &n), 0);

  // Files for the owner and mode checks.
  testsupport::WriteFile(dir / "rootfile", "root's");
  ::chmod((dir / "rootfile").c_str(), 0644);
  testsupport::WriteFile(dir / "mine", "nobody's");
  ASSERT_EQ(::chown((dir / "mine").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::symlink((dir / "mine").c_str(), (dir / "link").c_str()), 0);

  // The client: a copy of this test program that nobody can run.
  std::string self = dir / "client";
  testsupport::WriteFile(self, testsupport::ReadFile("/proc/self/exe"));
  ::chmod(self.c_str(), 0755);
  testsupport::RunResult r = testsupport::Run(
      {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", self,
       "--gtest_filter=HelperAsNobody.ClientSide"},
      "",
      {{"HALVIK_ROOT", root.path()},
       {"HELPER_NOBODY_NODE", "/dev/rdisk" + std::to_string(n) + "s2"},
       {"HELPER_NOBODY_DIR", dir.path()},
       {"HOME", dir.path()}});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;

  struct stat st;
  ASSERT_EQ(::stat((dir / "rootfile").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(::stat((dir / "mine").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
