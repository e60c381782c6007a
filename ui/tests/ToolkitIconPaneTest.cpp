// Icon panes: the registry's reference counts balanced through every way an
// icon comes and goes, redraws only on change, unknown icons, the badge's
// place and look, percentages from streams, and the bevel button's content.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ToolkitClasses.h"
#include "ui/ZBadgedIconRefPane.h"
#include "ui/ZIconRefBevelButton.h"
#include "ui/ZNewIconRefPane.h"

namespace {

constexpr OSType kMacs = kSystemIconsCreator;
const OSType kDisk = FourCC("hdsk"), kHelp = FourCC("help"), kNoSuch = FourCC("Zzzz");
// A creator with no icons registered.
const OSType kNobody = FourCC("Nbdy");

// Panes 5 and 6 name registered icons. Pane 7 names one that is not, to show what a button does
// when the lookup fails.
const char kIconPaneResources[] = R"(
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 0 visible true goAway true refCon 0 title "Icons" }
resource 'PPob' 1 {
  object 'wind' { windID 128 }
  begin
    object 'IcRP' { paneID 5 width 32 height 32 left 16 top 16 extra { ostype 'hdsk' ostype 'macs' int16 5 int16 0 } }
    object 'IrBB' { paneID 6 width 40 height 40 left 64 top 16 valueMessage 7 extra { ostype 'help' ostype 'macs' } }
    object 'IrBB' { paneID 7 width 40 height 40 left 112 top 16 valueMessage 8 extra { ostype 'Zzzz' ostype 'Nbdy' } }
  end
}
)";

// Starts from 0, so a call that fills nothing in reads as no owners.
UInt16 Owners(IconRef icon) {
  UInt16 owners = 0;
  GetIconRefOwners(icon, &owners);
  return owners;
}

// Counts the redraws a change asks for.
class CountingPane : public ZBadgedIconRefPane {
 public:
  using ZBadgedIconRefPane::ZBadgedIconRefPane;
  // Does not call the inherited method, so a request is counted and goes no further.
  void Refresh() override { ++refreshes; }
  int refreshes = 0;
};

// A square pane placed in the given view. With the defaults its frame is top 16, left 160, bottom
// 56, right 200, the numbers the badge test works from.
SPaneInfo Info(LView* super, SInt16 left = 160, SInt16 top = 16, SInt16 size = 40) {
  SPaneInfo info;
  info.paneID = 9;
  info.width = info.height = size;
  info.left = left;
  info.top = top;
  info.superView = super;
  return info;
}

// Draws the pane at once and keeps only the icon entries of the log, in drawing order, so the main
// icon comes before its badge. FocusDraw goes first because DrawSelf relies on the port and origin
// being set.
std::vector<DrawLogEntry> IconPlots(LPane* pane) {
  std::vector<DrawLogEntry> plots;
  for (const DrawLogEntry& e : uitest::Session::DrawLogOf([&] {
         pane->FocusDraw();
         pane->DrawSelf();
       }))
    if (e.kind == DrawLogKind::kIcon) plots.push_back(e);
  return plots;
}

// The order is top, left, bottom, right, as in Rect.
std::string RectText(const Rect& r) {
  return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
         std::to_string(r.right);
}

class ToolkitIconPane : public ::testing::Test {
 protected:
  void SetUp() override {
    session.UseResources(kIconPaneResources);
    RegisterToolkitClasses();
    // Taken before the test's own two references, so that the count must be back to this number
    // once TearDown has released them.
    liveBefore = LiveIconRefCount();
    ASSERT_EQ(noErr, GetIconRef(kOnSystemDisk, kMacs, kDisk, &disk));
    ASSERT_EQ(noErr, GetIconRef(kOnSystemDisk, kMacs, kHelp, &help));
    app = session.MakeApplication();
    window = LWindow::CreateWindow(1, app);
    session.RunUntilIdle();
  }
  void TearDown() override {
    // The window goes first, because its panes hold references that would otherwise still be
    // counted below.
    delete window;
    // Only the test's own references are left, once each.
    EXPECT_EQ(Owners(disk), 1);
    EXPECT_EQ(Owners(help), 1);
    ReleaseIconRef(disk);
    ReleaseIconRef(help);
    EXPECT_EQ(LiveIconRefCount(), liveBefore);
  }

  uitest::Session session;
  size_t liveBefore = 0;
  IconRef disk = nullptr;
  IconRef help = nullptr;
  LApplication* app = nullptr;
  LWindow* window = nullptr;
};

// The test keeps a running count of owners. An icon held by a pane must add exactly one owner,
// whether it was passed as a reference or looked up by type and creator, and must give it back
// when replaced, cleared or deleted.
TEST_F(ToolkitIconPane, ReferencesHeldOnceAndReleased) {
  auto* fromStream = dynamic_cast<ZNewIconRefPane*>(window->FindPaneByID(5));
  ASSERT_NE(fromStream, nullptr);
  EXPECT_EQ(fromStream->GetIconRef(), disk);
  EXPECT_EQ(fromStream->GetAlignment(), kAlignAbsoluteCenter);
  auto* button = dynamic_cast<ZIconRefBevelButton*>(window->FindPaneByID(6));
  ASSERT_NE(button, nullptr);
  ControlButtonContentInfo content{};
  ASSERT_EQ(noErr, button->GetContentInfo(content));
  EXPECT_EQ(content.contentType, kControlContentIconRef);
  EXPECT_EQ(content.u.iconRef, help);
  auto* plain = dynamic_cast<ZIconRefBevelButton*>(window->FindPaneByID(7));
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(noErr, plain->GetContentInfo(content));
  EXPECT_EQ(content.contentType, kControlContentTextOnly);  // no such icon: the layout's content
  // Ours, the stream pane's and the button's.
  EXPECT_EQ(Owners(disk), 2);
  EXPECT_EQ(Owners(help), 2);

  // The pane takes references of its own, which raises both counts from 2 to 3.
  auto* byRef = new ZBadgedIconRefPane(Info(window), disk, kAlignNone, kTransformNone, help, 0, 0, 50);
  EXPECT_EQ(Owners(disk), 3);
  EXPECT_EQ(Owners(help), 3);
  EXPECT_EQ(noErr, byRef->SetIconRef(help));       // disk let go, help taken
  EXPECT_EQ(noErr, byRef->SetBadgeIconRef(nullptr));
  EXPECT_EQ(Owners(disk), 2);
  EXPECT_EQ(Owners(help), 3);
  // The main icon goes from help back to disk, which leaves help at 2 and disk at 3. The badge
  // lookup on the next lines then brings help to 3. A lookup that kept an extra reference would
  // show here as 4.
  EXPECT_EQ(noErr, byRef->SetIconTypeCreator(kDisk, kMacs));
  EXPECT_EQ(byRef->GetIconRef(), disk);
  EXPECT_EQ(noErr, byRef->SetBadgeTypeCreator(kHelp, kMacs));
  EXPECT_EQ(Owners(disk), 3);
  EXPECT_EQ(Owners(help), 3);
  // A failed lookup returns an error and also clears the old icon, so the disk count drops by one.
  EXPECT_NE(noErr, fromStream->SetIconTypeCreator(kNoSuch, kNobody));
  EXPECT_EQ(fromStream->GetIconRef(), nullptr);
  EXPECT_EQ(Owners(disk), 2);
  auto* byType = new ZBadgedIconRefPane(Info(window), kDisk, kMacs, kAlignNone, kTransformNone, kNoSuch, kNobody,
                                        0, 0, 100);
  EXPECT_EQ(byType->GetBadgeIconRef(), nullptr);
  EXPECT_EQ(Owners(disk), 3);
  delete byRef;
  // What remains is the test's own reference and byType's for disk, and the test's own and the
  // button's for help.
  EXPECT_EQ(Owners(disk), 2);
  EXPECT_EQ(Owners(help), 2);
  // The window's panes go with it in TearDown, which checks the rest.
}

TEST_F(ToolkitIconPane, RedrawsOnlyOnChange) {
  // The badge size starts at 0, so the early badge steps change nothing that can be seen.
  auto* pane = new CountingPane(Info(window), disk, kAlignNone, kTransformNone, nullptr, 0, 0, 0);
  // The steps share one pane and run in order, each starting from the state the last one left. The
  // type and creator step finds the help icon set, so its first call asks for a redraw and its
  // second, identical call does not. Moving a step can change the counts expected after it.
  struct Step {
    const char* what;
    std::function<void()> act;
    int refreshes;
  } steps[] = {
      {"same icon", [&] { pane->SetIconRef(disk); }, 0},
      {"other icon", [&] { pane->SetIconRef(help); }, 1},
      {"same type and creator twice", [&] { pane->SetIconTypeCreator(kDisk, kMacs); pane->SetIconTypeCreator(kDisk, kMacs); }, 1},
      {"same alignment", [&] { pane->SetAlignment(kAlignNone); }, 0},
      {"alignment", [&] { pane->SetAlignment(kAlignTop); }, 1},
      {"transform", [&] { pane->SetTransform(kTransformSelected); }, 1},
      {"badge with size 0", [&] { pane->SetBadgeIconRef(help); }, 0},
      {"offset with size 0", [&] { pane->SetBadgeOffset(10, 10); }, 0},
      {"size", [&] { pane->SetBadgeSize(50); }, 1},
      {"offset", [&] { pane->SetBadgeOffset(20, 10); }, 1},
      {"null icon", [&] { pane->SetIconRef(nullptr); }, 1},
      {"badge without a main icon", [&] { pane->SetBadgeIconRef(disk); }, 0},
      {"transform without an icon", [&] { pane->SetTransform(kTransformNone); }, 0},
  };
  for (const Step& s : steps) {
    pane->refreshes = 0;
    s.act();
    EXPECT_EQ(pane->refreshes, s.refreshes) << s.what;
  }
}

// The badge's side is the frame's side times the size over 100, and it is shifted by the side
// times each offset over 100, in whole numbers. For size 50 with offsets 50 and 25, the side is 20
// and the shifts are 20 across and 10 down, which gives 26,180,46,200.
TEST_F(ToolkitIconPane, BadgePlaceAndLook) {
  auto* pane = new ZBadgedIconRefPane(Info(window, 160, 16, 40), disk, kAlignNone, kTransformNone, help, 0, 0, 100);
  Rect frame;
  ASSERT_TRUE(pane->CalcLocalFrameRect(frame));
  // Local coordinates here include the pane's place in the window, so the badge rectangles below
  // start from 16,160 and not from 0,0.
  ASSERT_EQ(RectText(frame), "16,160,56,200");
  struct Case {
    UInt8 size, horizontal, vertical;
    const char* badge;  // local; null: none drawn
  } cases[] = {
      {0, 0, 0, nullptr},
      {100, 0, 0, "16,160,56,200"},
      {50, 0, 0, "16,160,36,180"},
      {50, 50, 25, "26,180,46,200"},
      {33, 10, 0, "16,164,29,177"},   // 40 x 33 / 100 = 13; 40 x 10 / 100 = 4
      {100, 100, 100, "56,200,96,240"},
      {255, 0, 0, "16,160,118,262"},  // the setter keeps what it is given
  };
  for (const Case& c : cases) {
    pane->SetBadgeSize(c.size);
    pane->SetBadgeOffset(c.horizontal, c.vertical);
    const std::vector<DrawLogEntry> plots = IconPlots(pane);
    // An assertion that stops the test, because the entries are read by index right after it.
    ASSERT_EQ(plots.size(), c.badge ? 2u : 1u) << int(c.size);
    EXPECT_EQ(RectText(plots[0].rect), "16,160,56,200");
    if (c.badge) {
      EXPECT_EQ(RectText(plots[1].rect), c.badge) << int(c.size) << "/" << int(c.horizontal);
      EXPECT_EQ(plots[1].extra, kAlignNone);
      EXPECT_EQ(plots[1].text, "help");
    }
  }
  // The badge is still set and has a size, but without a main icon nothing at all is drawn.
  pane->SetIconRef(nullptr);
  EXPECT_TRUE(IconPlots(pane).empty());
}

TEST_F(ToolkitIconPane, DimmedUnlessActiveAndEnabled) {
  auto* pane = new ZNewIconRefPane(Info(window), disk, kAlignCenterTop, kTransformSelected);
  struct Case {
    bool enabled, active;
    SInt32 transform;
  } cases[] = {
      {true, true, kTransformSelected},
      {false, true, kTransformSelectedDisabled},
      {true, false, kTransformSelectedDisabled},
  };
  // Each row sets both states, so nothing carries over from the row before. Dimming is added to
  // the pane's own transform: the selected look stays and becomes selected and disabled.
  for (const Case& c : cases) {
    c.enabled ? pane->Enable() : pane->Disable();
    c.active ? window->Activate() : window->Deactivate();
    const std::vector<DrawLogEntry> plots = IconPlots(pane);
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_EQ(plots[0].value, c.transform) << c.enabled << c.active;
    EXPECT_EQ(plots[0].extra, kAlignCenterTop);
  }
  std::vector<DrawLogEntry> plots;
  for (const DrawLogEntry& e : uitest::Session::DrawLogOf([&] {
         pane->FocusDraw();
         pane->DrawWithTransform(kTransformOffline, kTransformSelected);
       }))
    if (e.kind == DrawLogKind::kIcon) plots.push_back(e);
  ASSERT_EQ(plots.size(), 1u);
  // The window is still inactive from the last row, yet the icon is drawn with the first transform
  // passed, without dimming.
  EXPECT_EQ(plots[0].value, kTransformOffline);
}

TEST_F(ToolkitIconPane, StreamPercentagesLimitedTo100) {
  // The badged pane has no class ID: build it from its stream data directly.
  const char kLayout[] = R"(
resource 'PPob' 70 { object 'IcRP' { paneID 1 width 32 height 32 extra {
  ostype 'hdsk' ostype 'macs' int16 0 int16 0 ostype 'help' ostype 'macs' int8 150 int8 100 int8 255 } } }
)";
  const std::vector<UInt8> layout = uitest::CompileResource(kLayout, FourCC("PPob"), 70);
  // The class must be registered under this ID before the patched layout is read, or the reader
  // could not build it.
  URegistrar::RegisterClass<ZBadgedIconRefPane>(FourCC("Zbdg"));
  std::vector<UInt8> bytes = layout;
  // The compiled layout names the stream pane's class, so that ID is overwritten in place with the
  // one just registered. Both are four bytes, which leaves the lengths and offsets in the data
  // valid. Only the first match is changed.
  for (size_t i = 0; i + 4 <= bytes.size(); ++i)
    if (bytes[i] == 'I' && bytes[i + 1] == 'c' && bytes[i + 2] == 'R' && bytes[i + 3] == 'P') {
      bytes[i] = 'Z', bytes[i + 1] = 'b', bytes[i + 2] = 'd', bytes[i + 3] = 'g';
      break;
    }
  const SReanimated built = UReanimator::ReadObjects(bytes.data(), bytes.size(), nullptr, nullptr);
  auto* pane = dynamic_cast<ZBadgedIconRefPane*>(built.pane);
  ASSERT_NE(pane, nullptr);
  // The stream bytes 150 and 255 are brought down to 100. Read as signed bytes they would be -106
  // and -1 and would slip under the limit.
  EXPECT_EQ(pane->GetBadgeHorizontalOffset(), 100);
  EXPECT_EQ(pane->GetBadgeVerticalOffset(), 100);
  EXPECT_EQ(pane->GetBadgeSize(), 100);
  EXPECT_EQ(pane->GetBadgeIconRef(), help);
  // This pane was built without a superview, so no window deletes it, and its references must be
  // gone before TearDown counts them.
  delete pane;
  // The constructor applies the same limit: 101 and 200 become 100, while 7 is kept.
  auto* made = new ZBadgedIconRefPane(Info(window), kDisk, kMacs, kAlignNone, kTransformNone, kHelp, kMacs, 101,
                                      7, 200);
  EXPECT_EQ(made->GetBadgeHorizontalOffset(), 100);
  EXPECT_EQ(made->GetBadgeVerticalOffset(), 7);
  EXPECT_EQ(made->GetBadgeSize(), 100);
  // The setter applies no limit, so a size above 100 is possible after construction.
  made->SetBadgeSize(200);
  EXPECT_EQ(made->GetBadgeSize(), 200);
}

}  // namespace
