// The snapshot road through the main window: the snapshot tool saved the
// sample disk twice, files were deleted after; the search lists the saved
// volume files newest first, the restore (1003 and 1005 answered OK) puts
// the saved catalog back and asks for the restart. The repair's results
// choose the disk's state and the dialog that tells them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/tests/support/DrivenClock.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "recovery/app/JMBroker.h"
#include "recovery/app/JMFileList.h"
#include "recovery/app/JMMainWindow.h"
#include "recovery/app/JMPaneText.h"
#include "recovery/app/MorrowbyApp.h"
#include "recovery/app/tests/RecoveryTestSupport.h"
#include "recovery/engine/EnginePrompts.h"
#include "recovery/engine/tests/support/SnapshotSaveFixture.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

// The program with its prompts answered from a table (OK where the table
// is silent); the prompts met are kept in order.
class ScriptedMorrowby : public MorrowbyApp {
 public:
  SInt32 RunModalPrompt(SInt16 windowID, const PaneText*, size_t) override {
    prompts.push_back(windowID);
    const auto answer = answers.find(windowID);
    return answer == answers.end() ? kPromptOK : answer->second;
  }
  std::vector<SInt16> prompts;
  std::map<SInt16, SInt32> answers;
};

class RestoreRoad : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    ImageDiskTest::SetUp();
    if (!testsupport::IsRoot()) GTEST_SKIP() << "the snapshot tool runs as root";
    std::string problem;
    if (!scanfix::CanMakeSavedDisk(scanfix::SavedDiskKind::kSampleDisk, &problem)) GTEST_SKIP() << problem;
    ASSERT_TRUE(scanfix::MakeSavedDisk(scanfix::SavedDiskKind::kSampleDisk, dir.path(), 2, false, &disk, &problem))
        << problem;
    for (const scanfix::SavedVolume& v : disk.volumes)
      if (v.hfsPlus) plus = v;
    ASSERT_GT(plus.mapIndex, 0);
    mounted = std::make_unique<hfstest::MountedImage>(disk.image, false, plus.mapIndex);
    ASSERT_TRUE(mounted->ok());
    session = std::make_unique<uitest::Session>();
    session->UseResources(recoverytest::ProgramResourceText());
    app = session->MakeApplication<ScriptedMorrowby>();
    broker = app->GetBroker();
    app->OnInitialize();
    window = broker->GetMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(broker->SelectVolume(mounted->vRefNum));
  }
  void TearDown() override {
    session.reset();
    mounted.reset();
    ImageDiskTest::TearDown();
  }

  // Searches the selected volume and selects the first save found.
  JMFileList* SearchAndSelectFirst() {
    window->StartSnapshotSearch(4);
    JMFileList* list = window->GetFileList();
    EXPECT_NE(list, nullptr);
    if (list == nullptr || list->CountRows() < 1) return nullptr;
    list->SelectOnly(Cell{0, 0});
    return list;
  }

  scanfix::SavedDisk disk;
  scanfix::SavedVolume plus;
  std::unique_ptr<hfstest::MountedImage> mounted;
  std::unique_ptr<uitest::Session> session;
  ScriptedMorrowby* app = nullptr;
  JMBroker* broker = nullptr;
  JMMainWindow* window = nullptr;
};

TEST_F(RestoreRoad, TheSearchListsTheSavesNewestFirstAndTheRestoreBringsTheDeletedBack) {
  const std::string before = testsupport::Sha256(disk.image);
  window->StartSnapshotSearch(4);
  EXPECT_TRUE(app->prompts.empty()) << "an ordinary volume is searched unasked";
  EXPECT_EQ(testsupport::Sha256(disk.image), before) << "the search wrote";
  JMFileList* list = window->GetFileList();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->IsFoundFilesMode());
  ASSERT_EQ(list->CountRows(), 2);
  FoundSnapshotEntry* newest = list->EntryAt(0);
  FoundSnapshotEntry* older = list->EntryAt(1);
  ASSERT_TRUE(newest && older);
  EXPECT_FALSE(newest->unreadable);
  EXPECT_GT(newest->savedDate, older->savedDate) << "newest first";
  // Each row names the volume the save was made of (an HFS Plus volume's
  // name lies in its saved catalog).
  HFSUniStr255 name{};
  ASSERT_EQ(FSGetVolumeInfo(mounted->vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, &name, nullptr), noErr);
  const std::string saved = scanfix::Printable(std::u16string(reinterpret_cast<const char16_t*>(name.unicode), name.length));
  ASSERT_FALSE(saved.empty());
  for (SInt16 row : {0, 1}) EXPECT_NE(list->RowText(row).find("   " + saved), std::string::npos) << list->RowText(row);
  // The second save was dated a day and an hour ahead of the clock: a
  // date after the clock is age 0, not 136 years.
  EXPECT_EQ(list->RowText(0).rfind(" 0 seconds  ", 0), 0u) << list->RowText(0);
  EXPECT_EQ(list->RowText(1).find("years"), std::string::npos) << list->RowText(1);
  {
    // The ages are read at one moment: a row drawn again later reads as
    // the others until the list moves that moment on for all of them.
    const std::string shown = list->RowText(1);
    const UInt32 now = jm::Now();
    testsupport::DrivenClock clock;
    SetDrivenDateTime(now + 3 * 3600);
    EXPECT_EQ(list->RowText(1), shown);
    // Saved seconds before `now`: "3 hours" until 3 h 30 min; the save
    // dated ahead of the clock reads "0 seconds" until the clock passes it.
    EXPECT_LE(list->TicksUntilDue(), 30u * 60 * 60);
    EXPECT_GT(list->TicksUntilDue(), 29u * 60 * 60);
    list->SpendTime(EventRecord{});
    EXPECT_EQ(list->RowText(1).rfind(" 3 hours  ", 0), 0u) << list->RowText(1);
  }
  EXPECT_EQ(window->GetTarget().disk->GetState(), kDiskSnapshotsFound);

  // Cancel to 1003 writes nothing.
  list->SelectOnly(Cell{0, 0});
  app->answers[kJMRestoreConfirmDialog] = kPromptCancel;
  window->ListenToMessage(msg_JMRestore, nullptr);
  EXPECT_EQ(app->prompts, std::vector<SInt16>{kJMRestoreConfirmDialog});
  EXPECT_EQ(testsupport::Sha256(disk.image), before);
  EXPECT_FALSE(app->IsRestartRequested());

  app->prompts.clear();
  app->answers.clear();
  window->ListenToMessage(msg_JMRestore, nullptr);
  EXPECT_EQ(app->prompts, (std::vector<SInt16>{kJMRestoreConfirmDialog, kJMRestoredDialog}));
  EXPECT_EQ(window->GetTarget().disk->GetState(), kDiskRestored);
  EXPECT_TRUE(app->IsRestartRequested()) << "OK to 1005 restarts at exit";
  session.reset();
  mounted.reset();

  // The files deleted after the saves are listed again.
  std::vector<scanfix::ListedItem> items;
  std::string problem;
  ASSERT_TRUE(scanfix::ListVolume(plus.now, &items, &problem)) << problem;
  for (const char16_t* name : {u"Doomed 1", u"Doomed 2"})
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const scanfix::ListedItem& i) {
      return i.parentID == 2 && i.name == name;
    })) << "a doomed file is not back";
}

// The week question comes at exactly 604800 seconds: answered headlessly
// (cancel) the restore stops before 1003; one second younger goes on to it.
TEST_F(RestoreRoad, AFileAWeekOldIsQuestionedFirst) {
  JMFileList* list = SearchAndSelectFirst();
  ASSERT_NE(list, nullptr);
  app->answers[kJMRestoreConfirmDialog] = kPromptCancel;
  const std::string before = testsupport::Sha256(disk.image);
  // The clock held still: the age is exactly what the case says.
  const UInt32 now = jm::Now();
  testsupport::DrivenClock clock;
  SetDrivenDateTime(now);
  for (UInt32 age : {604800u, 604799u}) {
    app->prompts.clear();
    list->EntryAt(0)->savedDate = now - age;
    window->RestoreFromSnapshot();
    EXPECT_EQ(app->prompts.empty(), age == 604800u) << age;
  }
  EXPECT_EQ(testsupport::Sha256(disk.image), before);
}

// A saved volume file that cannot be opened (nothing to read it through)
// ends the restore before anything is written: the failure is told and
// the disk keeps every byte.
TEST_F(RestoreRoad, ASaveThatCannotBeOpenedWritesNothing) {
  JMFileList* list = SearchAndSelectFirst();
  ASSERT_NE(list, nullptr);
  list->EntryAt(0)->savedDate = jm::Now();  // young: no week question first
  VsResult& found = list->EntryAt(0)->result;
  ASSERT_NE(found.fileIO, nullptr);
  found.fileIO->Release();
  found.fileIO = nullptr;
  const std::string before = testsupport::Sha256(disk.image);
  window->ListenToMessage(msg_JMRestore, nullptr);
  EXPECT_EQ(app->prompts, (std::vector<SInt16>{kJMRestoreConfirmDialog, kJMRestoreFailedDialog}));
  EXPECT_EQ(window->GetTarget().disk->GetState(), kDiskRestoreFailed);
  EXPECT_FALSE(IsOperationBusy()) << "the bracket closes";
  session.reset();
  mounted.reset();
  EXPECT_EQ(testsupport::Sha256(disk.image), before);
}

// The repair's result: 0 and 4999 restored (state 6, 1005), -60 and -47
// the disk not had (2020, the state kept), others failed (state 7, 1006).
// Cancel to 1005 or 1006 goes back to the disk list; OK restarts at exit.
TEST_F(RestoreRoad, RestoreResultsChooseStateAndDialog) {
  JMDiskRow row;
  ASSERT_TRUE(window->GetTable()->GetSelectedRow(row));
  window->SetScanTarget(&row);
  struct Case {
    OSErr result;
    SInt32 answer;
    SInt16 dialog;
    UInt8 state;
  };
  const Case cases[] = {{-60, kPromptOK, kJMRestoreBusyDialog, kDiskUsable},
                        {-47, kPromptOK, kJMRestoreBusyDialog, kDiskUsable},
                        {0, kPromptCancel, kJMRestoredDialog, kDiskRestored},
                        {-36, kPromptCancel, kJMRestoreFailedDialog, kDiskRestoreFailed},
                        {1, kPromptCancel, kJMRestoreFailedDialog, kDiskRestoreFailed},
                        {4999, kPromptOK, kJMRestoredDialog, kDiskRestored}};
  for (const Case& c : cases) {
    EXPECT_FALSE(app->IsRestartRequested()) << c.result;
    row.disk->SetState(kDiskUsable);
    app->prompts.clear();
    app->answers = {{c.dialog, c.answer}};
    window->ReportRestoreResult(c.result);
    EXPECT_EQ(app->prompts, std::vector<SInt16>{c.dialog}) << c.result;
    EXPECT_EQ(row.disk->GetState(), c.state) << c.result;
  }
  EXPECT_TRUE(app->IsRestartRequested());
}

}  // namespace
