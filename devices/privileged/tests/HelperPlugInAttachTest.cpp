// Request 25 with a plug-in description: attached as a read-only plug-in
// disk with its volume mounted, and the disk's number answered, only when
// the description is the caller's own, writable by nobody else and names a
// raw node of an ordinary disk the caller can read; anything else is EPERM.
// Once as the current user, and once as "nobody" through the set-uid tool.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "devices/privileged/HelperClient.h"
#include "devices/privileged/tests/HelperTestSupport.h"
#include "platform/diskimage/tests/support/DiskImageInstall.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/posix/DarwinErrno.h"
#include "previewplugin/tests/PreviewTestSupport.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using previewtest::Description;

// An HFS volume of 2 MB without a map, attached read-only; its number.
int AttachVolume(const std::string& image, uid_t owner) {
  // 0 stands for every failure here, from a missing hformat to a refused attach, so callers test
  // for it before using the number.
  if (!testsupport::HaveProgram("hformat")) return 0;
  testsupport::TempDir home("hfshome");
  testsupport::WriteFile(image, std::vector<uint8_t>(2 << 20, 0));
  // hfsutils keeps its state in the home folder; a temporary HOME leaves the user's own untouched.
  if (testsupport::Run({"hformat", "-l", "Preview", image}, "", {{"HOME", home.path()}}).exitCode != 0) return 0;
  int number = 0;
  return DiskNamespace::AttachImage(image, true, 512, owner, &number) == 0 ? number : 0;
}

std::string RawNode(int number) { return "/dev/rdisk" + std::to_string(number); }

// Finds the mount by its block node, not the raw one. The result points into the table passed in,
// so it must not be used after that table is read again.
const MountRecord* MountOf(const DiskTableData& table, int number) {
  for (const MountRecord& m : table.mounts)
    if (m.from == "/dev/" + DiskNamespace::BSDName(number, kWholeDiskVolumeIndex)) return &m;
  return nullptr;
}

// Runs the client against the real helper tool, in a fresh platform root with the disk image
// framework installed.
class HelperPlugInAttach : public ::testing::Test {
 protected:
  void SetUp() override {
    HelperShutdown();
    helpertest::InstallTool(root.path(), helpertest::RealHelperBinary());
    ASSERT_TRUE(InstallDiskImageFramework(root.path()));
  }
  void TearDown() override { HelperShutdown(); }
  // The mode is set after writing because the umask would otherwise mask bits such as group write,
  // which the refused cases depend on.
  std::string Write(const std::string& name, const std::vector<UInt8>& bytes, mode_t mode = 0600) {
    std::string path = dir / name;
    testsupport::WriteFile(path, bytes);
    ::chmod(path.c_str(), mode);
    return path;
  }

  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir;
};

// Tries the refused descriptions first, while the source is the sole disk, then attaches the good
// one and ejects it again.
TEST_F(HelperPlugInAttach, OnlyTheCallersOwnSoundDescriptionIsAttachedAndMounted) {
  int source = AttachVolume(dir / "vol.img", getuid());
  if (source == 0) GTEST_SKIP() << "hfsutils missing";
  auto good = Description(RawNode(source), 512, "/s", 2 << 20, {});
  std::string plain = dir / "vol.img";

  // Each case departs from the good description in one respect, so a refusal can be put down to
  // that respect alone.
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    mode_t mode;
    bool givenAway;
  } refused[] = {
      {"group-writable", good, 0620, false},
      {"writable by others", good, 0602, false},
      {"another user's", good, 0600, true},
      {"naming a plain file", Description(plain, 512, "/s", 2 << 20, {}), 0600, false},
      {"naming a block node", Description("/dev/disk" + std::to_string(source), 512, "/s", 2 << 20, {}), 0600,
       false},
      {"naming no disk", Description("/dev/rdisk99", 512, "/s", 2 << 20, {}), 0600, false},
      {"bad block size", Description(RawNode(source), 300, "/s", 2 << 20, {}), 0600, false},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    std::string path = Write("r.qelplugin", c.bytes, c.mode);
    if (c.givenAway) { ASSERT_EQ(::chown(path.c_str(), getuid() + 1, getgid()), 0); }
    // Starts at -1 so that the 0 expected after a refusal shows that the call itself cleared it.
    SInt32 number = -1;
    EXPECT_EQ(HelperAttachDiskImage(path.c_str(), &number), darwin::kEPERM);
    EXPECT_EQ(number, 0);
    // The one disk is the source volume: a refusal must leave no half-attached disk behind.
    EXPECT_EQ(DiskNamespace::Disks().size(), 1u);
    ::unlink(path.c_str());
  }

  std::string path = Write("image.qelplugin", good);
  SInt32 number = 0;
  ASSERT_EQ(HelperAttachDiskImage(path.c_str(), &number), 0);
  // The plug-in disk takes the number after its source: with the source at disk 4 it would be disk
  // 5.
  EXPECT_EQ(number, source + 1);
  DiskTableData table;
  ASSERT_EQ(DiskTable::Read(&table), 0);
  const DiskRecord* disk = table.FindDisk(number);
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(disk->kind, DiskRecord::Kind::kPlugIn);
  const MountRecord* mount = MountOf(table, number);
  ASSERT_NE(mount, nullptr);
  // The folder's name is the label that hformat gave the volume.
  EXPECT_EQ(mount->on, root.path() + "/Volumes/Preview");
  EXPECT_EQ(mount->flags & 1u, 1u);  // read-only
  EXPECT_EQ(HelperEjectDiskImage(DiskNamespace::BSDName(number, 0).c_str()), 0);
  // The table is a snapshot, so the eject shows only after another read; the earlier disk and
  // mount pointers are not used past this point.
  ASSERT_EQ(DiskTable::Read(&table), 0);
  EXPECT_EQ(table.FindDisk(number), nullptr);
  EXPECT_EQ(MountOf(table, number), nullptr);
}

// The child's half: run as nobody by the test below.
TEST(HelperPlugInAsNobody, ClientSide) {
  // In an ordinary run of the test program this variable is unset and the test skips itself.
  const char* own = std::getenv("PLUGIN_NOBODY_OWN");
  if (own == nullptr) GTEST_SKIP() << "only run by HelperPlugInAttach.NobodyAttachesItsOwnDescription";
  // As root the refusals below would prove nothing, so the change of user is checked first.
  ASSERT_NE(getuid(), 0u);
  SInt32 number = 0;
  // The first description names a disk the caller may read but belongs to root; the second is the
  // caller's own but names a disk he may not read. Either failing alone must be enough for EPERM.
  EXPECT_EQ(HelperAttachDiskImage(std::getenv("PLUGIN_NOBODY_ROOTS"), &number), darwin::kEPERM);
  EXPECT_EQ(HelperAttachDiskImage(std::getenv("PLUGIN_NOBODY_SECRET"), &number), darwin::kEPERM);
  ASSERT_EQ(HelperAttachDiskImage(own, &number), 0);
  // The parent passes the number after its two volumes, so this also shows that neither refusal
  // left a disk holding it.
  EXPECT_EQ(number, std::atoi(std::getenv("PLUGIN_NOBODY_NUMBER")));
  HelperShutdown();
}

// The parent's half: as root it installs the tool set-uid, attaches two volumes and writes three
// descriptions, then runs a copy of this program as nobody and inspects the disk table afterwards.
TEST(HelperPlugInAttachSetuid, NobodyAttachesItsOwnDescription) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  if (!testsupport::HaveProgram("setpriv") || !testsupport::HaveProgram("hformat")) GTEST_SKIP() << "tools missing";
  // On a nosuid mount the kernel ignores the set-uid bit, and the tool would run as nobody.
  if (testsupport::Run({"findmnt", "-no", "OPTIONS", "-T", "/tmp"}).out.find("nosuid") != std::string::npos)
    GTEST_SKIP() << "/tmp is nosuid";
  HelperShutdown();
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("plugin-setuid");
  // Nobody must be able to pass through both temporary folders to reach the tool, the images and
  // the client copy.
  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_TRUE(InstallDiskImageFramework(root.path()));
  helpertest::InstallTool(root.path(), helpertest::RealHelperBinary());
  std::string tool = helpertest::ToolPath(root.path());
  // Opens each folder from the tool's up to, but not including, the root. With the root /tmp/r and
  // the tool /tmp/r/a/b/tool, that is /tmp/r/a/b and then /tmp/r/a.
  for (std::string p = tool.substr(0, tool.find_last_of('/')); p.size() > root.path().size();
       p = p.substr(0, p.find_last_of('/')))
    ::chmod(p.c_str(), 0755);
  ASSERT_EQ(::chown(tool.c_str(), 0, 0), 0);
  // Comes after the chown because changing an executable's owner can clear its set-uid bit.
  ASSERT_EQ(::chmod(tool.c_str(), 04555), 0);

  // A set-uid tool takes its platform root from /etc/halvik/root.
  helpertest::ScopedEtcRootFile etcRoot(root.path());

  // A volume nobody may read and one it may; a description of root's.
  int shown = AttachVolume(dir / "shown.img", 65534);
  ASSERT_NE(shown, 0);
  ASSERT_EQ(::chmod((dir / "shown.img").c_str(), 0644), 0);
  int secret = AttachVolume(dir / "secret.img", 0);
  ASSERT_NE(secret, 0);
  ASSERT_EQ(::chmod((dir / "secret.img").c_str(), 0600), 0);
  // Writes a description for the given disk and hands it to the given owner; 65534 is nobody's
  // numeric id.
  auto write = [&](const std::string& name, int device, uid_t owner) {
    std::string path = dir / name;
    testsupport::WriteFile(path, Description(RawNode(device), 512, "/s", 2 << 20, {}));
    ::chown(path.c_str(), owner, owner == 0 ? 0 : 65534);
    // Root's is readable by all: refused for being another's, not unread.
    ::chmod(path.c_str(), owner == 0 ? 0644 : 0600);
    return path;
  };
  std::string own = write("own.qelplugin", shown, 65534);
  std::string roots = write("roots.qelplugin", shown, 0);
  std::string secretOne = write("secret.qelplugin", secret, 65534);

  std::string self = dir / "client";
  // The copy lies in a folder opened above, since nobody may have no access to where the program
  // was built.
  testsupport::WriteFile(self, testsupport::ReadFile("/proc/self/exe"));
  ::chmod(self.c_str(), 0755);
  // Clearing the groups matters: setting the user and group ids alone would leave root's
  // supplementary groups, and with them access that nobody should not have.
  testsupport::RunResult r = testsupport::Run(
      {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", self,
       "--gtest_filter=HelperPlugInAsNobody.ClientSide"},
      "",
      {{"HALVIK_ROOT", root.path()},
       {"PLUGIN_NOBODY_OWN", own},
       {"PLUGIN_NOBODY_ROOTS", roots},
       {"PLUGIN_NOBODY_SECRET", secretOne},
       {"PLUGIN_NOBODY_NUMBER", std::to_string(secret + 1)},
       {"HOME", dir.path()}});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // The exit code alone is not enough: it is also 0 when the child's test is skipped or the filter
  // matches nothing, and then the count of passed tests is 0.
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;

  DiskTableData table;
  ASSERT_EQ(DiskTable::Read(&table), 0);
  const DiskRecord* disk = table.FindDisk(secret + 1);
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(disk->kind, DiskRecord::Kind::kPlugIn);
  // The tool runs as root, yet the disk must be recorded as belonging to the user who asked for
  // it.
  EXPECT_EQ(disk->owner, 65534u);
  const MountRecord* mount = MountOf(table, secret + 1);
  ASSERT_NE(mount, nullptr);
  // Bit 1 is the read-only flag, checked here for a mount made on nobody's behalf.
  EXPECT_EQ(mount->flags & 1u, 1u);
}

}  // namespace
