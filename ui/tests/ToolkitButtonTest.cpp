// Focus frames and icon buttons: help and sort icons with their fallbacks,
// the sort button's value and broadcast, the named disclosure button's
// width and title, focus borders by kind, focus boxes, and the toolkit's
// own icon resources.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LEditField.h"
#include "platform/ui/core/UReanimator.h"
#include "ui/ZFocusBorder.h"
#include "ui/ZFocusBox.h"
#include "ui/ZGADTButtonImp.h"
#include "ui/ZHelpButton.h"
#include "ui/ZNamedDTButton.h"
#include "ui/ZSortDirectionButton.h"
#include "ui/tests/ToolkitTextSupport.h"

namespace {

using toolkittext::PStr;

// Gives the text of the icon resource source, in the form UseResources takes. A file that can't be
// opened gives an empty string rather than an error.
std::string ToolkitIcons() {
  std::ifstream in(std::string(HALVIK_SOURCE_DIR) + "/resources/shared/ToolkitIcons.r");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An icon source that has nothing to offer: installed through SetSystemIconRefSource, it drives
// the buttons to their fallback icons.
OSErr NoSystemIcons(OSType, IconRef* out) {
  *out = nullptr;
  return noIconDataAvailableErr;
}

// Hears the value messages with the value their parameter points to.
class ValueSpy : public LListener {
 public:
  // The value is copied at once, since the pointer need not outlive the broadcast. The message of
  // a dying broadcaster is skipped because its parameter is not a value to read as SInt32.
  void ListenToMessage(MessageT message, void* ioParam) override {
    if (message != msg_BroadcasterDied) heard.push_back({message, *static_cast<SInt32*>(ioParam)});
  }
  std::vector<std::pair<MessageT, SInt32>> heard;
};

class ToolkitButton : public toolkittext::TopView {
 protected:
  // The icon source, the help viewer and the Gestalt table are shared by the whole process.
  // Without these resets a test that replaced one would change the tests that run after it.
  void TearDown() override {
    SetSystemIconRefSource(nullptr);
    SetHelpAnchorViewer(nullptr);
    ResetGestaltTable();
    TopView::TearDown();
  }
  SPaneInfo Info(PaneIDT id, SInt16 width = 20, SInt16 height = 20) {
    SPaneInfo info;
    info.paneID = id;
    info.width = width;
    info.height = height;
    info.superView = fTop;
    return info;
  }
  // Reads the content back through the control, so the tests see what the button really shows and
  // not what it was asked to show.
  static ControlButtonContentInfo Content(const LBevelButton* button) {
    ControlButtonContentInfo content{0, {0}};
    button->GetContentInfo(content);
    return content;
  }
};

// The choice falls through three stages. With system icons the button holds an IconRef; without
// them it takes the icon suite -20271; if that resource is missing too, it ends at 24100.
TEST_F(ToolkitButton, HelpIconFallsBackToTheResourceThenTheFirstContent) {
  const struct {
    bool systemIcon;
    bool fallbackResource;
    ControlContentType type;
    SInt16 resID;  // for icon suites
  } cases[] = {
      {true, true, kControlContentIconRef, 0},
      {false, true, kControlContentIconSuiteRes, -20271},
      {false, false, kControlContentIconSuiteRes, 24100},
  };
  for (const auto& c : cases) {
    // The second text holds a string resource and no icons, so the lookup of the fallback icon has
    // to fail.
    fSession.UseResources(c.fallbackResource ? ToolkitIcons() : "resource 'STR ' 1 { \"none\" }");
    // The source must be in place before the button is built on the next line; null means the
    // system's own icons.
    SetSystemIconRefSource(c.systemIcon ? nullptr : &NoSystemIcons);
    ZHelpButton button(Info(10), 700, 1);
    const ControlButtonContentInfo content = Content(&button);
    EXPECT_EQ(content.contentType, c.type) << c.systemIcon << c.fallbackResource;
    // The content is a union, so its type decides which member may be read: iconRef here, resID in
    // the other branch.
    if (c.type == kControlContentIconRef) {
      EXPECT_EQ(content.u.iconRef, button.GetHelpIconRef());
      EXPECT_TRUE(IsValidIconRef(content.u.iconRef));
    } else {
      EXPECT_EQ(content.u.resID, c.resID);
      EXPECT_EQ(button.GetHelpIconRef(), nullptr);
    }
  }
}

// Counts the owners of the shared system icons before, during and after the life of two buttons.
// The test holds a reference of its own to each icon, so the icons stay valid for counting once
// the buttons are gone.
TEST_F(ToolkitButton, ButtonsGiveBackTheIconsTheyHeld) {
  IconRef help = nullptr, up = nullptr, down = nullptr;
  ASSERT_EQ(GetSystemIconRef(FourCC("help"), &help), noErr);
  ASSERT_EQ(GetSystemIconRef(FourCC("asnd"), &up), noErr);
  ASSERT_EQ(GetSystemIconRef(FourCC("dsnd"), &down), noErr);
  auto owners = [](IconRef icon) {
    UInt16 n = 0;
    GetIconRefOwners(icon, &n);
    return n;
  };
  const UInt16 helpBefore = owners(help), upBefore = owners(up), downBefore = owners(down);
  {
    ZHelpButton helpButton(Info(10), 700, 1);
    ZSortDirectionButton sortButton(Info(11), 800, 0, 0);
    // Value 1 turns the button to descending, so the dsnd icon is in use when its owners are
    // counted.
    sortButton.SetValue(1);
    EXPECT_GT(owners(help), helpBefore);
    EXPECT_GT(owners(down), downBefore);
  }
  // The counts must be back exactly where they were: a higher one would be a leaked reference, a
  // lower one a reference released twice.
  EXPECT_EQ(owners(help), helpBefore);
  EXPECT_EQ(owners(up), upBefore);
  EXPECT_EQ(owners(down), downBefore);
  ReleaseIconRef(help);
  ReleaseIconRef(up);
  ReleaseIconRef(down);
}

TEST_F(ToolkitButton, HelpViewerButtonHandsItsAnchorOnWhenClicked) {
  // The viewer is handed over as a lambda without captures, so it can reach this list only because
  // the list is static. Being static, it also survives a repeated run and has to be cleared.
  static std::vector<std::string> shown;
  shown.clear();
  SetHelpAnchorViewer([](ConstStringPtr anchor) { shown.push_back(Text(anchor)); });
  // No class ID of its own: a test ID builds it from a layout.
  URegistrar::RegisterClass(FourCC("tHVB"),
                            [](LStream* stream) { return SReanimated::Of(new ZHelpViewerButton(stream)); });
  Build(R"(resource 'PPob' 1 {
    object 'tHVB' base 'bbut' { paneID 10 width 20 height 20 valueMessage 5 extra { pstring "disks" } }
    object 'tHVB' base 'bbut' { paneID 11 width 20 height 20 valueMessage 6 extra { pstring "" } }
  })");
  ValueSpy spy;
  auto* withAnchor = Find<ZHelpViewerButton>(10);
  auto* without = Find<ZHelpViewerButton>(11);
  withAnchor->AddListener(&spy);
  without->AddListener(&spy);
  withAnchor->HotSpotResult(kControlButtonPart);
  without->HotSpotResult(kControlButtonPart);
  // The button with the empty anchor shows nothing, yet it broadcasts like the other one: one
  // anchor shown, two messages heard.
  EXPECT_EQ(shown, std::vector<std::string>{"disks"});
  EXPECT_EQ(spy.heard.size(), 2u);
  // Built in code rather than from a layout, the button must keep its own anchor and hand it on in
  // the same way.
  ZHelpViewerButton made(Info(12), PStr("partitions"), 0);
  made.HotSpotResult(kControlButtonPart);
  EXPECT_EQ(shown.back(), "partitions");

  // The location is a plain round trip: the three values set here must come back unchanged.
  SetHelpBookLocation(-1, 20, 3);
  SInt16 volume = 0;
  SInt32 folder = 0;
  UInt8 kind = 0;
  GetHelpBookLocation(&volume, &folder, &kind);
  EXPECT_EQ(volume, -1);
  EXPECT_EQ(folder, 20);
  EXPECT_EQ(kind, 3);
}

// The value has two states, 0 for ascending and 1 for descending. The test runs once with system
// icons and once with the resource icons, as the button must behave alike with both.
TEST_F(ToolkitButton, SortButtonValueIsItsDirection) {
  for (bool systemIcons : {true, false}) {
    SetSystemIconRefSource(systemIcons ? nullptr : &NoSystemIcons);
    ZSortDirectionButton button(Info(10), 800, 0, 0);
    ValueSpy spy;
    button.AddListener(&spy);
    const ControlButtonContentInfo up = button.GetAscendingContent(), down = button.GetDescendingContent();
    if (systemIcons) {
      EXPECT_EQ(up.contentType, kControlContentIconRef);
      EXPECT_EQ(down.contentType, kControlContentIconRef);
      EXPECT_NE(up.u.iconRef, down.u.iconRef);
    } else {
      EXPECT_EQ(up.contentType, kControlContentIconSuiteRes);
      EXPECT_EQ(up.u.resID, 24152);
      EXPECT_EQ(down.u.resID, 24151);
    }
    // Compares the content now shown with one of the two direction contents, by the union member
    // that its type makes valid.
    auto shows = [&](const ControlButtonContentInfo& want) {
      const ControlButtonContentInfo now = Content(&button);
      return now.contentType == want.contentType &&
             (want.contentType == kControlContentIconRef ? now.u.iconRef == want.u.iconRef
                                                          : now.u.resID == want.u.resID);
    };
    EXPECT_TRUE(shows(up));
    // Each step starts from the value the last one left. 5 is held as 1 and broadcasts; 1 then
    // changes nothing and is silent; 0 broadcasts; -1 is held as 0 and is silent. What counts is a
    // change of the held value, not of the number passed in.
    const struct {
      SInt32 set;
      SInt32 value;
      bool broadcast;
    } steps[] = {{5, 1, true}, {1, 1, false}, {0, 0, true}, {-1, 0, false}, {1, 1, true}, {-1, 0, true}};
    for (const auto& step : steps) {
      spy.heard.clear();
      button.SetValue(step.set);
      EXPECT_EQ(button.GetValue(), step.value) << step.set;
      EXPECT_TRUE(shows(step.value ? down : up)) << step.set;
      EXPECT_EQ(spy.heard.size(), step.broadcast ? 1u : 0u) << step.set;
      if (step.broadcast) { EXPECT_EQ(spy.heard[0], (std::pair<MessageT, SInt32>{800, step.value})); }
    }
    // A click on ascending turns to descending and says 1.
    spy.heard.clear();
    // The steps above end at 0, so the button is ascending when it is clicked.
    button.HotSpotResult(kControlButtonPart);
    EXPECT_EQ(button.GetValue(), 1);
    ASSERT_EQ(spy.heard.size(), 1u);
    EXPECT_EQ(spy.heard[0].second, 1);
  }
}

TEST_F(ToolkitButton, SystemSortIconsPointTheirWay) {
  // Drawn at 16 x 16 on white: an arrow whose wide head is in the upper
  // half (ascending) or the lower half (descending), a narrow stem in the
  // other.
  const struct {
    OSType type;
    bool wideAbove, wideBelow;
  } cases[] = {{FourCC("asnd"), true, false}, {FourCC("dsnd"), false, true}};
  for (const auto& c : cases) {
    IconRef icon = nullptr;
    ASSERT_EQ(GetSystemIconRef(c.type, &icon), noErr);
    SetPort(fPort);
    const Rect all{0, 0, 16, 16}, box{0, 0, 16, 16};
    // Both icons are drawn in the same place, so the first arrow must be wiped before the second
    // is tested.
    EraseRect(&all);
    PlotIconRef(&box, kAlignNone, kTransformNone, 0, icon);
    // Three pixels in from the left, just above and just below the middle.
    EXPECT_EQ(GetPortPixel(fPort, 3, 7) == 0x000000, c.wideAbove) << c.type;
    EXPECT_EQ(GetPortPixel(fPort, 3, 8) == 0x000000, c.wideBelow) << c.type;
    ReleaseIconRef(icon);
  }
}

TEST_F(ToolkitButton, SortButtonFromALayoutStartsInItsDirection) {
  Build(R"(resource 'PPob' 1 { object 'SrtD' { paneID 10 width 20 height 20 valueMessage 9 extra { int8 1 } } })");
  auto* button = Find<ZSortDirectionButton>(10);
  // The extra int8 in the layout is the starting direction; the content must already agree with
  // it, without any SetValue.
  EXPECT_EQ(button->GetValue(), 1);
  EXPECT_EQ(Content(button).u.iconRef, button->GetDescendingContent().u.iconRef);
}

TEST_F(ToolkitButton, NamedDisclosureButtonIsAsWideAsItsTitle) {
  Build(R"(resource 'PPob' 1 {
    object 'NDTr' base 'dtri' { paneID 10 width 100 height 20 valueMessage 3 extra { pstring "" int16 0 } }
    object 'NDTr' base 'dtri' { paneID 11 width 100 height 20 top 30 extra { pstring "Options" int16 0 } }
  })");
  auto* empty = Find<ZNamedDTButton>(10);
  auto* named = Find<ZNamedDTButton>(11);
  // An empty title leaves 16 pixels. Otherwise the width is 8 per character plus 21: 7 * 8 + 21 =
  // 77 for "Options" and 53 for "More". The layout's width of 100 is overridden in both cases.
  EXPECT_EQ(Size(empty).width, 16);
  EXPECT_EQ(Size(named).width, 7 * 8 + 21);
  EXPECT_EQ(Descriptor(named), "Options");
  // A new title must resize the pane at once, down to the empty width and up again.
  named->SetDescriptor(PStr(""));
  EXPECT_EQ(Size(named).width, 16);
  named->SetDescriptor(PStr("More"));
  EXPECT_EQ(Size(named).width, 4 * 8 + 21);

  // The title right of the triangle, vertically centred; dimmed when disabled.
  auto* imp = dynamic_cast<ZGADTButtonImp*>(named->GetControlImp());
  ASSERT_NE(imp, nullptr);
  // The triangle's box is 12 pixels high in a pane 20 high at top 30, so centring puts it (20 -
  // 12) / 2 = 4 pixels below the top.
  const Rect box = imp->CalcTriangleRect();
  EXPECT_EQ(box.top, 30 + 4);
  EXPECT_EQ(box.bottom - box.top, 12);
  EXPECT_EQ(box.right - box.left, 12);
  for (bool enabled : {true, false}) {
    if (!enabled) named->Disable();
    StartDrawLog();
    named->Draw(nullptr);
    std::vector<DrawLogEntry> texts;
    // Other text may be in the log, so only entries with the title itself are kept; exactly one
    // must remain.
    for (const DrawLogEntry& e : DrawLogEntriesOf(DrawLogKind::kText))
      if (e.text == "More") texts.push_back(e);
    StopDrawLog();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].point.h, 21);
    // The point is the text's baseline. The division is in integers, 5 / 2 = 2, so the title sits
    // at 30 + 12 + 2 = 44.
    EXPECT_EQ(texts[0].point.v, 30 + 12 + (20 - 12 - 3) / 2);
    EXPECT_EQ(texts[0].color.red, enabled ? 0 : 0x7777);
  }

  // Once the classes are unregistered, the same kind of layout can no longer be built. This stands
  // last because the test needs the classes up to here.
  ZNamedDTButton::UnregisterClasses();
  EXPECT_THROW(Build(R"(resource 'PPob' 1 { object 'NDTr' base 'dtri' { paneID 12 extra { pstring "" int16 0 } } })"),
               ToolboxException);
}

// The inset pane is 100 wide, so the frame's width tells whose rectangle was used: 102 with an
// outset of 1 on each side, 100 with none. Kind 2 gets its list box frame with Appearance 0x0110
// but not with 0x0100.
TEST_F(ToolkitButton, FocusBorderDrawsTheFrameOfItsKind) {
  const struct {
    UInt8 kind;
    long appearance;
    bool insetEnabled;
    const char* call;
    ThemeDrawState state;
    SInt16 outset;  // of the frame's rectangle beyond the inset pane
  } cases[] = {
      {0, 0x0110, true, "DrawThemeEditTextFrame", kThemeStateActive, 1},    // the base's
      {1, 0x0110, true, "DrawThemeEditTextFrame", kThemeStateActive, 0},
      {2, 0x0110, true, "DrawThemeListBoxFrame", kThemeStateActive, 0},
      {2, 0x0110, false, "DrawThemeListBoxFrame", kThemeStateInactive, 0},
      {2, 0x0100, true, "DrawThemeEditTextFrame", kThemeStateActive, 1},    // Appearance 1.0: the base's
  };
  for (const auto& c : cases) {
    SetGestaltValue(gestaltAppearanceVersion, c.appearance);
    Build(R"(resource 'PPob' 1 {
      object 'Zfbd' { paneID 20 width 120 height 40 left 10 top 10 insetPane 21 commanderPane 21
                      extra { int8 )" + std::to_string(c.kind) + R"( } }
      begin
        object 'edit' { paneID 21 width 100 height 16 left 8 top 8 text "abc" }
      end
    })");
    auto* border = Find<ZFocusBorder>(20);
    // Disabled after the build and before drawing, so the state in the log shows that the frame
    // follows the inset pane.
    if (!c.insetEnabled) Find<LPane>(21)->Disable();
    StartDrawLog();
    border->Draw(nullptr);
    std::vector<DrawLogEntry> frames = DrawLogEntriesOf(DrawLogKind::kThemeFrame);
    StopDrawLog();
    ASSERT_FALSE(frames.empty()) << int(c.kind);
    EXPECT_EQ(frames[0].call, c.call) << int(c.kind);
    EXPECT_EQ(frames[0].value, SInt32(c.state)) << int(c.kind);
    EXPECT_EQ(frames[0].rect.right - frames[0].rect.left, 100 + 2 * c.outset) << int(c.kind);
    // The layout nests the edit field in the border, so both go together, and the next case can
    // use the IDs 20 and 21 again.
    delete border;
  }
}

TEST_F(ToolkitButton, FocusBorderShowsAndRefreshesTheRingAroundItsPane) {
  // Every kind draws the ring around the inset pane (the theme puts it
  // outside), where the refresh below reaches.
  for (int kind : {0, 1, 2}) {
    Build(R"(resource 'PPob' 1 {
      object 'Zfbd' { paneID 30 width 120 height 40 left 10 top 10 insetPane 31 commanderPane 31
                      extra { int8 )" + std::to_string(kind) + R"( } }
      begin
        object 'edit' { paneID 31 width 100 height 16 left 8 top 8 text "abc" }
      end
    })");
    // The ring belongs to the field that has the focus, so the field must be the target before the
    // border is drawn.
    LCommander::SwitchTarget(Find<LEditField>(31));
    StartDrawLog();
    Find<ZFocusBorder>(30)->Draw(nullptr);
    std::vector<DrawLogEntry> rings = DrawLogEntriesOf(DrawLogKind::kFocusRing);
    StopDrawLog();
    ASSERT_EQ(rings.size(), 1u) << kind;
    EXPECT_EQ(rings[0].rect.right - rings[0].rect.left, 100) << kind;
    // The target is given up before the field is deleted, so that no deleted commander is left as
    // target.
    LCommander::SwitchTarget(nullptr);
    delete Find<ZFocusBorder>(30);
  }
  Build(R"(resource 'PPob' 1 {
    object 'Zfbd' { paneID 20 width 120 height 40 left 10 top 10 insetPane 21 commanderPane 21 extra { int8 1 } }
    begin
      object 'edit' { paneID 21 width 100 height 16 left 8 top 8 text "abc" }
    end
  })");
  auto* border = Find<ZFocusBorder>(20);

  // The inset pane is at (18, 18)-(118, 34) of the port.
  Validate();
  // The port was validated just before, so whatever the update region holds now was put there by
  // this call.
  border->RefreshFocusBorder();
  RgnHandle update = fTop->GetUpdateRgn();
  ASSERT_NE(update, nullptr);
  // Points are given as {v, h}. They trace a band from 4 pixels outside the pane to 1 pixel inside
  // it: outer edge (14, 14)-(122, 38), hole (19, 19)-(117, 33). Right and bottom edges are
  // excluded, so {37, 121} is in and {38, 122} is out.
  const struct {
    Point at;
    bool invalid;
  } points[] = {
      {{18, 18}, true},   {{19, 19}, false},  {{14, 14}, true},  {{13, 13}, false},
      {{26, 60}, false},  {{33, 117}, true},  {{37, 121}, true}, {{38, 122}, false},
  };
  for (const auto& p : points) EXPECT_EQ(PtInRgn(p.at, update), p.invalid) << p.at.h << "," << p.at.v;
}

TEST_F(ToolkitButton, FocusBoxIsOnePixelSmallerWithTheme) {
  // No class ID of its own: a test ID builds it from plain pane data.
  URegistrar::RegisterClass(FourCC("tFBx"), [](LStream* stream) { return SReanimated::Of(new ZFocusBox(stream)); });
  // The theme pass must come first: the other pass clears the Appearance attributes, and nothing
  // restores them before TearDown.
  for (bool theme : {true, false}) {
    if (!theme) SetGestaltValue(gestaltAppearanceAttr, 0);
    Build(R"(resource 'PPob' 1 {
      object 'edit' { paneID 21 width 100 height 16 left 20 top 20 text "abc" }
      object 'tFBx' base 'pane' { paneID 30 width 10 height 10 }
    })");
    auto* box = Find<ZFocusBox>(30);
    EXPECT_EQ(Size(box).width, theme ? 9 : 10);
    box->AttachPane(Find<LPane>(21), false);
    // The box reaches 3 pixels beyond the pane on each side, 100 + 6 by 16 + 6, and the theme
    // takes one pixel off both: 105 by 21 instead of 106 by 22.
    EXPECT_EQ(Size(box).width, 106 - (theme ? 1 : 0));
    EXPECT_EQ(Size(box).height, 22 - (theme ? 1 : 0));
    StartDrawLog();
    // DrawSelf is called directly, without Draw around it, so the test has to set the focus
    // itself.
    box->FocusDraw();
    box->DrawSelf();
    const std::vector<DrawLogEntry> rings = DrawLogEntriesOf(DrawLogKind::kFocusRing);
    StopDrawLog();
    ASSERT_EQ(rings.size(), theme ? 1u : 0u);
    // The ring's rectangle lies 3 pixels inside the box on each side: 105 - 6 = 99. Without the
    // theme no theme ring is drawn at all.
    if (theme) { EXPECT_EQ(rings[0].rect.right - rings[0].rect.left, 105 - 6); }
    delete Find<LPane>(21);
  }
}

TEST_F(ToolkitButton, ToolkitIconsHoldTheSmallIcons) {
  fSession.UseResources(ToolkitIcons());
  // These are the icon IDs the fallback tests above expect: the two for help, then descending and
  // ascending.
  for (ResID id : {-20271, 24100, 24151, 24152}) {
    Handle h = GetResource(FourCC("ics#"), id);
    ASSERT_NE(h, nullptr) << id;
    // One bit per pixel makes 16 * 16 / 8 = 32 bytes for the image and as many for the mask.
    EXPECT_EQ(GetHandleSize(h), 64) << id;  // 16 x 16 image and mask
  }
}

}  // namespace
