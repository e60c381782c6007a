// The engine's prompts are the class library's modal dialogs, built from
// the program's layouts: a scripted Return, Escape or click answers each,
// only 900 and 901 end it, and with nobody to answer the cancel button (or
// the default where there is none) answers at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources/ResourceManager.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Windows.h"
#include "recovery/engine/EnginePrompts.h"
#include "recovery/engine/JMDiskImage.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/RemountAfterWrite.h"
#include "recovery/engine/ui/tests/support/PromptDialogs.h"
#include "recovery/engine/tests/support/ScanFixtures.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"

namespace {

// The scripted answers a prompt can get. The two click values stand for panes 1 and 2 of whichever
// dialog Script is told to aim at.
enum class Input { kReturn, kEscape, kClickOK, kClickCancel };

const char* InputName(Input input) {
  switch (input) {
    case Input::kReturn: return "Return";
    case Input::kEscape: return "Escape";
    case Input::kClickOK: return "click on pane 1";
    case Input::kClickCancel: return "click on pane 2";
  }
  // Reached only by a value outside the four enumerators, since each case above returns.
  return "?";
}

// Runs prompts against a real dialog session and a recording host. The session is built without a
// resource file of its own, so the layouts come from the file SetUp opens, and they must be open
// before a click is scripted or a prompt runs. Building the session also turns the headless
// answers off; a test that wants them turns them on itself, and the session's destructor leaves
// them on.
class EnginePromptDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    resources = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm);
    ASSERT_GT(resources, 0);
  }
  void TearDown() override {
    // TearDown runs even after the assertion in SetUp has failed, so the file is closed only if it
    // was opened.
    if (resources > 0) CloseResFile(resources);
  }
  // Only queues the events; nothing is answered until a prompt runs its dialog. A click builds the
  // layout once to find where the pane will be, which is why it needs the dialog's ID while a key
  // does not.
  void Script(SInt16 id, const std::vector<Input>& inputs) {
    for (Input input : inputs) {
      switch (input) {
        case Input::kReturn: dialogs.Return(); break;
        case Input::kEscape: dialogs.Escape(); break;
        case Input::kClickOK: dialogs.Click(id, 1); break;
        case Input::kClickCancel: dialogs.Click(id, 2); break;
      }
    }
  }

  enginetest::PromptDialogs dialogs;
  TestRecoveryHost host;
  SInt16 resources = 0;
};

// Runs every input list against both groups of dialogs: four cases times five dialogs with a
// cancel button and three without make 32 prompts.
TEST_F(EnginePromptDialogs, EachPromptIsAnsweredByItsKeysAndButtons) {
  host.promptRunner = enginetest::PromptDialogs::Run;
  const std::vector<SInt16> withCancel = {kDialogRebuildOnDisk, kPromptWholeVolumeRequested, kPromptWholeVolumeNeeded,
                                          kRemountPromptID, 2015};
  const std::vector<SInt16> okOnly = {kDialogUnmountFailed, kDialogScanCannotUnmount, kDialogScanError};
  // Each case holds one expected answer per group. With Escape then Return, dialog 2015 ends on
  // Escape with Cancel and never sees the Return, while kDialogScanError ignores the Escape and
  // ends on the Return with OK.
  struct Case {
    std::vector<Input> inputs;
    SInt32 withCancel, okOnly;
  } cases[] = {
      {{Input::kReturn}, kPromptOK, kPromptOK},
      {{Input::kClickOK}, kPromptOK, kPromptOK},
      // Escape presses the cancel button; a dialog without one stays up
      // until its OK button answers.
      {{Input::kEscape, Input::kReturn}, kPromptCancel, kPromptOK},
      {{Input::kClickCancel, Input::kReturn}, kPromptCancel, kPromptOK},
  };
  for (const Case& c : cases) {
    for (bool cancels : {true, false}) {
      for (SInt16 id : cancels ? withCancel : okOnly) {
        std::string trace = std::to_string(id);
        for (Input input : c.inputs) trace += std::string(" ") + InputName(input);
        SCOPED_TRACE(trace);
        // The events have to be queued first: RunEnginePrompt comes back only once the dialog is
        // answered, so nothing could be scripted after it.
        Script(id, c.inputs);
        host.prompts.clear();
        EXPECT_EQ(RunEnginePrompt(id), cancels ? c.withCancel : c.okOnly);
        EXPECT_EQ(host.prompts, std::vector<SInt16>{id});
        // The dialog is gone and the events after its answer are still queued.
        EXPECT_EQ(LWindow::FetchWindowObject(FrontWindow()), nullptr);
        // Drains what the dialog left over. After Escape then Return on a dialog with a cancel
        // button, the Return is still queued and would otherwise answer the next prompt in the
        // loop.
        dialogs.session.RunUntilIdle();
      }
    }
  }
}

// Reads the texts back through the headless echo, which collects the captions from the built
// dialog after the pane texts have been set. The OK answer comes from the default button, as this
// dialog has no cancel button.
TEST_F(EnginePromptDialogs, PaneTextsGoIntoTheDialogBeforeItShows) {
  host.promptRunner = enginetest::PromptDialogs::Run;
  SetDialogHeadlessAnswers(true);
  SetDialogsEchoToStandardError(true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunEnginePrompt(kDialogScanError, {{2, "The disk went away."}, {3, "-35"}}), kPromptOK);
  const std::string echoed = testing::internal::GetCapturedStderr();
  // The echo joins non-empty captions with a line break in pane order, so the two texts must
  // appear next to each other.
  EXPECT_NE(echoed.find("The disk went away.\n-35"), std::string::npos) << echoed;
  EXPECT_EQ(host.lastPromptTexts[3], "-35");
}

// Scripts no events at all: with the headless answers on, each dialog answers from its own
// buttons. For 4321 RunChoiceDialog returns 0, which RunPromptDialog turns into Cancel because it
// is not kPromptOK.
TEST_F(EnginePromptDialogs, NobodyToAnswerGivesCancelWhereThereIsOneElseOK) {
  host.promptRunner = enginetest::PromptDialogs::Run;
  SetDialogHeadlessAnswers(true);
  SetDialogsEchoToStandardError(false);
  struct Case {
    SInt16 id;
    SInt32 answer;
  } cases[] = {
      {kDialogRebuildOnDisk, kPromptCancel},  // nothing is written unasked
      {kPromptWholeVolumeRequested, kPromptCancel},
      {kRemountPromptID, kPromptCancel},
      {2015, kPromptCancel},
      {kDialogScanCannotUnmount, kPromptOK},
      {kDialogScanError, kPromptOK},
      {4321, kPromptCancel},  // no such layout: nothing confirmed
  };
  for (const Case& c : cases) EXPECT_EQ(RunEnginePrompt(c.id), c.answer) << c.id;
  // The echo setting outlives the fixture, so it is put back for later tests. The expectations
  // above do not end the test, so this line is reached even when one fails.
  SetDialogsEchoToStandardError(true);
}

// Prompt 2013 as the real dialog: the catalog's header is gone, so the
// scan must read the whole volume; Escape declines (8004, the silent end),
// Return scans.
TEST_F(EnginePromptDialogs, TheWholeVolumeNeededPromptIsAnsweredByKeys) {
  using namespace scanfix;
  std::string missing;
  if (!CanMake(VolumeSource::kNewfsHFSPlus, &missing)) GTEST_SKIP() << "needs " << missing;
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("engine-prompt-2013");
  // The damage goes into a copy, and the volume as made stays intact.
  FixtureVolume made, damaged;
  std::string problem;
  ASSERT_TRUE(MakeFixtureVolume(VolumeSource::kNewfsHFSPlus, dir.path(), &made, &problem)) << problem;
  ASSERT_TRUE(CopyFixture(made, dir / "damaged.img", &damaged, &problem)) << problem;
  DamageReport report;
  ASSERT_TRUE(ApplyDamage(damaged, Damage::kCatalogHeaderZeroed, &report, &problem)) << problem;
  host.promptRunner = enginetest::PromptDialogs::Run;
  struct Case {
    Input input;
    SInt32 result;
  } cases[] = {{Input::kEscape, ScanErrorDeclined}, {Input::kReturn, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(InputName(c.input));
    host.prompts.clear();
    // Queued before the scan, because the prompt comes up inside CollectRecordsResult.
    Script(kPromptWholeVolumeNeeded, {c.input});
    // Each pass uses a new scan and opens the damaged image again, so the declined pass leaves no
    // scan state behind for the accepted one.
    JmScavenge scan(&host.progress, &host.mainWindow);
    OpenedVolume volume(damaged);
    ASSERT_TRUE(volume.ok()) << volume.error();
    EXPECT_EQ(scan.CollectRecordsResult(volume.get(), false), c.result);
    EXPECT_EQ(host.prompts, std::vector<SInt16>{kPromptWholeVolumeNeeded});
    if (c.result == 0) {
      EXPECT_TRUE(scan.IsWholeVolume());
      EXPECT_GT(scan.GetFileCount(), 0u);
    }
  }
}

}  // namespace
