/*
 * Drives real window objects, built from compiled layouts, through a headless window manager.
 * Tests change a window by its bounds, selection, refresh or close, let Pump hand the resulting
 * activate and update events to the objects, and then compare geometry, the command target, the
 * pane log or sampled screen cells. Most checks after a change depend on Pump, since activation
 * and drawing happen only when those events are handled. The pane log is shared by all windows, so
 * tests clear it just before the step they measure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/tests/LoopTestSupport.h"
#include "platform/ui/core/tests/ModelTestSupport.h"

namespace {

using looptest::SpyCommander;
using modeltest::Log;
using modeltest::R;
using WindowLog = std::vector<std::string>;

// Bounds here run top, left, bottom, right, so window 128 is 300 wide and 200 high, while R prints
// left, top, right, bottom. Layout 202 has a plain view at its root and 203 names a 'WIND' that is
// not there, both for the failure cases. Layouts 210 and 211 nest pane 4 in a view at 120, 80,
// which gives it a drawing origin other than the window's.
const char kWindowResources[] = R"(
resource 'WIND' 128 "Doc" { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "Doc" }
resource 'WIND' 129 "Modal" { bounds { 60, 40, 160, 240 } procID 5 visible true goAway false refCon 0 title "Ask" }
resource 'PPob' 200 {
  object 'wind' { windID 128 layer 2 attributes 0x07000000 minWidth 100 minHeight 80 maxWidth 400 maxHeight 300
                  standardWidth 360 standardHeight 260 userCon 9 }
  begin
    object 'Spyp' base 'pane' { paneID 1 width 40 height 20 left 10 top 10 }
    object 'Spyp' base 'pane' { paneID 2 width 300 height 20 left 0 top 180 bindLeft true bindRight true bindBottom true }
  end
}
resource 'PPob' 201 { object 'wind' { windID 129 layer 0 attributes 0x80000000 } }
resource 'PPob' 202 { object 'view' { paneID 5 width 10 height 10 } }
resource 'PPob' 203 { object 'wind' { windID 999 } }
resource 'PPob' 211 {
  object 'wind' { windID 128 attributes 0x00020000 }
  begin
    object 'view' { paneID 3 width 100 height 60 left 120 top 80 imageWidth 100 imageHeight 60 }
    begin
      object 'Spyp' base 'pane' { paneID 4 width 20 height 20 left 0 top 0 }
    end
  end
}
resource 'PPob' 210 {
  object 'wind' { windID 128 }
  begin
    object 'Spyp' base 'pane' { paneID 1 width 40 height 20 left 10 top 10 }
    object 'view' { paneID 3 width 100 height 60 left 120 top 80 imageWidth 100 imageHeight 60 }
    begin
      object 'Spyp' base 'pane' { paneID 4 width 20 height 20 left 0 top 0 }
    end
  end
}
)";

class LoopWindow : public looptest::LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    Log().clear();
    // The layouts name their objects by these four-character codes, so the classes must be
    // registered before a window is created from one.
    URegistrar::RegisterClass<modeltest::SpyPane>(FourCC("Spyp"));
    RegisterWindowClasses();
    UseResources(kWindowResources);
  }
  // Hands activate and update events to the window objects, as the
  // dispatcher does; answers them as "+1" / "-1" / "u1" by window name.
  WindowLog Pump() {
    WindowLog seen;
    RunEventsUntilIdle(
        [&](const EventRecord& e) {
          // Events for a window with no object behind it are skipped.
          LWindow* w = LWindow::FetchWindowObject(GetWindowFromEventMessage(e.message));
          if (!w) return;
          const std::string name = std::to_string(w->GetUserCon());
          if (e.what == activateEvt) {
            const bool on = (e.modifiers & activeFlag) != 0;
            seen.push_back((on ? "+" : "-") + name);
            on ? w->Activate() : w->Deactivate();
          } else if (e.what == updateEvt) {
            seen.push_back("u" + name);
            // An update event comes back until the window's update region is emptied, so this call
            // is also what lets the loop run idle.
            w->UpdatePort();
          }
        },
        activMask | updateMask);
    return seen;
  }
  // The name replaces the user constant from the layout, which would be the same 9 for two windows
  // built from layout 200; Pump reads it back for its log.
  LWindow* Make(ResIDT id, LCommander* super, SInt32 name) {
    LWindow* w = LWindow::CreateWindow(id, super);
    w->SetUserCon(name);
    return w;
  }
  LCommander fApp;
};

Rect Global(const LWindow* w) {
  Rect r;
  w->GetGlobalBounds(r);
  return r;
}

// A pane that is not found gives an empty rectangle, so the comparison fails with a readable
// string instead of a crash.
Rect PortFrame(LWindow* w, PaneIDT id) {
  Rect r{0, 0, 0, 0};
  if (LPane* p = w->FindPaneByID(id)) p->CalcPortFrameRect(r);
  return r;
}

TEST_F(LoopWindow, BuiltFromItsLayout) {
  LWindow* w = LWindow::CreateWindow(200, &fApp);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(w, LWindow::FetchWindowObject(w->GetMacWindow()));
  EXPECT_EQ(&fApp, w->GetSuperCommander());
  EXPECT_TRUE(IsWindowVisible(w->GetMacWindow()));
  EXPECT_EQ(9, w->GetUserCon());
  EXPECT_EQ(300, w->GetFrameSize().width);
  EXPECT_EQ(200, w->GetFrameSize().height);
  EXPECT_EQ("20,40,320,240", R(Global(w)));
  EXPECT_TRUE(w->HasAttribute(windAttr_Zoomable));
  EXPECT_TRUE(w->HasAttribute(windAttr_Resizable));
  EXPECT_FALSE(w->HasAttribute(windAttr_Modal));
  Rect limits;
  w->GetMinMaxSize(limits);
  // The limits travel in a Rect: left and top hold the minimum width and height, right and bottom
  // the maximum.
  EXPECT_EQ("100,80,400,300", R(limits));
  EXPECT_EQ("10,10,50,30", R(PortFrame(w, 1)));
  Str255 title;
  w->GetDescriptor(title);
  // The title is a Pascal string: its first byte is the length and the characters start at the
  // second.
  EXPECT_EQ("Doc", std::string(reinterpret_cast<char*>(title + 1), title[0]));

  // Layouts that are no window, or whose 'WIND' is missing, leave nothing.
  struct Bad {
    ResIDT id;
    OSErr err;
  } bad[] = {{202, paramErr}, {203, resNotFound}, {204, resNotFound}};
  for (const Bad& b : bad) {
    try {
      LWindow::CreateWindow(b.id, &fApp);
      ADD_FAILURE() << b.id;
    } catch (const ToolboxException& e) {
      EXPECT_EQ(b.err, e.GetErrorCode()) << b.id;
    }
    // The first window must be the only one in the list, so a failed build has not left a Mac
    // window of its own behind.
    EXPECT_EQ(w->GetMacWindow(), GetWindowList()) << b.id;
    EXPECT_EQ(nullptr, GetNextWindow(GetWindowList())) << b.id;
  }
  delete w;
  EXPECT_EQ(nullptr, LWindow::FetchWindowObject(GetWindowList()));
}

TEST_F(LoopWindow, BoundsKeptWithinLimitsAndZoom) {
  LWindow* w = LWindow::CreateWindow(200, &fApp);
  struct Case {
    Rect ask;
    const char* global;
    // Pane 2 is bound left, right and bottom but not top: it stretches with the width and keeps
    // its height of 20 at the lower edge. At 400 by 300 that is 0,280,400,300.
    const char* pane2;
  } cases[] = {
      {{40, 20, 540, 820}, "20,40,420,340", "0,280,400,300"},   // past the maximum
      {{50, 30, 60, 40}, "30,50,130,130", "0,60,100,80"},       // below the minimum
      {{40, 20, 240, 320}, "20,40,320,240", "0,180,300,200"},   // back as built
  };
  for (const Case& c : cases) {
    // The corner stays as asked and only the size is limited. The first case asks for 800 by 500
    // at 20,40 and gets 400 by 300, so right is 420 and bottom 340; the second asks for 10 by 10
    // and gets 100 by 80.
    w->DoSetBounds(c.ask);
    EXPECT_EQ(c.global, R(Global(w)));
    EXPECT_EQ(c.pane2, R(PortFrame(w, 2))) << "the pane follows its bindings";
  }
  EXPECT_FALSE(w->IsInStandardState());
  // The layout's standard size of 360 by 260 is laid out from the corner 20,40, giving 380,300.
  // The second zoom returns to the bounds held before the first.
  w->DoZoom();
  EXPECT_EQ("20,40,380,300", R(Global(w)));
  EXPECT_TRUE(w->IsInStandardState());
  w->DoZoom();
  EXPECT_EQ("20,40,320,240", R(Global(w)));
  delete w;
}

// The standard state lies within the room the screen leaves right of and
// below the window's corner: a smaller screen zooms it smaller, never past
// the minimum, and zooming to the state it is in changes nothing.
TEST_F(LoopWindow, TheStandardStateFitsTheScreen) {
  LWindow* w = LWindow::CreateWindow(200, &fApp);  // at 20,40, standard 360 x 260
  struct Case {
    Rect screen;  // top, left, bottom, right
    const char* zoomed;
  } cases[] = {
      {{0, 0, 768, 1024}, "20,40,380,300"},  // room for the standard size
      {{0, 0, 240, 320}, "20,40,320,240"},   // 300 x 200 of room
      {{0, 0, 100, 100}, "20,40,120,120"},   // less room than the minimum: the minimum
  };
  // In the second case the room is 320 - 20 = 300 by 240 - 40 = 200. In the third it is 80 by 60,
  // under the minimum of 100 by 80, so the window ends at 120,120.
  for (const Case& c : cases) {
    ScreenConfig screen;
    screen.bounds = c.screen;
    screen.main = true;
    fSession->SetScreens({screen});
    // Each case starts from a 200 by 140 user state, which matches none of the zoomed sizes, so
    // the state check that follows is meaningful.
    w->DoSetBounds(Rect{40, 20, 180, 220});
    EXPECT_FALSE(w->IsInStandardState()) << c.zoomed;
    w->DoSetZoom(true);
    EXPECT_EQ(c.zoomed, R(Global(w)));
    EXPECT_TRUE(w->IsInStandardState()) << c.zoomed;
    // Asking twice must not store the zoomed bounds as the user state, or the zoom back below
    // would have nowhere to return to.
    w->DoSetZoom(true);
    EXPECT_EQ(c.zoomed, R(Global(w))) << "zoomed already";
    w->DoSetZoom(false);
    EXPECT_EQ("20,40,220,180", R(Global(w))) << c.zoomed;
  }
  delete w;
}

TEST_F(LoopWindow, ActivationRestoresTheLatentSubCommander) {
  LWindow* a = Make(200, &fApp, 1);
  auto* a1 = new LCommander(a);
  LWindow* b = Make(200, &fApp, 2);
  auto* b1 = new LCommander(b);
  // Both windows are made before any event is handled, so only the front one, b, is activated; a
  // gets an update but no activation.
  EXPECT_EQ((WindowLog{"+2", "u2", "u1"}), Pump());
  EXPECT_EQ(b, LCommander::GetTarget()) << "no latent sub yet: the window itself";
  EXPECT_TRUE(b->FindPaneByID(1)->IsActive());
  EXPECT_FALSE(a->FindPaneByID(1)->IsActive());
  // Makes b1 the target while b is active, which is what b has to bring back when it is activated
  // again.
  LCommander::SwitchTarget(b1);

  struct Step {
    LWindow* select;
    WindowLog events;
    LCommander* target;
    LCommander* thenTarget;  // switched to afterwards, when set
  } steps[] = {
      {a, {"-2", "+1"}, a, a1},
      {b, {"-1", "+2"}, b1, nullptr},
      {a, {"-2", "+1"}, a1, nullptr},
  };
  // In the first step a has no target to restore and takes the role itself, then a1 is made the
  // target. The third step comes back to a and must find a1 there.
  for (const Step& s : steps) {
    s.select->Select();
    EXPECT_EQ(s.events, Pump());
    EXPECT_EQ(s.target, LCommander::GetTarget());
    EXPECT_TRUE(s.select->FindPaneByID(1)->IsActive());
    if (s.thenTarget) LCommander::SwitchTarget(s.thenTarget);
  }
  EXPECT_FALSE(b->FindPaneByID(1)->IsActive());

  // A modal window stays in front of the documents and takes the target.
  LWindow* m = Make(201, &fApp, 3);
  EXPECT_TRUE(m->HasAttribute(windAttr_Modal));
  EXPECT_EQ((WindowLog{"-1", "+3", "u3"}), Pump());
  // Selecting a document under a modal window must change neither the front window nor the target.
  b->Select();
  Pump();
  EXPECT_EQ(m->GetMacWindow(), FrontWindow());
  EXPECT_EQ(m, LCommander::GetTarget());
  delete m;
  Pump();
  EXPECT_NE(nullptr, LCommander::GetTarget());
  delete a;
  delete b;
}

TEST_F(LoopWindow, UpdateDrawsOnlyTheInvalidPanes) {
  LWindow* w = Make(200, &fApp, 1);
  Pump();
  // The first pump drew every pane, so the log is emptied to leave only what the refresh causes.
  Log().clear();
  EXPECT_EQ(WindowLog{}, Pump());
  w->FindPaneByID(1)->Refresh();
  // The first rectangle lies inside pane 1, the second inside pane 2 at the bottom of the window,
  // which was not refreshed.
  EXPECT_TRUE(w->PortUpdatePendingIn(Rect{12, 12, 14, 14}));
  EXPECT_FALSE(w->PortUpdatePendingIn(Rect{185, 5, 190, 10}));
  EXPECT_EQ(WindowLog{"u1"}, Pump());
  EXPECT_EQ(WindowLog{"draw:1"}, Log());
  delete w;
}

// A view focused for drawing moves the port's origin to its image's
// corner; what another pane invalidates or validates afterwards stays
// where that pane is.
TEST_F(LoopWindow, RefreshAfterAViewFocusedKeepsItsPlace) {
  LWindow* w = Make(210, &fApp, 1);
  Pump();
  Log().clear();
  LPane* first = w->FindPaneByID(1);
  LPane* second = w->FindPaneByID(4);
  const Rect firstInside{12, 12, 14, 14};
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas capture nothing and reach other panes through the
    // one they are given. They return void, as ASSERT_TRUE needs.
    void (*act)(LPane* pane);
    bool pending;
    WindowLog drawn;
  } const cases[] = {
      {"a rectangle", [](LPane* p) { p->Refresh(); }, true, {"draw:1"}},
      {"a region", [](LPane* p) {
         RgnHandle rgn = NewRgn();
         Rect frame;
         p->CalcPortFrameRect(frame);
         RectRgn(rgn, &frame);
         p->InvalPortRgn(rgn);
         DisposeRgn(rgn);
       }, true, {"draw:1"}},
      {"refreshed at its own origin, validated at the other's", [](LPane* p) {
         // The pane is invalidated under its own origin and validated under that of pane 4. Unless
         // both calls land on the same spot of the window, part of the update stays pending and
         // pane 1 is drawn.
         ASSERT_TRUE(p->FocusDraw());
         p->Refresh();
         ASSERT_TRUE(p->GetSuperView()->FindPaneByID(4)->FocusDraw());
         p->DontRefresh();
       }, false, {}},
  };
  for (const Case& c : cases) {
    // Pane 4 lies inside the inner view, so focusing it shifts the port's origin before pane 1 is
    // invalidated.
    ASSERT_TRUE(second->FocusDraw());
    c.act(first);
    ASSERT_TRUE(second->FocusDraw());  // the origin elsewhere again
    EXPECT_EQ(w->PortUpdatePendingIn(firstInside), c.pending) << c.what;
    Log().clear();
    Pump();
    EXPECT_EQ(Log(), c.drawn) << c.what;
  }
  delete w;
}

// A window that erases on update erases all it redraws, whichever pane
// was focused for drawing last: what a hidden pane drew goes.
TEST_F(LoopWindow, EraseOnUpdateCoversTheWholeUpdate) {
  LWindow* w = Make(211, &fApp, 1);
  Pump();
  ASSERT_TRUE(w->FocusDraw());
  const Rect all{0, 0, 200, 300};
  const RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  PaintRect(&all);
  // Proves that the black reached the screen, so the white found later comes from the erase. The
  // mask drops the top byte and compares colour only.
  ASSERT_EQ(cellsampler::Sample(w->GetMacPort(), 2, 10).background & 0xFFFFFF, 0u);
  // Leaves the port focused on a small pane; an erase held to that pane's area or origin would
  // miss the other cells.
  ASSERT_TRUE(w->FindPaneByID(4)->FocusDraw());
  w->Refresh();
  Pump();
  // Point takes v before h, so the first entry is row 10, column 2: the very cell sampled black
  // above.
  for (const Point cell : {Point{10, 2}, Point{5, 16}, Point{1, 30}})
    EXPECT_EQ(cellsampler::Sample(w->GetMacPort(), cell.h, cell.v).background & 0xFFFFFF, 0xFFFFFFu)
        << cell.h << "," << cell.v;
  delete w;
}

// The erase takes the window's own colours, not the back colour a pane
// left in the port nor the theme background its activation set: an update
// shows what a draw from nothing shows.
TEST_F(LoopWindow, EraseOnUpdateTakesTheWindowsColours) {
  LWindow* w = Make(211, &fApp, 1);
  Pump();
  struct Case {
    const char* what;
    void (*leave)(LWindow*);
  };
  const Case cases[] = {
      {"a pane's back colour", [](LWindow* window) {
         ASSERT_TRUE(window->FindPaneByID(4)->FocusDraw());
         const RGBColor grey{0x4444, 0x4444, 0x4444};
         RGBBackColor(&grey);
       }},
      {"the dialog background", [](LWindow* window) {
         // The false asks for no redraw from this call; the Refresh in the loop is what makes the
         // update.
         SetThemeWindowBackground(window->GetMacWindow(), kThemeBrushDialogBackgroundActive, false);
       }},
  };
  // Both cases use the same window, so the second starts with whatever the first left in the port.
  for (const Case& c : cases) {
    c.leave(w);
    w->Refresh();
    Pump();
    EXPECT_EQ(cellsampler::Sample(w->GetMacPort(), 30, 1).background & 0xFFFFFF, 0xFFFFFFu) << c.what;
  }
  delete w;
}

TEST_F(LoopWindow, CloseAsksTheSuperCommander) {
  // Stands above the window in the chain and refuses to let it go until allow is set.
  class Keeper : public LCommander {
   public:
    Boolean AllowSubRemoval(LCommander*) override { return allow; }
    bool allow = false;
  } keeper;
  LWindow* w = Make(200, &keeper, 1);
  auto* inner = new LCommander(w);
  Pump();
  LCommander::SwitchTarget(inner);
  // The second close destroys the window object, so the checks after it use the saved WindowRef
  // instead of w. For the same reason the test does not delete w.
  const WindowRef mac = w->GetMacWindow();
  Boolean enabled = false, usesMark = false;
  UInt16 mark = 0;
  inner->ProcessCommandStatus(cmd_Close, enabled, usesMark, mark, nullptr);
  EXPECT_TRUE(enabled);
  // A refused close still counts as handled; only the window's survival shows the refusal.
  EXPECT_TRUE(inner->ProcessCommand(cmd_Close));
  EXPECT_EQ(w, LWindow::FetchWindowObject(mac)) << "the super refused";
  keeper.allow = true;
  EXPECT_TRUE(inner->ProcessCommand(cmd_Close));
  EXPECT_EQ(nullptr, LWindow::FetchWindowObject(mac));
  EXPECT_FALSE(IsValidWindowPtr(mac));
  // The target sat below the closed window, so it has to move up to a commander that still exists.
  EXPECT_EQ(&keeper, LCommander::GetTarget());
}

TEST_F(LoopWindow, ContentClicksReachPanesOfTheActiveWindowOnly) {
  LWindow* a = Make(200, &fApp, 1);
  LWindow* b = Make(200, &fApp, 2);
  // Moves b to start at 340, clear of a's right edge at 320, so the click point lies over a alone.
  b->DoSetBounds(Rect{40, 340, 240, 640});
  Pump();
  Log().clear();
  EventRecord click{};
  click.what = mouseDown;
  // Global v 55, h 35 is 15, 15 inside the window at top 40, left 20, which falls in pane 1.
  click.where = Point{55, 35};  // pane 1 of window 1, which is behind
  // The first click only selects the window. After Pump has activated it, the same click is passed
  // on to the pane.
  a->HandleClick(click, inContent);
  EXPECT_EQ(WindowLog{}, Log());
  Pump();
  EXPECT_EQ(a->GetMacWindow(), FrontWindow());
  a->HandleClick(click, inContent);
  EXPECT_EQ(WindowLog{"click:1x1"}, Log());
  delete a;
  delete b;
}

}  // namespace
