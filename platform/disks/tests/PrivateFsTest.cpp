#include <errno.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"
#include "platform/disks/MountTable.h"
#include "platform/disks/PrivateFsFolder.h"
#include "platform/disks/tests/DiskTestImages.h"
#include "platform/files/AppleDouble.h"
#include "platform/files/Files.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/BigEndian.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using testsupport::ScopedPlatformRoot;
using testsupport::TempDir;

std::vector<uint8_t> ReadAll(const std::string& path) {
  int fd = seam::open(path.c_str(), O_RDONLY);
  if (fd < 0) return {};
  std::vector<uint8_t> out;
  uint8_t buf[65536];
  ssize_t n;
  while ((n = seam::read(fd, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  seam::close(fd);
  return out;
}

bool HasMount(const std::string& from, const std::string& on) {
  for (const MountedFileSystem& m : ListMountedFileSystems())
    if (m.f_mntfromname == from && m.f_mntonname == on) return true;
  return false;
}

TEST(DiskArbitration, MountsGetUniqueMountPointsAndUnmountRemovesThem) {
  ScopedPlatformRoot root;
  TempDir dir;
  std::string img = dir / "mac.img";
  if (!disktest::MakeMacImage(img, "Same")) GTEST_SKIP() << "parted or hfsutils missing";
  int n = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(img, false, 512, getuid(), &n), 0);
  std::string s2 = DiskNamespace::BSDName(n, 2), s3 = DiskNamespace::BSDName(n, 3);

  ASSERT_EQ(DiskArbRequestMount_auto(s2.c_str()), 0);
  ASSERT_EQ(DiskArbRequestMount_auto(s3.c_str()), 0);
  EXPECT_EQ(DiskArbRequestMount_auto(s2.c_str()), EBUSY);
  EXPECT_EQ(DiskArbRequestMount_auto(DiskNamespace::BSDName(n, 1).c_str()), EINVAL);  // the map itself
  EXPECT_EQ(DiskArbMountPoint(s2), root.path() + "/Volumes/Same");
  EXPECT_EQ(DiskArbMountPoint(s3), root.path() + "/Volumes/Same 1");
  EXPECT_TRUE(HasMount("/dev/" + s3, root.path() + "/Volumes/Same 1"));
  struct stat st;
  EXPECT_EQ(::stat((root.path() + "/Volumes/Same 1").c_str(), &st), 0);

  // Without the all-volumes flag only the named volume goes.
  ASSERT_EQ(DiskArbUnmountRequest_async_auto(s2.c_str(), 0), 0);
  EXPECT_EQ(DiskArbMountPoint(s2), "");
  EXPECT_EQ(DiskArbMountPoint(s3), root.path() + "/Volumes/Same 1");
  EXPECT_NE(::stat((root.path() + "/Volumes/Same").c_str(), &st), 0);

  ASSERT_EQ(DiskArbRequestMount_auto(s2.c_str()), 0);
  ASSERT_EQ(DiskArbUnmountAndEjectRequest_async_auto(s2.c_str(), kDiskArbUnmountAllFlag), 0);
  EXPECT_TRUE(ListSimulatedMounts().empty());
  EXPECT_NE(seam::stat(("/dev/r" + s2).c_str(), &st), 0);  // ejected: the node is gone
  EXPECT_EQ(errno, darwin::kENOENT);
}

TEST(DiskArbitration, FaultsKeepTheTableAsItWas) {
  ScopedPlatformRoot root;
  TempDir dir;
  std::string img = dir / "mac.img";
  if (!disktest::MakeMacImage(img, "V")) GTEST_SKIP() << "parted or hfsutils missing";
  int n = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(img, false, 512, getuid(), &n), 0);
  std::string s2 = DiskNamespace::BSDName(n, 2);

  SetDiskArbFault(DiskArbFault::kNeverAppears);
  EXPECT_EQ(DiskArbRequestMount_auto(s2.c_str()), 0);
  EXPECT_EQ(DiskArbMountPoint(s2), "");
  SetDiskArbFault(DiskArbFault::kNone);
  ASSERT_EQ(DiskArbRequestMount_auto(s2.c_str()), 0);
  SetDiskArbFault(DiskArbFault::kStaysMounted);
  EXPECT_EQ(DiskArbUnmountAndEjectRequest_async_auto(s2.c_str(), kDiskArbUnmountAllFlag), 0);
  EXPECT_NE(DiskArbMountPoint(s2), "");
  SetDiskArbFault(DiskArbFault::kNone);
}

// A volume kept mounted for reading only while a process works on it is
// held for that process: while it runs the mount stays read-only; once it
// has ended (killed mid-work) the next listing of the mounts finds the
// volume mounted for writing again, as it allows.
TEST(DiskArbitration, AVolumeKeptReadOnlyByAProcessThatEndedIsWritableAgain) {
  ScopedPlatformRoot root;
  TempDir dir;
  std::string img = dir / "mac.img";
  if (!disktest::MakeMacImage(img, "Kept")) GTEST_SKIP() << "parted or hfsutils missing";
  int n = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(img, false, 512, getuid(), &n), 0);
  const std::string s2 = DiskNamespace::BSDName(n, 2);
  // The mount's read-only flag as the listing shows it: -1 when not mounted.
  auto readOnly = [&] {
    for (const MountedFileSystem& m : ListMountedFileSystems())
      if (m.f_mntfromname == "/dev/" + s2) return int(m.f_flags & 1);
    return -1;
  };

  ASSERT_EQ(DiskArbRequestMountHeldReadOnly(s2.c_str()), 0);
  EXPECT_EQ(DiskArbRemountAbandoned(), 0);
  EXPECT_EQ(readOnly(), 1) << "its holder runs on";
  ASSERT_EQ(DiskArbUnmountRequest_async_auto(s2.c_str(), 0), 0);

  const pid_t child = fork();
  if (child == 0) _exit(DiskArbRequestMountHeldReadOnly(s2.c_str()) == 0 ? 0 : 1);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(readOnly(), 0) << "not mounted for writing again";
  ASSERT_EQ(DiskArbUnmountAndEjectRequest_async_auto(s2.c_str(), kDiskArbUnmountAllFlag), 0);
}

// A volume unmounted for work stays held by the process that unmounted it:
// while that process runs nothing mounts it behind its back; once it has
// ended (killed mid-work) the next listing of the mounts mounts it again,
// as it was mounted, before the table is read; a mount or an eject ends the
// hold.
TEST(DiskArbitration, AVolumeHeldByAProcessThatEndedIsMountedAgain) {
  ScopedPlatformRoot root;
  TempDir dir;
  std::string img = dir / "mac.img";
  if (!disktest::MakeMacImage(img, "Held")) GTEST_SKIP() << "parted or hfsutils missing";
  int n = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(img, false, 512, getuid(), &n), 0);
  const std::string s2 = DiskNamespace::BSDName(n, 2), s3 = DiskNamespace::BSDName(n, 3);
  // The holds in the table's file as it stands (a read of the table would
  // settle abandoned ones first).
  auto holds = [] {
    const std::vector<uint8_t> bytes = testsupport::ReadFile(DiskTable::StateDir() + "/disks");
    const std::string text(bytes.begin(), bytes.end());
    size_t n = 0;
    for (size_t at = text.find("\nhold "); at != std::string::npos; at = text.find("\nhold ", at + 1)) n++;
    return n;
  };
  // A process that unmounts the volume with the hold and ends, as a kill
  // ends it; its record reaped.
  auto unmountInChild = [](const std::string& bsd) {
    const pid_t child = fork();
    if (child == 0) _exit(DiskArbUnmountRequest_async_auto(bsd.c_str(), kDiskArbHoldFlag) == 0 ? 0 : 1);
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };

  struct Case {
    const char* what;
    bool readOnly;
  } cases[] = {{"mounted for writing", false}, {"mounted for reading only", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(DiskArbRequestMount_auto(s2.c_str(), c.readOnly), 0);
    const std::string point = DiskArbMountPoint(s2);
    ASSERT_TRUE(unmountInChild(s2));
    EXPECT_EQ(holds(), 1u);
    EXPECT_EQ(DiskArbMountPoint(s2), point);
    bool found = false;
    for (const MountedFileSystem& m : ListMountedFileSystems())
      if (m.f_mntfromname == "/dev/" + s2) {
        found = true;
        EXPECT_EQ(m.f_mntonname, point);
        EXPECT_EQ((m.f_flags & 1) != 0, c.readOnly);
      }
    EXPECT_TRUE(found) << "not mounted again";
    EXPECT_EQ(holds(), 0u);
    ASSERT_EQ(DiskArbUnmountRequest_async_auto(s2.c_str(), 0), 0);
  }

  // Held by this process, which runs on: left unmounted until it mounts it.
  ASSERT_EQ(DiskArbRequestMount_auto(s2.c_str()), 0);
  ASSERT_EQ(DiskArbUnmountRequest_async_auto(s2.c_str(), kDiskArbHoldFlag), 0);
  EXPECT_EQ(DiskArbRemountAbandoned(), 0);
  EXPECT_FALSE(HasMount("/dev/" + s2, root.path() + "/Volumes/Held"));
  ASSERT_EQ(DiskArbRequestMount_auto(s2.c_str()), 0);
  EXPECT_EQ(holds(), 0u);

  // A holder's number taken by another process is no holder.
  ASSERT_EQ(DiskArbUnmountRequest_async_auto(s2.c_str(), kDiskArbHoldFlag), 0);
  ASSERT_EQ(DiskTable::Update([](DiskTableData& t) {
              for (HoldRecord& h : t.holds) h.start -= 1;
              return 0;
            }),
            0);
  EXPECT_EQ(DiskArbRemountAbandoned(), 1);
  EXPECT_NE(DiskArbMountPoint(s2), "");

  // An eject leaves nothing of its disk to mount again.
  ASSERT_TRUE(unmountInChild(s2));
  ASSERT_EQ(DiskArbRequestMount_auto(s3.c_str()), 0);
  ASSERT_EQ(DiskArbUnmountAndEjectRequest_async_auto(s3.c_str(), kDiskArbUnmountAllFlag), 0);
  EXPECT_EQ(holds(), 0u);
  EXPECT_TRUE(ListSimulatedMounts().empty());
}

TEST(PrivateFs, WholeAndSpecialFilesMatchAnIndependentReader) {
  ScopedPlatformRoot root;
  TempDir dir;
  std::string img = dir / "plus.iso";
  int index = 0;
  if (!disktest::MakeHFSPlusImage(img, dir.path(), &index)) GTEST_SKIP() << "xorriso missing";
  int n = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(img, true, 2048, getuid(), &n), 0);
  std::string bsd = DiskNamespace::BSDName(n, index);
  DiskNode node;
  ASSERT_EQ(DiskNamespace::ResolveName(bsd, false, &node), 0);

  std::string folder = PrivateFsFolder::kFolder;
  struct stat st;
  EXPECT_NE(seam::stat((folder + "/XVOL/whole").c_str(), &st), 0);  // nothing is loaded yet

  ASSERT_EQ(PrivateFsFolder::LoadAndMount(), 0);
  ASSERT_EQ(DiskArbRequestMount_auto(bsd.c_str()), 0);
  EXPECT_EQ(DiskArbMountPoint(bsd), root.path() + "/Volumes/XVOL");
  EXPECT_TRUE(PrivateFsFolder::IsMounted());

  ASSERT_EQ(seam::stat((folder + "/XVOL/whole").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(uint64_t(st.st_size), node.length);
  EXPECT_EQ(uint32_t(st.st_rdev), DiskNamespace::DeviceNumber(n, index));
  // The rooted spelling of the same path reaches the same file.
  ASSERT_EQ(seam::stat((PrivateFsFolder::RealFolder() + "/XVOL/whole").c_str(), &st), 0);

  std::vector<uint8_t> whole = ReadAll(folder + "/XVOL/whole");
  std::vector<uint8_t> image = testsupport::ReadFile(img);
  ASSERT_EQ(whole.size(), node.length);
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), image.begin() + long(node.offset)));
  EXPECT_EQ(seam::open((folder + "/XVOL/whole").c_str(), O_RDWR), -1);
  EXPECT_EQ(errno, darwin::kEROFS);
  EXPECT_EQ(seam::open((folder + "/XVOL/nothing").c_str(), O_RDONLY), -1);
  EXPECT_EQ(errno, darwin::kENOENT);

  if (!testsupport::HaveProgram("icat")) GTEST_SKIP() << "sleuthkit missing";
  struct Special {
    const char* name;
    const char* inode;
  } specials[] = {{"extents", "3"}, {"catalog", "4"}, {"alloc", "6"}};
  for (const Special& s : specials) {
    testsupport::RunResult r = testsupport::Run(
        {"icat", "-f", "hfs", "-o", std::to_string(node.offset / 512), img, s.inode});
    ASSERT_EQ(r.exitCode, 0) << s.name << r.err;
    std::vector<uint8_t> ours = ReadAll(folder + "/XVOL/" + s.name);
    EXPECT_EQ(ours, std::vector<uint8_t>(r.out.begin(), r.out.end())) << s.name;
  }
}

TEST(PrivateFs, InUseFileKeepsTheFolderMountedAndLeavesMustBeUnique) {
  ScopedPlatformRoot root;
  TempDir dir;
  std::string img = dir / "mac.img";
  if (!disktest::MakeMacImage(img, "Dup")) GTEST_SKIP() << "parted or hfsutils missing";
  int a = 0, b = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(img, false, 512, getuid(), &a), 0);
  ASSERT_EQ(PrivateFsFolder::LoadAndMount(), 0);
  struct stat st;
  ASSERT_EQ(::stat(PrivateFsFolder::RealFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0555u);

  ASSERT_EQ(DiskArbRequestMount_auto(DiskNamespace::BSDName(a, 2).c_str()), 0);
  std::string whole = std::string(PrivateFsFolder::kFolder) + "/Dup/whole";
  EXPECT_EQ(seam::stat(whole.c_str(), &st), 0);
  // The same leaf under another parent folder makes the leaf ambiguous.
  std::string other = root.MakeDir("/mnt/x/Dup");
  ASSERT_EQ(DiskNamespace::AttachImage(img, false, 512, getuid(), &b), 0);
  ASSERT_EQ(DiskArbRequestMount_auto(DiskNamespace::BSDName(b, 2).c_str()), 0);
  EXPECT_EQ(PrivateFsFolder::LeafOfMountPoint(DiskArbMountPoint(DiskNamespace::BSDName(b, 2))), "Dup 1");
  ASSERT_EQ(DiskTable::Update([&](DiskTableData& t) {
              MountRecord m;
              m.from = "/dev/" + DiskNamespace::BSDName(b, 3);
              m.on = other;
              m.fstype = "hfs";
              t.mounts.push_back(m);
              return 0;
            }),
            0);
  EXPECT_NE(seam::stat(whole.c_str(), &st), 0);
  EXPECT_EQ(errno, darwin::kENOENT);
  EXPECT_EQ(PrivateFsFolder::LeafOfMountPoint("/"), "#root#");
  EXPECT_EQ(PrivateFsFolder::LeafOfMountPoint("/Volumes/Data"), "Data");

  std::string inUse = std::string(PrivateFsFolder::kFolder) + "/vekfsLk";
  int fd = seam::open(inUse.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(PrivateFsFolder::Unmount(), EBUSY);
  EXPECT_EQ(PrivateFsFolder::UnmountAndUnload(), 0);  // busy: stays loaded
  EXPECT_TRUE(PrivateFsFolder::IsMounted());
  seam::close(fd);
  EXPECT_EQ(PrivateFsFolder::UnmountAndUnload(), 0);
  EXPECT_FALSE(PrivateFsFolder::IsMounted());
  EXPECT_NE(::lstat(PrivateFsFolder::RealFolder().c_str(), &st), 0);
  EXPECT_NE(seam::stat(whole.c_str(), &st), 0);
}

// The folder the load creates is invisible and not yet placed by the
// Finder, whatever Finder information a companion left behind said; its
// Finder information goes with it when it is removed.
TEST(PrivateFs, ANewFolderIsInvisibleAndNotYetPlaced) {
  ScopedPlatformRoot root;
  const std::string folder = PrivateFsFolder::RealFolder();
  uint8_t stale[appledouble::kFinderInfoSize] = {};
  PutBE16(stale + 8, kHasBeenInited | 0x000E);  // placed, with a colour
  ASSERT_EQ(appledouble::WriteFinderInfo(folder, stale), 0);

  ASSERT_EQ(PrivateFsFolder::LoadAndMount(), 0);
  FSRef ref;
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &ref, nullptr), noErr);
  FSCatalogInfo info{};
  ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
  EXPECT_EQ(GetBE16(info.finderInfo + 8), kIsInvisible | 0x000E);

  EXPECT_EQ(PrivateFsFolder::UnmountAndUnload(), 0);
  struct stat st;
  EXPECT_NE(::lstat(folder.c_str(), &st), 0);
  EXPECT_NE(::lstat(appledouble::CompanionPath(folder).c_str(), &st), 0);
}

TEST(PrivateFs, ALinkInPlaceOfTheFolderIsRefused) {
  ScopedPlatformRoot root;
  TempDir elsewhere;
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), PrivateFsFolder::RealFolder().c_str()), 0);
  EXPECT_EQ(PrivateFsFolder::LoadAndMount(), ELOOP);
  EXPECT_FALSE(PrivateFsFolder::IsMounted());
}

}  // namespace
