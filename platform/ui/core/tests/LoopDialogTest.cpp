#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LDialogBox.h"
#include "platform/ui/core/StDialogHandler.h"
#include "platform/ui/core/tests/LoopTestSupport.h"

namespace {

using DialogLog = std::vector<std::string>;

const char kDialogResources[] = R"(
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "Doc" }
resource 'WIND' 129 { bounds { 60, 40, 160, 240 } procID 5 visible true goAway false refCon 0 title "Ask" }
resource 'WIND' 130 { bounds { 80, 60, 140, 200 } procID 5 visible true goAway false refCon 0 title "Sure?" }
resource 'PPob' 200 { object 'wind' { windID 128 } }
resource 'PPob' 201 {
  object 'wind' { windID 128 }
  begin
    object 'Tdrw' base 'pane' { paneID 3 width 80 height 32 left 16 top 16 }
  end
}
resource 'ALRT' 500 { bounds { 100, 100, 180, 300 } items 500 stages 0x5555 }
resource 'DITL' 500 {
  button { bounds { 48, 120, 64, 184 } text "OK" }
  staticText disabled { bounds { 8, 8, 40, 184 } text "Wait." }
}
resource 'PPob' 300 {
  object 'wind' { windID 129 layer 0 attributes 0x80000000 }
  begin
    object 'Tbtn' base 'pane' { paneID 1 width 60 height 20 left 10 top 10 userCon 900 }
    object 'Tbtn' base 'pane' { paneID 2 width 60 height 20 left 100 top 10 userCon 901 }
  end
}
resource 'PPob' 301 {
  object 'wind' { windID 130 layer 0 attributes 0x80000000 }
  begin
    object 'Tbtn' base 'pane' { paneID 1 width 60 height 20 left 10 top 10 userCon 950 }
  end
}
)";

// A button: broadcasts its user constant when clicked.
class TestButton : public LPane, public LBroadcaster {
 public:
  explicit TestButton(LStream* stream) : LPane(stream) {}
  void ClickSelf(const SMouseDownEvent&) override { BroadcastMessage(GetUserCon(), nullptr); }
};

// A pane that counts its drawing.
class DrawCounter : public LPane {
 public:
  explicit DrawCounter(LStream* stream) : LPane(stream) {}
  void DrawSelf() override { ++draws; }
  int draws = 0;
};

class LoopDialog : public looptest::LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    URegistrar::RegisterClass<TestButton>(FourCC("Tbtn"));
    URegistrar::RegisterClass<DrawCounter>(FourCC("Tdrw"));
    RegisterWindowClasses();
    UseResources(kDialogResources);
    fApp = std::make_unique<LApplication>();
  }
  void TearDown() override {
    fApp.reset();
    LoopTest::TearDown();
  }
  // The messages of DoDialog step by step until one is not msg_Nothing.
  std::vector<MessageT> Steps(StDialogHandler& handler, int most = 10) {
    std::vector<MessageT> seen;
    for (int i = 0; i < most; ++i) {
      seen.push_back(handler.DoDialog());
      if (seen.back() != msg_Nothing) break;
    }
    return seen;
  }
  static Point Global(LWindow* w, SInt16 v, SInt16 h) {
    Rect r;
    w->GetGlobalBounds(r);
    return Point{SInt16(r.top + v), SInt16(r.left + h)};
  }
  std::unique_ptr<LApplication> fApp;
};

TEST_F(LoopDialog, EachStepTakesOneEventAndAnswersTheMessage) {
  LWindow* doc = LWindow::CreateWindow(200, fApp.get());
  fApp->ProcessNextEvent();
  StDialogHandler handler(300, fApp.get());
  LWindow* dialog = handler.GetDialog();
  EXPECT_EQ(&handler, LEventDispatcher::GetCurrentEventDispatcher());
  EXPECT_EQ(dialog, LCommander::GetTarget());
  EXPECT_EQ(dialog->GetMacWindow(), FrontWindow());

  // The activate and update events, then null events: nothing broadcast.
  EXPECT_EQ(std::vector<MessageT>(5, msg_Nothing), Steps(handler, 5));

  struct Case {
    Point where;
    MessageT message;
  } cases[] = {
      {Global(dialog, 15, 20), 900},
      {Global(dialog, 15, 110), 901},
  };
  for (const Case& c : cases) {
    PostMouseDown(c.where);
    PostMouseUp(c.where);
    EXPECT_EQ(std::vector<MessageT>{c.message}, Steps(handler, 1)) << "the click is the next event";
    EXPECT_EQ(msg_Nothing, handler.DoDialog()) << "the mouse-up answers nothing";
  }
  // A click in the window behind does not reach it.
  PostMouseDown(Global(doc, 10, 250));
  PostMouseUp(Global(doc, 10, 250));
  handler.DoDialog();
  EXPECT_EQ(dialog->GetMacWindow(), FrontWindow());

  // Command status goes through the dialog and the handler to the application.
  Boolean enabled = false, usesMark = false;
  UInt16 mark = 0;
  LCommander::GetTarget()->ProcessCommandStatus(cmd_Quit, enabled, usesMark, mark, nullptr);
  EXPECT_TRUE(enabled);
}

// A window behind an alert that wants drawing while the alert is up is
// drawn: what it shows never lags behind what it holds.
TEST_F(LoopDialog, AWindowBehindAnAlertIsDrawnWhileTheAlertRuns) {
  LWindow* doc = LWindow::CreateWindow(201, fApp.get());
  auto* counter = dynamic_cast<DrawCounter*>(doc->FindPaneByID(3));
  ASSERT_NE(nullptr, counter);
  for (int i = 0; i < 4; ++i) fApp->ProcessNextEvent();
  const int before = counter->draws;
  bool pending = true;
  SetDialogHeadlessAnswers(false);
  SetModalDialogShownHook([&](DialogRef) { counter->Refresh(); });
  EXPECT_EQ(1, Alert(500, nullptr));  // nobody answers: OK, once nothing is left to do
  pending = IsWindowUpdatePending(doc->GetMacWindow());
  SetModalDialogShownHook(nullptr);
  SetDialogHeadlessAnswers(true);
  EXPECT_GT(counter->draws, before);
  EXPECT_FALSE(pending);
}

TEST_F(LoopDialog, NobodyToAnswerEndsTheDialogAsCancel) {
  StDialogHandler handler(300, fApp.get());
  SetAnswererGone(true);
  EXPECT_EQ(std::vector<MessageT>{msg_Cancel}, Steps(handler));
  SetAnswererGone(false);
}

TEST_F(LoopDialog, HandlersNest) {
  auto outer = std::make_unique<StDialogHandler>(300, fApp.get());
  {
    StDialogHandler inner(301, outer.get());
    EXPECT_EQ(&inner, LEventDispatcher::GetCurrentEventDispatcher());
    EXPECT_EQ(inner.GetDialog(), LCommander::GetTarget());
    const Point button = Global(inner.GetDialog(), 15, 20);
    PostMouseDown(button);
    PostMouseUp(button);
    EXPECT_EQ(950, Steps(inner).back());
  }
  EXPECT_EQ(outer.get(), LEventDispatcher::GetCurrentEventDispatcher());
  Steps(*outer, 4);  // the activate event brings the outer dialog back
  EXPECT_EQ(outer->GetDialog(), LCommander::GetTarget());
  outer.reset();
  EXPECT_EQ(fApp.get(), LEventDispatcher::GetCurrentEventDispatcher());
  EXPECT_EQ(fApp.get(), LCommander::GetTarget());
}

// A subclass that hands its window over, as a handler that closes the
// window its own way does.
class ReleasingHandler : public StDialogHandler {
 public:
  using StDialogHandler::StDialogHandler;
  using StDialogHandler::ReleaseDialog;
};

TEST_F(LoopDialog, TheDialogDoesNotCloseItselfUnderTheHandler) {
  ReleasingHandler handler(300, fApp.get());
  LWindow* dialog = handler.GetDialog();
  StDeletionWatch watch(dialog);
  // Its own close (a close box, a DoClose from a subclass) is refused while
  // the handler holds it: hidden, and the loop hears Cancel.
  dialog->AttemptClose();
  ASSERT_FALSE(watch.Gone());
  EXPECT_EQ(dialog, handler.GetDialog());
  EXPECT_FALSE(dialog->IsVisible());
  EXPECT_EQ(MessageT(msg_Cancel), handler.GetMessage());
  // Handed over, it closes.
  EXPECT_EQ(dialog, handler.ReleaseDialog());
  EXPECT_EQ(nullptr, handler.GetDialog());
  dialog->AttemptClose();
  EXPECT_TRUE(watch.Gone());
}

}  // namespace
