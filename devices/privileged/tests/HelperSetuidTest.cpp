// The helper tool installed set-uid root and driven by a client that runs
// as "nobody": nobody opens, mounts, unmounts and ejects the image it
// attached itself (and shares its volume's lock), a host disk only when it
// could open it itself, and nothing of root's, not even a volume's lock;
// everything outside the policy is refused. Runs only as root.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "devices/privileged/HelperClient.h"
#include "devices/privileged/PrivateFsClient.h"
#include "devices/privileged/tests/HelperTestSupport.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"
#include "platform/disks/MountedVolumeLock.h"
#include "platform/posix/DarwinErrno.h"
#include "platform/posix/PosixSeam.h"
#include "tests/fixtures/TestSupport.h"

namespace {

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The child's half: run as nobody by the test below, in three settings.
TEST(HelperAsNobody, ClientSide) {
  if (std::getenv("HELPER_NOBODY_NODE") == nullptr) GTEST_SKIP() << "only run by HelperSetuid";
  ASSERT_NE(getuid(), 0u);
  const std::string phase = Env("HELPER_NOBODY_PHASE");
  const std::string node = Env("HELPER_NOBODY_NODE");      // root's volume, raw node
  const std::string rootsDisk = Env("HELPER_NOBODY_DISK");  // root's image, BSD name
  const std::string hostDisk = Env("HELPER_NOBODY_HOST");   // a host block device, BSD name ("" without one)
  std::string dir = Env("HELPER_NOBODY_DIR");
  int fd = -1;

  if (phase == "disk-group") {
    // A member of the host disk's group opens it himself, and through the tool.
    fd = seam::open(("/dev/r" + hostDisk).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << errno;
    seam::close(fd);
    ASSERT_EQ(HelperOpenFile(("/dev/r" + hostDisk).c_str(), O_RDONLY, &fd), 0);
    char block[512] = {};
    EXPECT_EQ(seam::pread(fd, block, sizeof block, 0), 512);
    EXPECT_EQ(std::string(block, 4), "LOOP");
    seam::close(fd);
    HelperShutdown();
    return;
  }
  if (phase == "forged") {
    // Nobody owns the table's folder and names himself the image's owner:
    // the tool trusts no table another user could write.
    ASSERT_EQ(DiskTable::Update([&](DiskTableData& table) {
                for (DiskRecord& d : table.disks) d.owner = getuid();
                return 0;
              }),
              0);
    EXPECT_EQ(HelperOpenFile(node.c_str(), O_RDONLY, &fd), darwin::kEPERM);
    EXPECT_EQ(HelperOpenFile(MountedVolumeLock::PathFor("/dev/" + rootsDisk + "s2").c_str(), O_RDONLY, &fd),
              darwin::kEPERM);
    EXPECT_EQ(HelperEjectDiskImage(rootsDisk.c_str()), darwin::kEPERM);
    HelperShutdown();
    return;
  }

  // Root's image: not readable directly, nor through the tool; its volume
  // stays mounted and the image attached.
  EXPECT_EQ(seam::open(node.c_str(), O_RDONLY), -1);
  EXPECT_EQ(errno, darwin::kEACCES);
  EXPECT_EQ(HelperOpenFile(node.c_str(), O_RDONLY, &fd), darwin::kEPERM);
  EXPECT_EQ(HelperOpenFile(("/dev/r" + rootsDisk).c_str(), O_RDONLY, &fd), darwin::kEPERM);
  EXPECT_EQ(HelperOpenFile(("/dev/" + rootsDisk).c_str(), O_RDONLY, &fd), darwin::kEPERM);
  EXPECT_EQ(HelperUnmountDisk((rootsDisk + "s2").c_str(), 4), darwin::kEPERM);
  // Its volume's lock: nobody could hold it against root's calls.
  const std::string rootsLock = MountedVolumeLock::PathFor("/dev/" + rootsDisk + "s2");
  EXPECT_EQ(::open(rootsLock.c_str(), O_RDONLY), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(HelperOpenFile(rootsLock.c_str(), O_RDONLY, &fd), darwin::kEPERM);
  EXPECT_EQ(HelperOpenFile((DiskTable::StateDir() + "/disks.lock").c_str(), O_RDONLY, &fd), darwin::kEPERM);
  EXPECT_EQ(HelperUnmountAndEjectDisk((rootsDisk + "s2").c_str(), 4), darwin::kEPERM);
  EXPECT_EQ(HelperEjectDiskImage(rootsDisk.c_str()), darwin::kEPERM);
  // A host disk nobody may open himself: not through the tool either.
  if (!hostDisk.empty()) {
    EXPECT_EQ(HelperOpenFile(("/dev/r" + hostDisk).c_str(), O_RDONLY, &fd), darwin::kEPERM);
    EXPECT_EQ(HelperOpenFile(("/dev/" + hostDisk).c_str(), O_RDONLY, &fd), darwin::kEPERM);
    EXPECT_EQ(HelperUnmountAndEjectDisk(hostDisk.c_str(), 4), darwin::kEPERM);
  }

  // An image nobody attached himself: opened, mounted, unmounted, ejected.
  SInt32 own = 0;
  ASSERT_EQ(HelperAttachDiskImage((dir + "/own.img").c_str(), &own), 0);
  std::string ownName = "disk" + std::to_string(own);
  ASSERT_EQ(HelperOpenFile(("/dev/r" + ownName + "s2").c_str(), O_RDONLY, &fd), 0);
  char block[512] = {};
  ASSERT_EQ(seam::pread(fd, block, sizeof block, 1024), 512);  // a raw node: whole blocks
  EXPECT_EQ(std::string(block, 2), "BD");
  seam::close(fd);
  EXPECT_EQ(HelperOpenFile(("/dev/r" + ownName + "s2").c_str(), O_RDWR, &fd), darwin::kEACCES);
  EXPECT_EQ(HelperOpenFile(("/dev/r" + ownName + "s9").c_str(), O_RDONLY, &fd), darwin::kENOENT);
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

  // The private file system through the tool: root's volume stays closed,
  // the caller's own opens.
  EXPECT_EQ(PrivateFsUnloadAtHelperExit(), noErr);
  EXPECT_EQ(PrivateFsEnsureLoaded(), noErr);
  EXPECT_TRUE(PrivateFsIsMounted());
  EXPECT_GE(PrivateFsInUseDescriptor(), 0);
  EXPECT_EQ(HelperOpenFile("/.com_calverin_vekfs_private/Secret/whole", O_RDONLY, &fd), darwin::kEPERM);
  ASSERT_EQ(HelperMountDisk((ownName + "s2").c_str()), 0);
  ASSERT_EQ(HelperOpenFile("/.com_calverin_vekfs_private/Own/whole", O_RDONLY, &fd), 0);
  ASSERT_EQ(seam::pread(fd, block, sizeof block, 1024), 512);
  EXPECT_EQ(std::string(block, 2), "BD");
  seam::close(fd);
  // His own volume's lock, root's file, he shares through the tool: for
  // reading, as his disk's nodes.
  const std::string ownLock = MountedVolumeLock::PathFor("/dev/" + ownName + "s2");
  EXPECT_EQ(::open(ownLock.c_str(), O_RDONLY), -1);
  EXPECT_EQ(HelperOpenFile(ownLock.c_str(), O_RDWR, &fd), darwin::kEACCES);
  ASSERT_EQ(HelperOpenFile(ownLock.c_str(), O_RDONLY, &fd), 0);
  EXPECT_EQ(::flock(fd, LOCK_EX), 0);
  ::close(fd);
  EXPECT_EQ(HelperUnmountDisk((ownName + "s2").c_str(), 4), 0);
  EXPECT_EQ(HelperEjectDiskImage(ownName.c_str()), 0);
  EXPECT_EQ(PrivateFsUnload(), noErr);
  EXPECT_FALSE(PrivateFsIsMounted());
  HelperShutdown();
}

// A loop device over a small file, reached through a node of the test's own
// (so that its group and mode are the test's to choose).
class LoopDevice {
 public:
  LoopDevice(const std::string& folder) {
    if (!testsupport::HaveProgram("losetup")) return;
    std::string file = folder + "/loop.img";
    std::vector<uint8_t> bytes(1 << 20, 0);
    std::memcpy(bytes.data(), "LOOP", 4);
    testsupport::WriteFile(file, bytes);
    testsupport::RunResult r = testsupport::Run({"losetup", "-f", "--show", file});
    if (r.exitCode != 0) return;
    fDevice = r.out.substr(0, r.out.find('\n'));
    struct stat st;
    if (::stat(fDevice.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return;
    std::string node = folder + "/loopnode";
    if (::mknod(node.c_str(), S_IFBLK | 0600, st.st_rdev) != 0) return;
    fNode = node;
  }
  ~LoopDevice() {
    if (!fDevice.empty()) testsupport::Run({"losetup", "-d", fDevice});
  }
  const std::string& node() const { return fNode; }  // "" without one

 private:
  std::string fDevice, fNode;
};

TEST(HelperSetuid, NobodyUsesItsOwnDisksAndNeitherRootsNorTheHosts) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  if (!testsupport::HaveProgram("setpriv")) GTEST_SKIP() << "setpriv missing";
  if (testsupport::Run({"findmnt", "-no", "OPTIONS", "-T", "/tmp"}).out.find("nosuid") != std::string::npos)
    GTEST_SKIP() << "/tmp is nosuid";

  HelperShutdown();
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

  // Root's 0600 image, attached and its volume mounted by root.
  std::string img = dir / "secret.img";
  if (!helpertest::MakeVolumeImage(img, "Secret") || !helpertest::MakeVolumeImage(dir / "own.img", "Own"))
    GTEST_SKIP() << "parted or hfsutils missing";
  ASSERT_EQ(::chmod(img.c_str(), 0600), 0);
  int n = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(img, false, 512, 0, &n), 0);
  std::string rootsDisk = "disk" + std::to_string(n);
  ASSERT_EQ(HelperMountDisk((rootsDisk + "s2").c_str()), 0);
  HelperShutdown();
  // Nobody's own image, for nobody to attach.
  ASSERT_EQ(::chown((dir / "own.img").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod((dir / "own.img").c_str(), 0600), 0);
  // A host disk only root may open (owner root, mode 0600), in group disk.
  LoopDevice loop(dir.path());
  std::string hostDisk;
  if (!loop.node().empty()) {
    int number = 0;
    ASSERT_EQ(DiskNamespace::AttachBlockDevice(loop.node(), true, true, 512, 0, &number), 0);
    hostDisk = "disk" + std::to_string(number);
    ::chown(loop.node().c_str(), 0, 6);
  }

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
  auto asNobody = [&](const std::string& phase, const std::string& groups) {
    testsupport::RunResult r = testsupport::Run(
        {"setpriv", "--reuid=nobody", "--regid=nogroup", groups, self, "--gtest_filter=HelperAsNobody.ClientSide"},
        "",
        {{"HALVIK_ROOT", root.path()},
         {"HELPER_NOBODY_PHASE", phase},
         {"HELPER_NOBODY_NODE", "/dev/r" + rootsDisk + "s2"},
         {"HELPER_NOBODY_DISK", rootsDisk},
         {"HELPER_NOBODY_HOST", hostDisk},
         {"HELPER_NOBODY_DIR", dir.path()},
         {"HOME", dir.path()}});
    EXPECT_EQ(r.exitCode, 0) << phase << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << phase << "\n" << r.out;
  };
  asNobody("", "--clear-groups");

  // Root's disk and volume are as they were; nobody's own disk is gone.
  DiskTableData table;
  ASSERT_EQ(DiskTable::Read(&table), 0);
  EXPECT_NE(table.FindDisk(n), nullptr);
  EXPECT_EQ(table.disks.size(), hostDisk.empty() ? 1u : 2u);
  EXPECT_TRUE(std::any_of(table.mounts.begin(), table.mounts.end(),
                          [&](const MountRecord& m) { return m.from == "/dev/" + rootsDisk + "s2"; }));
  struct stat st;
  ASSERT_EQ(::stat((dir / "rootfile").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(::stat((dir / "mine").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  if (!hostDisk.empty()) {
    ASSERT_EQ(::chmod(loop.node().c_str(), 0660), 0);
    asNobody("disk-group", "--groups=disk");
  }

  // A table nobody could have written is not the tool's to act on.
  for (const char* name : {"", "/disks", "/disks.lock"})
    ASSERT_EQ(::chown((DiskTable::StateDir() + name).c_str(), 65534, 65534), 0) << name;
  asNobody("forged", "--clear-groups");
  ASSERT_EQ(DiskTable::Read(&table), 0);
  EXPECT_NE(table.FindDisk(n), nullptr);
}

}  // namespace
