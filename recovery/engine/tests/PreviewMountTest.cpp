// Mounting and ejecting the preview. With a scripted disk tool and the
// driven clock: the wait ends when the controller reports a volume of the
// disk the attach made (another disk's volume is let go), every attach
// failure is returned with the overlay hidden, the eject retries quietly
// five times, then asks with dialog 2015 before each further attempt, and
// giving up (or a volume that stays) answers -60 with the preview kept.
// As root, end to end: our hdiutil attaches the image through the plug-in,
// the mount table shows the volume read-only on the disk it made, and the
// eject removes that disk only, leaving the scanned disk's bytes as they were.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/diskimage/tests/support/DiskImageInstall.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"
#include "platform/files/Files.h"
#include "platform/helper/HelperWire.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/PlatformRoot.h"
#include "recovery/engine/JMDiskImage.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "recovery/engine/PreviewDiskTool.h"
#include "recovery/engine/tests/support/PreviewMountFixture.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using namespace enginetest;

TEST_F(PreviewMount, TheWaitEndsOnAVolumeOfTheAttachedDiskOnly) {
  struct Case {
    const char* what;
    std::map<int, SInt16> reports;
    SInt16 preview;
    UInt32 ticks;
  } cases[] = {
      {"reported after 10 ticks", {{10, kPreviewVolume}}, kPreviewVolume, 10},
      {"another disk's volume first", {{3, kOtherVolume}, {6, kPreviewVolume}}, kPreviewVolume, 6},
      {"only another disk's volume", {{3, kOtherVolume}}, 0, 3600},
      {"never reported", {}, 0, 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.calls.clear();
    host.eventSteps = 0;
    host.reports = c.reports;
    host.previewVRefNum = 99;  // left from before: not taken
    JMDiskImage fresh;
    UInt32 start = TickCount();
    ASSERT_EQ(fresh.Mount(), noErr);
    EXPECT_EQ(TickCount() - start, c.ticks);
    EXPECT_TRUE(fresh.IsMounted());
    EXPECT_EQ(fresh.GetVRefNum(), c.preview);
    EXPECT_EQ(fresh.GetDiskNumber(), kPreviewDisk);
    EXPECT_TRUE(host.previewShown);
    EXPECT_FALSE(host.waitingForPreviewMount);
    ASSERT_GE(host.calls.size(), 4u);
    EXPECT_EQ(host.calls[0], "ShowOverlay");
    EXPECT_EQ(host.calls[3], "Attach " + PlatformPath(fresh.GetImagePath()));
    EXPECT_EQ(host.Called("SetPreviewVRefNum 0"), true);
  }
}

TEST_F(PreviewMount, EveryAttachFailureIsReturnedAndNothingStaysShown) {
  for (OSErr failure : {OSErr(-1), OSErr(1), OSErr(5), OSErr(22)}) {
    SCOPED_TRACE(failure);
    tool.attachResult = failure;
    host.eventSteps = 0;
    JMDiskImage fresh;
    EXPECT_EQ(fresh.Mount(), failure);
    EXPECT_FALSE(fresh.IsMounted());
    EXPECT_FALSE(host.previewShown);
    EXPECT_FALSE(host.waitingForPreviewMount);
    EXPECT_EQ(host.eventSteps, 0);
    host.calls.clear();
    EXPECT_EQ(fresh.Unmount(), noErr);
    EXPECT_EQ(Count("Eject"), 0u);
  }
}

TEST_F(PreviewMount, EjectRetriesThenAsksAndGivingUpKeepsThePreview) {
  const OSErr f = -1;
  struct Case {
    const char* what;
    std::deque<OSErr> ejects;
    std::vector<SInt32> answers;  // to dialog 2015
    bool staysMounted;
    OSErr result;
    size_t ejectCalls;
    size_t prompts;
  } cases[] = {
      {"first request", {}, {}, false, noErr, 1, 0},
      {"five failures, then accepted", {f, f, f, f, f}, {}, false, noErr, 6, 0},
      {"six failures, try again", {f, f, f, f, f, f}, {kPromptOK}, false, noErr, 7, 1},
      {"seven failures, try again twice", {f, f, f, f, f, f, f}, {kPromptOK, kPromptOK}, false, noErr, 8, 2},
      {"six failures, give up", {f, f, f, f, f, f}, {kPromptCancel}, false, -60, 6, 1},
      {"accepted, but the volume stays", {}, {}, true, -60, 1, 0},
      {"a helper's errno counts as failure", {13, 1, 5, 16, 22}, {}, false, noErr, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JMDiskImage fresh;
    ASSERT_NO_FATAL_FAILURE(MountForEject(fresh, c.ejects));
    tool.staysMounted = c.staysMounted;
    for (SInt32 a : c.answers) host.AnswerPrompt(2015, a);
    EXPECT_EQ(fresh.Unmount(), c.result);
    EXPECT_EQ(Count("Eject disk7"), c.ejectCalls);
    EXPECT_EQ(Count("Eject"), c.ejectCalls);  // only the disk the attach made
    EXPECT_EQ(host.prompts.size(), c.prompts);
    // Dialog 2015 comes after the sixth failure, before the seventh attempt.
    if (c.prompts > 0) {
      auto prompt = std::find(host.calls.begin(), host.calls.end(), "Prompt 2015");
      ASSERT_NE(prompt, host.calls.end());
      EXPECT_EQ(std::count_if(host.calls.begin(), prompt, [](const std::string& l) { return l.rfind("Eject", 0) == 0; }),
                6);
    }
    EXPECT_EQ(fresh.IsMounted(), c.result != noErr);
    EXPECT_EQ(host.previewShown, c.result != noErr);  // the overlay stays with the preview
    EXPECT_TRUE(host.Called("SetPreviewEjecting 1"));
    EXPECT_EQ(host.calls.back(), "SetPreviewEjecting 0");
    EXPECT_FALSE(JMDiskImage::IsEjecting());
    tool.staysMounted = false;
    tool.ejectResults.clear();
    tool.mounted = false;
  }
}

TEST_F(PreviewMount, EjectingFlagIsSetOnlyWhileUnmountRuns) {
  class Watching : public ScriptedTool {
   public:
    using ScriptedTool::ScriptedTool;
    OSErr Eject(const std::string& bsdName) override {
      sawEjecting = JMDiskImage::IsEjecting();
      return ScriptedTool::Eject(bsdName);
    }
    bool sawEjecting = false;
  } watching(&host.calls);
  JMDiskImage fresh;
  ASSERT_EQ(fresh.Mount(), noErr);
  EXPECT_FALSE(JMDiskImage::IsEjecting());
  EXPECT_EQ(fresh.Unmount(), noErr);
  EXPECT_TRUE(watching.sawEjecting);
  EXPECT_FALSE(JMDiskImage::IsEjecting());
}

// --- End to end, as root, with our hdiutil -----------------------------------

// The application's handler: the File Manager volume mounted from the disk
// that appears, found by its mount point.
class FileManagerHost : public TestRecoveryHost {
 public:
  void EventStep() override {
    TestRecoveryHost::EventStep();
    if (!waitingForPreviewMount || previewVRefNum != 0) return;
    DiskTableData table;
    if (DiskTable::Read(&table) != 0) return;
    for (const MountRecord& m : table.mounts) {
      if (m.from == watchedFrom) continue;
      for (ItemCount index = 1;; ++index) {
        FSVolumeRefNum vRefNum = 0;
        FSRef root;
        if (FSGetVolumeInfo(0, index, &vRefNum, kFSVolInfoNone, nullptr, nullptr, &root) != noErr) break;
        UInt8 path[1024];
        if (FSRefMakePath(&root, path, sizeof path) == noErr && m.on == reinterpret_cast<char*>(path))
          previewVRefNum = vRefNum;
      }
    }
  }
  std::string watchedFrom;  // the scanned disk's own volume, never the preview
};

class PreviewMountAsRoot : public testsupport::ImageDiskTest {};

TEST_F(PreviewMountAsRoot, HdiutilAttachesReadOnlyAndEjectsOnlyItsDisk) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root (an ordinary user goes through the helper)";
  if (!testsupport::HaveProgram("hformat")) GTEST_SKIP() << "hfsutils missing";
  ASSERT_TRUE(InstallPreviewDiskTools(root.path()));
  std::string volume = dir / "scanned.img";
  testsupport::WriteFile(volume, std::vector<uint8_t>(2 << 20, 0));
  testsupport::TempDir home("hfshome");
  ASSERT_EQ(testsupport::Run({"hformat", "-l", "Preview", volume}, "", {{"HOME", home.path()}}).exitCode, 0);
  int scanned = Attach(volume, 512, true);
  ASSERT_NE(scanned, 0);
  std::string before = testsupport::Sha256(volume);

  FileManagerHost host;
  JMVirtualRebuild store(nullptr);  // maps nothing: the preview shows the disk
  JMDiskImage image;
  ASSERT_EQ(image.Create(("rdisk" + std::to_string(scanned)).c_str(), 512, &store), noErr);
  ASSERT_EQ(image.Mount(), noErr);
  ASSERT_EQ(image.GetDiskNumber(), scanned + 1);
  EXPECT_NE(image.GetVRefNum(), 0);
  DiskTableData table;
  ASSERT_EQ(DiskTable::Read(&table), 0);
  ASSERT_EQ(table.mounts.size(), 1u);
  EXPECT_EQ(table.mounts[0].from, "/dev/disk" + std::to_string(scanned + 1) + "s1");  // the volume's partition
  EXPECT_EQ(table.mounts[0].flags & 1u, 1u);
  ASSERT_NE(table.FindDisk(scanned + 1), nullptr);
  EXPECT_EQ(table.FindDisk(scanned + 1)->kind, DiskRecord::Kind::kPlugIn);

  EXPECT_EQ(image.Unmount(), noErr);
  EXPECT_FALSE(image.IsMounted());
  ASSERT_EQ(DiskTable::Read(&table), 0);
  EXPECT_TRUE(table.mounts.empty());
  EXPECT_EQ(table.FindDisk(scanned + 1), nullptr);
  EXPECT_NE(table.FindDisk(scanned), nullptr);
  EXPECT_TRUE(host.prompts.empty());
  EXPECT_EQ(image.StopServer(), noErr);
  EXPECT_EQ(testsupport::Sha256(volume), before);
}

// --- End to end, as an ordinary user, through the set-uid helper ------------

// The child's half: run as nobody by the test below.
TEST(PreviewMountAsUser, ClientSide) {
  const char* disk = std::getenv("PREVIEW_USER_DISK");
  if (disk == nullptr) GTEST_SKIP() << "only run by PreviewMountAsUser.HelperAttachesAndEjects";
  ASSERT_NE(geteuid(), 0u);
  int scanned = std::atoi(disk);
  FileManagerHost host;
  host.watchedFrom = "/dev/disk" + std::to_string(scanned) + "s1";
  JMVirtualRebuild store(nullptr);
  JMDiskImage image;
  ASSERT_EQ(image.Create(("rdisk" + std::to_string(scanned)).c_str(), 512, &store), noErr);
  ASSERT_EQ(image.Mount(), noErr);
  EXPECT_EQ(image.GetDiskNumber(), scanned + 1);
  EXPECT_NE(image.GetVRefNum(), 0);
  DiskTableData table;
  ASSERT_EQ(DiskTable::Read(&table), 0);
  ASSERT_EQ(table.mounts.size(), 1u);
  EXPECT_EQ(table.mounts[0].from, "/dev/disk" + std::to_string(scanned + 1) + "s1");  // the volume's partition
  EXPECT_EQ(table.mounts[0].flags & 1u, 1u);
  EXPECT_EQ(image.Unmount(), noErr);
  ASSERT_EQ(DiskTable::Read(&table), 0);
  EXPECT_TRUE(table.mounts.empty());
  EXPECT_EQ(table.FindDisk(scanned + 1), nullptr);
  EXPECT_EQ(image.StopServer(), noErr);
}

TEST(PreviewMountAsUser, HelperAttachesAndEjects) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to install the set-uid helper";
  if (!testsupport::HaveProgram("setpriv") || !testsupport::HaveProgram("hformat")) GTEST_SKIP() << "tools missing";
  if (testsupport::Run({"findmnt", "-no", "OPTIONS", "-T", "/tmp"}).out.find("nosuid") != std::string::npos)
    GTEST_SKIP() << "/tmp is nosuid";
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("preview-user");
  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_TRUE(InstallDiskImageFramework(root.path()));
  std::string tmp = root.MakeDir("/var/tmp");
  ASSERT_EQ(::chmod(tmp.c_str(), 01777), 0);
  ::chmod((root.path() + "/var").c_str(), 0755);

  // The helper tool, set-uid root, where the client looks for it.
  std::string tool = root.path() + kHelperToolPath;
  testsupport::MakeDirs(tool.substr(0, tool.find_last_of('/')));
  testsupport::WriteFile(tool, testsupport::ReadFile(std::string(HALVIK_BINARY_DIR) + "/platform/helper/VekHelper"));
  for (std::string p = tool.substr(0, tool.find_last_of('/')); p.size() > root.path().size();
       p = p.substr(0, p.find_last_of('/')))
    ::chmod(p.c_str(), 0755);
  ASSERT_EQ(::chown(tool.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(tool.c_str(), 04555), 0);

  // A set-uid tool takes its platform root from /etc/halvik/root; tests of
  // other programs take turns on that file.
  int lock = ::open("/run/lock/halvik-etc-root.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) lock = ::open("/tmp/halvik-etc-root.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  const std::string rootFile = "/etc/halvik/root";
  bool hadRootFile = ::access(rootFile.c_str(), F_OK) == 0;
  bool hadFolder = ::access("/etc/halvik", F_OK) == 0;
  std::vector<uint8_t> oldRootFile = hadRootFile ? testsupport::ReadFile(rootFile) : std::vector<uint8_t>();
  testsupport::MakeDirs("/etc/halvik");
  testsupport::WriteFile(rootFile, root.path() + "\n");
  ::chmod(rootFile.c_str(), 0644);
  struct Restore {
    std::string path;
    bool had;
    std::vector<uint8_t> bytes;
    bool hadFolder;
    int lock;
    ~Restore() {
      if (had)
        testsupport::WriteFile(path, bytes);
      else
        ::unlink(path.c_str());
      if (!hadFolder) ::rmdir("/etc/halvik");
      if (lock >= 0) ::close(lock);
    }
  } restore{rootFile, hadRootFile, oldRootFile, hadFolder, lock};

  // The scanned volume, readable by the user.
  std::string volume = dir / "scanned.img";
  testsupport::WriteFile(volume, std::vector<uint8_t>(2 << 20, 0));
  testsupport::TempDir home("hfshome");
  ASSERT_EQ(testsupport::Run({"hformat", "-l", "Preview", volume}, "", {{"HOME", home.path()}}).exitCode, 0);
  ASSERT_EQ(::chmod(volume.c_str(), 0644), 0);
  int scanned = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(volume, true, 512, 65534, &scanned), 0);
  std::string before = testsupport::Sha256(volume);

  std::string self = dir / "client";
  testsupport::WriteFile(self, testsupport::ReadFile("/proc/self/exe"));
  ::chmod(self.c_str(), 0755);
  testsupport::RunResult r = testsupport::Run(
      {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", self,
       "--gtest_filter=PreviewMountAsUser.ClientSide"},
      "", {{"HALVIK_ROOT", root.path()}, {"PREVIEW_USER_DISK", std::to_string(scanned)}, {"HOME", dir.path()}});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
  DiskTableData table;
  ASSERT_EQ(DiskTable::Read(&table), 0);
  EXPECT_EQ(table.FindDisk(scanned + 1), nullptr);
  EXPECT_TRUE(table.mounts.empty());
  EXPECT_EQ(testsupport::Sha256(volume), before);
}

}  // namespace
