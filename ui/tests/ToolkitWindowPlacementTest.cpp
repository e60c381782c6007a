// Where a window goes when it is built with a saved placement: the saved
// rectangle, its size only when the window may take it, and only when enough
// of it is on the active screens. Damaged blocks never give a negative size
// or an off-screen place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources/ResourceManager.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/tests/ToolkitWindowSupport.h"

namespace {

using namespace toolkitwin;

// A document window of 300 x 200 at (top 40, left 20), and modal kinds.
const char kPlacementResources[] = R"(
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "Doc" }
resource 'WIND' 130 { bounds { 40, 20, 240, 320 } procID 1 visible true goAway false refCon 0 title "" }
resource 'WIND' 131 { bounds { 40, 20, 240, 320 } procID 5 visible true goAway false refCon 0 title "" }
)";

// Rectangles run top, left, bottom, right: a main screen 1024 wide and 768 high, with the second
// one joined to its right edge at 1024.
const Rect kMain{0, 0, 768, 1024};
const Rect kRight{0, 1024, 768, 2048};

class ToolkitWindowPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    session.UseResources(kPlacementResources);
    // The store is static and outlives a test, so it is emptied on both sides of each one; a
    // leftover block for 128 would move the next test's window.
    Store().clear();
  }
  void TearDown() override { Store().clear(); }

  // Builds window `windID` as a layout would, with `saved` in the store.
  StoredWindow* Build(ResIDT windID, UInt32 attributes, const std::vector<UInt8>& saved) {
    // An empty `saved` still makes an entry, so LoadWindowState then returns true with size 0.
    // That differs from having no entry, where it returns false.
    Store()[windID] = saved;
    SWindowInfo info;
    info.windID = windID;
    info.attributes = attributes;
    // Limits are width by height: 100 x 80 up to 400 x 300. A saved width of 50 or a height of 350
    // falls outside them, and the window then keeps its own 300 x 200 at the saved top left.
    info.minSize = SDimension16{100, 80};
    info.maxSize = SDimension16{400, 300};
    info.superCommander = &super;
    auto* w = new StoredWindow(info, false, false);
    // The saved place is taken here and not in the constructor: while the ZWindow part is being
    // built, a virtual call would not reach StoredWindow's LoadWindowState.
    w->FinishCreate();
    return w;
  }

  uitest::Session session;
  LCommander super;
};

TEST_F(ToolkitWindowPlacement, SavedRectangleTable) {
  struct Case {
    const char* name;
    std::vector<ScreenConfig> screens;
    UInt32 attributes;
    // The raw block as the store hands it to the window; the damaged cases are written the same
    // way.
    std::vector<UInt8> saved;
    const char* expected;
  };
  const ScreenConfig main{kMain, 32, true, true, true};
  const ScreenConfig right{kRight, 32, true, false, true};
  // Differs from `right` in the last flag alone, which makes the screen inactive: its area then
  // counts for nothing.
  const ScreenConfig rightOff{kRight, 32, true, false, false};
  const UInt32 kResize = windAttr_Resizable;
  // The bounds of 'WIND' 128, expected wherever the saved place is refused as a whole.
  const char* const kUnmoved = "40,20,240,320";
  // The edge cases sit one unit apart. For a width of 300 a quarter is 75: left -225 leaves 75
  // columns on screen and passes, -226 leaves 74 and fails. For a height of 200 a quarter is 50:
  // top 718 leaves 50 rows above 768, 719 leaves 49. The inverted block has a size of -300 x -200,
  // so the current 300 x 200 goes to 300,500 and ends at 500,800. Left 32600 plus 300 is 32900,
  // past the largest 16-bit coordinate, 32767.
  const Case cases[] = {
      {"resizable takes the saved size", {main}, kResize, StateBlock(100, 200, 350, 560), "100,200,350,560"},
      {"below the minimum width", {main}, kResize, StateBlock(100, 200, 300, 250), "100,200,300,500"},
      {"above the maximum height", {main}, kResize, StateBlock(100, 200, 450, 500), "100,200,300,500"},
      {"not resizable: only the place", {main}, 0, StateBlock(100, 200, 350, 560), "100,200,300,500"},
      {"on the second screen", {main, right}, kResize, StateBlock(100, 1200, 300, 1500), "100,1200,300,1500"},
      {"across both screens", {main, right}, kResize, StateBlock(100, 900, 300, 1200), "100,900,300,1200"},
      {"second screen removed", {main}, kResize, StateBlock(100, 1200, 300, 1500), kUnmoved},
      {"second screen inactive", {main, rightOff}, kResize, StateBlock(100, 1200, 300, 1500), kUnmoved},
      // The band above the content is 20 high; the menu bar covers 0-16.
      {"band 4 rows below the menu bar", {main}, kResize, StateBlock(20, 200, 220, 500), kUnmoved},
      {"band 5 rows below the menu bar", {main}, kResize, StateBlock(21, 200, 221, 500), "21,200,221,500"},
      {"a quarter of the width on screen", {main}, kResize, StateBlock(100, -225, 300, 75), "100,-225,300,75"},
      {"less than a quarter of the width", {main}, kResize, StateBlock(100, -226, 300, 74), kUnmoved},
      {"a quarter of the height on screen", {main}, kResize, StateBlock(718, 200, 918, 500), "718,200,918,500"},
      {"less than a quarter of the height", {main}, kResize, StateBlock(719, 200, 919, 500), kUnmoved},
      // Damaged or foreign blocks.
      {"shorter than 8 bytes", {main}, kResize, std::vector<UInt8>(7, 0), kUnmoved},
      {"empty", {main}, kResize, {}, kUnmoved},
      {"inverted: the place with the current size", {main}, kResize, StateBlock(300, 500, 100, 200),
       "300,500,500,800"},
      {"huge and far away", {main}, kResize, StateBlock(32000, 32000, 32767, 32767), kUnmoved},
      {"the whole coordinate space", {main}, kResize, StateBlock(-32768, -32768, 32767, 32767), kUnmoved},
      {"right edge past the coordinates", {main}, 0, StateBlock(100, 32600, 300, 32700), kUnmoved},
      {"title band past the top", {main}, kResize, StateBlock(-32768, 100, -32568, 400), kUnmoved},
  };
  for (const Case& c : cases) {
    // The screens must be set before the window is built, since FinishCreate judges the saved
    // place against them.
    session.SetScreens(c.screens);
    StoredWindow* w = Build(128, c.attributes, c.saved);
    EXPECT_EQ(Bounds(w), c.expected) << c.name;
    // Holds for the damaged blocks too: an inverted or huge rectangle must not reach the window as
    // its size.
    EXPECT_GT(w->GetFrameSize().width, 0) << c.name;
    EXPECT_GT(w->GetFrameSize().height, 0) << c.name;
    delete w;
  }
}

TEST_F(ToolkitWindowPlacement, LongerBlocksKeepTheirRectangleAndNoStateLeavesTheWindow) {
  std::vector<UInt8> longer = StateBlock(100, 200, 300, 500);
  // The rectangle is in the first 8 bytes and the rest is filler, so cutting the block leaves the
  // place intact.
  longer.resize(200, 0xEE);  // more than a window keeps: cut at 128
  delete Build(128, 0, longer);
  StoredWindow* w = Build(128, 0, longer);
  EXPECT_EQ(Bounds(w), "100,200,300,500");
  delete w;

  // With no entry LoadWindowState returns false, and the window stays where its 'WIND' puts it.
  Store().clear();
  SWindowInfo info;
  info.windID = 128;
  info.superCommander = &super;
  w = new StoredWindow(info, false, false);
  w->FinishCreate();
  EXPECT_EQ(Bounds(w), "40,20,240,320");
  delete w;
}

TEST_F(ToolkitWindowPlacement, NonMovableModalKindsNeverTakeASavedPlace) {
  struct Case {
    ResIDT windID;
    UInt32 attributes;
    // Whether the saved place is taken. Both the modal attribute and the definition ID count:
    // 'WIND' 130 stays put as a modal window but moves without the attribute.
    bool moves;
  } cases[] = {
      {130, windAttr_Modal, false},  // definition ID 1
      {131, windAttr_Modal, true},   // movable modal
      {130, 0, true},                // not modal
  };
  for (const Case& c : cases) {
    // The saved rectangle is 300 x 200 like the window itself, so the missing resizable attribute
    // plays no part and the result shows the place alone.
    StoredWindow* w = Build(c.windID, c.attributes, StateBlock(100, 200, 300, 500));
    EXPECT_EQ(Bounds(w), c.moves ? "100,200,300,500" : "40,20,240,320") << c.windID << " " << c.attributes;
    delete w;
  }
}

TEST_F(ToolkitWindowPlacement, FixedModalKindsByDefinitionID) {
  std::string rez;
  const SInt16 fixed[] = {1, 2, 3, 1040, 1041, 1042, 1044};
  const SInt16 movable[] = {0, 4, 5, 8, 1043, 1045};
  std::vector<std::pair<SInt16, bool>> kinds;
  for (SInt16 id : fixed) kinds.push_back({id, true});
  for (SInt16 id : movable) kinds.push_back({id, false});
  // Kind i gets 'WIND' 1000 + i. The fixed kinds come first, so 1000 has definition ID 1, 1006 has
  // 1044, and 1007 is the first movable one with ID 0.
  for (size_t i = 0; i < kinds.size(); ++i)
    rez += "resource 'WIND' " + std::to_string(1000 + i) + " { bounds { 40, 20, 240, 320 } procID " +
           std::to_string(kinds[i].first) + " visible false goAway false refCon 0 title \"\" }\n";
  session.UseResources(rez);
  for (size_t i = 0; i < kinds.size(); ++i) {
    ZWindow w(ResIDT(1000 + i), windAttr_Modal, &super, false, false);
    EXPECT_EQ(bool(w.IsFixedModalKind()), kinds[i].second) << kinds[i].first;
    // The same 'WIND' without the modal attribute is never a fixed kind, whatever its definition
    // ID.
    ZWindow modeless(ResIDT(1000 + i), 0, &super, false, false);
    EXPECT_FALSE(modeless.IsFixedModalKind()) << kinds[i].first;
  }
  // Its 'WIND' out of reach: not fixed.
  ZWindow w(1000, windAttr_Modal, &super, false, false);
  // The window is built before the switch, because building it needs the 'WIND'. The same kind
  // answered true in the loop, so the answer comes from looking the resource up at the time of the
  // call.
  StCurrentResFile system(kSystemResFile);
  EXPECT_FALSE(w.IsFixedModalKind());
}

TEST_F(ToolkitWindowPlacement, EmptySavedSizesAreNeverPlaced) {
  // With no minimum size an empty rectangle would pass the size test; an
  // empty rectangle is nowhere on a screen.
  for (const std::vector<UInt8>& saved : {StateBlock(30000, 30000, 30000, 30000), StateBlock(100, 100, 100, 400),
                                          StateBlock(-500, -500, -500, -500)}) {
    Store()[128] = saved;
    // Build is not used here, since its minimum of 100 x 80 would reject the size first. The block
    // 100,100,100,400 would then put the window at 100,100 with its own size instead of being
    // refused.
    SWindowInfo info;
    info.windID = 128;
    info.attributes = windAttr_Resizable;
    info.superCommander = &super;
    auto* w = new StoredWindow(info, false, false);
    w->FinishCreate();
    EXPECT_EQ(Bounds(w), "40,20,240,320");
    delete w;
  }
}

TEST_F(ToolkitWindowPlacement, PlacementTestOnItsOwn) {
  session.SetScreens({{kMain, 32, true, true, true}});
  // Zero or negative sizes are never placed.
  EXPECT_FALSE(WindowPlacementIsVisible(Rect{100, 100, 100, 400}));
  // Right is less than left: a width of -300.
  EXPECT_FALSE(WindowPlacementIsVisible(Rect{100, 400, 300, 100}));
  EXPECT_TRUE(WindowPlacementIsVisible(Rect{100, 100, 300, 400}));
  // No screen at all.
  session.SetScreens({{kMain, 32, true, true, false}});
  // The one screen is still listed but inactive, so a place that passed a moment ago now fails.
  EXPECT_FALSE(WindowPlacementIsVisible(Rect{100, 100, 300, 400}));
}

}  // namespace
