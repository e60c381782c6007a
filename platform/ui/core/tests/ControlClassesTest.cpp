// The class library's controls built from layouts in a window: clicks and
// hot-spot tracking with the value messages a spy hears, radio groups,
// pop-ups with items added, scroll bars scrolling a scroller, the dialog
// box's keys, and damaged layouts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/events/EventModifiers.h"
#include "platform/events/EventQueue.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LControlImp.h"
#include "platform/ui/core/LDecorations.h"
#include "platform/ui/core/LEditField.h"
#include "platform/ui/core/LDialogBox.h"
#include "platform/ui/core/LRadioGroup.h"
#include "platform/ui/core/LScrollerView.h"
#include "platform/ui/core/LTabsControl.h"
#include "platform/events/KeyCodes.h"
#include "platform/ui/core/LTextEditView.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/StDialogHandler.h"
#include "platform/ui/core/UControlRegistry.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/tests/LoopTestSupport.h"
#include "platform/ui/core/tests/ModelTestSupport.h"

namespace {

// Builds real windows from the text layouts below, posts mouse and key events at them, and checks
// what changed: control values, messages heard, and the cells or pixels drawn. The fixture
// registers the classes and then the layouts. Its helpers open a window, find panes by ID, and
// turn points local to a pane into queued events that the application's own loop handles. A spy
// added as a listener writes messages down as short strings. Most tests run a table of cases
// against a single window, so a case starts from the state left by the one before and the order of
// rows matters.
const char kResources[] = R"(
resource 'WIND' 128 { bounds { 40, 20, 340, 420 } procID 0 visible true goAway true refCon 0 title "Controls" }
resource 'WIND' 129 { bounds { 60, 40, 160, 240 } procID 5 visible true goAway false refCon 0 title "Ask" }
resource 'MENU' 140 { title "Kind" item "One" { } item "Two" { } item "Three" { } }
resource 'PPob' 1 {
  object 'wind' { windID 128 }
  begin
    object 'push' { paneID 10 width 80 height 20 left 0 top 0 valueMessage 900 title "OK" }
    object 'chbx' { paneID 11 width 80 height 16 left 0 top 32 valueMessage 501 maxValue 2 title "Check" }
    object 'bbut' { paneID 12 width 32 height 32 left 0 top 64 valueMessage 502 behavior 0x0100 }
    object 'bbut' { paneID 13 width 32 height 32 left 48 top 64 valueMessage 503 maxValue 1 behavior 0x0200 }
    object 'dtri' { paneID 14 width 16 height 16 left 0 top 112 valueMessage 504 }
    object 'sctl' { paneID 22 width 80 height 16 left 200 top 200 procID 288 title "Label" }
    object 'sctl' { paneID 15 width 80 height 20 left 0 top 144 valueMessage 505 procID 368 title "Std" }
    object 'sctl' { paneID 16 width 80 height 16 left 0 top 176 valueMessage 506 maxValue 1 procID 369 title "Box" }
    object 'sepl' { paneID 17 width 80 height 2 left 0 top 200 }
    object 'stxt' { paneID 18 width 120 height 16 left 0 top 208 text "Static" }
    object 'pbar' { paneID 19 width 120 height 16 left 0 top 232 maxValue 10 indeterminate true }
    object 'popb' { paneID 20 width 120 height 20 left 200 top 100 valueMessage 507 value 1 menuID 140 }
    object 'popm' { paneID 21 width 120 height 20 left 200 top 140 valueMessage 508 minValue 141 procID 1008 }
  end
}
resource 'PPob' 2 {
  object 'wind' { windID 128 }
  begin
    object 'rdbt' { paneID 30 width 80 height 16 left 0 top 0 valueMessage 601 maxValue 1 value 1 title "A" }
    object 'rdbt' { paneID 31 width 80 height 16 left 0 top 16 valueMessage 602 maxValue 1 title "B" }
    object 'rdbt' { paneID 32 width 80 height 16 left 0 top 32 valueMessage 603 maxValue 1 title "C" }
    object 'radg' { radios { 30, 31, 32 } }
    object 'rgpv' { paneID 40 width 100 height 48 left 160 top 0 initialRadio 42 }
    begin
      object 'rdbt' { paneID 41 width 80 height 16 left 0 top 0 valueMessage 611 maxValue 1 value 1 title "X" }
      object 'rdbt' { paneID 42 width 80 height 16 left 0 top 16 valueMessage 612 maxValue 1 title "Y" }
    end
  end
}
resource 'PPob' 3 {
  object 'wind' { windID 128 }
  begin
    object 'sclv' { paneID 50 width 116 height 116 left 0 top 0 horizLeftIndent 0 horizRightIndent 16
                    vertTopIndent 0 vertBottomIndent 16 barThickness 16 scrollingView 51 }
    begin
      object 'view' { paneID 51 width 100 height 100 left 0 top 0 imageWidth 100 imageHeight 800
                      scrollUnitH 10 scrollUnitV 10 }
    end
  end
}
resource 'STR#' 150 { "One" "Two" "Three" }
resource 'PPob' 5 {
  object 'wind' { windID 128 }
  begin
    object 'tabs' { paneID 60 width 300 height 100 left 0 top 0 valueMessage 700 tabsID 150 }
    object 'gbox' { paneID 61 width 200 height 80 left 0 top 120 title "Group" }
    begin
      object 'fbrd' { paneID 62 width 120 height 30 left 8 top 20 insetPane 63 commanderPane 63 }
      begin
        object 'edit' { paneID 63 width 100 height 16 left 8 top 6 text "abc" }
      end
    end
    object 'icnp' { paneID 64 width 32 height 32 left 300 top 120 iconID 128 }
    object 'pane' { paneID 65 width 40 height 20 left 300 top 200 }
  end
}
resource 'PPob' 6 {
  object 'wind' { windID 128 }
  begin
    object 'rgpv' { paneID 70 width 120 height 32 left 0 top 84 initialRadio 71 }
    begin
      object 'rdbt' { paneID 71 width 96 height 16 left 0 top 0 maxValue 1 title "First" }
      object 'rdbt' { paneID 72 width 96 height 16 left 0 top 16 maxValue 1 title "Second" }
    end
    object 'chbx' { paneID 73 width 96 height 20 left 0 top 122 maxValue 1 value 1 title "Tall" }
    object 'popb' { paneID 74 width 200 height 20 left 0 top 148 value 2 title "Kind:" menuID 140 titleWidth 56 }
    object 'popb' { paneID 75 width 200 height 20 left 0 top 180 value 3 title "Kind:" menuID 140 titleWidth 56
                    titleJustification -1 }
  end
}
resource 'PPob' 7 {
  object 'dlog' { windID 128 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
  begin
    object 'tabg' { }
    begin
      object 'edit' { paneID 80 width 96 height 16 left 0 top 0 text "one" }
      object 'edit' { paneID 81 width 96 height 16 left 0 top 16 text "two" }
    end
    object 'rgpv' { paneID 82 width 120 height 32 left 0 top 48 initialRadio 84 }
    begin
      object 'rdbt' { paneID 83 width 96 height 16 left 0 top 0 valueMessage 801 maxValue 1 title "Near" }
      object 'rdbt' { paneID 84 width 96 height 16 left 0 top 16 valueMessage 802 maxValue 1 title "Far" }
    end
    object 'chbx' { paneID 85 width 96 height 16 left 0 top 96 valueMessage 803 maxValue 1 title "Keep" }
    object 'chbx' { paneID 86 width 96 height 16 left 0 top 112 maxValue 1 title "Off" }
    object 'popb' { paneID 87 width 120 height 16 left 0 top 128 valueMessage 804 value 1 menuID 140 }
    object 'push' { paneID 2 width 80 height 16 left 0 top 160 valueMessage 901 title "Cancel" }
    object 'push' { paneID 1 width 80 height 16 left 96 top 160 valueMessage 900 title "OK" }
  end
}
resource 'PPob' 4 {
  object 'dlog' { windID 129 layer 0 attributes 0x80000000 defaultButton 1 cancelButton 2 }
  begin
    object 'push' { paneID 1 width 60 height 20 left 10 top 10 valueMessage 900 title "OK" }
    object 'push' { paneID 2 width 60 height 20 left 100 top 10 valueMessage 901 title "Cancel" }
  end
}
resource 'PPob' 8 {
  object 'dlog' { windID 129 layer 0 attributes 0x80000000 defaultButton 1 }
  begin
    object 'capt' { paneID 3 width 160 height 16 left 10 top 40 text "Nothing differs." }
    object 'push' { paneID 1 width 60 height 20 left 10 top 10 valueMessage 900 title "OK" }
  end
}
resource 'PPob' 9 {
  object 'dlog' { windID 129 layer 0 attributes 0x80000000 defaultButton 1 }
  begin
    object 'push' { paneID 1 width 60 height 20 left 10 top 10 valueMessage 900 title "OK" }
    object 'push' { paneID 2 width 60 height 20 left 100 top 10 valueMessage 902 title "Erase" }
  end
}
)";

// Hears value messages as "message=value" and 203 as "203:paneID".
class ListenerSpy : public LListener {
 public:
  // The message decides what ioParam points to, so the special messages are sorted out before the
  // pointer is cast. The last branch reads an SInt32, which suits value messages; a message that
  // carries something else needs a branch of its own above it. The death notice returns first, so
  // tearing down a window adds nothing to the log.
  void ListenToMessage(MessageT message, void* ioParam) override {
    if (message == msg_BroadcasterDied) return;
    if (message == msg_ControlClicked)
      heard.push_back("203:" + std::to_string(static_cast<LControl*>(ioParam)->GetPaneID()));
    else if (message == msg_ScrollBarAction)
      heard.push_back("action:" + std::to_string(static_cast<SScrollBarAction*>(ioParam)->part));
    else
      heard.push_back(std::to_string(message) + "=" + std::to_string(*static_cast<SInt32*>(ioParam)));
  }
  // Grows until a test clears it. The tables clear it just before acting, so what they compare is
  // the result of one action, in the order heard.
  std::vector<std::string> heard;
};

class ControlClasses : public looptest::LoopTest {
 protected:
  // Classes are registered before a test opens a layout, because the reader builds objects by
  // looking their IDs up in the class table. The base fixture comes first, and the application
  // last, once classes and resources are in place.
  void SetUp() override {
    LoopTest::SetUp();
    ResetMenuManager();
    RegisterWindowClasses();
    UControlRegistry::RegisterClasses();
    UControlRegistry::RegisterAMClasses();
    RegisterDecorationClasses();
    RegisterTextPaneClasses();
    UseResources(kResources);
    fApp = std::make_unique<LApplication>();
  }
  // The application is destroyed here and not left to the fixture's destructor, which would run
  // after LoopTest::TearDown. Taking down in the reverse order of SetUp means the application goes
  // while the state beneath it still stands.
  void TearDown() override {
    fApp.reset();
    ResetMenuManager();
    LoopTest::TearDown();
  }
  // The application becomes the window's super commander, and one event is processed before the
  // test goes on. That need not empty the queue, so tests that sample the screen drain it
  // themselves first. The tests here do not delete the window they get.
  LWindow* Open(ResIDT id) {
    LWindow* w = LWindow::CreateWindow(id, fApp.get());
    fApp->ProcessNextEvent();
    return w;
  }
  // A pane that is missing or of another class records a failure naming the ID and gives null. The
  // check does not stop the test, so a caller that uses the result at once relies on the layout
  // holding that pane.
  template <class T = LControl>
  T* Find(LWindow* w, PaneIDT id) {
    T* p = dynamic_cast<T*>(w->FindPaneByID(id));
    EXPECT_NE(p, nullptr) << id;
    return p;
  }
  // Presses at the first point (local to pane `id`'s frame), drags through
  // the rest, releases at the last; the loop handles it all.
  void Click(LWindow* w, PaneIDT id, std::vector<Point> path) {
    // The pane's frame is in port coordinates and the window's bounds are global, so adding both
    // origins to a local point gives the global point an event needs. Points are written v first:
    // with a frame at top 64, left 48 in a window at top 40, left 20, the point {8, 8} becomes v
    // 112, h 76.
    Rect frame{0, 0, 0, 0}, bounds{0, 0, 0, 0};
    w->FindPaneByID(id)->CalcPortFrameRect(frame);
    w->GetGlobalBounds(bounds);
    std::vector<Point> global;
    for (Point p : path)
      global.push_back(Point{SInt16(bounds.top + frame.top + p.v), SInt16(bounds.left + frame.left + p.h)});
    // The whole gesture is queued before the loop runs, so a control that tracks the mouse finds
    // its later moves and the release already waiting.
    PostMouseDrag(global);
    AdvanceTicks(120);  // never a double click
    // The comma makes the loop handle one event before it first asks whether more are waiting.
    // EventAvail only looks and removes nothing. Update and activate events are masked out of the
    // question, so one left pending cannot keep the loop turning.
    while (fApp->ProcessNextEvent(), EventAvail(everyEvent & ~(updateMask | activMask), nullptr)) {
    }
  }
  void Listen(LWindow* w, std::initializer_list<PaneIDT> ids) {
    // Listening twice to the same pane has to count once: the first test calls this again for
    // panes 10 to 13 and still expects a single message per click.
    for (PaneIDT id : ids) Find<LBroadcaster>(w, id)->AddListener(&fSpy);
  }

  std::unique_ptr<LApplication> fApp;
  ListenerSpy fSpy;
};

TEST_F(ControlClasses, ClicksBroadcastWhatEachKindDoes) {
  LWindow* w = Open(1);
  struct Case {
    PaneIDT id;
    std::vector<Point> path;
    std::vector<std::string> heard;
    SInt32 value;
  } cases[] = {
      {10, {{10, 10}}, {"900=0"}, 0},                       // push button
      {10, {{10, 10}, {10, 200}}, {}, 0},                   // released outside: nothing
      {10, {{10, 10}, {10, 200}, {10, 12}}, {"900=0"}, 0},  // back inside before release
      {11, {{8, 8}}, {"501=1"}, 1},                         // check box on
      {11, {{8, 8}}, {"501=0"}, 0},                         // and off
      {12, {{8, 8}}, {"502=1"}, 1},                         // toggling bevel
      {12, {{8, 8}}, {"502=0"}, 0},
      {13, {{8, 8}}, {"503=1"}, 1},                         // sticky bevel stays on
      {13, {{8, 8}}, {}, 1},
      {14, {{8, 8}}, {"504=1"}, 1},                         // auto-toggling triangle
      {15, {{8, 8}}, {"505=0"}, 0},                         // Control Manager push button
      {16, {{8, 8}}, {"506=1"}, 1},                         // Control Manager check box
      {17, {{0, 0}}, {}, 0},                                // a separator has no hot spot
      {18, {{4, 4}}, {}, 0},                                // nor static text
  };
  // Rows for the same pane build on each other. Check box 11 goes 0, 1, 0 over its two rows, and
  // its maximum of 2 does not make a click step on to the mixed value. Sticky button 13 is already
  // on at its second click, so that row expects silence and an unchanged 1.
  for (const Case& c : cases) {
    Listen(w, {c.id});
    fSpy.heard.clear();
    Click(w, c.id, c.path);
    EXPECT_EQ(fSpy.heard, c.heard) << c.id;
    EXPECT_EQ(Find(w, c.id)->GetValue(), c.value) << c.id;
  }
  // The mixed value is set from code, since clicks move between off and on. Pane 11's layout has
  // maxValue 2 to leave room for it.
  Find(w, 11)->SetValue(kControlCheckBoxMixedValue);
  Click(w, 11, {{8, 8}});
  EXPECT_EQ(Find(w, 11)->GetValue(), 1) << "a mixed check box turns on";

  // Static text: Mac Roman descriptors, and any Unicode text kept whole.
  Str255 text;
  // The descriptor is a Pascal string: text[0] holds the length and the characters start at
  // text[1], with no terminating zero to rely on. That is why the comparison passes an explicit
  // length.
  Find(w, 18)->GetDescriptor(text);
  EXPECT_EQ(std::string("Static"), std::string((const char*)text + 1, text[0]));
  Find(w, 22)->GetDescriptor(text);
  EXPECT_EQ(std::string("Label"), std::string((const char*)text + 1, text[0]));
  // The arrow has no Mac Roman code. The CFString must come back unchanged, while the Str255 form
  // replaces the arrow with one question mark, although it takes three bytes in UTF-8.
  CFStringRef wide = CFStringCreateWithCString(nullptr, "a\u2192b", kCFStringEncodingUTF8);
  Find(w, 18)->SetCFDescriptor(wide);
  CFStringRef back = Find(w, 18)->CopyCFDescriptor();
  EXPECT_EQ(CFStringCompare(wide, back, 0), kCFCompareEqualTo);
  Find(w, 18)->GetDescriptor(text);
  EXPECT_EQ(std::string("a?b"), std::string((const char*)text + 1, text[0]));
  // Both strings are owned here, one through Create and the other through Copy, so both are
  // released.
  CFRelease(wide);
  CFRelease(back);
  EXPECT_TRUE(Find<LProgressBar>(w, 19)->IsIndeterminate());
  // Done last on this window because the check box stays inactive afterwards.
  Find(w, 11)->Deactivate();
  fSpy.heard.clear();
  Click(w, 11, {{8, 8}});
  EXPECT_TRUE(fSpy.heard.empty()) << "an inactive control takes no click";
}

// The window's content as text, a line per cell row (glyphs only).
std::string Screen(LWindow* w, SInt32 cols, SInt32 rows) {
  GrafPtr port = GetWindowPort(w->GetMacWindow());
  std::string out;
  for (SInt32 row = 0; row < rows; ++row) {
    std::string line;
    for (SInt32 col = 0; col < cols; ++col) {
      const SampledCell c = cellsampler::Sample(port, col, row);
      // Glyphs beyond ASCII become blanks, so marks and arrows vanish but keep their place. This
      // is why "Check" is expected with two blanks before it, where its box stands.
      line += c.glyph.empty() || c.glyph[0] > 127 ? ' ' : char(c.glyph[0]);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

TEST_F(ControlClasses, ControlsDrawTheirTitlesAndChoices) {
  LWindow* w = Open(1);
  while (EventAvail(everyEvent, nullptr)) fApp->ProcessNextEvent();
  // Pending events, activation among them, are handled before this update, so the sample shows the
  // window in its settled state.
  w->UpdatePort();
  EXPECT_EQ(Screen(w, 50, 14),
            " OK\n\n  Check\n\n\n\n\n                          One\n\n Std\n\n  Box\n\n"
            "Static                   Label\n");
  // A new title, value or menu item is drawn at the next update.
  Find(w, 10)->SetDescriptor((const UInt8*)"\002Go");
  Find(w, 20)->SetValue(3);
  // Pane 21 starts with an empty menu, so the first item appended becomes the current one and its
  // text appears without a call to SetValue. The length byte is written as three octal digits, the
  // most an octal escape takes, so the text after it cannot be absorbed.
  Find<LStdPopupMenu>(w, 21)->AppendMenu((const UInt8*)"\004Four");
  w->UpdatePort();
  EXPECT_EQ(Screen(w, 50, 10), " Go\n\n  Check\n\n\n\n\n                          Three\n\n Std                      Four\n");
}

// A disabled control's title is drawn grey (a terminal shows it dim); enabled
// again, black.
TEST_F(ControlClasses, DisabledControlsDrawTheirTitlesGrey) {
  LWindow* w = Open(1);
  while (EventAvail(everyEvent, nullptr)) fApp->ProcessNextEvent();
  GrafPtr port = GetWindowPort(w->GetMacWindow());
  struct Title {
    PaneIDT id;
    SInt32 col, row;
  };
  // The sampled cell is the first letter of each title: the O of "OK" in column 1, row 0, and the
  // C of "Check" in column 2, row 2. A blank cell would say nothing about the title's colour.
  for (const Title& t : {Title{10, 1, 0}, Title{11, 2, 2}}) {
    LControl* c = Find(w, t.id);
    c->Disable();
    w->UpdatePort();
    EXPECT_EQ(0x777777u, cellsampler::Sample(port, t.col, t.row).glyphColor) << t.id << " disabled";
    c->Enable();
    w->UpdatePort();
    EXPECT_EQ(0x000000u, cellsampler::Sample(port, t.col, t.row).glyphColor) << t.id << " enabled";
  }
}

// Marks and titles share their control's cell row wherever the control
// stands (here off the 16-pixel grid); a pop-up shows its title in its title
// area and the item its layout chose.
TEST_F(ControlClasses, MarksAndTitlesShareTheRowOfTheirControl) {
  LWindow* w = Open(6);
  while (EventAvail(everyEvent, nullptr)) fApp->ProcessNextEvent();
  w->UpdatePort();
  GrafPtr port = GetWindowPort(w->GetMacWindow());
  // Unlike Screen, this keeps glyphs beyond ASCII, because the marks are what is being checked.
  // Its 26 columns of 8 pixels cover 208 pixels, enough for the 200-pixel pop-ups and the arrows
  // at their ends.
  auto row = [&](SInt32 r) {
    std::u32string line;
    for (SInt32 col = 0; col < 26; ++col) {
      const SampledCell c = cellsampler::Sample(port, col, r);
      line += c.glyph.empty() ? U" " : c.glyph;
    }
    while (!line.empty() && line.back() == U' ') line.pop_back();
    return ToUTF8(line);
  };
  EXPECT_EQ(Find(w, 71)->GetValue(), 1);
  EXPECT_EQ(Find(w, 72)->GetValue(), 0);
  EXPECT_EQ(Find(w, 74)->GetValue(), 2);
  // The last row's title is five letters, 40 pixels. Ending 4 pixels short of the box at 56, it
  // runs from 12 to 52, and 12 / 8 puts its first letter in column 1. Flush left it starts in
  // column 0. The item begins in column 8 either way, one cell into the box.
  struct Case {
    SInt32 row;
    const char* text;
  } cases[] = {
      {5, "\u25C9 First"},   // 84..100
      {6, "\u25CB Second"},  // 100..116
      {8, "\u2612 Tall"},          // 122..142
      {10, "Kind:   Two            \u25BE"},  // 148..168: the box from pixel 56, its arrow at its end
      {12, " Kind:  Three          \u25BE"},  // flush right, 4 pixels short of the box
  };
  for (const Case& c : cases) EXPECT_EQ(row(c.row), c.text) << c.row;
  // Setting the value from code goes through the group as a click does: radio 71 turns off without
  // being touched here.
  Find(w, 72)->SetValue(1);
  w->UpdatePort();
  EXPECT_EQ(row(5), "\u25CB First");
  EXPECT_EQ(row(6), "\u25C9 Second");
  // The titled pop-up's menu opens over its box (from pixel 56), not over
  // its title: a release one row down under the title chooses nothing.
  Click(w, 74, {{8, 64}, {10, 64}, {24, 8}});
  EXPECT_EQ(Find(w, 74)->GetValue(), 2);
  // Item 2 opens over the control, so a release 16 pixels below the press lands on item 3. This
  // differs from the click before it only in h, 72 against 8, which shows that the column made the
  // difference.
  Click(w, 74, {{8, 64}, {10, 64}, {24, 72}});
  EXPECT_EQ(Find(w, 74)->GetValue(), 3);
}

TEST_F(ControlClasses, SimulatedClickPressesForEightTicksWhenEnabledAndActive) {
  LWindow* w = Open(1);
  LPushButton* ok = Find<LPushButton>(w, 10);
  Listen(w, {10});
  // Stands in for the button's drawing half and notes the tick at each draw made while a part is
  // pressed. The pressed look is gone by the time SimulateHotSpotClick returns, so it has to be
  // caught from inside the drawing.
  struct Probe : LAMPushButtonImp {
    using LAMPushButtonImp::LAMPushButtonImp;
    void DrawSelf() override {
      if (GetPressedPart() != 0) pressedAt.push_back(TickCount());
      LAMPushButtonImp::DrawSelf();
    }
    std::vector<UInt32> pressedAt;
  };
  // The creator returns void*, which keeps an address but no type. The cast to LControlImp*
  // settles which base that address belongs to before the type is lost.
  URegistrar::RegisterImp(FourCC("Prob"), [](LStream* s) -> void* { return static_cast<LControlImp*>(new Probe(s)); });
  SControlImpInfo info;
  // Replaces the implementation the layout gave the button. The static_cast to Probe further down
  // is valid because of this call.
  ok->MakeControlImp(FourCC("Prob"), info);
  // Read right before the click, so the checks can demand one pressed drawing at this very tick
  // and a clock that has moved on by the feedback time and no more.
  const UInt32 start = TickCount();
  ok->SimulateHotSpotClick(kControlButtonPart);
  EXPECT_EQ(fSpy.heard, std::vector<std::string>{"900=0"});
  EXPECT_EQ(static_cast<Probe*>(ok->GetControlImp())->pressedAt, std::vector<UInt32>{start});
  EXPECT_EQ(TickCount(), start + kHotSpotFeedbackTicks);
  EXPECT_EQ(ok->GetControlImp()->GetPressedPart(), 0);

  fSpy.heard.clear();
  // Each condition is tried alone: first disabled while active, then enabled again but inactive.
  // Failing either one is enough to keep the click from being heard.
  ok->Disable();
  ok->SimulateHotSpotClick(kControlButtonPart);
  ok->Enable();
  ok->Deactivate();
  ok->SimulateHotSpotClick(kControlButtonPart);
  EXPECT_TRUE(fSpy.heard.empty());
}

TEST_F(ControlClasses, RadioGroupsKeepOneOn) {
  LWindow* w = Open(2);
  Listen(w, {30, 31, 32, 40, 41, 42});
  // The layout gives radio 41 the value 1, yet the group view names 42 as its initial radio. The
  // view has to turn 41 off as well as 42 on.
  EXPECT_EQ(Find(w, 41)->GetValue(), 0) << "the view's initial radio wins";
  EXPECT_EQ(Find<LRadioGroupView>(w, 40)->GetCurrentRadioID(), 42);
  struct Case {
    PaneIDT click;
    std::vector<std::string> heard;
    std::vector<SInt32> values;  // of 30, 31, 32, 41, 42
  } cases[] = {
      // The radio turned on tells its group first, so that its own value
      // message comes last; the group view then tells its listeners.
      {31, {"601=0", "203:31", "602=1"}, {0, 1, 0, 0, 1}},
      {31, {}, {0, 1, 0, 0, 1}},  // on already
      {32, {"602=0", "203:32", "603=1"}, {0, 0, 1, 0, 1}},
      {30, {"603=0", "203:30", "601=1"}, {1, 0, 0, 0, 1}},
      {41, {"612=0", "203:41", "203:41", "611=1"}, {1, 0, 0, 1, 0}},
  };
  // Clicking 31 while 30 is on gives 601=0 as the old choice goes off, then 203:31, then 602=1. In
  // the last row 203:41 comes twice because the spy listens both to the radio and to its group
  // view, and both send the message with the radio as its parameter. The group of 30 to 32 is no
  // pane and has no listener here.
  for (const Case& c : cases) {
    fSpy.heard.clear();
    Click(w, c.click, {{4, 4}});
    EXPECT_EQ(fSpy.heard, c.heard) << c.click;
    std::vector<SInt32> values;
    for (PaneIDT id : {30, 31, 32, 41, 42}) values.push_back(Find(w, id)->GetValue());
    EXPECT_EQ(values, c.values) << c.click;
  }
  // Radio 31 is off at this point and 30 is on. The next click makes the group go over its
  // members, which would reach a dead object had it kept the deleted one.
  delete w->FindPaneByID(31);  // the group forgets it
  fSpy.heard.clear();
  Click(w, 32, {{8, 8}});
  EXPECT_EQ(fSpy.heard, (std::vector<std::string>{"601=0", "203:32", "603=1"}));
  EXPECT_EQ(Find(w, 30)->GetValue(), 0);
}

TEST_F(ControlClasses, PopupsChooseAmongItemsAddedAtRunTime) {
  LWindow* w = Open(1);
  LPopupButton* popup = Find<LPopupButton>(w, 20);
  LStdPopupMenu* std = Find<LStdPopupMenu>(w, 21);
  Listen(w, {20, 21});
  EXPECT_EQ(popup->GetMaxValue(), 3);
  EXPECT_EQ(popup->GetValue(), 1);
  // For this class of pop-up the layout's minValue is the menu ID, here 141. With no such resource
  // the control still has to come up usable, with nothing to choose.
  EXPECT_EQ(std->GetMaxValue(), 0) << "no 'MENU' 141: an empty menu of its own";
  popup->AppendMenu((const UInt8*)"\004Four");
  std->AppendMenu((const UInt8*)"\005Alpha");
  std->AppendMenu((const UInt8*)"\004Beta");
  EXPECT_EQ(popup->GetMaxValue(), 4);
  EXPECT_EQ(std->GetMaxValue(), 2);
  // The first item added to the empty menu became the choice, and adding the second left it there.
  EXPECT_EQ(std->GetValue(), 1);
  // The menu opens with the current item over the control: item k is
  // (k - current) rows of 16 pixels lower.
  struct Case {
    PaneIDT id;
    SInt16 rows;
    std::vector<std::string> heard;
    SInt32 value;
  } cases[] = {
      {20, 3, {"507=4"}, 4},  // the appended item
      {20, -2, {"507=2"}, 2},
      {20, 0, {"507=2"}, 2},   // the same item again still tells
      {21, 1, {"508=2"}, 2},
      {20, -8, {}, 2},         // off the menu: no choice
  };
  for (const Case& c : cases) {
    fSpy.heard.clear();
    // The release lies 16 pixels lower for each row. From item 1, three rows give v 56 and item 4;
    // from item 4, two rows up give v -24 and item 2. Eight rows up from item 2 would be item -6,
    // so nothing is chosen. The cast is needed because the sum is an int, which braces will not
    // narrow to SInt16.
    Click(w, c.id, {{8, 8}, {8, 10}, {SInt16(8 + 16 * c.rows), 20}});
    EXPECT_EQ(fSpy.heard, c.heard) << c.id << " " << c.rows;
    EXPECT_EQ(Find(w, c.id)->GetValue(), c.value) << c.id << " " << c.rows;
  }
  // Inserting after item 0 puts "Zero" in front of the others, so the current "Two" moves from 2
  // to 3. Deleting item 1 brings it back to 2. Deleting item 4 removes "Four", which lies after
  // the current item, so the value stays at 2 and the maximum drops from 4 to 3.
  popup->InsertMenuItem((const UInt8*)"\004Zero", 0);
  EXPECT_EQ(popup->GetValue(), 3) << "the value follows its item";
  popup->DeleteMenuItem(1);
  popup->DeleteMenuItem(4);
  EXPECT_EQ(popup->GetValue(), 2);
  EXPECT_EQ(popup->GetMaxValue(), 3);
}

TEST_F(ControlClasses, ScrollBarPartsScrollTheScroller) {
  LWindow* w = Open(3);
  LScrollerView* scroller = Find<LScrollerView>(w, 50);
  LView* view = dynamic_cast<LView*>(w->FindPaneByID(51));
  ASSERT_TRUE(view && scroller->GetVertScrollBar() && scroller->GetHorizScrollBar());
  LScrollBar* bar = scroller->GetVertScrollBar();
  // The scroller makes its bars itself, so they have no ID from the layout. This one gets an ID
  // here so that Click can find it.
  bar->SetPaneID(52);
  bar->AddListener(&fSpy);
  EXPECT_EQ(bar->GetMaxValue(), 70) << "(800 - 100) / 10 units";
  EXPECT_EQ(scroller->GetHorizScrollBar()->GetMaxValue(), 0) << "the image is no wider than the frame";
  // The bar is 100 high: arrows 0-16 and 84-100, the thumb 16 long below the
  // up arrow at value 0, so the track's travel is 52 pixels.
  struct Case {
    std::vector<Point> path;
    SInt32 scrollV;
    std::vector<std::string> heard;
  } cases[] = {
      {{{90, 8}}, 10, {"action:21"}},                    // down arrow: one unit
      {{{90, 8}, {90, 8}, {90, 8}}, 40, {"action:21", "action:21", "action:21"}},  // repeats while held
      {{{4, 8}}, 30, {"action:20"}},                     // up arrow
      {{{70, 8}}, 120, {"action:23"}},                   // page down: 100 / 10 - 1 units
      {{{20, 8}}, 30, {"action:22"}},                   // page up (the thumb is at 16 + 52 * 3 / 70 = 18)
      {{{20, 8}, {60, 8}, {76, 8}}, 700, {"203:52"}},    // thumb to the end: pinned at the image's edge
      {{{90, 8}}, 700, {"action:21"}},                   // nothing beyond the end
  };
  // The rows run on from one another. The three held points add 30 pixels to the first row's 10,
  // and a page down from 30 adds 9 units of 10 to reach 120. At value 12 the thumb starts at 16 +
  // 52 * 12 / 70 = 24, so a press at v 20 is still in the track above it and pages up.
  for (const Case& c : cases) {
    fSpy.heard.clear();
    Click(w, 52, c.path);
    // The view's position in pixels and the bar's value in units of 10 are checked together, since
    // scrolling has to keep the two in step. Dragging the thumb is heard as 203, and arrows and
    // pages as actions.
    EXPECT_EQ(view->GetScrollPosition().v, c.scrollV) << c.path.size() << "," << c.path[0].v;
    EXPECT_EQ(bar->GetValue(), c.scrollV / 10);
    EXPECT_EQ(fSpy.heard, c.heard) << c.path.size() << "," << c.path[0].v;
  }
  // The image now allows (200 - 100) / 10 = 10 units, but the view still stands at 700. The bar's
  // maximum stays at 70 until the view is scrolled back, because lowering it to 10 would leave the
  // current place outside the bar's range.
  view->ResizeImageTo(100, 200, false);
  scroller->AdjustScrollBars();
  EXPECT_EQ(bar->GetMaxValue(), 70) << "a place beyond the image still shows";
  view->ScrollImageTo(0, 0, false);
  scroller->AdjustScrollBars();
  EXPECT_EQ(bar->GetMaxValue(), 10);
  // The scroller has to drop its pointer to the view when the view dies; the click that follows
  // would otherwise scroll a deleted object.
  delete view;
  Click(w, 52, {{90, 8}});  // no view to scroll: no harm
  EXPECT_EQ(bar->GetMaxValue(), 10);
}

// A view size makes the thumb the page's share of the track, in whole
// cells; dragged to the end it still gives the maximum.
TEST_F(ControlClasses, AViewSizeSizesTheThumb) {
  LWindow* w = Open(3);
  LScrollBar* bar = Find<LScrollerView>(w, 50)->GetVertScrollBar();
  ASSERT_NE(bar, nullptr);
  bar->SetPaneID(52);
  auto* imp = dynamic_cast<LAMScrollBarImp*>(bar->GetControlImp());
  ASSERT_NE(imp, nullptr);
  // The parts are worked out afresh at each call, so a new view size shows at once without drawing
  // the bar.
  const auto length = [&] {
    const LAMScrollBarImp::Parts p = imp->CalcParts();
    return p.thumb.bottom - p.thumb.top;
  };
  ASSERT_EQ(bar->GetMaxValue(), 70);
  EXPECT_EQ(length(), 16) << "no view size: one cell";
  bar->SetViewSize(70);  // a track of 68: 68 x 70 / 140 = 34, two cells
  EXPECT_EQ(length(), 32);
  // The share is 68 * 1000 / 1070, about 63 pixels, and three whole cells of 16 fit into that,
  // giving 48. The thumb's travel is then 68 - 48 = 20 pixels, so the drag below from v 20 to 84
  // goes well past the end and is held at the maximum.
  bar->SetViewSize(1000);
  EXPECT_EQ(length(), 48);
  Click(w, 52, {{20, 8}, {60, 8}, {84, 8}});
  EXPECT_EQ(bar->GetValue(), 70);
}

// The class library's bars show their arrows as glyphs, as the Toolbox's do.
TEST_F(ControlClasses, ScrollBarArrowsShowAsGlyphs) {
  LWindow* w = Open(3);
  LScrollBar* bar = Find<LScrollerView>(w, 50)->GetVertScrollBar();
  ASSERT_NE(bar, nullptr);
  w->Show();
  while (EventAvail(everyEvent, nullptr)) fApp->ProcessNextEvent();
  w->UpdatePort();
  Rect frame;
  ASSERT_TRUE(bar->CalcPortFrameRect(frame));
  GrafPtr port = GetWindowPort(w->GetMacWindow());
  // A bar starting at pixel 100 gives (100 + 4) / 8 = column 13, where plain 100 / 8 would give
  // 12. The rows come from the first and last 16 pixels of the bar: for one 100 high from the top,
  // rows 0 and 84 / 16 = 5.
  const SInt32 col = (frame.left + 4) / 8;  // the arrows' pen, half a cell in
  EXPECT_EQ(cellsampler::Sample(port, col, frame.top / 16).glyph, U"\u25B2");
  EXPECT_EQ(cellsampler::Sample(port, col, (frame.bottom - 16) / 16).glyph, U"\u25BC");
}

TEST_F(ControlClasses, DialogBoxKeysClickItsButtons) {
  LWindow* w = Open(4);
  LDialogBox* dialog = dynamic_cast<LDialogBox*>(w);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(Find<LPushButton>(w, 1)->IsDefaultButton());
  EXPECT_FALSE(Find<LPushButton>(w, 2)->IsDefaultButton());
  looptest::SpyCommander app("app", nullptr, nullptr);
  std::vector<std::string> log;
  // Stands above the dialog in the chain of command and answers true to whatever reaches it, so a
  // button's message arrives here as a command and goes no further. The list shows which button a
  // key pressed, and whether it pressed one at all.
  struct Catcher : LCommander {
    using LCommander::LCommander;
    Boolean ObeyCommand(CommandT command, void*) override {
      got.push_back(command);
      return true;
    }
    std::vector<CommandT> got;
  } catcher(nullptr);
  dialog->SetSuperCommander(&catcher);
  // Packs a key event as the Toolbox does, the key code in the second byte and the character in
  // the lowest: Return is 0x24 and 13, so 0x240D. The events go straight to HandleKeyPress and not
  // through the queue.
  auto key = [](UInt8 ch, UInt8 code, UInt16 mods) {
    EventRecord e{};
    e.what = keyDown;
    e.message = (UInt32(code) << 8) | ch;
    e.modifiers = mods;
    return e;
  };
  struct Case {
    const char* name;
    EventRecord key;
    Boolean handled;
    std::vector<CommandT> commands;
  } cases[] = {
      {"Return", key(13, 0x24, 0), true, {900}},
      {"Enter", key(3, 0x4C, 0), true, {900}},
      {"Escape", key(27, 0x35, 0), true, {901}},
      {"Command-period", key('.', 0x2F, cmdKey), true, {901}},
      {"Shift-Escape", key(27, 0x35, shiftKey), false, {}},
      {"a letter", key('a', 0x00, 0), false, {}},
  };
  for (const Case& c : cases) {
    catcher.got.clear();
    // The return value and the command are separate facts. A key can be taken without pressing a
    // button, as the disabled default button shows after this loop.
    EXPECT_EQ(dialog->HandleKeyPress(c.key), c.handled) << c.name;
    EXPECT_EQ(catcher.got, c.commands) << c.name;
  }
  Find(w, 1)->Disable();
  catcher.got.clear();
  EXPECT_TRUE(dialog->HandleKeyPress(key(13, 0x24, 0))) << "a disabled default button swallows Return";
  EXPECT_TRUE(catcher.got.empty());
  // Moving the default has to clear the mark on the old button as well as set it on the new one.
  dialog->SetDefaultButton(2);
  EXPECT_FALSE(Find<LPushButton>(w, 1)->IsDefaultButton());
  EXPECT_TRUE(Find<LPushButton>(w, 2)->IsDefaultButton());
  // The catcher is local and dies at the end of this test, while the window lives on until later.
  // Handing the dialog back to the application keeps it from pointing at a dead commander.
  dialog->SetSuperCommander(fApp.get());
}

TEST_F(ControlClasses, TabsChooseByClickAndTheFocusShowsAroundTheTarget) {
  LWindow* w = Open(5);
  LTabsControl* tabs = Find<LTabsControl>(w, 60);
  Listen(w, {60});
  EXPECT_EQ(tabs->CountTabs(), 3);
  EXPECT_EQ(tabs->GetValue(), 1);
  // Tabs from x = 8: "One" 40 wide, "Two" 40, "Three" 56.
  struct Case {
    Point at;
    std::vector<std::string> heard;
    SInt32 value;
  } cases[] = {
      {{8, 60}, {"700=2"}, 2},
      {{8, 100}, {"700=3"}, 3},
      {{8, 100}, {}, 3},       // chosen already
      {{8, 200}, {}, 3},       // past the last tab
      {{40, 20}, {}, 3},       // the body below the tabs
  };
  // The tabs span 8 to 48, 48 to 88 and 88 to 144, so h 60 falls in the second and 100 in the
  // third, while 200 lies beyond them. A click that chooses nothing new leaves the value at 3 and
  // sends no message.
  for (const Case& c : cases) {
    fSpy.heard.clear();
    Click(w, 60, {c.at});
    EXPECT_EQ(fSpy.heard, c.heard) << c.at.h;
    EXPECT_EQ(tabs->GetValue(), c.value) << c.at.h;
  }

  // By keyboard: the tabs take the focus, which shows as the chosen tab's
  // title; Left and Right step (not past the ends), Space goes round.
  EXPECT_TRUE(tabs->TakesKeyFocus());
  const Rect mark = tabs->GetControlImp()->GetKeyFocusMark();
  // A tab is its title plus 8 pixels on either side: 5 letters of 8 pixels and 16 more make 56.
  // The third tab starts at 88, so the focus mark should run from 96 to 136 and take the tab's
  // full height.
  const Rect third = dynamic_cast<LAMTabsImp*>(tabs->GetControlImp())->TabRect(3);
  EXPECT_EQ(modeltest::R(mark), modeltest::R(Rect{third.top, SInt16(third.left + 8), third.bottom,
                                                  SInt16(third.left + 8 + 5 * 8)}))
      << "the title \"Three\"";
  struct Key {
    UInt8 ch;
    UInt16 modifiers;
    Boolean taken;
    SInt32 value;
  } keys[] = {
      {kRightArrowCharCode, 0, true, 3}, {kLeftArrowCharCode, 0, true, 2}, {kLeftArrowCharCode, 0, true, 1},
      {kLeftArrowCharCode, 0, true, 1},  {kSpaceCharCode, 0, true, 2},     {kSpaceCharCode, 0, true, 3},
      {kSpaceCharCode, 0, true, 1},      {'a', 0, false, 1},               {kRightArrowCharCode, cmdKey, false, 1},
  };
  // The clicks above left tab 3 chosen, so the first Right meets the end: the key is taken and the
  // value stays. Space steps from 3 round to 1. A letter, or an arrow with Command held, is
  // refused, which leaves it for others to handle.
  for (const Key& k : keys) {
    EventRecord event{};
    event.what = keyDown;
    event.message = k.ch;
    event.modifiers = k.modifiers;
    EXPECT_EQ(tabs->HandleFocusKey(event), k.taken) << int(k.ch);
    EXPECT_EQ(tabs->GetValue(), k.value) << int(k.ch);
  }

  LGAFocusBorder* border = Find<LGAFocusBorder>(w, 62);
  LEditField* edit = Find<LEditField>(w, 63);
  EXPECT_EQ(border->GetInsetSubPane(), edit);
  // The target is moved away from the field first, so that the change seen after the next switch
  // comes from that switch.
  LCommander::SwitchTarget(fApp.get());
  EXPECT_FALSE(border->ShowsFocus());
  LCommander::SwitchTarget(edit);
  EXPECT_TRUE(border->ShowsFocus());
  Rect editFrame, ring;
  edit->CalcPortFrameRect(editFrame);
  // The ring follows the field named as insetPane in the layout, grown on four sides by the
  // theme's own metric. It does not follow the border pane's larger frame.
  border->CalcFocusRect(ring);
  SInt32 outset = 0;
  GetThemeMetric(kThemeMetricFocusRectOutset, &outset);
  EXPECT_EQ(modeltest::R(ring), modeltest::R(Rect{SInt16(editFrame.top - outset), SInt16(editFrame.left - outset),
                                                  SInt16(editFrame.bottom + outset), SInt16(editFrame.right + outset)}));

  // A focus box sits around its host and follows it when the host draws.
  LPane* host = w->FindPaneByID(65);
  auto* box = new LFocusBox;
  box->AttachPane(host);
  auto portFrame = [](LPane* p) {
    Rect r{0, 0, 0, 0};
    p->CalcPortFrameRect(r);
    return modeltest::R(r);
  };
  // The host's frame is 300,200,340,220 as left, top, right, bottom, and the box stands 3 pixels
  // outside it. After the move by 10 and 20 the host is at 310,220 and the box at 307,217.
  EXPECT_EQ(portFrame(box), "297,197,343,223");
  host->MoveBy(10, 20, false);
  host->Draw(nullptr);
  EXPECT_EQ(portFrame(box), "307,217,353,243");
  // Counted with the box included, since host and box are both subpanes of the window. Deleting
  // the host must therefore take two entries away.
  const size_t panes = w->GetSubPanes().size();
  delete host;  // the host owns its box
  EXPECT_EQ(w->GetSubPanes().size(), panes - 2);

  auto* outline = new LDefaultOutline(w->FindPaneByID(64));
  // Pane 64 covers 300,120 to 332,152, and the outline stands 4 pixels outside it, one more than
  // the focus box.
  EXPECT_EQ(portFrame(outline), "296,116,336,156");
}

TEST_F(ControlClasses, EveryClassBuildsFromItsPlainRecord) {
  size_t count = 0;
  const StreamClass* classes = StreamClasses(&count);
  int built = 0;
  for (size_t i = 0; i < count; ++i) {
    const StreamClass& c = classes[i];
    // Windows and abstract classes cannot be built as a plain child of a view, and an ID with no
    // creator was not registered by this fixture.
    if (c.isWindow || c.isAbstract || !URegistrar::FindClassCreator(c.id)) continue;
    if (StreamFieldCount(c.id) == 0 || std::string(StreamFieldAt(c.id, 0)->name) != "paneID") continue;  // no pane
    std::string id;
    // Unpacks the four-character ID from the high byte down, so 0x70757368 reads as "push", the
    // spelling the layout text needs.
    for (int shift = 24; shift >= 0; shift -= 8) id += char(c.id >> shift);
    const auto bytes = modeltest::Compile("resource 'PPob' 1 { object 'view' { paneID 1 width 100 height 100 } begin "
                                          "object '" + id + "' { paneID 2 width 40 height 20 } end }");
    // Zero stands for success. The exception is caught inside the loop so that one bad class is
    // reported by its ID and the rest are still tried.
    SInt32 code = 0;
    try {
      delete UReanimator::ReadObjects(bytes.data(), bytes.size(), nullptr, nullptr).pane;
    } catch (const ToolboxException& e) {
      code = e.GetErrorCode();
    }
    EXPECT_EQ(code, 0) << id;
    ++built;
  }
  // Guards the loop itself: if the filters above came to skip nearly everything, the test would
  // otherwise pass without having built much.
  EXPECT_GT(built, 20);
}

TEST_F(ControlClasses, AModalLoopHearsTheButtonsTheKeysPress) {
  struct Case {
    UInt8 ch, code;
    UInt16 mods;
    MessageT message;
  } cases[] = {{13, 0x24, 0, 900}, {27, 0x35, 0, 901}, {'.', 0x2F, cmdKey, 901}, {'x', 0x07, 0, msg_Nothing}};
  for (const Case& c : cases) {
    // A new handler for each case opens a new dialog, so an earlier key press leaves nothing
    // behind.
    StDialogHandler handler(4, fApp.get());
    // Runs the dialog until a pass reports nothing, so messages from opening it are not mistaken
    // for the answer to the key.
    while (handler.DoDialog() != msg_Nothing) {
    }
    PostKeyDown(c.ch, c.code, c.mods);
    MessageT got = msg_Nothing;
    // The message may take several passes to come out, so up to five are allowed and the first
    // result ends the loop. The limit also makes the last case finish: the letter x presses
    // nothing, and all five passes must stay silent.
    for (int step = 0; step < 5 && got == msg_Nothing; ++step) got = handler.DoDialog();
    EXPECT_EQ(got, c.message) << int(c.ch);
  }
}

// Escape and Command-period close a dialog of one button and no cancel
// button by that button; with two buttons and none for cancel they press
// nothing.
TEST_F(ControlClasses, TheCancelKeysPressTheOnlyButtonOfADialog) {
  struct Case {
    ResIDT layout;
    UInt8 ch, code;
    UInt16 mods;
    MessageT message;
  } cases[] = {{8, 27, 0x35, 0, 900}, {8, '.', 0x2F, cmdKey, 900}, {9, 27, 0x35, 0, msg_Nothing},
               {9, '.', 0x2F, cmdKey, msg_Nothing}};
  // Neither layout names a cancelButton. Layout 8 also holds a caption, which must not count as a
  // second button, while layout 9 has two push buttons and so leaves it open which one is meant.
  for (const Case& c : cases) {
    StDialogHandler handler(c.layout, fApp.get());
    while (handler.DoDialog() != msg_Nothing) {
    }
    PostKeyDown(c.ch, c.code, c.mods);
    MessageT got = msg_Nothing;
    for (int step = 0; step < 5 && got == msg_Nothing; ++step) got = handler.DoDialog();
    EXPECT_EQ(got, c.message) << c.layout << " " << int(c.ch);
  }
}

TEST_F(ControlClasses, DamagedLayoutsThrowTheClassLibrarysException) {
  // Gives the error code, or 0 when the layout was read, in which case the new pane is deleted at
  // once. Exceptions of other types are not caught and fail the test, so damage has to surface as
  // a ToolboxException.
  auto build = [](std::vector<UInt8> bytes) -> SInt32 {
    try {
      delete UReanimator::ReadObjects(bytes.data(), bytes.size(), nullptr, nullptr).pane;
      return 0;
    } catch (const ToolboxException& e) {
      return e.GetErrorCode();
    }
  };
  auto layout = [](const std::string& object) {
    return modeltest::Compile("resource 'PPob' 1 { object 'view' { paneID 1 width 100 height 100 } begin " + object +
                              " end }");
  };
  // A radio group whose count runs past its data.
  std::vector<UInt8> group = layout("object 'radg' { radios { 2 } }");
  // Finds the class tag in the compiled bytes and overwrites the two bytes after it, the count,
  // with 0x7FFF. The group then claims 32767 radios where the data holds one. The limit of i + 6
  // keeps the second byte written inside the buffer.
  for (size_t i = 0; i + 6 <= group.size(); ++i)
    if (std::string(group.begin() + i, group.begin() + i + 4) == "radg") {
      group[i + 4] = 0x7F;
      group[i + 5] = 0xFF;
    }
  struct Case {
    const char* name;
    std::vector<UInt8> bytes;
    SInt32 code;
  } cases[] = {
      {"a sound push button", layout("object 'push' { paneID 2 width 40 height 20 title \"OK\" }"), 0},
      {"an unknown definition ID", layout("object 'sctl' { paneID 2 width 40 height 20 procID 999 }"), paramErr},
      {"a radio count past its data", group, badExtResource},
      {"a push button with a pane's data only", layout("object 'push' base 'pane' { paneID 2 width 40 height 20 }"),
       badExtResource},
  };
  for (const Case& c : cases) EXPECT_EQ(build(c.bytes), c.code) << c.name;

  // Implementations not registered.
  URegistrar::DisposeClassTable();
  RegisterModelClasses();
  UControlRegistry::RegisterClasses();
  EXPECT_EQ(build(layout("object 'chbx' { paneID 2 width 40 height 20 }")), kErrUnknownClassID);
}

}  // namespace

namespace {

// Adds nothing to the fixture. Google Test names a suite after the class given to TEST_F, so the
// test below can be selected apart from the others.
class TerminalLookControlClasses : public ControlClasses {};

// The default button's ring lies outside its frame: drawing it is not cut
// to the frame, so the ring's pixels are there (and a terminal shows it).
TEST_F(TerminalLookControlClasses, TheDefaultButtonsRingIsDrawnOutsideItsFrame) {
  LWindow* w = Open(4);
  LPushButton* button = Find<LPushButton>(w, 1);
  ASSERT_TRUE(button->IsDefaultButton());
  Rect frame{0, 0, 0, 0};
  ASSERT_TRUE(button->CalcPortFrameRect(frame));
  button->Draw(nullptr);
  GrafPtr port = w->GetMacPort();
  // Pixels are stored row after row, so a row's offset is its number times the canvas width. The
  // drawing above was called directly and not through the event loop, and what it left on the
  // canvas is read here.
  auto pixel = [&](SInt32 h, SInt32 v) {
    return port->canvas.pixels[size_t(v) * size_t(port->canvas.width) + size_t(h)];
  };
  const SInt32 midH = (frame.left + frame.right) / 2, midV = (frame.top + frame.bottom) / 2;
  const struct {
    const char* side;
    SInt32 h, v;
  } ring[] = {
      {"above", midH, frame.top - 3}, {"below", midH, frame.bottom + 2},
      {"left", frame.left - 3, midV}, {"right", frame.right + 2, midV},
  };
  // The button covers 10,10 to 70,30, so this samples (40, 4), beyond the ring. The ring points
  // are (40, 7), (40, 32), (7, 20) and (72, 20). Bottom and right lie just past the frame, so + 2
  // there is the third pixel out, as - 3 is at the top and left.
  const UInt32 background = pixel(midH, frame.top - 6);
  for (const auto& r : ring) EXPECT_NE(pixel(r.h, r.v), background) << r.side;
}

// Keyboard alone: Tab and Shift-Tab step through the tab group's fields and
// every control that takes the focus, a radio group once at its chosen
// button; the focused control shows its title in reverse and takes Space
// (and a radio group its arrows); a click in a field takes the focus back.
TEST_F(ControlClasses, TabReachesEveryControlAndSpaceActsOnIt) {
  LWindow* w = Open(7);
  Listen(w, {83, 84, 85});
  Find(w, 86)->Disable();
  LCommander::SwitchTarget(Find<LEditField>(w, 80));
  // Posts one key and handles events until none but updates and activations are left, so focus and
  // values have settled when it returns. Drawing may still be pending, which is why some checks
  // call UpdatePort first.
  auto send = [&](UInt8 ch, UInt8 code, UInt16 mods = 0) {
    PostKeyDown(ch, code, mods);
    while (EventAvail(everyEvent & ~(updateMask | activMask), nullptr)) fApp->ProcessNextEvent();
  };
  // Where the keys go: the focused control, else the target pane.
  auto where = [&]() -> PaneIDT {
    if (LControlPane* c = w->GetKeyFocusControl()) return c->GetPaneID();
    auto* pane = dynamic_cast<LPane*>(LCommander::GetTarget());
    return pane ? pane->GetPaneID() : 0;
  };
  std::vector<PaneIDT> forward, backward;
  for (int i = 0; i < 7; ++i) {
    send('\t', 0x30);
    forward.push_back(where());
  }
  // The order is that of the layout and not of the IDs: Cancel, pane 2, comes before OK, pane 1.
  // Radio 83 is missing because its group stops once, at 84, and 86 because it is disabled. The
  // seventh Tab wraps round to the first field.
  EXPECT_EQ(forward, (std::vector<PaneIDT>{81, 84, 85, 87, 2, 1, 80}));
  for (int i = 0; i < 7; ++i) {
    send('\t', 0x30, shiftKey);
    backward.push_back(where());
  }
  EXPECT_EQ(backward, (std::vector<PaneIDT>{1, 2, 87, 85, 84, 81, 80}));

  // The check box: shown in reverse, toggled by Space; the window takes
  // the keys, the field has let them go.
  send('\t', 0x30);
  send('\t', 0x30);
  send('\t', 0x30);
  ASSERT_EQ(where(), 85);
  // With a control focused, the window itself becomes the target. This takes the field off duty,
  // so typing no longer reaches it.
  EXPECT_TRUE(w->IsTarget());
  EXPECT_FALSE(Find<LEditField>(w, 81)->IsOnDuty());
  while (EventAvail(everyEvent, nullptr)) fApp->ProcessNextEvent();
  w->UpdatePort();
  GrafPtr port = GetWindowPort(w->GetMacWindow());
  // Looks along the row for the first cell with the glyph and tells whether it is drawn in
  // reverse. A glyph that is not found is reported as a failure, since the plain false returned
  // with it would satisfy the checks that expect no reverse.
  auto inverted = [&](SInt32 row, char32_t glyph) {
    for (SInt32 col = 0; col < 20; ++col) {
      const SampledCell c = cellsampler::Sample(port, col, row);
      if (!c.glyph.empty() && c.glyph[0] == glyph) return c.inverted;
    }
    ADD_FAILURE() << "no " << char(glyph) << " in row " << row;
    return false;
  };
  EXPECT_TRUE(inverted(6, U'K')) << "the focused check box's title";
  EXPECT_FALSE(inverted(4, U'F')) << "a radio button without the focus";
  fSpy.heard.clear();
  send(' ', 0x31);
  EXPECT_EQ(Find(w, 85)->GetValue(), 1);
  // Sampled before the port is updated, so this tests the drawing done by the key press itself.
  // The same check after UpdatePort covers a full redraw.
  EXPECT_TRUE(inverted(6, U'K')) << "drawn pressed and released, the mark stays";
  w->UpdatePort();
  EXPECT_TRUE(inverted(6, U'K'));
  send(' ', 0x31);
  EXPECT_EQ(Find(w, 85)->GetValue(), 0);
  EXPECT_EQ(fSpy.heard, (std::vector<std::string>{"803=1", "803=0"}));
  send('a', 0x00);
  EXPECT_EQ(Find(w, 85)->GetValue(), 0) << "a letter is no press";

  // The radio group: Up and Down choose within it and take the focus
  // along; past its ends nothing changes.
  send('\t', 0x30, shiftKey);
  ASSERT_EQ(where(), 84);
  w->UpdatePort();
  EXPECT_TRUE(inverted(4, U'F'));
  EXPECT_FALSE(inverted(6, U'K'));
  struct Step {
    UInt8 ch;
    PaneIDT focus;
    SInt32 nearValue;
  } steps[] = {{30, 83, 1}, {30, 83, 1}, {31, 84, 0}, {31, 84, 0}, {' ', 84, 0}};
  // Characters 30 and 31 are Up and Down. From 84, Up moves to 83 and a second Up stays there;
  // Down goes back the same way. Space on the button already chosen changes nothing. Since one
  // radio is on at a time, the value expected of 84 is 1 minus that of 83.
  for (const Step& step : steps) {
    send(step.ch, step.ch == ' ' ? 0x31 : step.ch == 30 ? 0x7E : 0x7D);
    EXPECT_EQ(where(), step.focus) << int(step.ch);
    EXPECT_EQ(Find(w, 83)->GetValue(), step.nearValue) << int(step.ch);
    EXPECT_EQ(Find(w, 84)->GetValue(), 1 - step.nearValue) << int(step.ch);
  }

  // Back into the group after a new choice: at the button now chosen.
  send(30, 0x7E);
  ASSERT_EQ(where(), 83);
  // Leaves the group for the check box and comes back. The stop is now 83, so the group looks up
  // its current choice on entry and does not return to the initial radio.
  send('\t', 0x30);
  send('\t', 0x30, shiftKey);
  EXPECT_EQ(where(), 83);
  w->UpdatePort();
  EXPECT_TRUE(inverted(3, U'N'));
  EXPECT_FALSE(inverted(4, U'F'));

  // A disabled control is passed over, and one enabled again is a stop.
  Find(w, 86)->Enable();
  // From radio 83 the first Tab reaches 85 and the second 86, which the earlier rounds skipped
  // while it was disabled.
  send('\t', 0x30);
  send('\t', 0x30);
  EXPECT_EQ(where(), 86);
  // Return is still the default button's.
  fSpy.heard.clear();
  Listen(w, {1});
  // The focus is on check box 86 here, yet Return presses the default button, so a focused control
  // has to let that key pass.
  send(13, 0x24);
  EXPECT_EQ(fSpy.heard, (std::vector<std::string>{"900=0"}));
  // A click in a field takes the focus from the control.
  Click(w, 80, {{4, 4}});
  // Both are checked because either could be left behind: the window must forget the focused
  // control, and the field must become the target again.
  EXPECT_EQ(w->GetKeyFocusControl(), nullptr);
  EXPECT_EQ(where(), 80);
}

}  // namespace
