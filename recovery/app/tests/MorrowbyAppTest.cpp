// The application object, its preferences, the preferences window and the
// overlay in a headless session of the class library, with the program's
// resources as the program has them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "appframework/QelPreferences.h"
#include "foundation/ui/ZBusyCursor.h"
#include "platform/events/AppleEvents.h"
#include "platform/events/Mouse.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/resources/ResourceManager.h"
#include "platform/system/SystemActions.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/Windows.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "recovery/app/JMBroker.h"
#include "recovery/app/JMMainWindow.h"
#include "recovery/app/JMOverlayWindow.h"
#include "recovery/app/JMPreferencesWindow.h"
#include "recovery/app/MorrowbyApp.h"
#include "recovery/app/MorrowbyPrefs.h"
#include "recovery/app/tests/RecoveryTestSupport.h"
#include "recovery/engine/JmScavenge.h"
#include "tests/fixtures/TestSupport.h"

namespace {

std::vector<UInt8> StoredPref(const FSSpec& spec) {
  const SInt16 saved = CurResFile();
  const SInt16 file = FSpOpenResFile(&spec, fsRdPerm);
  std::vector<UInt8> bytes;
  if (file > 0) {
    if (Handle h = Get1Resource(kMorrowbyPrefsType, kMorrowbyPrefsID)) bytes.assign(*h, *h + GetHandleSize(h));
    CloseResFile(file);
  }
  UseResFile(saved);
  return bytes;
}

void StorePref(const FSSpec& spec, const std::vector<UInt8>& bytes) {
  const SInt16 saved = CurResFile();
  FSpCreateResFile(&spec, kSuitePrefsCreator, kSuitePrefsFileType, 0);
  const SInt16 file = FSpOpenResFile(&spec, fsRdWrPerm);
  ASSERT_GT(file, 0);
  UseResFile(file);
  if (Handle old = Get1Resource(kMorrowbyPrefsType, kMorrowbyPrefsID)) {
    RemoveResource(old);
    DisposeHandle(old);  // no longer the file's: ours to free
  }
  Handle h = NewHandle(Size(bytes.size()));
  if (!bytes.empty()) BlockMoveData(bytes.data(), *h, Size(bytes.size()));
  AddResource(h, kMorrowbyPrefsType, kMorrowbyPrefsID, reinterpret_cast<ConstStr255Param>("\0"));
  CloseResFile(file);
  UseResFile(saved);
}

class RecoveryPreferences : public ::testing::Test {
 protected:
  void SetUp() override { fSession.UseResources(recoverytest::ProgramResourceText()); }
  void TearDown() override { CloseMorrowbyPreferences(); }
  static FSSpec FileSpec() {
    EXPECT_EQ(OpenMorrowbyPreferences(), noErr);
    FSSpec spec{};
    if (gMorrowbyPrefs) gMorrowbyPrefs->GetFileSpec(&spec);
    CloseMorrowbyPreferences();
    return spec;
  }
  testsupport::ScopedPlatformRoot fRoot;
  uitest::Session fSession;
};

const std::vector<UInt8> kDefault = {0x01, 0x90, 0x00, 0x01};

TEST_F(RecoveryPreferences, TheDefaultUntilSavedThenTheStoredFlags) {
  ASSERT_EQ(OpenMorrowbyPreferences(), noErr);
  EXPECT_FALSE(PrefScanPastRecordCount());
  EXPECT_TRUE(PrefShowOverlay());
  FSSpec spec{};
  gMorrowbyPrefs->GetFileSpec(&spec);
  gMorrowbyPrefs->SetScanPastRecordCount(true);
  CloseMorrowbyPreferences();  // saves
  EXPECT_EQ(StoredPref(spec), (std::vector<UInt8>{0x01, 0x90, 0x01, 0x01}));
  ASSERT_EQ(OpenMorrowbyPreferences(), noErr);
  EXPECT_TRUE(PrefScanPastRecordCount());
}

TEST_F(RecoveryPreferences, StaleItemsAreRewritten) {
  const FSSpec spec = FileSpec();
  struct Case {
    const char* what;
    std::vector<UInt8> stored;
    std::vector<UInt8> after;
  } cases[] = {
      {"version 399", {0x01, 0x8F, 0x01, 0x00}, kDefault},
      {"shorter than four bytes", {0x01, 0x90, 0x01}, kDefault},
      {"empty", {}, kDefault},
      {"version 400 stays", {0x01, 0x90, 0x01, 0x00}, {0x01, 0x90, 0x01, 0x00}},
      {"a later version stays (written back as 400)", {0x01, 0xF4, 0x00, 0x00}, {0x01, 0x90, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    StorePref(spec, c.stored);
    ASSERT_EQ(OpenMorrowbyPreferences(), noErr) << c.what;
    EXPECT_TRUE(gMorrowbyPrefs->IsCurrent()) << c.what;
    CloseMorrowbyPreferences();
    EXPECT_EQ(StoredPref(spec), c.after) << c.what;
  }
}

TEST_F(RecoveryPreferences, WithoutPreferencesBothFlagsAreOff) {
  ASSERT_EQ(gMorrowbyPrefs, nullptr);
  EXPECT_FALSE(PrefScanPastRecordCount());
  EXPECT_FALSE(PrefShowOverlay());
}

class RecoveryApp : public ::testing::Test {
 protected:
  void SetUp() override {
    fSession.UseResources(recoverytest::ProgramResourceText());
    app = fSession.MakeApplication<MorrowbyApp>();
    broker = app->GetBroker();
  }
  void TearDown() override { ResetGestaltTable(); }

  JMPreferencesWindow* PreferencesWindow() const {
    for (LCommander* c : app->GetSubCommanderList())
      if (auto* w = dynamic_cast<JMPreferencesWindow*>(c)) return w;
    return nullptr;
  }
  // Opens the preferences window, sets "do not show the overlay", answers.
  void ChoosePreference(bool hideOverlay, bool ok) {
    broker->OpenPreferencesWindow();
    JMPreferencesWindow* window = PreferencesWindow();
    ASSERT_NE(window, nullptr);
    auto* box = dynamic_cast<LControl*>(window->FindPaneByID(JMPreferencesWindow::kHideOverlayPane));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetValue(), PrefShowOverlay() ? 0 : 1) << "the box shows the stored flag";
    box->SetValue(hideOverlay ? 1 : 0);
    if (ok)
      window->OnOK();
    else
      window->OnCancel();
    fSession.RunUntilIdle();
    EXPECT_EQ(PreferencesWindow(), nullptr);
  }

  testsupport::ScopedPlatformRoot fRoot;
  uitest::Session fSession;
  MorrowbyApp* app = nullptr;
  JMBroker* broker = nullptr;
};

TEST_F(RecoveryApp, InstallsItselfAsTheEnginesHost) {
  EXPECT_EQ(GetRecoveryHost().program, static_cast<RecoveryProgram*>(app));
  EXPECT_EQ(GetRecoveryHost().controller, static_cast<RecoveryController*>(broker));
  EXPECT_EQ(GetRecoveryHost().disks, static_cast<RecoveryDiskList*>(&broker->GetRegistry()));
}

// The start-up hook runs once: called again (as by a second open-application
// event) it opens no second main window and keeps the first.
TEST_F(RecoveryApp, ASecondStartUpOpensNothing) {
  auto mainWindows = [&] {
    size_t n = 0;
    for (LCommander* c : app->GetSubCommanderList()) n += dynamic_cast<JMMainWindow*>(c) != nullptr;
    return n;
  };
  app->OnInitialize();
  JMMainWindow* first = broker->GetMainWindow();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(mainWindows(), 1u);
  app->OnInitialize();
  AppleEvent event, reply;
  AEInitializeDesc(&reply);
  ASSERT_EQ(AECreateAppleEvent(FourCC("aevt"), FourCC("oapp"), nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                               &event),
            noErr);
  app->HandleAppleEvent(event, reply, kJMOpenApplicationEvent);
  AEDisposeDesc(&event);
  AEDisposeDesc(&reply);
  fSession.RunUntilIdle();
  EXPECT_EQ(broker->GetMainWindow(), first);
  EXPECT_EQ(mainWindows(), 1u);
}

// While work holds the busy cursor (as a scan does), mouse moves turn it one
// frame at a time; over a button that takes clicks the arrow-like live
// cursor shows, as the start-up installed the toolkit's live-content test;
// once the work ends, moves choose the cursor as usual again.
TEST_F(RecoveryApp, MouseMovesTurnTheBusyCursorButNotOverLiveButtons) {
  app->OnInitialize();
  fSession.RunUntilIdle();
  JMMainWindow* window = broker->GetMainWindow();
  ASSERT_NE(window, nullptr);
  auto* scan = dynamic_cast<LControl*>(window->FindPaneByID(30));
  LPane* caption = window->FindPaneByID(100);
  ASSERT_TRUE(scan != nullptr && caption != nullptr);
  scan->Enable();  // as when a disk is selected
  Rect content;
  window->GetGlobalBounds(content);
  auto middle = [&](LPane* pane) {
    Rect frame;
    pane->CalcPortFrameRect(frame);
    return Point{SInt16(content.top + (frame.top + frame.bottom) / 2),
                 SInt16(content.left + (frame.left + frame.right) / 2)};
  };
  // The cursor's 'CURS' ID after the mouse moved to `where`.
  auto moveTo = [&](Point where) {
    SetGlobalMousePosition(where);
    EventRecord event{};
    event.what = osEvt;
    event.message = UInt32(mouseMovedMessage) << 24;
    event.where = where;
    app->AdjustCursor(event);
    return ShownCursorResourceID();
  };
  {
    ZBusyCursor busy(kJMScanCursorID, true, JmScavenge::kCursorFrameTicks);
    fSession.AdvanceTicks(ZBusyCursor::kStartDelay);
    std::vector<SInt32> frames;
    for (int i = 0; i < 5; ++i) {
      frames.push_back(moveTo(middle(caption)));
      fSession.AdvanceTicks(JmScavenge::kCursorFrameTicks);
    }
    // The watch of 'acur' 22800: its four hands, then the first again.
    EXPECT_EQ(frames, (std::vector<SInt32>{22801, 22802, 22803, 22804, 22801}));
    EXPECT_EQ(moveTo(middle(scan)), ZBusyCursorBase::kLiveCursorID);
    scan->Disable();
    fSession.AdvanceTicks(JmScavenge::kCursorFrameTicks);
    EXPECT_EQ(moveTo(middle(scan)), 22802) << "a disabled button takes no click";
  }
  fSession.AdvanceTicks(JmScavenge::kCursorFrameTicks);
  EXPECT_EQ(moveTo(middle(caption)), kNoCursorID) << "the arrow once the work is done";
}

TEST_F(RecoveryApp, SwitchingTheOverlayKeepsThePreviewKnown) {
  ASSERT_NE(gMorrowbyPrefs, nullptr);
  ASSERT_TRUE(PrefShowOverlay());
  broker->ShowOverlay();  // the preview was mounted
  ASSERT_TRUE(broker->IsPreviewShown());
  ASSERT_TRUE(broker->IsOverlayVisible());
  WindowAttributes attributes = 0;
  ASSERT_EQ(GetWindowAttributes(broker->GetOverlay()->GetWindow(), &attributes), noErr);
  EXPECT_NE(attributes & kWindowIgnoreClicksAttribute, 0u) << "click-through";

  ChoosePreference(true, true);
  EXPECT_FALSE(PrefShowOverlay());
  EXPECT_FALSE(broker->IsOverlayVisible());
  EXPECT_TRUE(broker->IsPreviewShown()) << "hiding the overlay does not forget the preview";

  ChoosePreference(false, false);  // Cancel changes nothing
  EXPECT_FALSE(PrefShowOverlay());
  EXPECT_FALSE(broker->IsOverlayVisible());

  ChoosePreference(false, true);
  EXPECT_TRUE(PrefShowOverlay());
  EXPECT_TRUE(broker->IsOverlayVisible()) << "switched on again, the overlay shows over the preview";

  broker->HideOverlay();  // the preview went
  EXPECT_FALSE(broker->IsPreviewShown());
  EXPECT_FALSE(broker->IsOverlayVisible());
}

// The return window is offered on suspend while the preview is shown (also
// with the overlay switched off) and goes when the program is activated.
TEST_F(RecoveryApp, SuspendWithThePreviewShownOffersTheWayBack) {
  broker->ShowOverlay();
  ChoosePreference(true, true);  // the overlay off; the preview stays
  ASSERT_TRUE(broker->IsPreviewShown());
  fSession.Suspend();
  fSession.Resume();  // the activation that closes the window
  const auto drawn = uitest::Session::DrawLogOf([&] { fSession.RunUntilIdle(); });
  bool invitation = false;
  for (const DrawLogEntry& e : drawn)
    if (e.text.find("The preview of the rebuilt volume stays mounted") != std::string::npos) invitation = true;
  EXPECT_TRUE(invitation) << "the return window was shown";
  // Back from the window's loop: nothing of it is left.
  for (WindowRef w = GetWindowList(); w != nullptr; w = GetNextWindow(w)) {
    WindowClass windowClass = 0;
    (void)GetWindowClass(w, &windowClass);
    EXPECT_NE(windowClass, WindowClass(kUtilityWindowClass));
  }
}

// Suspended with the preview shown, then the terminal goes: the return
// window does not wait for an activation that cannot come.
TEST_F(RecoveryApp, TheWayBackEndsWhenNobodyIsLeft) {
  broker->ShowOverlay();
  ASSERT_TRUE(broker->IsPreviewShown());
  SetAnswererGone(true);
  fSession.Suspend();
  fSession.RunUntilIdle();
  SetAnswererGone(false);
  for (WindowRef w = GetWindowList(); w != nullptr; w = GetNextWindow(w)) {
    WindowClass windowClass = 0;
    (void)GetWindowClass(w, &windowClass);
    EXPECT_NE(windowClass, WindowClass(kUtilityWindowClass));
  }
}

TEST_F(RecoveryApp, WithoutAPreviewThePreferencesShowNoOverlay) {
  ChoosePreference(false, true);
  EXPECT_FALSE(broker->IsOverlayVisible());
  EXPECT_EQ(broker->GetOverlay(), nullptr);
}

TEST(RecoveryOverlay, AnOlderSystemGivesAnOverlayThatTakesClicks) {
  uitest::Session session;
  session.UseResources(recoverytest::ProgramResourceText());
  SetGestaltValue(FourCC("sysv"), 0x1010);
  JMOverlayWindow overlay;
  overlay.Hide();  // nothing drawn yet: nothing happens
  EXPECT_EQ(overlay.GetWindow(), nullptr);
  overlay.Show();
  ASSERT_NE(overlay.GetWindow(), nullptr);
  WindowAttributes attributes = 0;
  ASSERT_EQ(GetWindowAttributes(overlay.GetWindow(), &attributes), noErr);
  EXPECT_EQ(attributes & kWindowIgnoreClicksAttribute, 0u);
  ResetGestaltTable();
}

// Each road leaves one restart line in the system's action log; the machine
// keeps running.
TEST(RecoveryRestart, EachRoadLeavesOneRestartLine) {
  testsupport::ScopedPlatformRoot root;
  auto restartLines = [] {
    size_t n = 0;
    for (const std::string& line : ReadSystemActionLog())
      if (line.find("restart") != std::string::npos || line.find("Restart") != std::string::npos) ++n;
    return n;
  };
  ASSERT_EQ(restartLines(), 0u);
  RestartMachine(0);  // the restart event to the system process
  EXPECT_EQ(restartLines(), 1u);
  if (geteuid() == 0) {
    RestartMachine(1);  // as root: the platform's restart, directly
    EXPECT_EQ(restartLines(), 2u);
  }
}

}  // namespace
