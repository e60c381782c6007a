// The application object in a headless session of the class library with
// the program's resources: the Help item's text, the question a quit asks
// while wipes wait, the volume list rebuilt on a resume while the chooser
// is in front, Tab from the chooser's list to its buttons, the progress
// window's kept place and the icon families; and the wipe right as a user
// who is not root asks for it.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ui/ZBusyCursor.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/system/AdminPolicy.h"
#include "platform/system/Authorization.h"
#include "platform/toolbox/PlatformRoot.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LMenuBar.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/ZLiveContent.h"
#include "ui/ZStDialogHandler.h"
#include "wipe/app/YBApplication.h"
#include "wipe/app/YBPatternDlog.h"
#include "wipe/app/YBSelectVolume.h"
#include "wipe/app/YBWindows.h"
#include "wipe/app/tests/KeyFocusSupport.h"
#include "wipe/model/YBAppState.h"
#include "wipe/model/YBDeferTasks.h"
#include "wipe/model/YBObject.h"
#include "wipe/model/YBPrefs.h"

namespace {

// The program's resources as the program compiles them, and a layout of
// the progress window with a fixed frame (variant 1).
std::string ProgramResourceText() {
  std::string text = testsupport::ProgramResourceText("wipe");
  text += R"(
resource 'WIND' 140 { bounds { 112, 120, 256, 600 } procID 1 visible false goAway false refCon 0 title "" }
resource 'PPob' 140 "Fixed progress" {
    object 'PWin' base 'Zdlg' { windID 140 layer 0 extra { int8 0 int8 0 int32 0 int32 5 } }
    begin
        object 'push' { paneID 5 width 80 height 16 left 384 top 112 valueMessage 901 title "Cancel" }
    end
}
)";
  return text;
}

std::vector<UInt8> PascalBytes(const std::string& s) {
  std::vector<UInt8> p(1, UInt8(s.size()));
  p.insert(p.end(), s.begin(), s.end());
  return p;
}

std::string Text(ConstStr255Param s) { return std::string(s + 1, s + 1 + s[0]); }

class WipeApp : public ::testing::Test {
 protected:
  void SetUp() override {
    fSession.UseResources(ProgramResourceText());
    app = fSession.MakeApplication<YBApplication>();
    state = YBAppState::Current();
    ASSERT_NE(state, nullptr);
  }

  testsupport::ScopedPlatformRoot fRoot;
  uitest::Session fSession;
  YBApplication* app = nullptr;
  YBAppState* state = nullptr;
};

// From start-up on, the busy cursor asks what a click still reaches: the
// arrow shows over the progress window's Stop while a wipe turns it.
TEST_F(WipeApp, StartUpTellsTheBusyCursorWhatAClickStillReaches) {
  const BusyCursorContentHitProc before = ZBusyCursor::SetContentHitCallback(nullptr);
  app->OnInitialize();
  EXPECT_EQ(ZBusyCursor::SetContentHitCallback(before), &IsLiveContentAt);
}

TEST_F(WipeApp, TheHelpItemTakesItsTextFromTheProgramsList) {
  app->MakeMenuBar();
  LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
  ASSERT_NE(bar, nullptr);
  LMenu* help = bar->FetchMenu(130);
  ASSERT_NE(help, nullptr);
  const SInt16 item = help->IndexFromCommand(kYBHelpCommand);
  ASSERT_GT(item, 0);
  Str255 text;
  GetMenuItemText(help->GetMacMenuH(), MenuItemIndex(item), text);
  EXPECT_EQ(Text(text), "Halvik Secure Wipe Help");
}

TEST_F(WipeApp, AQuitAsksWhileWipesWaitAndStaysWhenTheUserSaysSo) {
  std::vector<std::string> shown;
  SetModalDialogShownHook([&shown](DialogRef d) { shown.push_back(DialogText(d)); });
  EXPECT_TRUE(app->AttemptQuitSelf(FourCC("ask "))) << "nothing waits: no question";
  const auto a = PascalBytes("a");
  YBFile file(nullptr, a.data(), kRootFolderID);
  new YBDeferWipeAll(&file, false, "");
  EXPECT_TRUE(app->AttemptQuitSelf(0)) << "only 'ask ' asks";
  EXPECT_TRUE(shown.empty());
  // Unanswered, the question takes its default: stay.
  EXPECT_FALSE(app->AttemptQuitSelf(FourCC("ask ")));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("have not run yet"), std::string::npos) << shown[0];
  // A quit event hears the user stayed; the program goes on.
  AppleEvent event, reply;
  AEInitializeDesc(&event);
  AEInitializeDesc(&reply);
  OSStatus answered = noErr;
  try {
    app->HandleAppleEvent(event, reply, kYBQuitEvent);
  } catch (const ToolboxException& e) {
    answered = e.GetErrorCode();
  }
  EXPECT_EQ(answered, userCanceledErr);
  EXPECT_NE(app->GetState(), LApplication::programState_Quitting);
  EXPECT_EQ(file.GetPendingTask() != nullptr, true) << "the waiting wipe is still queued";
  file.CancelPendingWipe();
  SetModalDialogShownHook(nullptr);
}

TEST_F(WipeApp, AResumeRebuildsTheVolumeListOnlyWhileTheChooserIsInFront) {
  int rebuilds = 0;
  state->SetRefreshDiskListHook([&rebuilds] { ++rebuilds; });
  const EventRecord resume{osEvt, UInt32(suspendResumeMessage) << 24 | resumeFlag, 0, {0, 0}, 0};
  const EventRecord suspend{osEvt, UInt32(suspendResumeMessage) << 24, 0, {0, 0}, 0};
  const EventRecord key{keyDown, 'a', 0, {0, 0}, 0};
  struct Case {
    const char* what;
    UInt32 front;
    EventRecord event;
    int rebuilds;
  } cases[] = {
      {"resume, chooser in front", kFrontListDisks, resume, 1},
      {"resume, nothing in front", kFrontListNone, resume, 0},
      {"resume, device dialog in front", kFrontListDevices, resume, 0},
      {"suspend, chooser in front", kFrontListDisks, suspend, 0},
      {"a key, chooser in front", kFrontListDisks, key, 0},
  };
  DiskEventAttachment attachment;
  for (const Case& c : cases) {
    rebuilds = 0;
    state->SetFrontListKind(c.front);
    EventRecord event = c.event;
    EXPECT_TRUE(attachment.Execute(msg_Event, &event)) << c.what << ": the event goes on";
    EXPECT_EQ(rebuilds, c.rebuilds) << c.what;
  }
  state->SetFrontListKind(kFrontListNone);
}

TEST_F(WipeApp, TheProgressWindowOpensWhereItWasLeftUnlessItsFrameIsFixed) {
  ASSERT_EQ(state->Init(app), noErr);
  const auto a = PascalBytes("a");
  YBFile file(nullptr, a.data(), kRootFolderID);
  const Rect moved{200, 300, 344, 780};
  {
    WipeProgress* progress = nullptr;
    ASSERT_EQ(MakeProgressWindow(&file, false, &progress), noErr);
    static_cast<YBWipeProgress*>(progress)->GetWindow()->DoSetBounds(moved);
    delete progress;  // closes the window
  }
  UInt8 block[kMaxWindowStateSize] = {};
  Size size = 0;
  ASSERT_TRUE(state->GetPrefs()->ReadData(kWindowStatePrefType, kYBProgressLayoutID, block, sizeof block, &size));
  EXPECT_EQ(size, Size(kWindowStateRectSize));
  {
    WipeProgress* progress = nullptr;
    ASSERT_EQ(MakeProgressWindow(&file, false, &progress), noErr);
    Rect bounds{};
    static_cast<YBWipeProgress*>(progress)->GetWindow()->GetGlobalBounds(bounds);
    EXPECT_EQ(bounds.top, moved.top);
    EXPECT_EQ(bounds.left, moved.left);
    delete progress;
  }
  // A fixed frame keeps no place.
  auto* fixed = dynamic_cast<YBProgressWindow*>(LWindow::CreateWindow(140, app));
  ASSERT_NE(fixed, nullptr);
  fixed->DoSetBounds(moved);
  fixed->StoreWindowState();
  delete fixed;
  EXPECT_FALSE(state->GetPrefs()->ReadData(kWindowStatePrefType, 140, block, sizeof block, &size));
}

// The line under the bar tells the pass, the bytes written and the share
// done, written again at most every 20 ticks; a volume's wipe shows no item
// count. A wipe that was stopped is said in the main window.
TEST_F(WipeApp, TheProgressLineMovesAndAStopSaysWhatWasWiped) {
  ASSERT_EQ(state->Init(app), noErr);
  app->StartUp();
  auto* main = dynamic_cast<YBWindow*>(static_cast<LWindow*>(state->GetMainWindow()));
  ASSERT_NE(main, nullptr);
  const auto name = PascalBytes("Work");
  YBDisk disk(nullptr, name.data(), nullptr);
  WipeProgress* progress = nullptr;
  ASSERT_EQ(MakeProgressWindow(&disk, false, &progress), noErr);
  YBProgressWindow* window = static_cast<YBWipeProgress*>(progress)->GetWindow();
  auto shown = [](LPane* pane) {
    Str255 text;
    pane->GetDescriptor(text);
    return Text(text);
  };
  LPane* line = window->FindPaneByID(kYBProgressStatusPane);
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(window->FindPaneByID(kYBProgressItemCountPane)->IsVisible());

  ASSERT_EQ(progress->SetMaximum(1000), noErr);
  progress->SetPass(2, 3);
  progress->AddBytes(3 << 20);
  ASSERT_EQ(progress->AdvanceBy(450), noErr);
  fSession.AdvanceTicks(kYBStatusInterval);
  ASSERT_EQ(progress->Check(), noErr);
  EXPECT_EQ(shown(line), "Pass 2 of 3   3 MB written   45% done");
  // Within the interval the line waits; after it, it follows.
  progress->AddBytes(1 << 20);
  ASSERT_EQ(progress->AdvanceBy(50), noErr);
  EXPECT_EQ(shown(line), "Pass 2 of 3   3 MB written   45% done");
  fSession.AdvanceTicks(kYBStatusInterval);
  ASSERT_EQ(progress->Check(), noErr);
  EXPECT_EQ(shown(line), "Pass 2 of 3   4 MB written   50% done");

  ReportWipeStopped(&disk, *progress);
  EXPECT_EQ(shown(main->FindPaneByID(kYBMainNotePane)),
            "Stopped: the wipe of \xD2Work\xD3 ended in pass 2 of 3, after 4 MB were written (50% of the wipe).");
  delete progress;
}

// The command keys come from the layouts; the pattern editor's saved state
// carries its mode after the rectangle.
TEST_F(WipeApp, DialogsTakeTheirCommandKeysFromTheirLayouts) {
  ASSERT_EQ(state->Init(app), noErr);
  for (ResIDT layout : {kYBChooseWholeVolumeID, kYBChooseFreeSpaceID}) {
    auto* chooser = dynamic_cast<YBSelectVolume*>(LWindow::CreateWindow(layout, app));
    ASSERT_NE(chooser, nullptr) << layout;
    EXPECT_EQ(chooser->GetEjectKey(), 'e') << layout;
    delete chooser;
  }
  auto* editor = dynamic_cast<YBPatternDlog*>(LWindow::CreateWindow(kYBPatternDialogID, app));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetTextKey(), 't');
  EXPECT_EQ(editor->GetHexKey(), 'h');
  UInt8 block[kMaxWindowStateSize] = {};
  Size size = 0;
  for (bool hex : {true, false}) {
    editor->SetHexMode(hex);
    editor->StoreWindowState();
    ASSERT_TRUE(state->GetPrefs()->ReadData(kWindowStatePrefType, kYBPatternDialogID, block, sizeof block, &size));
    EXPECT_EQ(size, 10);
    EXPECT_EQ(block[8], hex ? 1 : 0);
  }
  delete editor;
}

// The volume list gives the keys on: from it, Tab walks the buttons it
// leaves enabled, the focused title shows in reverse video, and Space
// presses the button that has it.
TEST_F(WipeApp, TabTakesTheKeysFromTheVolumeListToTheChoosersButtons) {
  ASSERT_EQ(state->Init(app), noErr);
  for (ResIDT layout : {kYBChooseWholeVolumeID, kYBChooseFreeSpaceID}) {
    SCOPED_TRACE(layout);
    // Under the handler the chooser runs with, which takes OK's message.
    ZStDialogHandler handler(layout, app);
    auto* chooser = dynamic_cast<YBSelectVolume*>(handler.GetDialog());
    ASSERT_NE(chooser, nullptr);
    chooser->Activate();
    auto* list = dynamic_cast<YBSelectVolList*>(chooser->FindPaneByID(kYBChooserListPane));
    ASSERT_NE(list, nullptr);
    LCommander::SwitchTarget(list);
    // As the chooser sets them for an ejectable volume that may be wiped.
    YBVolumeFacts facts;
    facts.ejectable = true;
    const YBChooserButtons buttons = ChooserButtonsFor(&facts);
    SetPaneEnabled(chooser->FindPaneByID(kYBChooserOKPane), buttons.ok);
    SetPaneEnabled(chooser->FindPaneByID(kYBChooserEjectPane), buttons.eject);
    auto reversed = [&](const std::string& title) { return keyfocus::Reversed(chooser, 224, title); };
    EXPECT_FALSE(reversed("OK"));
    const PaneIDT walk[] = {kYBChooserEjectPane, kYBChooserOKPane, 2};
    for (PaneIDT id : walk) {
      keyfocus::Press(kTabCharCode);
      EXPECT_EQ(keyfocus::Focused(chooser), id);
    }
    EXPECT_TRUE(reversed("Cancel"));
    EXPECT_FALSE(reversed("OK"));
    // On round to the list, which takes the arrows again.
    keyfocus::Press(kTabCharCode);
    EXPECT_EQ(keyfocus::Focused(chooser), 0);
    EXPECT_EQ(LCommander::GetTarget(), list);
    // A volume that cannot be ejected: Shift-Tab passes Eject by.
    SetPaneEnabled(chooser->FindPaneByID(kYBChooserEjectPane), false);
    keyfocus::Press(kTabCharCode, shiftKey);
    keyfocus::Press(kTabCharCode, shiftKey);
    EXPECT_EQ(keyfocus::Focused(chooser), kYBChooserOKPane);
    EXPECT_TRUE(reversed("OK"));
    keyfocus::Press(kTabCharCode, shiftKey);
    EXPECT_EQ(keyfocus::Focused(chooser), 0);

    keyfocus::Press(kTabCharCode);
    uitest::SpyListener heard;
    dynamic_cast<LBroadcaster*>(chooser->FindPaneByID(kYBChooserOKPane))->AddListener(&heard);
    keyfocus::Press(kSpaceCharCode);
    EXPECT_EQ(heard.Messages(), std::vector<MessageT>{900});
    LCommander::SwitchTarget(nullptr);
  }
}

TEST_F(WipeApp, TheNineIconFamiliesAreRegisteredFromTheBundle) {
  // The program's .icns files where the main bundle's resources are: beside
  // the executable.
  const std::string resources = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  std::vector<std::string> copied;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(HALVIK_SOURCE_DIR) + "/resources/wipe/icons")) {
    if (entry.path().extension() != ".icns") continue;
    copied.push_back(resources + "/" + entry.path().filename().string());
    std::filesystem::copy_file(entry.path(), copied.back(), std::filesystem::copy_options::overwrite_existing);
  }
  EXPECT_EQ(copied.size(), 9u);
  RegisterWipeIcons();
  for (const std::string& file : copied) std::filesystem::remove(file);
  for (const OSType type : {FourCC("SysD"), FourCC("AppD"), FourCC("WFil"), FourCC("WDsk"), FourCC("WFre"),
                            FourCC("Note"), FourCC("Nerd"), FourCC("WFol"), FourCC("WFoF")}) {
    IconRef icon = nullptr;
    EXPECT_EQ(GetIconRef(0, kYBCreator, type, &icon), noErr) << type;
    if (icon != nullptr) {
      EXPECT_TRUE(IsValidIconRef(icon)) << type;
      ReleaseIconRef(icon);
    }
  }
}

// What CheckWipeAuthorization answers a user who is not root (nobody, in a
// child process), under a policy; -1 when the child could not be that user,
// -2 when it left an authorization reference behind.
int AuthorizationAsNobody(const std::string& policy) {
  const std::string file = PlatformPath(kSystemPolicyPath);
  testsupport::WriteFile(file, policy);
  ::chmod(file.c_str(), 0644);
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(255);
    const OSStatus status = CheckWipeAuthorization();
    if (LiveAuthorizationCount() != 0) ::_exit(254);
    ::_exit(status == noErr ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  switch (WEXITSTATUS(status)) {
    case 255: return -1;
    case 254: return -2;
    default: return WEXITSTATUS(status);
  }
}

TEST(WipeRight, AnAdministratorIsNotAskedAnyOtherUserIsAndTheAnswerIsKeptNowhere) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "becoming another user takes root";
  testsupport::ScopedPlatformRoot root;
  ::chmod(root.path().c_str(), 0755);
  root.MakeDir("/etc/halvik");
  const group* nogroup = ::getgrgid(::getpwnam("nobody") ? ::getpwnam("nobody")->pw_gid : 0);
  ASSERT_NE(nogroup, nullptr);
  const std::string admins = std::string("admin-group ") + nogroup->gr_name + "\n";
  struct Case {
    const char* what;
    std::string policy;
    int answer;  // 0 granted, 1 refused
  } cases[] = {
      // Asking would be refused: the administrator was not asked.
      {"in the admin group, the right given to no one", admins, 0},
      {"not an administrator, the right given to no one: refused", "admin-group sudo\n", 1},
      {"not an administrator, the right given to everyone",
       "admin-group sudo\nright com.calverin.wipe.usable everyone\n", 0},
      {"not an administrator, the right for administrators only",
       "admin-group sudo\nright com.calverin.wipe.usable admin\n", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(AuthorizationAsNobody(c.policy), c.answer) << c.what;
}

}  // namespace
