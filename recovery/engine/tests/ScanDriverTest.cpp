// The scan driver on an attached disk whose volume is mounted: the steps of
// a scan with its preview, the error paths (each silent or with its one
// dialog, the volume mounted again, nothing written), the rebuild onto the
// disk after dialog 2005 and the mount point's lock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/VolumeID.h"
#include "devices/ZPartitionDriver.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/MountTable.h"
#include "platform/files/Files.h"
#include "platform/posix/PosixSeam.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/tests/support/DrivenClock.h"
#include "recovery/engine/JMFauxVolume.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/ScanDriverFixture.h"
#include "recovery/engine/tests/support/SnapshotFileBuilder.h"
#include "recovery/engine/tests/support/SnapshotSkipFixture.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

using namespace enginetest;

// Which of the calls were made, in the order given (others may come between).
bool InOrder(const std::vector<std::string>& calls, const std::vector<std::string>& wanted) {
  auto at = calls.begin();
  for (const std::string& w : wanted) {
    at = std::find(at, calls.end(), w);
    if (at == calls.end()) return false;
    ++at;
  }
  return true;
}

TEST_F(ScanDriver, APreviewThenTheCompareOrTheOptionsAndNothingWritten) {
  struct Case {
    const char* what;
    SInt16 previewOnMount;  // the volume the program sees mounted as the preview
    std::string ending;
  } cases[] = {
      {"no preview volume: the rebuild options", 0, "ShowRebuildOptions 0"},
      {"a preview volume: the compare", 77, "CompareVolumes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.calls.clear();
    host.prompts.clear();
    host.previewVRefNumOnMount = c.previewOnMount;
    {
      JmScavenge scan(&host.progress, &host.mainWindow);
      EXPECT_EQ(scan.Scan(entry.get(), false), 0);
      EXPECT_TRUE(host.prompts.empty());
      EXPECT_TRUE(scan.UnmountedByScan());
      EXPECT_NE(scan.GetPreviewRebuild(), nullptr);
      // The damaged volume comes back for reading only, so the lock fails.
      EXPECT_EQ(Mounted(), 1);
      EXPECT_FALSE(scan.IsMountPointLocked());
      std::string ending = c.ending;
      if (c.previewOnMount)
        ending += " " + std::to_string(volume->GetVRefNum()) + " " + std::to_string(c.previewOnMount);
      // The phases in order: begin, choose, scan, end of the scan, the
      // preview's rebuild; then the summary and what follows the preview.
      EXPECT_TRUE(InOrder(host.calls, {"Progress.BeginScanDisplay", "Progress.BeginProgressDisplay",
                                       "Progress.SetActive 1", "Progress.SetActive 0", "Progress.SetMax 96",
                                       "Window.UpdateScanIndicator", "Progress.EndProgressDisplay", "Progress.Finish",
                                       "Progress.ClearStatus", "NewVirtualRebuild", "Progress.BeginProgressDisplay",
                                       "OpenRebuildProgressWindow", "MountPreview", "CloseRebuildProgressWindow",
                                       "Window.ShowScanSummary 2 8192", ending}));
      EXPECT_EQ(host.previewVRefNum, 0);
      EXPECT_FALSE(host.Called("Window.EndScan 0"));
    }
    // Found mounted by the destructor, the volume stays as it is.
    EXPECT_EQ(Mounted(), 1);
    EXPECT_EQ(testsupport::Sha256(image), hash) << "the scan wrote to the disk";
  }
}

TEST_F(ScanDriver, EachFailureShowsItsOneDialogAndMountsTheVolumeAgain) {
  Str255 memoryText;
  GetIndString(memoryText, kScanErrorStringsID, kScanErrorMemoryIndex);
  ASSERT_GT(memoryText[0], 0);
  struct Case {
    const char* what;
    bool whole;
    std::function<void(JmScavenge&)> arrange;
    std::vector<SInt16> prompts;
    bool previewed;  // goes on to the preview and the options
  } cases[] = {
      {"the volume cannot be unmounted", false, [](JmScavenge&) { SetDiskArbFault(DiskArbFault::kStaysMounted); },
       {kDialogScanCannotUnmount}, false},
      {"cancel in the block loop", false,
       [this](JmScavenge& scan) { host.progress.onSetValue = [&scan] { scan.Stop(true); }; }, {}, false},
      {"the whole-volume prompt declined", true, [this](JmScavenge&) { host.AnswerPrompt(kPromptWholeVolumeRequested, kPromptCancel); },
       {kPromptWholeVolumeRequested}, false},
      {"no memory for the preview's map", false, [](JmScavenge&) { JmScavenge::FailNextMapCopy(); },
       {kDialogScanError}, false},
      // Once a file record is found: a scan finished before any says that
      // nothing was found.
      {"finish early", false,
       [this](JmScavenge& scan) {
         host.progress.foundCount = 0;
         host.progress.onSetValue = [this, &scan] {
           if (host.progress.foundCount > 0) scan.Stop(false);
         };
       },
       {}, true},
  };
  // The driven clock lets the unmount that never happens time out at once.
  testsupport::DrivenClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.calls.clear();
    host.prompts.clear();
    host.progress.onSetValue = nullptr;
    ASSERT_EQ(Mounted(), 2);
    {
      JmScavenge scan(&host.progress, &host.mainWindow);
      c.arrange(scan);
      EXPECT_EQ(scan.Scan(entry.get(), c.whole), 0);
      SetDiskArbFault(DiskArbFault::kNone);
      host.progress.onSetValue = nullptr;
      EXPECT_EQ(host.prompts, c.prompts);
      EXPECT_EQ(host.Called("MountPreview"), c.previewed);
      EXPECT_EQ(host.Called("ShowRebuildOptions 0"), c.previewed);
      EXPECT_EQ(host.Called("Window.EndScan 0"), !c.previewed);
      EXPECT_FALSE(scan.UnmountedByScan() && !c.previewed);
      if (!c.prompts.empty() && c.prompts.back() == kDialogScanError) {
        EXPECT_EQ(host.lastPromptTexts[2], std::string(reinterpret_cast<const char*>(memoryText + 1), memoryText[0]));
        EXPECT_EQ(host.lastPromptTexts[3], "-108");
      }
    }
    // Mounted again as it was (after a preview: for reading only).
    EXPECT_EQ(Mounted(), c.previewed ? 1 : 2);
    EXPECT_EQ(testsupport::Sha256(image), hash) << "the scan wrote to the disk";
  }
}

// A preview built but refused at its mount (the disk tool's failure is
// only a number) is said in words; nothing that writes is offered.
TEST_F(ScanDriver, APreviewThatWillNotMountIsSaidInWords) {
  Str255 text;
  GetIndString(text, kScanErrorStringsID, kScanErrorPreviewMountIndex);
  ASSERT_GT(text[0], 0);
  host.mountPreviewResult = -1;
  {
    JmScavenge scan(&host.progress, &host.mainWindow);
    EXPECT_EQ(scan.Scan(entry.get(), false), 0);
    EXPECT_EQ(host.prompts, std::vector<SInt16>{kDialogScanError});
    EXPECT_EQ(host.lastPromptTexts[2], std::string(reinterpret_cast<const char*>(text + 1), text[0]));
    EXPECT_EQ(host.lastPromptTexts[3], std::to_string(ScanErrorPreviewMount));
    EXPECT_FALSE(host.Called("CompareVolumes"));
  }
  EXPECT_EQ(testsupport::Sha256(image), hash) << "the scan wrote to the disk";
}

TEST_F(ScanDriver, TheRebuildOntoTheDiskWaitsForDialog2005) {
  JmScavenge scan(&host.progress, &host.mainWindow);
  ASSERT_EQ(scan.Scan(entry.get(), false), 0);
  ASSERT_EQ(Mounted(), 1);
  // What the rebuild options do first: unmount, discard the preview.
  ASSERT_EQ(scan.UnmountVolume(), noErr);
  EXPECT_EQ(Mounted(), 0);

  host.AnswerPrompt(kDialogRebuildOnDisk, kPromptCancel);
  scan.RebuildOnDisk();
  EXPECT_EQ(host.prompts.back(), kDialogRebuildOnDisk);
  EXPECT_EQ(testsupport::Sha256(image), hash) << "Cancel wrote to the disk";
  EXPECT_NE(scan.GetCatalogTree(), nullptr);
  EXPECT_EQ(scan.GetFileCount(), 2u);
  EXPECT_FALSE(host.Called("Window.EndScan 1"));
  EXPECT_EQ(Mounted(), 0);

  host.AnswerPrompt(kDialogRebuildOnDisk, kPromptOK);
  scan.RebuildOnDisk();
  EXPECT_TRUE(host.Called("Window.EndScan 1"));
  EXPECT_FALSE(host.Called("Window.EndScan 0"));
  // Rebuilt in place and mounted again for writing, with every item.
  EXPECT_NE(testsupport::Sha256(image), hash);
  EXPECT_EQ(Mounted(), 2);
  EXPECT_TRUE(Holds({"Docs", "letter"}));
  EXPECT_TRUE(Holds({"notes"}));
}

TEST_F(ScanDriver, TheMountPointIsLockedOnAWritableMountAndPutBack) {
  std::string problem;
  if (!scanfix::InstallSuiteForSnapshots(&problem)) GTEST_SKIP() << problem;
  // Owner, group and mode of the mounted volume's root (mounted again first
  // when it is not).
  auto rootState = [&](struct stat* st) {
    if (Mounted() == 0 && driver->Mount(nullptr) != noErr) return false;
    FSRef root;
    UInt8 path[1024];
    return FSGetVolumeInfo(volume->GetVRefNum(), 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root) == noErr &&
           FSRefMakePath(&root, path, sizeof path) == noErr &&
           seam::stat(reinterpret_cast<const char*>(path), st) == 0;
  };
  struct stat before;
  ASSERT_TRUE(rootState(&before));
  ASSERT_NE(before.st_mode & 07777, 0555u);

  struct Case {
    const char* what;
    std::function<void(std::unique_ptr<JmScavenge>&)> undo;
  } cases[] = {
      {"unmounting for a rebuild", [](std::unique_ptr<JmScavenge>& scan) { EXPECT_EQ(scan->UnmountVolume(), noErr); }},
      {"the end of the scan", [](std::unique_ptr<JmScavenge>& scan) { scan.reset(); }},
      {"a whole-volume rescan", [this](std::unique_ptr<JmScavenge>& scan) {
         host.AnswerPrompt(kPromptWholeVolumeRequested, kPromptCancel);
         scan->RescanWholeVolume();
         EXPECT_FALSE(scan->IsMountPointLocked());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.prompts.clear();
    // A preview that fails before its trees are written (no store to write
    // them to): the volume comes back writable, and is locked.
    host.makesVirtualRebuild = false;
    auto scan = std::make_unique<JmScavenge>(&host.progress, &host.mainWindow);
    ASSERT_EQ(scan->Scan(entry.get(), false), 0);
    EXPECT_EQ(host.prompts, std::vector<SInt16>{kDialogScanError});
    ASSERT_EQ(Mounted(), 2);
    EXPECT_TRUE(scan->IsMountPointLocked());
    struct stat locked;
    ASSERT_TRUE(rootState(&locked));
    EXPECT_EQ(locked.st_uid, 0u);
    EXPECT_EQ(locked.st_gid, 0u);
    EXPECT_EQ(locked.st_mode & 07777, 0555u);

    c.undo(scan);
    struct stat after;
    ASSERT_TRUE(rootState(&after));
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
  }
}

TEST_F(ScanDriver, AWholeVolumeRescanAndTheRemountAtTheEnd) {
  {
    JmScavenge scan(&host.progress, &host.mainWindow);
    ASSERT_EQ(scan.Scan(entry.get(), false), 0);
    EXPECT_TRUE(host.Called("ShowRebuildOptions 0"));
    host.calls.clear();
    host.AnswerPrompt(kPromptWholeVolumeRequested, kPromptOK);
    scan.RescanWholeVolume();
    EXPECT_EQ(host.prompts, std::vector<SInt16>{kPromptWholeVolumeRequested});
    EXPECT_TRUE(scan.IsWholeVolume());
    EXPECT_TRUE(host.Called("ShowRebuildOptions 1"));
    EXPECT_EQ(scan.GetFileCount(), 2u);
    EXPECT_EQ(Mounted(), 1);

    // The options unmount the volume; the user then leaves without a rebuild.
    ASSERT_EQ(scan.UnmountVolume(), noErr);
    ASSERT_EQ(Mounted(), 0);
    host.calls.clear();
  }
  // The scan had unmounted it: the volume is mounted again, as usual.
  EXPECT_EQ(Mounted(), 2);
  EXPECT_TRUE(InOrder(host.calls, {"SetRemountInProgress 1", "ShowRemountWindow", "CloseRemountWindow",
                                   "SetRemountInProgress 0", "DiscardPreview", "CloseStoppingWindow"}));
  EXPECT_EQ(testsupport::Sha256(image), hash);
}

TEST(ScanDriverResources, TheDialogsAndTextsAreInTheProgramsResources) {
  const SInt16 file = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm);
  ASSERT_GT(file, 0);
  for (SInt16 id : {kDialogUnmountFailed, kDialogRebuildOnDisk, kDialogScanCannotUnmount, kDialogScanError}) {
    SCOPED_TRACE(id);
    EXPECT_NE(Get1Resource(FourCC("PPob"), id), nullptr);
  }
  for (SInt16 index : {kScanErrorMemoryIndex, kScanErrorNoVolumeInfoIndex}) {
    Str255 text;
    GetIndString(text, kScanErrorStringsID, index);
    EXPECT_GT(text[0], 0) << index;
  }
  CloseResFile(file);
}

TEST(ScanDriverEvents, TheEventStepComesAtTheFirstReportThenAtMostEvery180Ticks) {
  TestRecoveryHost host;
  testsupport::DrivenClock clock;
  SetDrivenTicks(5000);
  JmScavenge scan(&host.progress, &host.mainWindow);
  struct Step {
    UInt32 advance;  // ticks before the report
    int steps;       // event steps after it
  } steps[] = {{0, 1}, {0, 1}, {100, 1}, {80, 1}, {1, 2}, {180, 2}, {1, 3}};
  for (const Step& s : steps) {
    AdvanceTicks(s.advance);
    scan.ReportPhase(JmScavenge::kPhaseScanning);
    EXPECT_EQ(host.eventSteps, s.steps) << "at tick " << TickCount();
  }
}

}  // namespace
