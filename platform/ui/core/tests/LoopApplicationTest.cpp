#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolbox/Clock.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LMenuBar.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/MenusDrawing.h"
#include "platform/ui/core/tests/LoopTestSupport.h"
#include "platform/ui/core/tests/ModelTestSupport.h"

namespace {

using modeltest::Log;
using Strings = std::vector<std::string>;

const char kApplicationResources[] = R"(
resource 'MBAR' 128 { 128 }
resource 'MENU' 128 { title "File" item "Close" { key "W" command 4 } item "Quit" { key "Q" command 10 } }
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "Doc" }
resource 'WIND' 129 { bounds { 60, 400, 160, 600 } procID 5 visible true goAway false refCon 0 title "Ask" }
resource 'PPob' 200 {
  object 'wind' { windID 128 attributes 0x07000000 userCon 1 }
  begin
    object 'Spyp' base 'pane' { paneID 1 width 40 height 20 left 10 top 10 }
  end
}
resource 'PPob' 201 { object 'wind' { windID 129 layer 0 attributes 0x80000000 userCon 2 } }
)";

// Logs what its host sees and vetoes the events of one kind.
class EventSpy : public LAttachment {
 public:
  explicit EventSpy(EventKind veto) : LAttachment(msg_Event), fVeto(veto) {}
  void ExecuteSelf(MessageT, void* ioParam) override {
    const auto* e = static_cast<EventRecord*>(ioParam);
    SetExecuteHost(e->what != fVeto);
    if (e->what == fVeto) Log().push_back("vetoed:" + std::to_string(e->what));
  }
  EventKind fVeto;
};

class Periodic : public LPeriodical {
 public:
  explicit Periodic(const char* name) : fName(name) {}
  void SpendTime(const EventRecord& e) override { Log().push_back(fName + ":" + std::to_string(e.what)); }
  std::string fName;
};

class LoopApplication : public looptest::LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    ResetMenuManager();
    Log().clear();
    URegistrar::RegisterClass<modeltest::SpyPane>(FourCC("Spyp"));
    RegisterWindowClasses();
    UseResources(kApplicationResources);
    fApp = new App;
    fApp->MakeBar();
  }
  void TearDown() override {
    delete fApp;
    ResetMenuManager();
    LoopTest::TearDown();
  }
  // Passes of the loop until the queue and the windows have nothing left.
  void RunUntilIdle() {
    EventRecord e;
    for (int i = 0; i < 50 && fApp->GetState() != LApplication::programState_Quitting; ++i) {
      fApp->ProcessNextEvent();
      if (!EventAvail(everyEvent, &e)) break;
    }
  }
  struct App : LApplication {
    void MakeBar() { MakeMenuBar(); }
    Boolean HandleKeyPress(const EventRecord& e) override {
      Log().push_back(std::string("key:") + char(e.message & charCodeMask));
      return true;
    }
  };
  App* fApp = nullptr;
};

TEST_F(LoopApplication, EventsReachMenusWindowsAndTheTarget) {
  EXPECT_EQ(fApp, LEventDispatcher::GetCurrentEventDispatcher());
  LWindow* w = LWindow::CreateWindow(200, fApp);
  RunUntilIdle();
  EXPECT_EQ(w, LCommander::GetTarget());
  Log().clear();
  PostMouseDown(Point{55, 35});  // pane 1
  PostMouseUp(Point{55, 35});
  PostKeyDown('a', 0);
  RunUntilIdle();
  EXPECT_EQ((Strings{"click:1x1", "key:a"}), Log());

  // Command-W chooses Close from the menu: the window goes.
  const WindowRef mac = w->GetMacWindow();
  PostKeyDown('w', 13, cmdKey);
  RunUntilIdle();
  EXPECT_EQ(nullptr, LWindow::FetchWindowObject(mac));
  EXPECT_EQ(fApp, LCommander::GetTarget());

  // Close is disabled now; Command-W goes to the target as a key.
  Log().clear();
  PostKeyDown('w', 13, cmdKey);
  RunUntilIdle();
  EXPECT_EQ((Strings{"key:w"}), Log());

  // Quit from the menu by mouse.
  DrawMenuBar();
  PostMouseDrag({Point{8, SInt16((GetMenuTitleRect(128).left + GetMenuTitleRect(128).right) / 2)},
                 Point{SInt16((GetMenuItemRect(128, 2).top + GetMenuItemRect(128, 2).bottom) / 2),
                       SInt16(GetMenuItemRect(128, 2).left + 8)}});
  RunUntilIdle();
  EXPECT_EQ(LApplication::programState_Quitting, fApp->GetState());
}

TEST_F(LoopApplication, AttachmentsSeeEveryEventAndMayVetoIt) {
  auto* spy = new EventSpy(keyDown);
  fApp->AddAttachment(spy);
  PostKeyDown('a', 0);
  PostKeyDown('b', 0);
  RunUntilIdle();
  EXPECT_EQ((Strings{"vetoed:3", "vetoed:3"}), Log());
  fApp->RemoveAttachment(spy);
  delete spy;
  PostKeyDown('c', 0);
  RunUntilIdle();
  EXPECT_EQ((Strings{"vetoed:3", "vetoed:3", "key:c"}), Log());
}

TEST_F(LoopApplication, IdlersGetNullEventsRepeatersEveryPass) {
  Periodic idler("idle"), repeater("repeat");
  idler.StartIdling();
  repeater.StartRepeating();
  PostKeyDown('a', 0);
  fApp->ProcessNextEvent();
  fApp->ProcessNextEvent();
  EXPECT_EQ((Strings{"key:a", "repeat:3", "idle:0", "repeat:0"}), Log());
  idler.StopIdling();
  repeater.StopRepeating();
}

TEST_F(LoopApplication, QuitAsksEveryCommanderAndTheQuitEventQuits) {
  struct Stubborn : LCommander {
    using LCommander::LCommander;
    Boolean AttemptQuitSelf(SInt32) override { return allow; }
    bool allow = false;
  };
  auto* stubborn = new Stubborn(fApp);
  AppleEvent event{}, reply{};
  fApp->HandleAppleEvent(event, reply, ae_Quit);
  EXPECT_EQ(LApplication::programState_StartingUp, fApp->GetState()) << "a commander refused";
  stubborn->allow = true;
  fApp->HandleAppleEvent(event, reply, ae_Quit);
  EXPECT_EQ(LApplication::programState_Quitting, fApp->GetState());
}

// A front end that waits until due: the loop sleeps as long as the
// periodicals allow, without end when none has work coming, and as the
// program asks while one wants every pass or the program is busy.
TEST_F(LoopApplication, IdleLoopsSleepUntilAPeriodicalIsDue) {
  struct Due : LPeriodical {
    explicit Due(UInt32 ticks) : ticks(ticks) {}
    void SpendTime(const EventRecord&) override { ++calls; }
    UInt32 TicksUntilDue() const override { return ticks; }
    UInt32 ticks;
    int calls = 0;
  };
  EXPECT_EQ(6u, LPeriodical::SleepUntilDue(6)) << "off: the sleep as given";
  LPeriodical::SetWaitsUntilDue(true);
  EXPECT_EQ(LPeriodical::kNeverDue, LPeriodical::SleepUntilDue(6));
  Due never(LPeriodical::kNeverDue), later(90), soon(40), always(0);
  never.StartIdling();
  later.StartRepeating();
  EXPECT_EQ(90u, LPeriodical::SleepUntilDue(6));
  soon.StartIdling();
  EXPECT_EQ(40u, LPeriodical::SleepUntilDue(6));
  EXPECT_EQ(0u, LPeriodical::SleepUntilDue(0)) << "a busy program is not put to sleep";
  always.StartRepeating();
  EXPECT_EQ(6u, LPeriodical::SleepUntilDue(6));
  always.StopRepeating();
  // The loop's wait ends when the earliest is due, and it gets its time.
  const UInt32 before = TickCount();
  fApp->ProcessNextEvent();
  EXPECT_EQ(40u, TickCount() - before);
  EXPECT_EQ(1, soon.calls);
  EXPECT_EQ(1, later.calls);
  // With nothing due and no source of events, a wait without end returns.
  soon.StopIdling();
  later.StopRepeating();
  fApp->ProcessNextEvent();
  EXPECT_EQ(2, never.calls);
  LPeriodical::SetWaitsUntilDue(false);
}

// An idler that holds work it can do now gets its time before the loop
// sleeps, whether or not the loop waits until due; until then the loop
// sleeps as before.
TEST_F(LoopApplication, WorkReadyIsDoneBeforeTheLoopSleeps) {
  struct Ready : LPeriodical {
    void SpendTime(const EventRecord& e) override {
      if (ready) calls.push_back(e.what);
    }
    UInt32 TicksUntilDue() const override { return kNeverDue; }
    bool HasWorkReady() const override { return ready; }
    bool ready = false;
    std::vector<EventKind> calls;
  } ready;
  ready.StartIdling();
  for (bool waits : {false, true}) {
    LPeriodical::SetWaitsUntilDue(waits);
    ready.ready = false;
    ready.calls.clear();
    EXPECT_EQ(waits ? LPeriodical::kNeverDue : 6u, LPeriodical::SleepUntilDue(6)) << waits;
    ready.ready = true;
    EXPECT_EQ(0u, LPeriodical::SleepUntilDue(6)) << waits;
    const UInt32 before = TickCount();
    fApp->ProcessNextEvent();
    EXPECT_EQ(before, TickCount()) << "no sleep first, waits " << waits;
    EXPECT_EQ(std::vector<EventKind>{nullEvent}, ready.calls) << waits;
  }
  LPeriodical::SetWaitsUntilDue(false);
}

// Once nobody can answer (the terminal hung up), the loop quits, also past
// a commander that refuses, and a dialog's handler ends with Cancel.
TEST_F(LoopApplication, NobodyToAnswerQuitsTheProgram) {
  struct Stubborn : LCommander {
    using LCommander::LCommander;
    Boolean AttemptQuitSelf(SInt32 option) override {
      options.push_back(option);
      return false;
    }
    std::vector<SInt32> options;
  };
  auto* stubborn = new Stubborn(fApp);
  SetAnswererGone(true);
  fApp->Run();
  SetAnswererGone(false);
  EXPECT_EQ(LApplication::programState_Quitting, fApp->GetState());
  EXPECT_EQ(std::vector<SInt32>{SInt32(FourCC("no  "))}, stubborn->options) << "asked to quit saving nothing";
}

TEST_F(LoopApplication, AModalWindowKeepsClicksFromTheWindowsBehind) {
  LWindow* doc = LWindow::CreateWindow(200, fApp);
  LWindow* modal = LWindow::CreateWindow(201, fApp);
  RunUntilIdle();
  EXPECT_EQ(modal, LCommander::GetTarget());
  Log().clear();
  PostMouseDown(Point{55, 35});
  PostMouseUp(Point{55, 35});
  RunUntilIdle();
  EXPECT_EQ(Strings{}, Log());
  EXPECT_EQ(modal->GetMacWindow(), FrontWindow());
  delete modal;
  RunUntilIdle();
  EXPECT_EQ(doc, LCommander::GetTarget());
}

TEST_F(LoopApplication, DispatchersNest) {
  {
    LEventDispatcher inner;
    EXPECT_EQ(&inner, LEventDispatcher::GetCurrentEventDispatcher());
  }
  EXPECT_EQ(fApp, LEventDispatcher::GetCurrentEventDispatcher());
}

}  // namespace
