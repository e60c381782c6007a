// Programs sharing a mounted volume: each File Manager call holds the
// volume's lock, and a program re-reads what it keeps when another one
// changed the volume. A writer killed in the middle of its work leaves a
// volume that still opens, and no call half written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "formats/HFSFormat.h"
#include "foundation/FsctlSyscall.h"
#include "platform/posix/DarwinErrno.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskTable.h"
#include "platform/disks/MountedVolumeLock.h"
#include "platform/system/SystemActions.h"
#include "platform/toolbox/BigEndian.h"
#include "tests/fixtures/NobodyLockHolder.h"
#include "volumes/hfsmount/tests/support/HFSReaders.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTreeCheck.h"
#include "volumes/hfsmount/tests/support/VolumeCheck.h"

using namespace hfstest;

namespace {

// The writer program, running with its output on a pipe.
class Writer {
 public:
  // `dies`: the writer kills itself in its first call that writes more than
  // one range, once its intent is whole and half of it is in place.
  Writer(const std::string& mountPoint, const std::string& name, int count, size_t size, bool dies = false) {
    int pipes[2];
    if (::pipe(pipes) != 0) return;
    fPid = ::fork();
    if (fPid == 0) {
      ::dup2(pipes[1], 1);
      ::close(pipes[0]);
      ::close(pipes[1]);
      std::string n = std::to_string(count), s = std::to_string(size);
      ::execl(HFS_VOLUME_WRITER, HFS_VOLUME_WRITER, mountPoint.c_str(), name.c_str(), n.c_str(), s.c_str(),
              dies ? "die-in-commit" : static_cast<char*>(nullptr), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipes[1]);
    fOut = ::fdopen(pipes[0], "r");
  }
  ~Writer() {
    if (fPid > 0) Kill();
    if (fOut) ::fclose(fOut);
  }
  // The number of files it reported, after waiting for `files` reports or its end.
  int WaitFor(int files) {
    char line[128];
    while (fReported < files && fOut && std::fgets(line, sizeof line, fOut)) fReported++;
    return fReported;
  }
  int Wait() {
    WaitFor(1 << 30);
    int status = 0;
    ::waitpid(fPid, &status, 0);
    fPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void Kill() {
    ::kill(fPid, SIGKILL);
    ::waitpid(fPid, nullptr, 0);
    fPid = -1;
  }

 private:
  pid_t fPid = -1;
  FILE* fOut = nullptr;
  int fReported = 0;
};

// The names a writer leaves after writing `count` files.
std::set<std::string> WriterNames(const std::string& name, int count) {
  std::set<std::string> names;
  for (int i = 0; i < count; ++i)
    if (i % 11 != 5) names.insert(name + "-" + std::to_string(i) + (i % 7 == 3 ? "r" : ""));
  return names;
}

std::set<std::string> Names(const FSRef& folder) {
  std::set<std::string> names;
  FSIterator it = nullptr;
  if (FSOpenIterator(&folder, kFSIterateFlat, &it) != noErr) return {"<no iterator>"};
  while (true) {
    ItemCount n = 0;
    HFSUniStr255 name{};
    OSErr err = FSGetCatalogInfoBulk(it, 1, &n, nullptr, kFSCatInfoNone, nullptr, nullptr, nullptr, &name);
    if (n == 1) names.insert(Narrow(std::u16string(reinterpret_cast<char16_t*>(name.unicode), name.length)));
    if (err) break;
  }
  FSCloseIterator(it);
  return names;
}

FSRef Child(const FSRef& folder, const std::string& name) {
  std::u16string u = U(name);
  FSRef ref{};
  EXPECT_EQ(noErr, FSMakeFSRefUnicode(&folder, u.size(), reinterpret_cast<const UniChar*>(u.data()), 0, &ref)) << name;
  return ref;
}

struct SharingKind {
  const char* label;
  HFSVolumeKind kind;
  UInt64 bytes;
  size_t fileSize;
};

class Sharing : public ::testing::TestWithParam<SharingKind> {
 protected:
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"hfs-sharing"};
};

TEST_P(Sharing, ProgramsWritingOneVolumeSeeEachOthersChanges) {
  std::string image = dir / "shared.img";
  ASSERT_TRUE(MakeImage(image, GetParam().kind, GetParam().bytes, "Shared"));
  const int kFiles = 60;
  const size_t size = GetParam().fileSize;
  {
    MountedImage volume(image);
    ASSERT_TRUE(volume.ok());
    Writer first(volume.mountPoint, "first", kFiles, size);
    Writer second(volume.mountPoint, "second", kFiles, size);
    // This program writes too, between the others' calls.
    FSRef mine = MakeFolder(volume.root, u"mine");
    for (int i = 0; i < kFiles; ++i) MakeFile(mine, U("mine-" + std::to_string(i)), std::string(size, char(i)));
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);
    for (const char* name : {"first", "second"}) {
      FSRef folder = Child(volume.root, name);
      EXPECT_EQ(Names(folder), WriterNames(name, kFiles)) << name;
      std::string bytes(size, '\0');
      for (size_t k = 0; k < size; ++k) bytes[k] = char(2 * 31 + k);
      EXPECT_TRUE(ReadFork(Child(folder, std::string(name) + "-2"), false) == bytes) << name;
    }
    EXPECT_EQ(Names(mine).size(), size_t(kFiles));
    FSVolumeInfo info{};
    ASSERT_EQ(noErr, FSGetVolumeInfo(volume.vRefNum, 0, nullptr, kFSVolInfoGettableInfo, &info, nullptr, nullptr));
    EXPECT_EQ(info.folderCount, 3u);
    EXPECT_EQ(info.fileCount, WriterNames("x", kFiles).size() * 2 + kFiles);
  }
  EXPECT_EQ(CheckVolumeTrees(image), "");
  const VolumeCheckReport check = CheckVolumeFile(image, 0);
  EXPECT_TRUE(check.ok()) << check.Text();
  VolumeFacts facts;
  ASSERT_TRUE(ReadVolumeFacts(image, &facts));
  EXPECT_EQ(facts.freeBlocks, facts.freeInBitmap.size());
}

// A writer killed at a moment of its own timing, in a process of its own
// (ctest runs a suite a process). Before a call's writes went to the medium
// whole, a kill among a node split's writes now and then left this process
// reading the writer's folder with -36, or counting a file more than it
// lists.
class SharingCrash : public Sharing {};

TEST_P(SharingCrash, AWriterKilledMidWorkLeavesAVolumeThatOpens) {
  std::string image = dir / "crashed.img";
  ASSERT_TRUE(MakeImage(image, GetParam().kind, GetParam().bytes, "Crashed"));
  std::string bsd;
  int reported = 0;
  {
    MountedImage volume(image);
    ASSERT_TRUE(volume.ok());
    bsd = volume.bsd;
    Writer writer(volume.mountPoint, "victim", 100000, GetParam().fileSize * 4);
    reported = writer.WaitFor(15);
    ASSERT_EQ(reported, 15);
    ::usleep(1000 + (::getpid() % 5) * 700);  // somewhere inside a later file's calls
    writer.Kill();
    // This program carries on: it sees what the writer left, and writes on.
    FSRef victim = Child(volume.root, "victim");
    std::set<std::string> names = Names(victim);
    EXPECT_TRUE(names.count("victim-14")) << "files the writer finished are there";
    MakeFile(volume.root, u"After", "after the crash");
    EXPECT_EQ(ReadFork(Child(volume.root, "After"), false), "after the crash");
  }
  // The volume still opens, mounted again.
  {
    MountedImage again(image);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(ReadFork(Child(again.root, "After"), false), "after the crash");
    size_t victims = Names(Child(again.root, "victim")).size();
    EXPECT_GE(victims, WriterNames("v", 15).size());
    // The counts the dead writer could not bring to the header were taken afresh.
    FSVolumeInfo info{};
    ASSERT_EQ(noErr, FSGetVolumeInfo(again.vRefNum, 0, nullptr, kFSVolInfoGettableInfo, &info, nullptr, nullptr));
    EXPECT_EQ(info.fileCount, victims + 1);
    EXPECT_EQ(info.folderCount, 1u);
  }
  // A call cut short left no tree mid-change.
  EXPECT_EQ(CheckVolumeTrees(image), "");
}

// A writer killed while it writes a call's changes in place (making its
// folder: the folder's record and thread, the parent's valence, the
// header) leaves the call whole: the next call of another program, or the
// unmount when none comes, finishes it, and the trees check clean.
TEST_P(Sharing, AWriterKilledWhileWritingInPlaceLeavesTheCallWhole) {
  for (const bool callFirst : {true, false}) {
    SCOPED_TRACE(callFirst ? "finished by the next call" : "finished by the unmount");
    std::string image = dir / (callFirst ? "call.img" : "unmount.img");
    ASSERT_TRUE(MakeImage(image, GetParam().kind, GetParam().bytes, "Whole"));
    {
      MountedImage volume(image);
      ASSERT_TRUE(volume.ok());
      Writer writer(volume.mountPoint, "victim", 5, GetParam().fileSize, true);
      EXPECT_EQ(writer.Wait(), 128 + SIGKILL);
      if (callFirst) {
        EXPECT_EQ(Names(Child(volume.root, "victim")), std::set<std::string>{});
        FSVolumeInfo info{};
        ASSERT_EQ(noErr, FSGetVolumeInfo(volume.vRefNum, 0, nullptr, kFSVolInfoGettableInfo, &info, nullptr, nullptr));
        EXPECT_EQ(info.folderCount, 1u);
      }
    }
    EXPECT_EQ(CheckVolumeTrees(image), "");
    MountedImage again(image);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(Names(Child(again.root, "victim")), std::set<std::string>{});
  }
}

// What a writer that died in the middle of a call leaves once the mount
// ends with no other call: a header whose counts lag behind the catalog and
// the bitmap, and no cleanly-unmounted bit.
void LeaveADeadWritersHeader(const std::string& image) {
  std::vector<uint8_t> bytes = testsupport::ReadFile(image);
  UInt8* h = bytes.data() + kHFSHeaderOffset;
  if (GetBE16(h) == kHFSPlusSigWord) {
    PutBE32(h + kVHAttributes, GetBE32(h + kVHAttributes) & ~UInt32(kVolumeUnmountedMask));
    PutBE32(h + kVHFileCount, GetBE32(h + kVHFileCount) - 2);
    PutBE32(h + kVHFolderCount, GetBE32(h + kVHFolderCount) - 1);
    PutBE32(h + kVHFreeBlocks, GetBE32(h + kVHFreeBlocks) + 9);
  } else {
    PutBE16(h + kMDBAtrb, UInt16(GetBE16(h + kMDBAtrb) & ~kVolumeUnmountedMask));
    PutBE32(h + kMDBFilCnt, GetBE32(h + kMDBFilCnt) - 2);
    PutBE32(h + kMDBDirCnt, GetBE32(h + kMDBDirCnt) - 1);
    PutBE16(h + kMDBNmFls, UInt16(GetBE16(h + kMDBNmFls) - 1));
    PutBE16(h + kMDBFreeBks, UInt16(GetBE16(h + kMDBFreeBks) + 9));
  }
  testsupport::WriteFile(image, bytes);
}

TEST_P(Sharing, AVolumeNotCleanlyUnmountedHasItsCountsTakenAfresh) {
  std::string image = dir / "unclean.img";
  ASSERT_TRUE(MakeImage(image, GetParam().kind, GetParam().bytes, "Unclean"));
  {
    MountedImage volume(image);
    ASSERT_TRUE(volume.ok());
    FSRef folder = MakeFolder(volume.root, u"folder");
    MakeFile(folder, u"inner", std::string(GetParam().fileSize, 'i'));
    MakeFile(volume.root, u"outer", std::string(GetParam().fileSize, 'o'));
  }
  VolumeFacts sound;
  ASSERT_TRUE(ReadVolumeFacts(image, &sound));
  ASSERT_EQ(sound.fileCount, 2u);
  ASSERT_EQ(sound.folderCount, 1u);
  LeaveADeadWritersHeader(image);
  {
    // The first call of the next mount, only a question, finds true counts.
    MountedImage again(image);
    ASSERT_TRUE(again.ok());
    FSVolumeInfo info{};
    ASSERT_EQ(noErr, FSGetVolumeInfo(again.vRefNum, 0, nullptr, kFSVolInfoGettableInfo, &info, nullptr, nullptr));
    EXPECT_EQ(info.fileCount, 2u);
    EXPECT_EQ(info.folderCount, 1u);
    EXPECT_EQ(info.freeBlocks, sound.freeBlocks);
  }
  // And they reached the medium.
  VolumeFacts after;
  ASSERT_TRUE(ReadVolumeFacts(image, &after));
  EXPECT_EQ(after.fileCount, 2u);
  EXPECT_EQ(after.folderCount, 1u);
  EXPECT_EQ(after.freeBlocks, after.freeInBitmap.size());
  EXPECT_EQ(CheckVolumeTrees(image), "");
}

// The in-use query of the private file system: a file counts as open while
// any fork of it is, whichever of its forks, and only as long.
TEST_P(Sharing, AFileIsInUseWhileAForkOfItIsOpen) {
  std::string image = dir / "held.img";
  ASSERT_TRUE(MakeImage(image, GetParam().kind, GetParam().bytes, "Held"));
  MountedImage volume(image);
  ASSERT_TRUE(volume.ok());
  FSRef held = MakeFile(volume.root, u"held", "bytes");
  FSRef other = MakeFile(volume.root, u"other", "bytes");
  FSRef folder = MakeFolder(volume.root, u"folder");
  auto query = [](const FSRef& ref) {
    UInt8 path[1024];
    EXPECT_EQ(noErr, FSRefMakePath(&ref, path, sizeof path));
    errno = 0;
    return FsctlSyscall(kPrivateFsFolderPath, kPrivateFsInUseRequest, path, 0) == 0 ? 0 : errno;
  };
  EXPECT_EQ(query(held), 0);
  HFSUniStr255 resource{};
  ASSERT_EQ(noErr, FSGetResourceForkName(&resource));
  FSIORefNum data = 0, rsrc = 0;
  ASSERT_EQ(noErr, FSOpenFork(&held, 0, nullptr, fsRdPerm, &data));
  ASSERT_EQ(noErr, FSOpenFork(&held, resource.length, resource.unicode, fsRdWrPerm, &rsrc));
  EXPECT_EQ(query(held), darwin::kEBUSY);
  EXPECT_EQ(query(other), 0) << "only the open file is in use";
  EXPECT_EQ(FSCloseFork(data), noErr);
  EXPECT_EQ(query(held), darwin::kEBUSY) << "its resource fork is still open";
  EXPECT_EQ(FSCloseFork(rsrc), noErr);
  EXPECT_EQ(query(held), 0);
  EXPECT_EQ(query(folder), darwin::kEISDIR);

  // Another program's hold is seen, and goes when that program dies.
  const std::string from = "/dev/" + volume.bsd;
  ASSERT_EQ(::access(MountedVolumeLock::PathFor(from).c_str(), F_OK), 0) << from;
  FSCatalogInfo info{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&other, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    OpenFileRecord record;  // a descriptor of its own, as another program has
    const char answer = record.Hold(from, info.nodeID) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  ::close(ready[1]);
  char answer = 0;
  EXPECT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(answer, 'y');
  EXPECT_EQ(query(other), darwin::kEBUSY);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(query(other), 0);

  const UInt8 missing[] = "/nowhere/at/all";
  errno = 0;
  EXPECT_EQ(FsctlSyscall(kPrivateFsFolderPath, kPrivateFsInUseRequest, const_cast<UInt8*>(missing), 0), -1);
  EXPECT_EQ(errno, darwin::kENOENT);
}

// The locks root's calls wait on (the disk table's, the extensions list's,
// the mounted volume's): another user may not open them, so he cannot hold
// one against root. Each is tried by a holder run as nobody (what
// `flock -x LOCK sleep` does), then root writes on the mounted volume and
// lists the disks, each within a bound far above its time, lest a lock
// held against it hang the test. The volume's intent file, which holds the
// bytes of root's writes, is root's alone too.
TEST(SharingLocks, NoOtherUserHoldsALockRootWaitsOn) {
  if (!testsupport::IsRoot() || !testsupport::HaveProgram("setpriv") || !testsupport::HaveProgram("flock") ||
      !testsupport::HaveProgram("timeout"))
    GTEST_SKIP() << "needs root, setpriv, flock and timeout";
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"hfs-locks"};
  const std::string image = dir / "locked.img";
  ASSERT_TRUE(MakeImage(image, HFSVolumeKind::kHFSPlus, 8 << 20, "Locked"));
  MountedImage volume(image);
  ASSERT_TRUE(volume.ok());
  ASSERT_EQ(KextLoad(dir.path()), 0);  // the extensions list's lock too
  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);  // nobody reaches the state folder

  std::vector<std::string> locks;
  for (const auto& entry : std::filesystem::directory_iterator(DiskTable::StateDir())) {
    const std::string name = entry.path().filename();
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0) locks.push_back(entry.path());
  }
  const std::string volumeLock = MountedVolumeLock::PathFor("/dev/" + volume.bsd);
  for (const std::string& lock :
       {DiskTable::StateDir() + "/disks.lock", DiskTable::StateDir() + "/extensions.lock", volumeLock})
    EXPECT_NE(std::find(locks.begin(), locks.end(), lock), locks.end()) << lock;

  std::vector<std::unique_ptr<testsupport::NobodyLockHolder>> holders;
  for (const std::string& lock : locks) {
    holders.push_back(std::make_unique<testsupport::NobodyLockHolder>(lock));
    EXPECT_FALSE(holders.back()->Holds()) << "nobody holds " << lock;
  }
  const std::map<std::string, std::string> env = {{"HALVIK_ROOT", root.path()}};
  testsupport::RunResult wrote =
      testsupport::Run({"timeout", "120", HFS_VOLUME_WRITER, volume.mountPoint, "root", "2", "4096"}, "", env);
  EXPECT_EQ(wrote.exitCode, 0) << wrote.err;
  const std::string hdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";
  testsupport::RunResult info = testsupport::Run({"timeout", "120", hdiutil, "info"}, "", env);
  EXPECT_EQ(info.exitCode, 0) << info.err;
  struct stat st;
  ASSERT_EQ(::stat(MountedVolumeLock::IntentPathFor("/dev/" + volume.bsd).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

const auto kSharingKinds = ::testing::Values(SharingKind{"HFSPlus", HFSVolumeKind::kHFSPlus, 32 << 20, 20000},
                                             SharingKind{"HFS", HFSVolumeKind::kHFS, 16 << 20, 6000});
std::string KindLabel(const ::testing::TestParamInfo<SharingKind>& info) { return info.param.label; }
INSTANTIATE_TEST_SUITE_P(Formats, Sharing, kSharingKinds, KindLabel);
INSTANTIATE_TEST_SUITE_P(Formats, SharingCrash, kSharingKinds, KindLabel);

}  // namespace
