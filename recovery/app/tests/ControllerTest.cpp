// The application and its controller over the sample disk attached and
// mounted under a private root, in a headless session: the disk page's
// rows, the open-documents and close events, the information windows (one
// per device, retired when closed, deleted at the next show and at
// shutdown) and the operation bracket.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "devices/bus/ZDiskImageBasicDevice.h"
#include "formats/BTreeFormat.h"
#include "infowindows/ZDiskInfo.h"
#include "platform/events/AppleEvents.h"
#include "platform/events/DescriptorTypes.h"
#include "platform/files/Aliases.h"
#include "platform/files/Files.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/tests/support/DrivenClock.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "recovery/app/JMBroker.h"
#include "recovery/app/JMMainWindow.h"
#include "recovery/app/MorrowbyApp.h"
#include "recovery/app/JMFileList.h"
#include "recovery/app/JMRebuildDialogs.h"
#include "recovery/engine/EnginePrompts.h"
#include "recovery/engine/JmSnapshotSearch.h"
#include "recovery/engine/tests/support/PreviewMountFixture.h"
#include "recovery/engine/ui/EnginePromptDialog.h"
#include "platform/toolbox/Clock.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/terminal/TerminalCompositor.h"
#include "platform/ui/terminal/TerminalFrontEnd.h"
#include "platform/ui/terminal/TerminalScreenAudit.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "recovery/app/tests/RecoveryTestSupport.h"
#include "tests/fixtures/TestSupport.h"
#include "tools/sampledisk/SampleDisk.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {


constexpr UInt8 kReturn = 13;
constexpr UInt8 kReturnKey = 0x24;

class RecoveryControllerTest : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    ImageDiskTest::SetUp();
    sample = dir.path() + "/sample.img";
    recoverytest::MakeSmallSampleDisk(sample, &plus, &hfs);
    if (HasFatalFailure()) return;
    mounted = std::make_unique<hfstest::MountedImage>(sample, false, plus.mapIndex);
    ASSERT_TRUE(mounted->ok());
    session = std::make_unique<uitest::Session>();
    session->UseResources(recoverytest::ProgramResourceText());
    app = session->MakeApplication<MorrowbyApp>();
    broker = app->GetBroker();
    app->OnInitialize();
    window = broker->GetMainWindow();
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    session.reset();
    mounted.reset();
    ImageDiskTest::TearDown();
  }

  // An open-documents event whose direct object is `direct`.
  void OpenDocuments(const AEDesc& direct) {
    AppleEvent event, reply;
    AEInitializeDesc(&event);
    AEInitializeDesc(&reply);
    ASSERT_EQ(AECreateAppleEvent(FourCC("aevt"), FourCC("odoc"), nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                                 &event),
              noErr);
    ASSERT_EQ(AEPutParamDesc(&event, keyDirectObject, &direct), noErr);
    app->HandleAppleEvent(event, reply, kJMOpenDocumentsEvent);
    AEDisposeDesc(&event);
    AEDisposeDesc(&reply);
  }
  AEDesc AliasOf(const FSSpec& target) {
    AliasHandle alias = nullptr;
    EXPECT_EQ(NewAlias(nullptr, &target, &alias), noErr);
    AEDesc desc;
    AEInitializeDesc(&desc);
    if (alias) {
      EXPECT_EQ(AECreateDesc(typeAlias, *alias, GetHandleSize(reinterpret_cast<Handle>(alias)), &desc), noErr);
      DisposeHandle(reinterpret_cast<Handle>(alias));
    }
    return desc;
  }
  FSSpec RootOf(SInt16 vRefNum) {
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpec(vRefNum, 1, nullptr, &spec), noErr);
    return spec;
  }
  SInt16 SelectedVRefNum() {
    JMDiskRow row;
    return window->GetTable()->GetSelectedRow(row) ? row.disk->GetVRefNum() : SInt16(-1);
  }
  // Selects the last row (the unmounted partition) so that a change shows.
  void SelectLast() {
    JMDiskTable* table = window->GetTable();
    table->UnselectAllCells();
    table->SelectCell(STableCell(table->GetRowCount(), 1));
  }

  std::string sample;
  SampleVolume plus, hfs;
  std::unique_ptr<hfstest::MountedImage> mounted;
  std::unique_ptr<uitest::Session> session;
  MorrowbyApp* app = nullptr;
  JMBroker* broker = nullptr;
  JMMainWindow* window = nullptr;
};

TEST_F(RecoveryControllerTest, TheDiskPageListsTheVolumes) {
  ASSERT_EQ(window->GetTable()->GetRowCount(), 2u);
  EXPECT_EQ(window->GetTable()->RowAt(0).disk->GetVRefNum(), mounted->vRefNum);
  EXPECT_TRUE(window->GetTable()->RowAt(1).disk->IsPartitionEntry());
  EXPECT_EQ(SelectedVRefNum(), mounted->vRefNum) << "the first row is selected";
  // A second start-up hook call opens nothing.
  app->OnInitialize();
  EXPECT_EQ(broker->GetMainWindow(), window);
}

// The arrows redraw the rows they change as a fresh drawing of the page
// would: the row the selection left keeps nothing of the selected look
// (its darkened icon).
TEST_F(RecoveryControllerTest, TheSelectionLeavesNothingBehindOnTheScreen) {
  session->RunUntilIdle();
  terminal::TerminalFrame shown;
  terminal::ComposeScreen(128, 48, &shown);
  terminal::ScreenAudit audit{std::string()};
  for (const UInt8 arrow : {kDownArrowCharCode, kUpArrowCharCode}) {
    const SInt16 before = SelectedVRefNum();
    session->Key(arrow, arrow == kDownArrowCharCode ? kDownArrowKeyCode : kUpArrowKeyCode);
    session->RunUntilIdle();
    ASSERT_NE(SelectedVRefNum(), before) << "the selection moved";
    terminal::ComposeScreen(128, 48, &shown);
    audit.Check(shown, [](terminal::TerminalFrame*) {});
    EXPECT_EQ(audit.LastReport(), "");
  }
}

// Home, End and the page keys move the selection to the list's ends.
TEST_F(RecoveryControllerTest, HomeEndAndPageKeysSelectTheEnds) {
  session->RunUntilIdle();
  const SInt16 first = SelectedVRefNum();
  SelectLast();
  const SInt16 last = SelectedVRefNum();
  ASSERT_NE(first, last);
  const struct {
    UInt8 key, code;
    SInt16 selected;
  } steps[] = {{kHomeCharCode, kHomeKeyCode, first},
               {kEndCharCode, kEndKeyCode, last},
               {kPageUpCharCode, kPageUpKeyCode, first},
               {kPageDownCharCode, kPageDownKeyCode, last}};
  for (const auto& step : steps) {
    session->Key(step.key, step.code);
    session->RunUntilIdle();
    EXPECT_EQ(SelectedVRefNum(), step.selected) << "key " << int(step.key);
  }
}

// The open-documents event selects the volume and scans it: the scan ends
// in the comparison or the options window, whose discard mounts the volume
// again; the row is told by its disk.
TEST_F(RecoveryControllerTest, OpenDocumentsSelectsTheVolumeItNames) {
  auto selectedIsVolume = [&] {
    JMDiskRow row;
    return window->GetTable()->GetSelectedRow(row) && !row.disk->IsPartitionEntry();
  };
  auto discard = [&] {
    if (auto* compare = dynamic_cast<LListener*>(broker->GetComparisonWindow())) compare->ListenToMessage(900, nullptr);
    auto* options = dynamic_cast<LListener*>(broker->GetOptionsWindow());
    ASSERT_NE(options, nullptr) << "the scan ends in the options window";
    options->ListenToMessage(msg_JMDiscardPreview, nullptr);
    EXPECT_FALSE(IsOperationBusy());
    EXPECT_FALSE(broker->IsPreviewPresent());
  };
  SelectLast();
  AEDesc root = AliasOf(RootOf(mounted->vRefNum));
  OpenDocuments(root);
  EXPECT_TRUE(selectedIsVolume());
  discard();
  AEDisposeDesc(&root);

  // A list: the first item counts.
  // The volume came back under a new number: the list takes it at the
  // next event steps.
  broker->GetRegistry().MarkStale();
  for (int i = 0; i < 5; ++i) app->ProcessNextEvent();
  SelectLast();
  const SInt16 again = window->GetTable()->RowAt(0).disk->GetVRefNum();
  ASSERT_NE(again, 0);
  root = AliasOf(RootOf(again));
  AEDescList list;
  ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
  ASSERT_EQ(AEPutDesc(&list, 0, &root), noErr);
  ASSERT_EQ(AEPutDesc(&list, 0, &root), noErr);
  OpenDocuments(list);
  EXPECT_TRUE(selectedIsVolume());
  discard();
  AEDisposeDesc(&list);
  AEDisposeDesc(&root);
}

TEST_F(RecoveryControllerTest, OpenDocumentsThatNameNoVolumeChangeNothing) {
  hfstest::MakeFile(mounted->root, hfstest::U("file"), "data");
  hfstest::MakeFolder(mounted->root, hfstest::U("folder"));
  FSSpec file{}, folder{};
  ASSERT_EQ(FSMakeFSSpec(mounted->vRefNum, 2, reinterpret_cast<ConstStr255Param>("\004file"), &file), noErr);
  ASSERT_EQ(FSMakeFSSpec(mounted->vRefNum, 2, reinterpret_cast<ConstStr255Param>("\006folder"), &folder), noErr);
  AEDesc fileAlias = AliasOf(file);
  AEDesc folderAlias = AliasOf(folder);
  AEDesc text;
  ASSERT_EQ(AECreateDesc(typeChar, "/Volumes", 8, &text), noErr);
  AEDescList empty;
  ASSERT_EQ(AECreateList(nullptr, 0, false, &empty), noErr);
  AEDescList ofText;
  ASSERT_EQ(AECreateList(nullptr, 0, false, &ofText), noErr);
  ASSERT_EQ(AEPutDesc(&ofText, 0, &text), noErr);
  struct Case {
    const char* what;
    const AEDesc* direct;
    bool alert;
  } cases[] = {
      {"a file", &fileAlias, true},       {"a folder", &folderAlias, true}, {"an empty list", &empty, true},
      {"a list of text", &ofText, true},
  };
  for (const Case& c : cases) {
    SelectLast();
    const SInt16 before = SelectedVRefNum();
    // The alert answers the Return queued for it; without an alert the
    // key would reach the table and the check below sees it untouched.
    if (c.alert) session->Key(kReturn, kReturnKey);
    OpenDocuments(*c.direct);
    EXPECT_EQ(SelectedVRefNum(), before) << c.what;
    EXPECT_FALSE(IsOperationBusy()) << c.what;
  }
  AEDisposeDesc(&fileAlias);
  AEDisposeDesc(&folderAlias);
  AEDisposeDesc(&text);
  AEDisposeDesc(&empty);
  AEDisposeDesc(&ofText);
}

TEST_F(RecoveryControllerTest, TheCloseEventClosesTheMainWindow) {
  AppleEvent event, reply;
  AEInitializeDesc(&event);
  AEInitializeDesc(&reply);
  app->HandleAppleEvent(event, reply, kJMCloseEvent);
  session->RunUntilIdle();
  EXPECT_EQ(broker->GetMainWindow(), nullptr);
}

TEST_F(RecoveryControllerTest, OneInformationWindowPerDevice) {
  const auto disk = window->GetTable()->RowAt(0).disk;
  broker->ShowInfoWindow(disk);
  ASSERT_EQ(broker->CountOpenInfoWindows(), 1u);
  broker->ShowInfoWindow(disk);
  EXPECT_EQ(broker->CountOpenInfoWindows(), 1u) << "brought forward, not opened again";
  // The other row lies on the same device: the same window.
  broker->ShowInfoWindow(window->GetTable()->RowAt(1).disk);
  EXPECT_EQ(broker->CountOpenInfoWindows(), 1u);

  // Closing the window retires its information window; the next show
  // deletes it.
  ZDiskInfo* info = nullptr;
  for (LCommander* c : app->GetSubCommanderList())
    if ((info = dynamic_cast<ZDiskInfo*>(c)) != nullptr) break;
  ASSERT_NE(info, nullptr);
  info->DoClose();
  EXPECT_EQ(broker->CountOpenInfoWindows(), 0u);
  EXPECT_EQ(broker->CountRetiredInfoWindows(), 1u);
  broker->ShowInfoWindow(disk);
  EXPECT_EQ(broker->CountRetiredInfoWindows(), 0u);
  EXPECT_EQ(broker->CountOpenInfoWindows(), 1u);

  broker->Shutdown();
  EXPECT_EQ(broker->CountOpenInfoWindows(), 0u);
  EXPECT_EQ(broker->CountRetiredInfoWindows(), 0u);
}

TEST_F(RecoveryControllerTest, TheOperationBracketHoldsTheListStill) {
  JMDiskRegistry& registry = broker->GetRegistry();
  const JMDisk* first = registry.GetList().front().get();
  broker->BeginOperation();
  EXPECT_TRUE(IsOperationBusy());
  app->OnVolumeMounted(mounted->vRefNum);
  EXPECT_FALSE(registry.IsStale()) << "a mount during an operation does not mark the list";
  registry.MarkStale();
  app->ProcessNextEvent();
  EXPECT_EQ(registry.GetList().front().get(), first) << "not rebuilt while busy";
  // While busy only Quit and Stop are enabled.
  Boolean enabled = true, usesMark = false;
  UInt16 mark = 0;
  window->FindCommandStatus(cmd_JMInfo, enabled, usesMark, mark, nullptr);
  EXPECT_FALSE(enabled);
  window->FindCommandStatus(cmd_JMQuit, enabled, usesMark, mark, nullptr);
  EXPECT_TRUE(enabled);
  broker->EndOperation();
  EXPECT_FALSE(IsOperationBusy());
  app->ProcessNextEvent();
  EXPECT_NE(registry.GetList().front().get(), first) << "rebuilt at the next event step";
  EXPECT_EQ(window->GetTable()->GetRowCount(), 2u);
}

TEST_F(RecoveryControllerTest, AMountWhileThePreviewIsAwaitedIsKeptAndListed) {
  JMDiskRegistry& registry = broker->GetRegistry();
  broker->SetWaitingForPreviewMount(true);
  app->OnVolumeMounted(mounted->vRefNum);
  EXPECT_EQ(broker->GetPreviewVRefNum(), mounted->vRefNum);
  EXPECT_TRUE(registry.IsStale()) << "another disk attached meanwhile still reaches the list";
  broker->SetWaitingForPreviewMount(false);
  broker->SetPreviewVRefNum(0);
  EXPECT_EQ(broker->GetOptionsPreviewVRefNum(), mounted->vRefNum) << "kept for the options window";
}

TEST_F(RecoveryControllerTest, CommandStatusOfTheDiskPage) {
  Boolean enabled = false, usesMark = false;
  UInt16 mark = 0;
  auto status = [&](CommandT command) {
    enabled = !enabled;
    window->FindCommandStatus(command, enabled, usesMark, mark, nullptr);
    return bool(enabled);
  };
  const CommandT work[] = {cmd_JMScanCatalog, cmd_JMScanWhole, cmd_JMSearch,         cmd_JMQuickSearch,
                           cmd_JMPartialSearch, cmd_JMDeepSearch, cmd_JMQuickRebuild, cmd_JMPartialRebuild,
                           cmd_JMRebuild,      cmd_JMInfo};
  for (CommandT command : work) EXPECT_TRUE(status(command)) << "a row is selected";
  EXPECT_FALSE(status(cmd_JMStop));
  EXPECT_TRUE(status(cmd_JMPreferences));
  for (PaneIDT button : {kJMScanButton, kJMSearchButton}) {
    ASSERT_NE(window->FindPaneByID(button), nullptr);
    EXPECT_TRUE(window->FindPaneByID(button)->IsEnabled()) << button;
    EXPECT_TRUE(window->FindPaneByID(button)->IsVisible()) << button;
  }
  // While an operation runs only Quit and Stop.
  broker->BeginOperation();
  for (CommandT command : work) EXPECT_FALSE(status(command)) << "busy";
  EXPECT_FALSE(status(cmd_JMPreferences));
  EXPECT_TRUE(status(cmd_JMQuit));
  EXPECT_TRUE(status(cmd_JMStop));
  // Quit while busy waits for the operation's end.
  EXPECT_TRUE(window->ObeyCommand(cmd_JMQuit, nullptr));
  EXPECT_TRUE(window->IsQuitRequested());
  EXPECT_FALSE(IsProgramClosing()) << "not yet";
  broker->EndOperation();
  window->ListenToMessage(100, nullptr);
  EXPECT_TRUE(IsProgramClosing()) << "carried out after the operation";
  SetProgramClosing(false);
}

// The age texts of found snapshot files, by the list's rounding rule; a
// date after the clock is age 0.
TEST_F(RecoveryControllerTest, SnapshotAgesRoundAsTheListShowsThem) {
  struct Case {
    UInt32 age;
    const char* text;
  };
  for (const Case& c : {Case{0, "0 seconds  "}, Case{2, "2 seconds  "}, Case{1, "1 second  "}, Case{60, "60 seconds  "},
                        Case{89, "1 minute  "}, Case{90, "2 minutes  "}, Case{3601, "1 hour  "},
                        Case{86401, "1 day  "}, Case{604801, "1 week  "}, Case{31449601, "1 year  "}})
    EXPECT_EQ(SnapshotAgeText(c.age), c.text) << c.age;
  EXPECT_EQ(SnapshotAge(1000, 400), 600u);
  EXPECT_EQ(SnapshotAge(1000, 4000), 0u) << "a future date is age 0, not 136 years";
  EXPECT_EQ(SnapshotAge(0xFFFFFFFFu, 0), 0xFFFFFFFFu);
  // The week question: asked at exactly 604800 seconds, not one second before.
  EXPECT_GE(SnapshotAge(604800 + 5, 5), kJMOldSnapshotSeconds);
  EXPECT_LT(SnapshotAge(604800 + 4, 5), kJMOldSnapshotSeconds);
}

// The list wakes when an age text next changes: never before, never after.
TEST_F(RecoveryControllerTest, AgeTextsChangeWhenTheListExpects) {
  std::vector<UInt32> ages;
  for (UInt32 age = 0; age <= 8000; ++age) ages.push_back(age);  // seconds, minutes, the first hours
  for (UInt32 threshold : {86400u, 604800u, 2592000u, 31449600u})
    for (UInt32 age : {threshold - 1800, threshold, threshold + 1, threshold * 3 / 2 - 1}) ages.push_back(age);
  ages.push_back(0xFFFFFFFFu - 31449600u);
  for (const UInt32 age : ages) {
    const UInt32 wait = SecondsUntilAgeTextChanges(age);
    ASSERT_GT(wait, 0u) << age;
    const std::string text = SnapshotAgeText(age);
    ASSERT_EQ(SnapshotAgeText(age + wait - 1), text) << age << " changes before " << wait << " s";
    ASSERT_NE(SnapshotAgeText(age + wait), text) << age << " unchanged after " << wait << " s";
  }
}

TEST_F(RecoveryControllerTest, SearchFurtherChoosesItsStep) {
  EXPECT_EQ(JMMainWindow::ChooseFurtherStep(0, 0), 4);
  EXPECT_EQ(JMMainWindow::ChooseFurtherStep(JmSnapshotSearch::kAllWindowsDone, 0), 5);
  EXPECT_EQ(JMMainWindow::ChooseFurtherStep(JmSnapshotSearch::kAllWindowsDone | JmSnapshotSearch::kWindowsExhausted, 0),
            6);
  EXPECT_EQ(JMMainWindow::ChooseFurtherStep(0, 50), 4);
  EXPECT_EQ(JMMainWindow::ChooseFurtherStep(0, 51), 6) << "past the error limit only the whole volume is left";
  // The search's callback stops at the 51st read error.
  EXPECT_EQ(JMMainWindow::SnapshotSearchProgress(1, 2, 50, window), 1);
  EXPECT_EQ(JMMainWindow::SnapshotSearchProgress(1, 2, 51, window), 0);
  // A total of 0 shows the bar indeterminate instead of dividing by it.
  window->SetProgressOf(5, 0);
  auto* bar = dynamic_cast<LProgressBar*>(window->FindPaneByID(kJMProgressBar));
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->IsIndeterminate());
  window->SetProgressOf(1, 4);
  EXPECT_FALSE(bar->IsIndeterminate());
  EXPECT_EQ(bar->GetValue(), 25);
}

TEST_F(RecoveryControllerTest, TheVerifyingWindowScalesA64BitRange) {
  broker->OpenVerifyingWindow();
  auto* window = dynamic_cast<JMRebuildVerifyingWindow*>(broker->GetVerifyingWindow());
  ASSERT_NE(window, nullptr);
  broker->SetVerifyingRange(1ull << 33);
  EXPECT_EQ(window->GetShift(), 2);
  EXPECT_EQ(window->GetMaximum(), 0x7FFFFFFF) << "2^31, as far as the bar's signed maximum goes";
  broker->SetVerifyingProgress(1ull << 32);
  auto* bar = dynamic_cast<LProgressBar*>(window->FindPaneByID(1102));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetValue(), SInt32(1 << 30));
  broker->CloseVerifyingWindow(noErr);
}

// "The same files and folders" only where the volume's own catalog, read
// whole, lists what the preview holds and its trees pass the checker.
TEST(ComparisonVerdict, TheSameOnlyWhereTheVolumeShowsItAndItsTreesPass) {
  auto summary = [](bool headerRead, UInt32 unreadable, UInt64 listed, UInt64 onlyInPreview, OSErr catalogCode) {
    ComparisonSummary s;
    s.volumeRead = true;
    s.listing.headerRead = headerRead;
    s.listing.unreadableNodes = unreadable;
    s.listing.files = listed;
    s.previewItems = 10;
    s.onlyInPreview = onlyInPreview;
    s.verdicts = {{"catalog", true, catalogCode}, {"extents", true, noErr}};
    return s;
  };
  const struct {
    const char* what;
    ComparisonSummary s;
    bool same;
  } cases[] = {
      {"all read, as many, passing", summary(true, 0, 10, 0, noErr), true},
      {"the header lost", summary(false, 1, 0, 10, noErr), false},
      {"a node unread", summary(true, 1, 10, 0, noErr), false},
      {"fewer listed", summary(true, 0, 7, 3, noErr), false},
      {"as many, others", summary(true, 0, 10, 2, noErr), false},
      {"as many, the checker fails", summary(true, 0, 10, 0, kBTreeErrBadHeight), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.s.VolumeAgrees(), c.same) << c.what;
  ComparisonSummary unopened = summary(true, 0, 10, 0, noErr);
  unopened.verdicts[1].opened = false;
  EXPECT_FALSE(unopened.VolumeAgrees()) << "a tree that cannot be opened";
}

// A scan's share of its blocks read, in figures beside its bar: whole
// percents of 64-bit counts, nothing without a total.
TEST_F(RecoveryControllerTest, TheScanSaysTheShareOfTheBlocksRead) {
  LPane* share = window->FindPaneByID(kJMReadShare);
  ASSERT_NE(share, nullptr);
  auto shown = [&] {
    Str255 text;
    share->GetDescriptor(text);
    return std::string(reinterpret_cast<char*>(text + 1), text[0]);
  };
  const struct {
    UInt64 done, total;
    const char* text;
  } cases[] = {
      {3, 4, "75 % of the blocks read"},
      {(1ull << 40) + 1, 1ull << 41, "50 % of the blocks read"},
      {9, 8, "100 % of the blocks read"},
      {5, 0, ""},
  };
  for (const auto& c : cases) {
    window->ShowReadShare(c.done, c.total);
    EXPECT_EQ(shown(), c.text) << c.done << " of " << c.total;
  }
}

// The scan's progress reports a few times a second; one that changes
// nothing shown leaves nothing to draw.
TEST_F(RecoveryControllerTest, AnUnchangedProgressDrawsNothing) {
  window->ShowResultsPage();
  window->ShowProgressControls();
  for (PaneIDT id : {kJMReadShare, kJMFoundCount, kJMProgressBar}) window->FindPaneByID(id)->Show();
  const Rect whole{-32000, -32000, 32000, 32000};
  const std::function<void(UInt64)> reports[] = {
      [&](UInt64 v) { window->SetProgress(UInt32(v), false); },
      [&](UInt64 v) { window->SetProgressOf(v, 200); },
      [&](UInt64 v) { window->ShowReadShare(v, 200); },
      [&](UInt64 v) { window->ShowFoundCount(v); },
      [&](UInt64) { window->SetProgress(0, true); },
  };
  for (size_t i = 0; i < std::size(reports); ++i) {
    SCOPED_TRACE(i);
    session->RunUntilIdle();
    ASSERT_FALSE(window->PortUpdatePendingIn(whole));
    reports[i](40 + i);
    EXPECT_TRUE(window->PortUpdatePendingIn(whole)) << "a change is drawn";
    session->RunUntilIdle();
    for (int again = 0; again < 3; ++again) reports[i](40 + i);
    EXPECT_FALSE(window->PortUpdatePendingIn(whole)) << "the same report again";
  }
}

TEST_F(RecoveryControllerTest, OptionsWindowStates) {
  broker->ShowRebuildOptions(true);
  LWindow* options = broker->GetOptionsWindow();
  ASSERT_NE(options, nullptr);
  EXPECT_FALSE(options->FindPaneByID(1302)->IsEnabled()) << "after a whole-volume scan";
  EXPECT_TRUE(options->FindPaneByID(1301)->IsEnabled());
  Str255 text;
  options->FindPaneByID(1304)->GetDescriptor(text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "The whole volume was scanned.");
  broker->ForgetWindow(options);
  delete options;
  // A write-protected disk: no rebuild onto it.
  window->GetTarget().disk->SetState(kDiskWriteProtected);
  broker->ShowRebuildOptions(false);
  options = broker->GetOptionsWindow();
  ASSERT_NE(options, nullptr);
  EXPECT_FALSE(options->FindPaneByID(1301)->IsEnabled());
  EXPECT_FALSE(options->FindPaneByID(7)->IsEnabled());
  EXPECT_TRUE(options->FindPaneByID(1302)->IsEnabled());
  window->GetTarget().disk->SetState(kDiskUsable);
  broker->ForgetWindow(options);
  delete options;
}

// Steps the program's event loop until the table has `rows` rows (ten
// seconds at most).
bool StepsUntilRows(MorrowbyApp* app, JMMainWindow* window, UInt32 rows) {
  for (int i = 0; i < 200; ++i) {
    app->ProcessNextEvent();
    if (window->GetTable()->GetRowCount() == rows) return true;
    usleep(50000);
  }
  return false;
}

TEST_F(RecoveryControllerTest, VolumesMountedByAnotherProcessReachTheList) {
  const std::string hdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";
  const std::string copy = dir.path() + "/copy.img";
  std::filesystem::copy_file(sample, copy);
  const testsupport::RunResult attached = testsupport::Run({hdiutil, "attach", copy});
  ASSERT_EQ(attached.exitCode, 0) << attached.err;
  const std::string disk = attached.out.substr(5, attached.out.find_first_of(" \t\n") - 5);  // "/dev/diskN..."
  EXPECT_TRUE(StepsUntilRows(app, window, 4)) << "the copy's two volumes listed";
  // Not while an operation runs.
  broker->BeginOperation();
  ASSERT_EQ(testsupport::Run({hdiutil, "detach", disk}).exitCode, 0);
  for (int i = 0; i < 20; ++i) app->ProcessNextEvent();
  EXPECT_EQ(window->GetTable()->GetRowCount(), 4u);
  broker->EndOperation();
  broker->GetRegistry().MarkStale();
  EXPECT_TRUE(StepsUntilRows(app, window, 2)) << "gone after the operation";
}

// The sample disk and a copy of it attached without mounting: the page
// shows four rows of two names, and under each name the volume's size,
// its node, its disk's size and image file, and whether it is mounted; no
// two rows read alike.
TEST_F(RecoveryControllerTest, TheDiskPageTellsVolumesOfOneNameApart) {
  const std::string hdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";
  const std::string copy = dir.path() + "/copy.img";
  std::filesystem::copy_file(sample, copy);
  const testsupport::RunResult attached = testsupport::Run({hdiutil, "attach", "-nomount", copy});
  ASSERT_EQ(attached.exitCode, 0) << attached.err;
  const std::string disk = attached.out.substr(5, attached.out.find_first_of(" \t\n") - 5);  // "/dev/diskN..."
  struct Detach {
    std::string hdiutil, disk;
    ~Detach() { testsupport::Run({hdiutil, "detach", disk}); }
  } detach{hdiutil, disk};
  broker->GetRegistry().MarkStale();  // a disk attached without a mount announces nothing
  ASSERT_TRUE(StepsUntilRows(app, window, 4));
  session->RunUntilIdle();
  terminal::TerminalFrame shown;
  terminal::ComposeScreen(128, 48, &shown);
  auto line = [&](int row) {
    std::string text;
    for (int col = 0; col < shown.columns; ++col) {
      const char32_t g = shown.at(col, row).glyph;
      text += g < 0x80 && g >= 0x20 ? char(g) : ' ';
    }
    return text;
  };
  std::vector<std::string> rows;
  for (int row = 0; row + 1 < shown.rows; ++row) {
    const std::string name = line(row);
    if (name.find("Sample HFS") == std::string::npos || name.find("Ready") == std::string::npos) continue;
    rows.push_back(name + "\n" + line(row + 1));
  }
  ASSERT_EQ(rows.size(), 4u) << testing::PrintToString(rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = i + 1; j < rows.size(); ++j) EXPECT_NE(rows[i], rows[j]);
    EXPECT_NE(rows[i].find(" on a "), std::string::npos) << rows[i];
    EXPECT_NE(rows[i].find(".img"), std::string::npos) << rows[i];
  }
  const std::string all = testing::PrintToString(rows);
  EXPECT_NE(all.find(disk), std::string::npos) << "the copy's node: " << disk << "\n" << all;
  EXPECT_NE(all.find("copy.img"), std::string::npos) << all;
  EXPECT_NE(all.find(", not mounted"), std::string::npos) << all;
  EXPECT_NE(all.find(", mounted"), std::string::npos) << all;
  // Each disk's information window shows its own image number: its disk's.
  std::set<UInt16> numbers;
  for (UInt32 i = 0; i < window->GetTable()->GetRowCount(); ++i)
    if (auto* image = dynamic_cast<ZDiskImageBasicDevice*>(window->GetTable()->RowAt(i).disk->GetDevice()))
      numbers.insert(image->GetNumber());
  EXPECT_EQ(numbers.size(), 2u);
  EXPECT_EQ(numbers.count(UInt16(std::stoi(disk.substr(4)))), 1u) << disk;
}

TEST_F(RecoveryControllerTest, ACompareWithoutDifferencesOffersTheOptions) {
  // A volume that is not there: nothing happens.
  broker->CompareVolumes(mounted->vRefNum, 12345);
  EXPECT_EQ(broker->GetComparisonWindow(), nullptr);
  EXPECT_EQ(broker->GetOptionsWindow(), nullptr);
  session->Key(kReturn, kReturnKey);  // dialog 141's OK
  broker->CompareVolumes(mounted->vRefNum, mounted->vRefNum);
  EXPECT_NE(broker->GetOptionsWindow(), nullptr);
  EXPECT_EQ(broker->GetComparisonWindow(), nullptr);
}

TEST_F(RecoveryControllerTest, ACompareWithDifferencesShowsThem) {
  const std::string copy = dir.path() + "/copy.img";
  std::filesystem::copy_file(sample, copy);
  hfstest::MountedImage other(copy, false, plus.mapIndex);
  ASSERT_TRUE(other.ok());
  hfstest::MakeFile(other.root, hfstest::U("only here"), "data");
  broker->CompareVolumes(mounted->vRefNum, other.vRefNum);
  EXPECT_NE(broker->GetComparisonWindow(), nullptr);
  EXPECT_EQ(broker->GetOptionsWindow(), nullptr);
  // Return is its OK: the options come next, by keyboard alone.
  session->Key(kReturn, kReturnKey);
  for (int i = 0; i < 5; ++i) app->ProcessNextEvent();
  EXPECT_EQ(broker->GetComparisonWindow(), nullptr);
  EXPECT_NE(broker->GetOptionsWindow(), nullptr);
}

// The Differences list at 80 x 24, paged by keys: after each key the screen
// is what a fresh drawing of the same state shows (no row keeps the tail of
// a longer one drawn there before, no row's letters beside the heading).
TEST_F(RecoveryControllerTest, TheDifferencesListPagesAsAFreshDrawingShowsIt) {
  session->SetScreens({ScreenConfig{Rect{0, 0, 384, 640}}});
  const std::string copy = dir.path() + "/copy.img";
  std::filesystem::copy_file(sample, copy);
  hfstest::MountedImage other(copy, false, plus.mapIndex);
  ASSERT_TRUE(other.ok());
  // Paths of unlike lengths, so that a short row follows a long one.
  for (int k = 0; k < 40; ++k)
    hfstest::MakeFile(other.root, hfstest::U("only here " + std::string(size_t(k % 5) * 9, 'x') + std::to_string(k)));
  broker->CompareVolumes(mounted->vRefNum, other.vRefNum);
  ASSERT_NE(broker->GetComparisonWindow(), nullptr);
  session->RunUntilIdle();
  const std::string heading = "What differs between them (the preview is mounted read-only):";
  terminal::TerminalFrame shown;
  terminal::ScreenAudit audit{std::string()};
  const struct {
    const char* name;
    UInt8 charCode, keyCode;
  } keys[] = {{"Page Down", kPageDownCharCode, kPageDownKeyCode}, {"Page Down", kPageDownCharCode, kPageDownKeyCode},
              {"Page Up", kPageUpCharCode, kPageUpKeyCode},       {"End", kEndCharCode, kEndKeyCode},
              {"Home", kHomeCharCode, kHomeKeyCode}};
  for (const auto& key : keys) {
    SCOPED_TRACE(key.name);
    session->Key(key.charCode, key.keyCode);
    session->RunUntilIdle();
    terminal::ComposeScreen(80, 24, &shown);
    audit.Check(shown, [](terminal::TerminalFrame*) {});
    EXPECT_EQ(audit.LastReport(), "");
    // The heading's row holds the heading and nothing after it.
    bool found = false;
    for (int row = 0; row < shown.rows && !found; ++row) {
      std::string text;
      for (int col = 0; col < shown.columns; ++col) {
        const char32_t g = shown.at(col, row).glyph;
        text += g < 0x80 ? char(g) : '#';
      }
      const size_t at = text.find(heading);
      if (at == std::string::npos) continue;
      found = true;
      const std::string rest = text.substr(at + heading.size());
      EXPECT_EQ(rest.find_first_not_of(' '), rest.find('#')) << text;
    }
    EXPECT_TRUE(found);
  }
}

// The OK-only alert of a comparison without differences closes by Escape
// and by Ctrl-C (Command-period): the keys after it are left (were the key
// ignored, the Return after them would close the alert).
TEST_F(RecoveryControllerTest, EscapeClosesTheAlertThatHasOnlyOK) {
  SetDialogHeadlessAnswers(false);  // the keys answer
  struct Answers {
    ~Answers() { SetDialogHeadlessAnswers(true); }
  } answers;
  for (const UInt16 modifiers : {UInt16(0), UInt16(cmdKey)}) {
    SCOPED_TRACE(modifiers);
    if (modifiers == 0) session->Key(kEscapeCharCode, kEscapeKeyCode);
    else session->Key('.', 0x2F, modifiers);
    session->Key('x', 0x07);
    session->Key(kReturn, kReturnKey);
    EXPECT_EQ(app->RunModalPrompt(kJMNoDifferenceLayout, nullptr, 0), kPromptOK);
    EventRecord next{};
    EXPECT_TRUE(EventAvail(keyDownMask, &next) && (next.message & charCodeMask) == 'x') << "the key answered the alert";
    FlushEvents(everyEvent, 0);
  }
}

// A choice nobody can answer any more (the terminal went) ends as its
// cancel button, whatever the answers it waits for.
TEST_F(RecoveryControllerTest, NobodyToAnswerEndsAChoiceAsItsCancelButton) {
  SetDialogHeadlessAnswers(false);
  SetAnswererGone(true);
  const SInt32 choices[] = {1, 2, 3};
  const SInt32 answer = RunChoiceDialog(kJMOldSnapshotDialog, nullptr, 0, app, choices, 3);
  SetAnswererGone(false);
  SetDialogHeadlessAnswers(true);
  EXPECT_EQ(answer, 3) << "Cancel, never Restore";
}

// The preview's disk tool of the tests below: its attach reports the
// preview's volume at once, as the program's volume-mounted handler would.
class ReportingTool : public enginetest::ScriptedTool {
 public:
  using ScriptedTool::ScriptedTool;
  OSErr Attach(const std::string& path, int* diskNumber) override {
    const OSErr err = ScriptedTool::Attach(path, diskNumber);
    if (err == noErr) JMBroker::Get()->SetPreviewVRefNum(enginetest::kPreviewVolume);
    return err;
  }
};

// An eject of the preview that keeps failing (the quiet tries, then the
// question answered Cancel): DiscardPreview and EndPreview answer -60 and
// keep the image, its store, the overlay and the operation bracket; once
// the eject goes through, each lets them go.
TEST_F(RecoveryControllerTest, AFailedUnmountKeepsThePreview) {
  testsupport::DrivenClock clock;  // the waits between tries pass at once
  std::vector<std::string> calls;
  ReportingTool tool(&calls);
  for (const bool discard : {true, false}) {
    SCOPED_TRACE(discard ? "DiscardPreview" : "EndPreview");
    broker->BeginOperation();
    broker->NewVirtualRebuild(nullptr);
    ASSERT_EQ(broker->CreatePreviewImage("rdisk9s2", 512), noErr);
    ASSERT_EQ(broker->MountPreview(), noErr);
    ASSERT_TRUE(broker->IsPreviewShown());
    auto end = [&] { return discard ? broker->DiscardPreview() : broker->EndPreview(false, true); };
    tool.ejectResults.assign(6, OSErr(-1));
    EXPECT_EQ(end(), -60);
    EXPECT_TRUE(tool.mounted);
    EXPECT_TRUE(broker->IsPreviewPresent());
    EXPECT_NE(broker->GetVirtualRebuild(), nullptr);
    EXPECT_TRUE(broker->IsPreviewShown());
    EXPECT_TRUE(IsOperationBusy());

    EXPECT_EQ(end(), noErr);
    EXPECT_FALSE(tool.mounted);
    EXPECT_FALSE(broker->IsPreviewPresent());
    EXPECT_EQ(broker->GetVirtualRebuild(), nullptr);
    EXPECT_FALSE(broker->IsPreviewShown());
    EXPECT_EQ(IsOperationBusy(), discard) << "only the end of the preview closes the bracket";
    if (IsOperationBusy()) broker->EndOperation();
  }
}

}  // namespace

// The main window on a terminal, zoomed as the front end zooms it when it
// opens and again when the terminal's size changes: at 120 x 40 the disk
// page shows every row of four disks' eight volumes; back at 80 x 24 the
// screen is as it was drawn there before.
TEST_F(RecoveryControllerTest, TheMainWindowTakesTheTerminalAtEachSize) {
  const std::string hdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";
  struct Detach {
    std::string hdiutil;
    std::vector<std::string> disks;
    ~Detach() {
      for (const std::string& disk : disks) testsupport::Run({hdiutil, "detach", disk});
    }
  } detach{hdiutil, {}};
  session->SetScreens({terminal::TerminalScreen(80, 24)});
  for (const char* name : {"/one.img", "/two.img", "/three.img"}) {
    const std::string copy = dir.path() + name;
    std::filesystem::copy_file(sample, copy);
    const testsupport::RunResult attached = testsupport::Run({hdiutil, "attach", "-nomount", copy});
    ASSERT_EQ(attached.exitCode, 0) << attached.err;
    detach.disks.push_back(attached.out.substr(5, attached.out.find_first_of(" \t\n") - 5));
  }
  broker->GetRegistry().MarkStale();  // disks attached without a mount announce nothing
  ASSERT_TRUE(StepsUntilRows(app, window, 8));
  window->DoSetZoom(true);
  session->RunUntilIdle();
  // What the terminal shows: the volume rows' names, top to bottom.
  auto compose = [&](int columns, int rows, std::string* text) {
    terminal::TerminalFrame shown;
    terminal::ComposeScreen(columns, rows, &shown);
    int names = 0;
    text->clear();
    for (int row = 0; row < shown.rows; ++row) {
      std::string line;
      for (int col = 0; col < shown.columns; ++col) {
        const char32_t g = shown.at(col, row).glyph;
        line += g < 0x80 && g >= 0x20 ? char(g) : '#';
      }
      names += line.find("Sample HFS") != std::string::npos ? 1 : 0;
      *text += line + "\n";
    }
    return names;
  };
  auto resize = [&](int columns, int rows) {
    const Boolean zoomed = window->IsInStandardState();
    session->SetScreens({terminal::TerminalScreen(columns, rows)});
    window->ScreenChanged(zoomed);
    session->RunUntilIdle();
  };
  std::string small, large, again;
  const int shownSmall = compose(80, 24, &small);
  EXPECT_LT(shownSmall, 8) << small;
  resize(120, 40);
  EXPECT_EQ(compose(120, 40, &large), 8) << large;
  EXPECT_EQ(uitest::StaleAgainstFreshDraw(window), "");
  resize(80, 24);
  EXPECT_EQ(compose(80, 24, &again), shownSmall) << again;
  EXPECT_EQ(uitest::StaleAgainstFreshDraw(window), "");
  // The rows as before (the scroll bar beside them may differ: it takes
  // the rows' count only once the table's frame changes).
  auto rowsOf = [](const std::string& text) {
    std::string rows;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      rows += text.substr(at, 70) + "\n";
      at = end + 1;
    }
    return rows;
  };
  EXPECT_EQ(rowsOf(again), rowsOf(small));
}
