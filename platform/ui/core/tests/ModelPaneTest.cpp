// Panes and views: frames under scrolling, bindings, states, drawing only
// what is invalid, clicks.
#include <gtest/gtest.h>

#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/tests/ModelTestSupport.h"
#include "platform/toolbox/Clock.h"

namespace {

using namespace modeltest;

// Builds small pane trees under fTop, acts on them, and compares frames, states, pixels or a
// shared call log with expected values. Panes attach themselves to the superview named in their
// Info, so most tests create them with new and reach them again by ID. Spy panes append to Log(),
// which a test clears before a step it wants to observe alone. Most tables run against one tree,
// so a step can start from what the step before it left behind.
class ModelPane : public TopViewTest {};

// A port frame adds up the offsets of the views above and subtracts their scroll positions: left
// is 8 + 16 + 4 = 28, top 16 + 32 + 8 = 56. The steps accumulate: scrolling the outer view to
// 10,20 gives 18,36, scrolling the inner one by -2,3 gives 20,33, and the move by 100,1 gives
// 120,34. The local frame stays 4,8,44,24 because it is measured in the image of view 20.
TEST_F(ModelPane, FramesFollowScrollingAndMovingOfEveryViewAbove) {
  // top > view 10 (at 8,16; image 400 x 300) > view 20 (at 16,32) > pane 30 (at 4,8)
  auto* v10 = new LView(Info(10, 8, 16, 200, 100, fTop), SViewInfo{{400, 300}, {0, 0}, {1, 1}, false});
  auto* v20 = new LView(Info(20, 16, 32, 100, 50, v10), SViewInfo{{100, 50}, {0, 0}, {1, 1}, false});
  new LPane(Info(30, 4, 8, 40, 16, v20));
  struct Step {
    const char* what;
    void (*act)(LView* v10, LView* v20);
    const char* frame30;
    const char* local30;
  } steps[] = {
      {"as built", [](LView*, LView*) {}, "28,56,68,72", "4,8,44,24"},
      {"outer view scrolled", [](LView* v, LView*) { v->ScrollImageTo(10, 20, false); }, "18,36,58,52", "4,8,44,24"},
      {"inner view scrolled", [](LView*, LView* v) { v->ScrollImageBy(-2, 3, false); }, "20,33,60,49", "4,8,44,24"},
      {"outer view moved", [](LView* v, LView*) { v->MoveBy(100, 1, false); }, "120,34,160,50", "4,8,44,24"},
  };
  for (const Step& s : steps) {
    s.act(v10, v20);
    Rect port, local;
    fTop->FindPaneByID(30)->CalcPortFrameRect(port);
    fTop->FindPaneByID(30)->CalcLocalFrameRect(local);
    EXPECT_EQ(R(port), s.frame30) << s.what;
    EXPECT_EQ(R(local), s.local30) << s.what;
    // A port point and the local point of the pane's corner agree.
    Point corner{port.top, port.left};
    // Converts in place, so corner holds local coordinates afterwards. Point lists v before h,
    // hence top before left above.
    fTop->FindPaneByID(30)->PortToLocalPoint(corner);
    EXPECT_EQ(corner.h, local.left) << s.what;
    EXPECT_EQ(corner.v, local.top) << s.what;
  }
  // Revealed: pane 30 cut by view 20's frame once view 20 moves it out.
  v20->ScrollImageTo(30, 0, false);
  Rect revealed;
  fTop->FindPaneByID(30)->GetRevealedRect(revealed);
  Rect v20Frame;
  v20->CalcPortFrameRect(v20Frame);
  // The earlier steps put the left edge of view 20 at 114. Scrolled to 30, the pane runs from 114
  // + 4 - 30 = 88 to 128, so only 114 to 128 still shows and the revealed left edge is the view's.
  EXPECT_EQ(revealed.left, v20Frame.left);
  EXPECT_EQ(fTop->FindPaneByID(99), nullptr);
}

// The flags run left, top, right, bottom. A pane bound on both opposite sides stretches, one bound
// only on the far side moves, and one bound on the near side or on neither stays. From 10,20,30,30
// with 40 added to the width, left and right together give 10 to 70, while right alone gives 50 to
// 70.
TEST_F(ModelPane, BindingsFollowTheSuperviewsResize) {
  auto* super = new LView(Info(10, 0, 0, 100, 80, fTop), SViewInfo{{100, 80}, {0, 0}, {1, 1}, false});
  struct Case {
    SBooleanRect bind;
    const char* frame;  // after the superview grows by 40 x 16
  } cases[] = {
      {{false, false, false, false}, "10,20,30,30"},  // stays
      {{true, true, false, false}, "10,20,30,30"},
      {{true, false, true, false}, "10,20,70,30"},    // width grows
      {{false, false, true, false}, "50,20,70,30"},   // moves right
      {{false, true, false, true}, "10,20,30,46"},    // height grows
      {{false, false, false, true}, "10,36,30,46"},   // moves down
      {{true, true, true, true}, "10,20,70,46"},
      {{false, false, true, true}, "50,36,70,46"},
  };
  // The ID carries the row number, which is how the check below finds each pane. All must exist
  // before the resize, since they react to the change in size and not to the size itself.
  for (size_t i = 0; i < std::size(cases); ++i)
    new LPane(Info(PaneIDT(100 + i), 10, 20, 20, 10, super, cases[i].bind));
  super->ResizeFrameBy(40, 16, false);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(R(PortFrame(PaneIDT(100 + i))), cases[i].frame) << i;
}

// Latent means a pane's own state is on but its superview's is not, so it returns with the
// superview. A pane turned off itself reads Off whatever the superview does, and showing the view
// doesn't bring it back.
TEST_F(ModelPane, StatesGoLatentUnderTheSuperviewAndComeBack) {
  auto* view = new LView(Info(10, 0, 0, 100, 80, fTop), SViewInfo{});
  auto* pane = new LPane(Info(11, 0, 0, 10, 10, view));
  auto* hidden = new LPane(Info(12, 0, 0, 10, 10, view));
  hidden->Hide();
  view->Hide();
  view->Disable();
  view->Deactivate();
  EXPECT_EQ(pane->GetVisibleState(), triState_Latent);
  EXPECT_EQ(pane->GetEnabledState(), triState_Latent);
  EXPECT_EQ(pane->GetActiveState(), triState_Latent);
  EXPECT_EQ(hidden->GetVisibleState(), triState_Off);
  pane->Hide();  // hidden while latent: stays hidden when the view shows
  view->Show();
  view->Enable();
  view->Activate();
  EXPECT_EQ(pane->GetVisibleState(), triState_Off);
  EXPECT_TRUE(pane->IsEnabled());
  EXPECT_TRUE(pane->IsActive());
  EXPECT_EQ(hidden->GetVisibleState(), triState_Off);
  // A pane put into a hidden view waits; moved to a shown one it comes on.
  view->Hide();
  auto* late = new LPane(Info(13, 0, 0, 10, 10, view));
  EXPECT_EQ(late->GetVisibleState(), triState_Latent);
  // The new superview is visible, so the pane's state is worked out again on the move and latent
  // turns into on without a call to Show.
  late->PutInside(fTop);
  EXPECT_TRUE(late->IsVisible());
}

// The rows run in order on one tree and each ends with UpdatePort, which uses up the invalid area.
// Pane 11 therefore stays hidden in the last row. View 10 lies behind all three panes, so it is
// drawn whenever anything is invalid, and before its subpanes.
TEST_F(ModelPane, RefreshRedrawsOnlyTheInvalidArea) {
  auto* view = new SpyView(Info(10, 0, 0, 320, 200, fTop), SViewInfo{{320, 200}, {0, 0}, {1, 1}, false});
  // Lefts are 0, 100 and 200 with a width of 80, which leaves gaps of 20 between panes. The gap
  // row uses 85 to 95, touching neither pane 11 nor pane 12.
  for (PaneIDT id : {11, 12, 13}) new SpyPane(Info(id, (id - 11) * 100, 0, 80, 40, view));
  fTop->Refresh();
  fTop->UpdatePort();
  EXPECT_EQ(Log(), (std::vector<std::string>{"draw:10", "draw:11", "draw:12", "draw:13"}));
  // Once an update has drawn everything there is no update region at all, not an empty one.
  EXPECT_EQ(fTop->GetUpdateRgn(), nullptr);

  struct Case {
    const char* what;
    void (*act)(LView* view);
    std::vector<std::string> drawn;
  } cases[] = {
      {"nothing invalid", [](LView*) {}, {}},
      {"one pane", [](LView* v) { v->FindPaneByID(12)->Refresh(); }, {"draw:10", "draw:12"}},
      {"part of a pane", [](LView* v) { v->FindPaneByID(13)->RefreshRect(Rect{10, 210, 20, 220}); },
       {"draw:10", "draw:13"}},
      {"a gap between panes", [](LView* v) { v->RefreshRect(Rect{0, 85, 30, 95}); }, {"draw:10"}},
      {"refreshed, then validated", [](LView* v) {
         v->FindPaneByID(11)->Refresh();
         // Takes the pane's area out of the invalid region again, so not even the view behind it
         // is drawn.
         v->FindPaneByID(11)->DontRefresh();
       }, {}},
      {"a pane hidden", [](LView* v) { v->FindPaneByID(11)->Hide(); }, {"draw:10"}},
      {"a pane moved", [](LView* v) { v->FindPaneByID(12)->MoveBy(0, 100, true); }, {"draw:10", "draw:12"}},
  };
  for (const Case& c : cases) {
    Log().clear();
    c.act(view);
    fTop->UpdatePort();
    EXPECT_EQ(Log(), c.drawn) << c.what;
  }
  // Drawing is clipped to the invalid area: a pane painting its frame
  // black only changes the pixels refreshed.
  class Black : public LPane {
   public:
    using LPane::LPane;
    void DrawSelf() override {
      Rect r;
      CalcLocalFrameRect(r);
      PaintRect(&r);
    }
  };
  new Black(Info(20, 0, 100, 100, 40, view));
  // Drops whatever is already pending. Otherwise the new pane could be drawn over a larger area
  // and the white pixel checked below would turn black.
  fTop->DontRefresh();
  view->FindPaneByID(20)->RefreshRect(Rect{110, 10, 120, 20});
  fTop->UpdatePort();
  // The pane covers 0 to 100 across and 100 to 140 down, and only 10 to 20 by 110 to 120 is
  // invalid. Both probes lie inside the pane, but h 25 is outside the invalid part and must keep
  // its white.
  EXPECT_EQ(GetPortPixel(fPort, 15, 115), 0x000000u);
  EXPECT_EQ(GetPortPixel(fPort, 25, 115), 0xFFFFFFu);
}

TEST_F(ModelPane, AnOffscreenViewComposesItsSubpanesOffTheScreen) {
  class Black : public LPane {
   public:
    using LPane::LPane;
    void DrawSelf() override {
      Rect r;
      CalcLocalFrameRect(r);
      PaintRect(&r);
      // Compares the port current during drawing with the one the test looks at, so the log shows
      // whether the pane really painted elsewhere first.
      Log().push_back(GetMacPort() == fScreen ? "on screen" : "off screen");
    }
    GrafPtr fScreen = nullptr;
  };
  auto* off = new LOffscreenView(Info(10, 20, 20, 60, 40, fTop), SViewInfo{{60, 40}, {0, 0}, {1, 1}, false});
  auto* black = new Black(Info(11, 10, 10, 20, 10, off));
  black->fScreen = fPort;
  fTop->UpdatePort();
  EXPECT_EQ(Log(), std::vector<std::string>{"off screen"});
  struct Probe {
    SInt16 h, v;
    UInt32 pixel;
  } probes[] = {{30, 30, 0x000000}, {49, 39, 0x000000}, {50, 30, 0xFFFFFF}, {29, 30, 0xFFFFFF}, {5, 5, 0xFFFFFF}};
  // The pane's port frame is 30,30,50,40, from 20 + 10 on each axis. Right and bottom edges are
  // exclusive: 49,39 is the last black pixel and 50,30 is already white. Black pixels in fPort
  // also show that the offscreen image was copied over.
  for (const Probe& p : probes) EXPECT_EQ(GetPortPixel(fPort, p.h, p.v), p.pixel) << p.h << "," << p.v;
}

TEST_F(ModelPane, ScrollingMovesBitsAndInvalidatesOnlyWhatIsUncovered) {
  auto* view = new SpyView(Info(10, 0, 0, 100, 100, fTop), SViewInfo{{100, 400}, {0, 0}, {1, 16}, false});
  // Uses up the area invalid from building the view, so that the region measured below comes from
  // the scroll alone.
  fTop->UpdatePort();
  view->ScrollImageBy(0, 16, true);
  Rect pending;
  ASSERT_NE(fTop->GetUpdateRgn(), nullptr);
  GetRegionBounds(fTop->GetUpdateRgn(), &pending);
  // Scrolling down by 16 shifts the remaining 84 rows up and uncovers just the strip from 84 to
  // 100.
  EXPECT_EQ(R(pending), "0,84,100,100");
  // Pinned: no further than the image's end.
  EXPECT_TRUE(view->ScrollPinnedImageBy(0, 1000, false));
  // The furthest position is image height less frame height, 400 - 100 = 300. The result tells
  // whether the position changed, so a further scroll at the end gives false.
  EXPECT_EQ(view->GetScrollPosition().v, 300);
  EXPECT_FALSE(view->ScrollPinnedImageBy(0, 10, false));
  EXPECT_TRUE(view->ScrollPinnedImageBy(0, -1000, false));
  EXPECT_EQ(view->GetScrollPosition().v, 0);
  // Reconciled: a shrinking image pulls the scroll position back.
  view->SetReconcileOverhang(true);
  view->ScrollImageTo(0, 300, false);
  view->ResizeImageTo(100, 250, false);
  // With an image of 250 the furthest position is 250 - 100 = 150, so 300 is pulled back to it.
  EXPECT_EQ(view->GetScrollPosition().v, 150);
}

TEST_F(ModelPane, ClicksReachTheDeepestPaneAndCountDoubleClicks) {
  auto* view = new LView(Info(10, 0, 0, 200, 100, fTop), SViewInfo{{200, 100}, {0, 0}, {1, 1}, false});
  new SpyPane(Info(11, 10, 10, 50, 20, view));
  auto* off = new SpyPane(Info(12, 100, 10, 50, 20, view));
  off->Disable();
  // The click count and the last click are shared by all panes and outlive a test, so an earlier
  // test's click could otherwise count towards the first one here.
  LPane::ResetClickCount();
  struct Case {
    SInt16 h, v;
    UInt32 when;
    const char* logged;  // "" when no pane's ClickSelf ran
  } cases[] = {
      {20, 20, 100, "click:11x1"},
      {22, 21, 110, "click:11x2"},                  // near and soon: double
      {22, 21, 110 + GetDblTime() + 1, "click:11x1"},  // too late
      {35, 20, 112 + GetDblTime(), "click:11x1"},   // soon but too far
      {110, 20, 113 + GetDblTime(), ""},            // disabled
  };
  // Each row is judged against the click before it. The fourth comes one tick after the third,
  // well within GetDblTime(), but 13 pixels away, so the count starts again at 1.
  for (const Case& c : cases) {
    Log().clear();
    SMouseDownEvent down;
    down.macEvent.what = mouseDown;
    down.macEvent.when = c.when;
    down.macEvent.where = Point{c.v, c.h};
    down.wherePort = Point{c.v, c.h};
    fTop->Click(down);
    EXPECT_EQ(Log().empty() ? "" : Log().front(), std::string(c.logged)) << c.h << "," << c.v;
  }
}

TEST_F(ModelPane, TheMouseEntersLingersAndLeavesTheDeepestPane) {
  class Hover : public LPane {
   public:
    using LPane::LPane;
    void MouseEnter(Point, const EventRecord&) override { Log().push_back("enter:" + std::to_string(GetPaneID())); }
    void MouseWithin(Point, const EventRecord&) override { Log().push_back("within:" + std::to_string(GetPaneID())); }
    void MouseLeave() override { Log().push_back("leave:" + std::to_string(GetPaneID())); }
    void AdjustMouseSelf(Point, const EventRecord&, RgnHandle) override {
      Log().push_back("cursor:" + std::to_string(GetPaneID()));
    }
  };
  auto* view = new LView(Info(10, 0, 0, 200, 100, fTop), SViewInfo{{200, 100}, {0, 0}, {1, 1}, false});
  new Hover(Info(11, 10, 10, 50, 20, view));
  new Hover(Info(12, 100, 10, 50, 20, view));
  const EventRecord moved{};
  struct Step {
    SInt16 h, v;
    std::vector<std::string> logged;
  } steps[] = {
      {20, 20, {"enter:11"}}, {21, 20, {"within:11"}}, {110, 20, {"leave:11", "enter:12"}}, {90, 90, {"leave:12"}},
  };
  for (const Step& st : steps) {
    Log().clear();
    // The tracker remembers the last pane under the mouse between calls. Moving from 11 to 12
    // tells the old pane before the new one, and at 90,90 there is only the plain view, which logs
    // nothing.
    LPane::TrackMouseOver(fTop, Point{st.v, st.h}, moved);
    EXPECT_EQ(Log(), st.logged) << st.h << "," << st.v;
  }
  Log().clear();
  // The cursor is adjusted by a separate walk down the tree, so no enter or leave message appears
  // here.
  fTop->AdjustMouse(Point{20, 120}, moved, nullptr);
  EXPECT_EQ(Log(), std::vector<std::string>{"cursor:12"});
  // A pane deleted while under the mouse is forgotten, not told.
  LPane::TrackMouseOver(fTop, Point{20, 20}, moved);
  delete fTop->FindPaneByID(11);
  Log().clear();
  LPane::TrackMouseOver(fTop, Point{90, 90}, moved);
  EXPECT_TRUE(Log().empty());
}

TEST_F(ModelPane, APaneDeletedByItsOwnClickOrDrawIsLeftAlone) {
  class Suicidal : public LPane {
   public:
    using LPane::LPane;
    void ClickSelf(const SMouseDownEvent&) override { delete this; }
    // Deletes the view whose subpanes are being drawn, and with it this pane, so neither the pane
    // nor the loop over its siblings may be touched afterwards.
    void DrawSelf() override { delete GetSuperView(); }
  };
  auto* view = new LView(Info(10, 0, 0, 200, 100, fTop), SViewInfo{});
  new Suicidal(Info(11, 0, 0, 50, 20, view));
  SMouseDownEvent down;
  down.wherePort = Point{5, 5};
  fTop->Click(down);
  EXPECT_EQ(fTop->FindPaneByID(11), nullptr);
  new Suicidal(Info(12, 0, 0, 50, 20, view));
  // Comes after pane 12 in drawing order and would log its draw if the loop went on past the
  // deleted view. The empty log below shows that it doesn't.
  new SpyPane(Info(13, 60, 0, 50, 20, view));
  fTop->Refresh();
  fTop->UpdatePort();  // pane 12 deletes its view (and itself) while drawing
  EXPECT_EQ(fTop->FindPaneByID(10), nullptr);
  EXPECT_TRUE(Log().empty());
}

}  // namespace
