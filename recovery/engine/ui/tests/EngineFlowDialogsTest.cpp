// The engine's flows with their prompts run as the class library's real
// dialogs, answered by scripted keys and clicks: the preview's eject
// (dialog 2015), the remount after a write (1009) and the scan's
// whole-volume question (2012). The fixtures are the engine's own tests'.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "devices/VolumeID.h"
#include "recovery/engine/EnginePrompts.h"
#include "recovery/engine/JMDiskImage.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/RemountAfterWrite.h"
#include "recovery/engine/tests/support/PreviewMountFixture.h"
#include "recovery/engine/tests/support/RemountAfterWriteFixture.h"
#include "recovery/engine/tests/support/ScanDriverFixture.h"
#include "recovery/engine/ui/tests/support/PromptDialogs.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using namespace enginetest;

// Dialog 2015 as the real dialog: a click on Try Again sends the eject
// once more; a click on Give Up (or Escape) keeps the preview.
TEST_F(PreviewMount, Dialog2015IsAnsweredByClicksAndKeys) {
  const OSErr f = -1;
  struct Case {
    const char* what;
    std::vector<SInt32> panes;  // clicked, in order; 0 for Escape
    std::deque<OSErr> ejects;
    OSErr result;
    size_t ejectCalls;
  } cases[] = {
      {"Try Again, then accepted", {1}, {f, f, f, f, f, f}, noErr, 7},
      {"Give Up", {2}, {f, f, f, f, f, f}, -60, 6},
      {"Try Again, then Escape", {1, 0}, {f, f, f, f, f, f, f}, -60, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PromptDialogs dialogs(HALVIK_RECOVERY_RESOURCES);
    host.promptRunner = PromptDialogs::Run;
    JMDiskImage fresh;
    ASSERT_NO_FATAL_FAILURE(MountForEject(fresh, c.ejects));
    for (SInt32 pane : c.panes) {
      if (pane == 0) dialogs.Escape();
      else dialogs.Click(2015, pane);
    }
    EXPECT_EQ(fresh.Unmount(), c.result);
    EXPECT_EQ(Count("Eject disk7"), c.ejectCalls);
    EXPECT_EQ(host.prompts, std::vector<SInt16>(c.panes.size(), 2015));
    EXPECT_EQ(fresh.IsMounted(), c.result != noErr);
    tool.ejectResults.clear();
    tool.mounted = false;
  }
}

// PPob 1009 as the real dialog: a click on Stop (or Escape) stops, Return
// goes on and mounts the disk's volume.
TEST_F(RemountAfterWriteTest, Dialog1009IsAnsweredByKeysAndClicks) {
  PromptDialogs dialogs(HALVIK_RECOVERY_RESOURCES);
  host.promptRunner = PromptDialogs::Run;
  struct Case {
    const char* what;
    std::function<void()> answer;
    OSErr result;
  } cases[] = {
      {"Stop clicked", [&] { dialogs.Click(kRemountPromptID, 2); }, kRemountStoppedErr},
      {"Escape", [&] { dialogs.Escape(); }, kRemountStoppedErr},
      {"Return", [&] { dialogs.Return(); }, noErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.answer();
    EXPECT_EQ(RemountAfterWrite(device, nullptr, nullptr, 0, false), c.result);
    EXPECT_EQ(VolumeIDToVRefNum(Address()) != 0, c.result == noErr);
  }
  EXPECT_EQ(host.prompts, std::vector<SInt16>(3, kRemountPromptID));
}

// Prompt 2012 as the real dialog: Return scans the whole volume, Escape
// declines and the scan ends with nothing shown.
TEST_F(ScanDriver, TheWholeVolumePromptIsADialogAnsweredByKeys) {
  PromptDialogs dialogs;
  host.promptRunner = PromptDialogs::Run;
  JmScavenge scan(&host.progress, &host.mainWindow);
  ASSERT_EQ(scan.Scan(entry.get(), false), 0);
  ASSERT_FALSE(scan.IsWholeVolume());
  struct Case {
    bool accept;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accept ? "Return" : "Escape");
    host.calls.clear();
    host.prompts.clear();
    if (c.accept) dialogs.Return();
    else dialogs.Escape();
    scan.RescanWholeVolume();
    EXPECT_EQ(host.prompts, std::vector<SInt16>{kPromptWholeVolumeRequested});
    EXPECT_EQ(scan.IsWholeVolume(), c.accept);
    EXPECT_EQ(host.Called("ShowRebuildOptions 1"), c.accept);
    EXPECT_EQ(host.Called("Window.EndScan 0"), !c.accept);
  }
  EXPECT_EQ(scan.GetFileCount(), 2u);
  EXPECT_EQ(testsupport::Sha256(image), hash);
}

}  // namespace
