// Scripted answers: lines taken in order by the Dialog Manager's alerts,
// the class library's modal loops and modeless windows; a window the next
// line does not name answers by the headless rule, a modeless one once
// nothing is due, and a road that cannot go on ends; "quit" comes last.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LDecorations.h"
#include "platform/ui/core/LDialogBox.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/ScriptedAnswers.h"
#include "platform/ui/core/StDialogHandler.h"
#include "platform/ui/core/UControlRegistry.h"
#include "platform/ui/core/tests/LoopTestSupport.h"

namespace scriptedanswerstest {

const char kScriptedResources[] = R"(
resource 'WIND' 129 { bounds { 60, 40, 160, 240 } procID 5 visible true goAway false refCon 0 title "Ask" }
resource 'WIND' 130 { bounds { 60, 260, 160, 460 } procID 0 visible true goAway true refCon 0 title "Options" }
resource 'PPob' 4 {
  object 'dlog' { windID 129 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
  begin
    object 'push' { paneID 1 width 60 height 20 left 10 top 10 valueMessage 900 title "OK" }
    object 'push' { paneID 2 width 60 height 20 left 100 top 10 valueMessage 901 title "Cancel" }
  end
}
resource 'PPob' 5 {
  object 'dlog' { windID 130 layer 0 attributes 0x80000000 defaultButton 1 }
  begin
    object 'push' { paneID 1 width 60 height 20 left 10 top 10 valueMessage 1301 title "Rebuild" }
    object 'push' { paneID 2 width 60 height 20 left 100 top 10 valueMessage 1147761507 title "Discard" }
  end
}
resource 'WIND' 131 { bounds { 200, 40, 300, 240 } procID 0 visible true goAway true refCon 0 title "Front" }
resource 'PPob' 6 {
  object 'dlog' { windID 131 layer 0 attributes 0x80000000 }
  begin
    object 'push' { paneID 1 width 60 height 20 left 10 top 10 valueMessage 900 title "OK" }
  end
}
resource 'ALRT' 200 { bounds { 0, 0, 112, 320 } items 200 stages 21845 }
resource 'DITL' 200 {
  button { bounds { 80, 232, 96, 296 } text "OK" }
  button { bounds { 80, 144, 96, 208 } text "Cancel" }
  staticText disabled { bounds { 16, 64, 48, 304 } text "Erase it?" }
}
)";

class HeardMessages : public LListener {
 public:
  void ListenToMessage(MessageT message, void*) override {
    if (message != msg_BroadcasterDied && message != msg_ControlClicked) messages.push_back(message);
  }
  std::vector<MessageT> messages;
};

class ScriptQuitCounter : public LApplication {
 public:
  Boolean ObeyCommand(CommandT command, void* ioParam) override {
    if (command == cmd_Quit) ++quits;
    return LApplication::ObeyCommand(command, ioParam);
  }
  int quits = 0;
};

class ScriptedAnswers : public looptest::LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    RegisterWindowClasses();
    UControlRegistry::RegisterClasses();
    RegisterDecorationClasses();
    UseResources(kScriptedResources);
    fApp = std::make_unique<ScriptQuitCounter>();
    SetDialogsEchoToStandardError(false);
  }
  void TearDown() override {
    scriptedanswers::LoadText("");
    SetDialogsEchoToStandardError(true);
    fApp.reset();
    LoopTest::TearDown();
  }
  MessageT RunHandler(ResIDT layout) {
    StDialogHandler handler(layout, fApp.get());
    for (int step = 0; step < 20; ++step)
      if (MessageT m = handler.DoDialog(); m != msg_Nothing) return m;
    return msg_Nothing;
  }
  std::unique_ptr<ScriptQuitCounter> fApp;
};

TEST_F(ScriptedAnswers, LinesAnswerInOrderAndMissesGoHeadless) {
  scriptedanswers::LoadText(
      "# alert, then the loop twice, then a window the script does not expect\n"
      "200 1\n"
      "4 900\n"
      "4 'Nope'\n"  // no control sends it: headless, the line is spent
      "bad line here\n"
      "5 1301\n");
  ASSERT_TRUE(scriptedanswers::Active());
  EXPECT_FALSE(DialogsAnswerAtOnce()) << "the loops answer from the script";
  EXPECT_EQ(scriptedanswers::LinesLeft(), 4u) << "the line not understood is left out";
  EXPECT_EQ(StopAlert(200, nullptr), 1) << "OK from the script, not the headless Cancel";
  EXPECT_EQ(RunHandler(4), 900u);
  EXPECT_EQ(RunHandler(4), 901u) << "no control sends the line's message: its cancel";
  EXPECT_EQ(StopAlert(200, nullptr), 2) << "the next line names window 5: the alert is a miss";
  EXPECT_EQ(scriptedanswers::LinesLeft(), 1u) << "a miss takes no line";
}

TEST_F(ScriptedAnswers, ModelessWindowsAreClickedAtTheEventLoopsStepsThenQuit) {
  scriptedanswers::LoadText("5 'Disc'\nquit\n");
  LWindow* options = LWindow::CreateWindow(5, fApp.get());
  HeardMessages heard;
  for (PaneIDT id : {1, 2}) dynamic_cast<LControl*>(options->FindPaneByID(id))->AddListener(&heard);
  for (int step = 0; step < 5; ++step) fApp->ProcessNextEvent();
  EXPECT_EQ(heard.messages, std::vector<MessageT>{FourCC("Disc")});
  EXPECT_EQ(fApp->quits, 1) << "quit comes once the window's line is spent";
  EXPECT_EQ(scriptedanswers::LinesLeft(), 0u);
  for (int step = 0; step < 3; ++step) fApp->ProcessNextEvent();
  EXPECT_EQ(fApp->quits, 1) << "once";
}

// A window behind another is inactive, and so are its controls, which
// ignore a click: the answer brings it to the front first, as a person's
// click would.
TEST_F(ScriptedAnswers, AWindowBehindAnotherIsBroughtForwardAndClicked) {
  scriptedanswers::LoadText("");
  LWindow* options = LWindow::CreateWindow(5, fApp.get());
  LWindow* front = LWindow::CreateWindow(6, fApp.get());
  for (int step = 0; step < 3 && !front->IsActive(); ++step) fApp->ProcessNextEvent();
  auto* discard = dynamic_cast<LControl*>(options->FindPaneByID(2));
  ASSERT_NE(discard, nullptr);
  ASSERT_TRUE(front->IsActive());
  ASSERT_FALSE(discard->IsActive()) << "the window behind is inactive";
  HeardMessages heard;
  discard->AddListener(&heard);
  scriptedanswers::LoadText("5 'Disc'\n");
  for (int step = 0; step < 5; ++step) fApp->ProcessNextEvent();
  EXPECT_EQ(heard.messages, std::vector<MessageT>{FourCC("Disc")});
  EXPECT_EQ(scriptedanswers::LinesLeft(), 0u);
}

// A periodical that wants time on every pass while it runs: work going on.
class Busy : public LPeriodical {
 public:
  void SpendTime(const EventRecord&) override {}
};

// Hears the windows' buttons; the first message heard makes a window, as
// an answer that moves the program on would.
class HeardAndBrought : public HeardMessages {
 public:
  HeardAndBrought(LCommander* super, ResIDT brings) : fSuper(super), fBrings(brings) {}
  ~HeardAndBrought() override {
    for (LWindow* window : windows) delete window;
  }
  void Show(ResIDT layout) {
    windows.push_back(LWindow::CreateWindow(layout, fSuper));
    for (PaneIDT id : {1, 2})
      if (auto* control = dynamic_cast<LControl*>(windows.back()->FindPaneByID(id))) control->AddListener(this);
  }
  void ListenToMessage(MessageT message, void* ioParam) override {
    const size_t before = messages.size();
    HeardMessages::ListenToMessage(message, ioParam);
    if (fBrings != 0 && messages.size() > before) Show(std::exchange(fBrings, ResIDT(0)));
  }
  std::vector<LWindow*> windows;

 private:
  LCommander* fSuper;
  ResIDT fBrings;
};

// Once nothing is due, a script that cannot go on answers each window it
// can as nobody would, or ends the road; never waits for a click it cannot
// give.
TEST_F(ScriptedAnswers, AScriptThatCannotGoOnAnswersAsNobodyWouldOrEnds) {
  struct Case {
    const char* what;
    const char* script;
    std::vector<ResIDT> shown;  // windows made, back to front
    ResIDT brought;             // made by the first answer heard (0: none)
    std::vector<MessageT> heard;
    bool ended;
  } cases[] = {
      {"a window the next line does not name: its cancel; the window that brings is answered", "5 1301\nquit\n", {4},
       5, {901, 1301}, false},
      {"a window answered so that stays: once, then the road ends", "5 1301\nquit\n", {4}, 0, {901}, true},
      {"two such windows: each answered once", "6 900\nquit\n", {4, 5}, 0, {901, 1301}, true},
      {"nothing shown can be answered: the road ends", "4 900\nquit\n", {6}, 0, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scriptedanswers::LoadText(c.script);
    HeardAndBrought heard(fApp.get(), c.brought);
    for (ResIDT layout : c.shown) heard.Show(layout);
    const int quitsBefore = fApp->quits;
    {
      // Work under way: the line's window may still come.
      Busy busy;
      busy.StartRepeating();
      for (int step = 0; step < 3; ++step) fApp->ProcessNextEvent();
      EXPECT_TRUE(heard.messages.empty());
    }
    for (int step = 0; step < 10; ++step) fApp->ProcessNextEvent();
    EXPECT_EQ(heard.messages, c.heard);
    EXPECT_EQ(scriptedanswers::LinesLeft(), 0u);
    EXPECT_EQ(scriptedanswers::EndedEarly(), c.ended);
    EXPECT_EQ(fApp->quits - quitsBefore, 1) << "once: by the quit line, or as the road ends";
  }
}

TEST_F(ScriptedAnswers, QuitWaitsForTheLinesBeforeIt) {
  scriptedanswers::LoadText("4 900\nquit\n");
  for (int step = 0; step < 3; ++step) fApp->ProcessNextEvent();
  EXPECT_EQ(fApp->quits, 0) << "the dialog's line comes first";
  EXPECT_EQ(RunHandler(4), 900u);
  fApp->ProcessNextEvent();
  EXPECT_EQ(fApp->quits, 1);
}

TEST_F(ScriptedAnswers, WithoutAScriptNothingChanges) {
  scriptedanswers::LoadText("");
  EXPECT_FALSE(scriptedanswers::Active());
  EXPECT_TRUE(DialogsAnswerAtOnce());
  EXPECT_EQ(StopAlert(200, nullptr), 2) << "the headless rule: Cancel";
}

}  // namespace scriptedanswerstest
