/*
 * Drives controls in a shown window with queued mouse drags and key codes, then checks part codes,
 * values, errors, icon owner counts, logged drawing and sampled screen cells. The fixture resets
 * events, windows, controls and menus around a test and runs the clock by hand. Most mouse tests
 * go through Click, which queues a whole drag, takes the mouse-down off the queue and leaves the
 * rest for TrackControl. Actions called meanwhile are recorded in the global gActions, which has
 * to be cleared before a comparison. The suite names are aliases of one fixture, so they group
 * tests without changing their set-up.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/Lists.h"
#include "platform/ui/core/tests/RectCompare.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Builds a Pascal string, a length byte followed by the text, from a C++ one. The text may be at
// most 255 bytes, since Str255 has room for the length byte and 255 more. The conversion hands out
// a pointer into this object, so a temporary PStr is good until the end of the call it is written
// in, and no longer.
struct PStr {
  explicit PStr(const std::string& s) {
    buf[0] = UInt8(s.size());
    std::copy(s.begin(), s.end(), buf + 1);
  }
  operator ConstStr255Param() const { return buf; }
  Str255 buf;
};

// A shown document window whose content's top-left corner is at (100, 100)
// on the screen, so local points are global ones less 100.
class ControlsTest : public ::testing::Test {
 protected:
  // Runs before each test. The resets come before the window is made, because they would otherwise
  // take it away again. The clock is switched to driven time and set to a fixed tick count, so
  // timing does not depend on the machine.
  void SetUp() override {
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(true);
    SetDrivenTicks(1000);
    ResetScreens();
    ResetWindows();
    ResetControls();
    ResetMenuManager();
    const Rect content{100, 100, 300, 500};
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use the window
    // without checking it.
    ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowCloseBoxAttribute, &content, &window));
    ShowWindow(window);
    // Click and the list test turn global points into local ones with GlobalToLocal, which works
    // on the current port, so that port has to be this window's.
    SetPortWindowPort(window);
  }
  // Stops the draw log first, since a failed ASSERT leaves a test early and may leave the log
  // running. Controls are reset before the windows they belong to, and the clock goes back to real
  // time last.
  void TearDown() override {
    StopDrawLog();
    ResetControls();
    ResetMenuManager();
    ResetWindows();
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(false);
  }

  // Point holds v before h, so the braces read down, then across: local {28, 40} becomes global
  // {128, 140}.
  static Point Global(Point local) { return Point{SInt16(local.v + 100), SInt16(local.h + 100)}; }

  // Presses at `path`'s first local point, drags through the rest, releases
  // at the last, and tracks from the press.
  static ControlPartCode Click(ControlRef c, std::vector<Point> path, ControlActionUPP action = nullptr) {
    std::vector<Point> global;
    for (Point p : path) global.push_back(Global(p));
    // The whole drag is queued before tracking starts, because TrackControl does not return until
    // the mouse is released and the test could post nothing in the meantime.
    PostMouseDrag(global);
    EventRecord e;
    // Takes just the mouse-down; the moves and the release stay queued for TrackControl. This is
    // an EXPECT because GoogleTest's ASSERT macros need a function returning void, and this one
    // returns the part.
    EXPECT_TRUE(GetNextEvent(mDownMask, &e));
    Point local = e.where;
    GlobalToLocal(&local);
    return TrackControl(c, local, action);
  }

  // Made afresh by SetUp. TearDown does not touch this pointer but resets the windows as a whole,
  // so a test may dispose of the window itself.
  WindowRef window = nullptr;
};

// ---- tracking ------------------------------------------------------------------

using ControlsTracking = ControlsTest;

// Runs one press, drag and release on a fresh control per case and checks three results: the part
// returned, the value left behind and the highlight cleared. A path of {in, in} is a plain click;
// {in, out} ends outside the control and must answer no part, and {in, out, in} shows that the
// last point decides.
TEST_F(ControlsTracking, EachKindAnswersItsPartAndValue) {
  const Rect box{20, 20, 36, 120};
  const Point in{28, 40}, out{100, 300};
  struct Case {
    const char* what;
    SInt16 procID;
    std::vector<Point> path;
    ControlPartCode part;
    // Tells the auto-toggle kinds from the plain ones: a click takes an auto check box from 0 to
    // 1, while a plain check box answers its part and stays at 0.
    SInt16 value;  // after tracking, from 0 in 0..1
  } cases[] = {
      {"push button", pushButProc, {in, in}, kControlButtonPart, 0},
      {"push button, released outside", pushButProc, {in, out}, kControlNoPart, 0},
      {"push button, back inside", pushButProc, {in, out, in}, kControlButtonPart, 0},
      {"check box: the caller toggles", checkBoxProc, {in, in}, kControlCheckBoxPart, 0},
      {"auto check box", kControlCheckBoxAutoToggleProc, {in, in}, kControlCheckBoxPart, 1},
      {"auto check box, released outside", kControlCheckBoxAutoToggleProc, {in, out}, kControlNoPart, 0},
      {"radio button", radioButProc, {in, in}, kControlRadioButtonPart, 0},
      {"auto radio button", kControlRadioButtonAutoToggleProc, {in, in}, kControlRadioButtonPart, 1},
      {"bevel button", kControlBevelButtonNormalBevelProc, {in, in}, kControlButtonPart, 0},
      {"disclosure triangle", kControlTriangleAutoToggleProc, {in, in}, kControlTrianglePart, 1},
      {"static text takes no click", kControlStaticTextProc, {in, in}, kControlNoPart, 0},
      {"separator takes no click", kControlSeparatorLineProc, {in, in}, kControlNoPart, 0},
      {"useWFont variant", pushButProc + 8, {in, in}, kControlButtonPart, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The arguments after the title are visible, value, minimum, maximum, definition and
    // reference, so the control starts at 0 in 0..1.
    ControlRef control = NewControl(window, &box, PStr("Title"), true, 0, 0, 1, c.procID, 0);
    ASSERT_NE(nullptr, control);
    EXPECT_EQ(c.part, Click(control, c.path));
    EXPECT_EQ(c.value, GetControlValue(control));
    EXPECT_EQ(0, GetControlHilite(control)) << "the press is shown no more";
    // Disposed of before the next case, whose control has the same bounds.
    DisposeControl(control);
  }
}

// The action procedure scrolls as a scroller would: arrows by 1, pages by 10.
std::vector<ControlPartCode> gActions;
// Passed as a plain function pointer with no data argument, which is why the parts go into a
// global. Parts other than the arrows and page areas, such as the thumb, are recorded with a step
// of 0 and leave the value alone.
void Scroll(ControlRef c, ControlPartCode part) {
  gActions.push_back(part);
  const SInt32 step = part == kControlUpButtonPart     ? -1
                      : part == kControlDownButtonPart ? 1
                      : part == kControlPageUpPart     ? -10
                      : part == kControlPageDownPart   ? 10
                                                       : 0;
  // The sum may run past either end of the range; the setter pins it, so the value 16 in a bar
  // with maximum 10 becomes 10.
  SetControl32BitValue(c, GetControl32BitValue(c) + step);
}

// Counts how often the action runs: once at the press and once for each later point still over the
// pressed part. A two-point click on the up arrow therefore gives {20, 20} and takes 50 to 48, and
// the four-point hold on the down arrow gives four calls and 54.
TEST_F(ControlsTracking, ScrollBarPartsCallTheActionWhileTheMouseIsOverThem) {
  // A vertical bar 160 high: arrows at 0..16 and 144..160, a 16-pixel thumb
  // on a 112-pixel travel; value 50 of 0..100 puts it at 16 + 56 = 72.
  const Rect bar{0, 200, 160, 216};
  struct Case {
    const char* what;
    std::vector<Point> path;
    ControlPartCode part;
    // Part codes as numbers: 20 is the up arrow, 21 the down arrow, 22 page up and 23 page down.
    // In the page cases the thumb moves towards the mouse but must not reach it: at value 70 it
    // covers about 94 to 110, still above the press at 120, so the second call is a page too.
    std::vector<ControlPartCode> actions;
    SInt32 value;
  } cases[] = {
      {"up arrow", {{8, 208}, {8, 208}}, kControlUpButtonPart, {20, 20}, 48},
      {"down arrow held over three steps", {{150, 208}, {150, 208}, {151, 208}, {150, 208}}, kControlDownButtonPart,
       {21, 21, 21, 21}, 54},
      {"down arrow left before release", {{150, 208}, {60, 300}}, kControlNoPart, {21}, 51},
      {"page up, above the thumb", {{30, 208}, {30, 208}}, kControlPageUpPart, {22, 22}, 30},
      {"page down, below the thumb", {{120, 208}, {120, 208}}, kControlPageDownPart, {23, 23}, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gActions.clear();
    ControlRef sb = NewControl(window, &bar, nullptr, true, 50, 0, 100, scrollBarProc, 0);
    EXPECT_EQ(c.part, Click(sb, c.path, Scroll));
    EXPECT_EQ(c.actions, gActions);
    EXPECT_EQ(c.value, GetControl32BitValue(sb));
    DisposeControl(sb);
  }
}

// Drags the thumb with and without live tracking. Both must end on the same value; they differ in
// whether the action is called during the drag.
TEST_F(ControlsTracking, TheThumbSetsTheValueLiveOrAtTheEnd) {
  const Rect bar{0, 200, 160, 216};
  for (bool live : {true, false}) {
    SCOPED_TRACE(live ? "live" : "not live");
    gActions.clear();
    ControlRef sb = nullptr;
    // The action is given at creation here, while Click passes none, so calls recorded in the live
    // case come from the action the control itself holds.
    ASSERT_EQ(noErr, CreateScrollBarControl(window, &bar, 50, 0, 100, 10, live, live ? Scroll : nullptr, &sb));
    // Grabbed 8 below the thumb's top and dropped at 120: the thumb's top at
    // 112, 96 of 112 pixels along: value 86.
    EXPECT_EQ(kControlIndicatorPart, Click(sb, {{80, 208}, {100, 208}, {120, 208}}));
    EXPECT_EQ(86, GetControl32BitValue(sb));
    if (live) {
      // Part 129 is the thumb, recorded once for each of the two points after the press. Scroll
      // adds 0 for it, so the value checked above comes from the drag alone.
      EXPECT_EQ((std::vector<ControlPartCode>{129, 129}), gActions);
    } else {
      EXPECT_TRUE(gActions.empty());
    }
    // Dropped far off the bar: the value comes back.
    EXPECT_EQ(kControlIndicatorPart, Click(sb, {{8 + 16 + 96, 208}, {150, 208}, {150, 400}}));
    EXPECT_EQ(86, GetControl32BitValue(sb));
    DisposeControl(sb);
  }
}

// The control is 32 high from 40 to 72, so 44 falls in the upper half and 68 in the lower. Passing
// kControlUseOwnAction makes tracking call the action installed with SetControlAction.
TEST_F(ControlsTracking, LittleArrowsAndUseOwnAction) {
  ControlRef arrows = nullptr;
  const Rect r{40, 40, 72, 56};
  ASSERT_EQ(noErr, CreateLittleArrowsControl(window, &r, 5, 0, 9, 1, &arrows));
  SetControlAction(arrows, Scroll);
  gActions.clear();
  EXPECT_EQ(kControlUpButtonPart, Click(arrows, {{44, 48}, {44, 48}}, kControlUseOwnAction));
  EXPECT_EQ(kControlDownButtonPart, Click(arrows, {{68, 48}, {68, 48}}, kControlUseOwnAction));
  EXPECT_EQ((std::vector<ControlPartCode>{20, 20, 21, 21}), gActions);
  // Two calls up take 5 to 3 and two down bring it back to 5, as Scroll lowers the value for the
  // up part.
  EXPECT_EQ(5, GetControlValue(arrows));
  // With a null action the installed one is not used either: the part is still answered, but the
  // value stays at 5.
  EXPECT_EQ(kControlUpButtonPart, Click(arrows, {{44, 48}, {44, 48}}, nullptr)) << "no action";
  EXPECT_EQ(5, GetControlValue(arrows));
}

// Tracks a pop-up control against a four-item menu and checks that a chosen item becomes the
// value, and that letting go on a disabled item changes nothing.
TEST_F(ControlsTracking, PopupMenuChoosesThroughTheMenuManager) {
  MenuRef m = NewMenu(160, PStr("Pop"));
  // In AppendMenu's text a semicolon separates items and an opening parenthesis disables the one
  // it precedes, so this gives A, B, a disabled C, and D.
  AppendMenu(m, PStr("A;B;(C;D"));
  InsertMenu(m, hierMenu);  // where NewControl finds it by ID
  // For a pop-up, the minimum argument carries the menu ID, here 160. The control then sets its
  // own range from the menu: value 1 and maximum 4, the number of items. The cast lets the address
  // of a temporary Rect be taken; the Rect lives until the call returns.
  ControlRef popup = NewControl(window, &(const Rect&)Rect{20, 20, 36, 120}, PStr(""), true, 0, 160, 0, popupMenuProc, 0);
  ASSERT_NE(nullptr, popup);
  EXPECT_EQ(m, GetControlPopupMenuHandle(popup));
  EXPECT_EQ(1, GetControlValue(popup));
  EXPECT_EQ(4, GetControlMaximum(popup));
  // Item 1 opens at the control's top-left (120, 120 on the screen); item 4
  // three rows down, item 3 disabled.
  EXPECT_EQ(kControlMenuPart, Click(popup, {{24, 30}, {30, 30}, {24 + 48, 30}}));
  EXPECT_EQ(4, GetControlValue(popup));
  // Item 4 now opens at the press: C is the row above.
  EXPECT_EQ(kControlNoPart, Click(popup, {{24, 30}, {24 - 16, 30}}));
  EXPECT_EQ(4, GetControlValue(popup));
  MenuRef got = nullptr;
  Size size = 0;
  EXPECT_EQ(noErr, GetControlData(popup, 0, kControlPopupButtonMenuHandleTag, sizeof(got), &got, &size));
  EXPECT_EQ(m, got);
  DisposeMenu(m);
}

// A hit goes to the control's Carbon event target, then its window's.
OSStatus RecordHit(EventHandlerCallRef, EventRef e, void* data) {
  ControlPartCode part = 0;
  GetEventParameter(e, kEventParamControlPart, typeControlPartCode, nullptr, sizeof(part), nullptr, &part);
  static_cast<std::vector<ControlPartCode>*>(data)->push_back(part);
  return eventNotHandledErr;
}

TEST_F(ControlsTracking, HitsReachTheControlsTargetAndItsWindow) {
  ControlRef button = NewControl(window, &(const Rect&)Rect{20, 20, 36, 120}, PStr("OK"), true, 0, 0, 1, pushButProc, 0);
  std::vector<ControlPartCode> atControl, atWindow;
  const EventTypeSpec hit{kEventClassControl, kEventControlHit};
  InstallEventHandler(GetControlEventTarget(button), RecordHit, 1, &hit, &atControl, nullptr);
  InstallEventHandler(GetWindowEventTarget(window), RecordHit, 1, &hit, &atWindow, nullptr);
  Click(button, {{24, 30}, {24, 30}});
  // Released outside the button, so it must send no hit. That is why both lists hold a single 10,
  // kControlButtonPart, after two clicks.
  Click(button, {{24, 30}, {100, 300}});
  EXPECT_EQ((std::vector<ControlPartCode>{10}), atControl);
  EXPECT_EQ((std::vector<ControlPartCode>{10}), atWindow);
}

// Scrolls a list through its attached scroll bar, using LClick instead of TrackControl, and checks
// that the first visible row and the bar's value stay equal.
TEST_F(ControlsTracking, ListsScrollWithRealScrollBars) {
  AttachListScrollBars();
  // 30 rows of 16 in a view of 8: the bar at 15..145 beside it, maximum 22.
  const Rect view{16, 8, 16 + 8 * 16, 88};
  const ListBounds data{0, 0, 30, 1};
  ListDefSpec spec{kListDefStandardTextType, {nullptr}};
  ListHandle list = nullptr;
  // The view is 8 rows of 16, from 16 to 144, and 30 - 8 = 22 is the last row that can be at the
  // top.
  ASSERT_EQ(noErr, CreateCustomList(&view, &data, Point{16, 80}, &spec, GetWindowPort(window), true, false, false,
                                    true, &list));
  ControlRef bar = GetListVerticalScrollBar(list);
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(22, GetControlMaximum(bar));
  auto top = [&] {
    ListBounds visible;
    return GetListVisibleCells(list, &visible)->top;
  };
  // Does what Click does, but ends in LClick, so that the list must find its bar and track it. The
  // path is taken by value because it is converted in place.
  auto click = [&](std::vector<Point> path) {
    for (Point& p : path) p = Global(p);
    PostMouseDrag(path);
    EventRecord e;
    EXPECT_TRUE(GetNextEvent(mDownMask, &e));
    Point local = e.where;
    GlobalToLocal(&local);
    LClick(local, 0, list);
  };
  // The cases share one list and depend on their order: the top row goes 0, 2, 16, 2, 22, 20. A
  // page is 7 rows, one less than the view, so two pages down from 2 give 16.
  struct Case {
    const char* what;
    std::vector<Point> path;
    SInt16 top;
  } cases[] = {
      {"down arrow: a row at the press and one at the release", {{135, 96}, {135, 96}}, 2},
      {"page down: 7 rows twice", {{110, 96}, {110, 96}}, 16},
      {"page up", {{20 + 16, 96}, {20 + 16, 96}}, 2},
      {"thumb to the bottom", {{40, 96}, {90, 96}, {140, 96}}, 22},
      {"up arrow", {{20, 96}, {20, 96}}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    click(c.path);
    EXPECT_EQ(c.top, top());
    EXPECT_EQ(c.top, GetControlValue(bar));
  }
  // Deactivating the list must dim its bar, and disposing of the list must dispose of the bar.
  LActivate(false, list);
  EXPECT_FALSE(IsControlActive(bar));
  LDispose(list);
  EXPECT_FALSE(IsValidControlHandle(bar));
  // TearDown does not reset the list's scroll bar host, so the test clears it before it ends.
  SetListScrollBarHost(nullptr);
}

// ---- finding, states and values ------------------------------------------------

// ---- the keyboard ------------------------------------------------------------------

// Tab order: the controls that take the focus, oldest first, a run of radio
// buttons one stop at its chosen button, hidden and inactive ones passed
// over; the focused control takes keys as a click would.
TEST_F(ControlsTracking, KeyboardFocusAndKeysActAsClicks) {
  // The rectangle is taken by value, so it has an address to hand to NewControl even when the
  // caller writes it in place.
  auto make = [&](const char* title, Rect r, SInt16 value, SInt16 max, SInt16 proc) {
    return NewControl(window, &r, PStr(title), true, value, 0, max, proc, 0);
  };
  ControlRef button = make("OK", Rect{10, 10, 30, 80}, 0, 1, pushButProc);
  ControlRef hidden = make("Hidden", Rect{10, 90, 30, 160}, 0, 1, pushButProc);
  HideControl(hidden);
  ControlRef check = make("Check", Rect{40, 10, 56, 120}, 0, 1, checkBoxProc);
  ControlRef dimmed = make("Dimmed", Rect{40, 130, 56, 240}, 0, 1, checkBoxProc);
  // 255 is kControlInactivePart: the highlight also carries the inactive state, so this dims the
  // check box and takes it out of the tab order.
  HiliteControl(dimmed, 255);
  ControlRef one = make("One", Rect{60, 10, 76, 120}, 0, 1, radioButProc);
  ControlRef two = make("Two", Rect{76, 10, 92, 120}, 1, 1, radioButProc);
  ControlRef bar = make("", Rect{100, 10, 116, 200}, 5, 10, scrollBarProc);
  SetControlAction(bar, Scroll);

  // The radio button One is missing because Two has the value 1 and stands for the group. The
  // second button shows that the order wraps; stepping back from there must wrap to the bar.
  const std::vector<ControlRef> order = {button, check, two, bar, button};
  for (ControlRef want : order) {
    ASSERT_EQ(noErr, AdvanceKeyboardFocus(window));
    ControlRef focused = nullptr;
    ASSERT_EQ(noErr, GetKeyboardFocus(window, &focused));
    EXPECT_EQ(want, focused);
  }
  ASSERT_EQ(noErr, ReverseKeyboardFocus(window));
  ControlRef focused = nullptr;
  GetKeyboardFocus(window, &focused);
  EXPECT_EQ(bar, focused);
  EXPECT_EQ(errCouldntSetFocus, SetKeyboardFocus(window, hidden, kControlFocusNextPart));

  gActions.clear();
  const struct {
    ControlRef control;
    UInt8 key;
    UInt16 modifiers;
    ControlPartCode part;
  } cases[] = {
      {button, ' ', 0, kControlButtonPart},
      {button, ' ', cmdKey, kControlNoPart},     // a Command key is the menus'
      {button, 'x', 0, kControlNoPart},
      {check, ' ', 0, kControlCheckBoxPart},     // no auto-toggle: the value is the program's
      {bar, 0x1F, 0, kControlDownButtonPart},    // Down
      {bar, 0x0C, 0, kControlPageDownPart},      // Page Down
      {hidden, ' ', 0, kControlNoPart},
  };
  for (const auto& c : cases) {
    // The control is passed in and need not have the focus; the test does not move the focus
    // between cases. A control that is hidden, or a key it does not use, answers no part.
    EXPECT_EQ(c.part, HandleControlKey(c.control, 0, c.key, c.modifiers)) << int(c.key);
  }
  EXPECT_EQ(0, GetControlValue(check));
  // HandleControlKey takes no action argument, so these two entries come from the action installed
  // on the bar. The value runs from 5 to 6, then to 10, where the page step is pinned.
  EXPECT_EQ((std::vector<ControlPartCode>{kControlDownButtonPart, kControlPageDownPart}), gActions);
  // Up in the radio group: the focus goes to the button above, whose part
  // is the answer.
  SetKeyboardFocus(window, two, kControlFocusNextPart);
  EXPECT_EQ(kControlRadioButtonPart, HandleControlKey(two, 0, 0x1E, 0));
  GetKeyboardFocus(window, &focused);
  EXPECT_EQ(one, focused);
  // The arrow does not wrap within the group, unlike the tab order.
  EXPECT_EQ(kControlNoPart, HandleControlKey(one, 0, 0x1E, 0)) << "no button above the first";
  ASSERT_EQ(noErr, ClearKeyboardFocus(window));
  GetKeyboardFocus(window, &focused);
  EXPECT_EQ(nullptr, focused);
}

using ControlsModel = ControlsTest;

// Stacks two controls on the same bounds and changes their state step by step. The later one is on
// top; an inactive or hidden control is passed over, so the point falls through to the one
// beneath.
TEST_F(ControlsModel, FindControlAnswersTheTopmostVisibleActiveControl) {
  const Rect r{20, 20, 36, 120};
  ControlRef under = NewControl(window, &r, PStr("Under"), true, 0, 0, 1, pushButProc, 0);
  ControlRef over = NewControl(window, &r, PStr("Over"), true, 0, 0, 1, checkBoxProc, 0);
  ControlRef found = nullptr;
  EXPECT_EQ(kControlCheckBoxPart, FindControl({24, 30}, window, &found));
  EXPECT_EQ(over, found);
  HiliteControl(over, kControlInactivePart);
  EXPECT_EQ(kControlInactivePart, GetControlHilite(over));
  EXPECT_FALSE(IsControlActive(over));
  EXPECT_EQ(kControlButtonPart, FindControl({24, 30}, window, &found));
  EXPECT_EQ(under, found);
  HideControl(under);
  EXPECT_EQ(kControlNoPart, FindControl({24, 30}, window, &found));
  // A miss must also clear the output, which still held the push button from the last search.
  EXPECT_EQ(nullptr, found);
  ActivateControl(over);
  EXPECT_EQ(kControlCheckBoxPart, FindControl({24, 30}, window, &found));
  // Takes h before v, unlike Point and Rect: the top-left goes to v 100, h 200 and the size stays
  // 16 by 100. SizeControl likewise takes width 40, then height 32.
  MoveControl(over, 200, 100);
  Rect b;
  EXPECT_EQ((Rect{100, 200, 116, 300}), *GetControlBounds(over, &b));
  SizeControl(over, 40, 32);
  EXPECT_EQ((Rect{100, 200, 132, 240}), *GetControlBounds(over, &b));
  EXPECT_EQ(kControlCheckBoxPart, FindControl({130, 239}, window, &found));
  // The bottom edge is not part of the control: with a bottom of 132, row 130 hits and row 132
  // misses.
  EXPECT_EQ(kControlNoPart, FindControl({132, 239}, window, &found));
  // The window's list runs from oldest to newest and keeps hidden controls, so the first is Under,
  // still hidden, and the next is Over.
  EXPECT_EQ(over, GetNextWindowControl(GetFirstWindowControl(window)));
  // The window's going takes its controls along.
  DisposeWindow(window);
  EXPECT_FALSE(IsValidControlHandle(over));
  // Calls on a control that is gone must be harmless: reading gives 0 and setting does nothing
  // visible.
  EXPECT_EQ(0, GetControlValue(over));
  SetControlValue(over, 1);
  // Keeps the fixture from holding a pointer to the window just disposed of.
  window = nullptr;
}

// Checks that the value stays in minimum..maximum however either is set. When the two cross, the
// minimum wins: 50..20 becomes 50..50, so setting 30 gives 50.
TEST_F(ControlsModel, ValuesStayWithinTheirBounds) {
  struct Case {
    const char* what;
    SInt32 min, max, set;
    SInt32 value, wantMax;
  } cases[] = {
      {"inside", 0, 100, 40, 40, 100},
      {"above", 0, 100, 200, 100, 100},
      {"below", 10, 100, -5, 10, 100},
      {"maximum below minimum", 50, 20, 30, 50, 50},
      {"32-bit", 0, 100000, 70000, 70000, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ControlRef sb = nullptr;
    ASSERT_EQ(noErr, CreateScrollBarControl(window, &(const Rect&)Rect{0, 0, 160, 16}, 0, c.min, c.max, 0, false,
                                            nullptr, &sb));
    SetControl32BitValue(sb, c.set);
    EXPECT_EQ(c.value, GetControl32BitValue(sb));
    EXPECT_EQ(c.wantMax, GetControl32BitMaximum(sb));
    DisposeControl(sb);
  }
  ControlRef sb = NewControl(window, &(const Rect&)Rect{0, 0, 160, 16}, nullptr, true, 80, 0, 100, scrollBarProc, 0);
  SetControlMaximum(sb, 60);
  EXPECT_EQ(60, GetControlValue(sb)) << "a lower maximum pins the value";
  // The new minimum is above the maximum of 60, so the maximum rises to 70 and the value follows.
  SetControlMinimum(sb, 70);
  EXPECT_EQ(70, GetControlValue(sb));
  EXPECT_EQ(70, GetControlMaximum(sb));
  SetControl32BitMaximum(sb, 100000);
  SetControl32BitValue(sb, 90000);
  // The control still holds 90000; the 16-bit getter answers the largest SInt16 rather than the
  // low half of the number.
  EXPECT_EQ(32767, GetControlValue(sb)) << "the 16-bit form pins";
  // An unknown definition and a null window both give no control instead of a broken one.
  EXPECT_EQ(nullptr, NewControl(window, &(const Rect&)Rect{0, 0, 1, 1}, nullptr, true, 0, 0, 1, 12345, 0));
  EXPECT_EQ(nullptr, NewControl(nullptr, &(const Rect&)Rect{0, 0, 1, 1}, nullptr, true, 0, 0, 1, pushButProc, 0));
}

// Sets titles as Pascal strings and as CFStrings and reads each back in the other form. Byte 0x8E
// is é in Mac Roman, so it must come out as U+00E9.
TEST_F(ControlsModel, TitlesInBothForms) {
  ControlRef b = NewControl(window, &(const Rect&)Rect{20, 20, 36, 120}, PStr("Caf\x8E"), true, 0, 0, 1, pushButProc, 0);
  CFStringRef s = nullptr;
  ASSERT_EQ(noErr, CopyControlTitleAsCFString(b, &s));
  ASSERT_EQ(4, CFStringGetLength(s));
  UniChar chars[4];
  CFStringGetCharacters(s, CFRange{0, 4}, chars);
  EXPECT_EQ(0x00E9, chars[3]);
  CFRelease(s);
  const UniChar snowman[] = {'a', 0x2603};
  s = CFStringCreateWithCharacters(nullptr, snowman, 2);
  EXPECT_EQ(noErr, SetControlTitleWithCFString(b, s));
  // Released before the title is read back, so the control cannot depend on the test's reference.
  CFRelease(s);
  Str255 title;
  GetControlTitle(b, title);
  // The snowman has no Mac Roman byte and becomes a question mark; the letter before it is kept.
  EXPECT_EQ("a?", std::string(reinterpret_cast<char*>(title + 1), title[0]));
  // A title of the full 255 bytes, end to end.
  const std::string longest(255, 'x');
  SetControlTitle(b, PStr(longest));
  GetControlTitle(b, title);
  EXPECT_EQ(longest, std::string(reinterpret_cast<char*>(title + 1), title[0]));
}

// Reads and writes control data by tag, covering text, which may be read in part, fixed-size
// structures, which may not, and the errors for a bad tag, size or control.
TEST_F(ControlsModel, DataByTag) {
  ControlRef text = nullptr;
  ASSERT_EQ(noErr, CreateStaticTextControl(window, &(const Rect&)Rect{40, 8, 56, 200}, nullptr, nullptr, &text));
  EXPECT_EQ(noErr, SetControlData(text, 0, kControlStaticTextTextTag, 5, "Hello"));
  char buf[3];
  Size size = 0;
  EXPECT_EQ(noErr, GetControlData(text, 0, kControlStaticTextTextTag, sizeof(buf), buf, &size));
  EXPECT_EQ(5, size) << "the whole length, the buffer filled";
  EXPECT_EQ("Hel", std::string(buf, 3));
  CFStringRef cf = nullptr;
  EXPECT_EQ(noErr, GetControlData(text, 0, kControlStaticTextCFStringTag, sizeof(cf), &cf, &size));
  ASSERT_NE(nullptr, cf);
  EXPECT_EQ(5, CFStringGetLength(cf));
  // The string from the CFString tag belongs to the caller, who has to release it.
  CFRelease(cf);

  ControlRef bevel = nullptr;
  ASSERT_EQ(noErr, CreateBevelButtonControl(window, &(const Rect&)Rect{60, 8, 92, 40}, nullptr, 0, 0, nullptr, 0, 0, 0,
                                            &bevel));
  ControlButtonContentInfo info{kControlContentIconRef, {0}};
  // A null icon is accepted as content; the type is stored all the same and read back as 132, the
  // number of kControlContentIconRef.
  info.u.iconRef = nullptr;
  EXPECT_EQ(noErr, SetControlData(bevel, 0, kControlBevelButtonContentTag, sizeof(info), &info));
  ControlButtonContentInfo back{};
  EXPECT_EQ(noErr, GetControlData(bevel, 0, kControlBevelButtonContentTag, sizeof(back), &back, &size));
  EXPECT_EQ(132, back.contentType);

  struct Bad {
    const char* what;
    ControlRef c;
    ControlDataTag tag;
    Size size;
    OSErr err;
  } bad[] = {
      {"content of the wrong size", bevel, kControlBevelButtonContentTag, 2, errDataSizeMismatch},
      {"a tag the kind lacks", bevel, kControlStaticTextTextTag, 5, errDataNotSupported},
      {"negative size", text, kControlStaticTextTextTag, -1, errDataSizeMismatch},
      {"no control", nullptr, kControlStaticTextTextTag, 5, errUnknownControl},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    EXPECT_EQ(b.err, SetControlData(b.c, 0, b.tag, b.size, "Hello"));
  }
  // Unlike the text above, a structure is not cut to fit: a 2-byte buffer is an error.
  EXPECT_EQ(errDataSizeMismatch, GetControlData(bevel, 0, kControlBevelButtonContentTag, 2, &back, &size));
  Boolean on = true;
  ControlRef ok = nullptr;
  ASSERT_EQ(noErr, CreatePushButtonControl(window, &(const Rect&)Rect{100, 8, 116, 80}, nullptr, &ok));
  EXPECT_EQ(noErr, SetControlData(ok, 0, kControlPushButtonDefaultTag, sizeof(on), &on));
}

// Counts the icon's owners around each change of content. The test keeps its own reference from
// GetIconRef to the end, so the icon stays valid while it is counted and base is the count without
// the button.
TEST_F(ControlsModel, BevelIconContentHoldsItsOwnReference) {
  IconRef icon = nullptr;
  ASSERT_EQ(noErr, GetIconRef(kOnSystemDisk, kSystemIconsCreator, FourCC("help"), &icon));
  UInt16 base = 0, owners = 0;
  ASSERT_EQ(noErr, GetIconRefOwners(icon, &base));
  ControlRef bevel = nullptr;
  ASSERT_EQ(noErr, CreateBevelButtonControl(window, &(const Rect&)Rect{60, 8, 92, 40}, nullptr, 0, 0, nullptr, 0, 0, 0,
                                            &bevel));
  ControlButtonContentInfo info{kControlContentIconRef, {0}};
  info.u.iconRef = icon;
  ControlButtonContentInfo text{kControlContentTextOnly, {0}};
  ASSERT_EQ(noErr, SetControlData(bevel, 0, kControlBevelButtonContentTag, sizeof(info), &info));
  // Setting the same icon again must leave the count at base + 1. Taking a second reference
  // without dropping the first would leave the icon owned after the button is gone.
  ASSERT_EQ(noErr, SetControlData(bevel, 0, kControlBevelButtonContentTag, sizeof(info), &info));  // once, not twice
  ASSERT_EQ(noErr, GetIconRefOwners(icon, &owners));
  EXPECT_EQ(base + 1, owners);
  ASSERT_EQ(noErr, SetControlData(bevel, 0, kControlBevelButtonContentTag, sizeof(text), &text));
  ASSERT_EQ(noErr, GetIconRefOwners(icon, &owners));
  EXPECT_EQ(base, owners);
  // Puts the icon back so that disposal has a reference to give up; the text content above had
  // already dropped the earlier one.
  ASSERT_EQ(noErr, SetControlData(bevel, 0, kControlBevelButtonContentTag, sizeof(info), &info));
  DisposeControl(bevel);
  ASSERT_EQ(noErr, GetIconRefOwners(icon, &owners));
  EXPECT_EQ(base, owners);
  ReleaseIconRef(icon);
}

// The icon control: it holds its own reference to the icon, lets clicks
// pass when it does not track, and takes nothing but an IconRef.
TEST_F(ControlsModel, IconControlsHoldTheirIconAndTrackOnlyWhenAsked) {
  IconRef icon = nullptr;
  ASSERT_EQ(noErr, GetIconRef(kOnSystemDisk, kSystemIconsCreator, FourCC("help"), &icon));
  UInt16 base = 0, owners = 0;
  ASSERT_EQ(noErr, GetIconRefOwners(icon, &base));
  ControlButtonContentInfo info{kControlContentIconRef, {0}};
  info.u.iconRef = icon;
  const Rect still{10, 10, 74, 74}, pressed{10, 100, 74, 164};
  ControlRef quiet = nullptr, tracking = nullptr;
  // The fourth argument turns tracking off, so quiet is drawn but not hit, while tracking answers
  // as a button. Each takes one reference, which makes base + 2.
  ASSERT_EQ(noErr, CreateIconControl(window, &still, &info, true, &quiet));
  ASSERT_EQ(noErr, CreateIconControl(window, &pressed, &info, false, &tracking));
  ASSERT_EQ(noErr, GetIconRefOwners(icon, &owners));
  EXPECT_EQ(base + 2, owners);
  ControlRef hit = nullptr;
  EXPECT_EQ(kControlNoPart, FindControl(Point{40, 40}, window, &hit)) << "no tracking: the click passes";
  EXPECT_EQ(kControlButtonPart, FindControl(Point{40, 130}, window, &hit));
  EXPECT_EQ(tracking, hit);
  DisposeControl(quiet);
  DisposeControl(tracking);
  ASSERT_EQ(noErr, GetIconRefOwners(icon, &owners));
  EXPECT_EQ(base, owners);
  ControlButtonContentInfo text{kControlContentTextOnly, {0}};
  // Starts as a non-null value that is not a real control, so the check below proves that a failed
  // call clears the output.
  ControlRef none = reinterpret_cast<ControlRef>(1);
  EXPECT_EQ(paramErr, CreateIconControl(window, &still, &text, true, &none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(paramErr, CreateIconControl(window, &still, nullptr, true, &none));
  ReleaseIconRef(icon);
}

// ---- drawing -------------------------------------------------------------------

using ControlsDrawing = ControlsTest;

// Checks drawing twice over: the draw log shows which theme parts and texts were asked for and in
// which state, and the sampled cells show what reached the window.
TEST_F(ControlsDrawing, EachControlDrawsItsThemePartAndTitle) {
  ControlRef ok = NewControl(window, &(const Rect&)Rect{16, 16, 32, 80}, PStr("OK"), true, 0, 0, 1, pushButProc, 0);
  Boolean on = true;
  SetControlData(ok, 0, kControlPushButtonDefaultTag, sizeof(on), &on);
  ControlRef check = NewControl(window, &(const Rect&)Rect{48, 16, 64, 120}, PStr("Verify"), true, 1, 0, 1,
                                checkBoxProc, 0);
  ControlRef text = nullptr;
  CFStringRef hello = CFStringCreateWithCString(nullptr, "Hello", kCFStringEncodingMacRoman);
  CreateStaticTextControl(window, &(const Rect&)Rect{80, 16, 96, 120}, hello, nullptr, &text);
  CFRelease(hello);
  DeactivateControl(check);
  // Started after the set-up, so drawing caused by making or deactivating controls is not counted.
  // The entries then follow creation order: OK, Verify, Hello.
  StartDrawLog();
  DrawControls(window);
  StopDrawLog();
  std::vector<DrawLogEntry> buttons = DrawLogEntriesOf(DrawLogKind::kButton);
  ASSERT_EQ(2u, buttons.size());
  EXPECT_EQ(kThemePushButton, buttons[0].value);
  EXPECT_EQ(kThemeStateActive, buttons[0].extra);
  EXPECT_EQ(kThemeCheckBox, buttons[1].value);
  EXPECT_EQ(kThemeStateInactive, buttons[1].extra);
  EXPECT_EQ(kThemeButtonOn, buttons[1].extra2);
  std::vector<std::string> texts;
  for (const DrawLogEntry& e : DrawLogEntriesOf(DrawLogKind::kText)) texts.push_back(e.text);
  EXPECT_EQ((std::vector<std::string>{"OK", "Verify", "Hello"}), texts);
  // The static text sits in its cells: row 5 (80 / 16), columns 2.. (16 / 8).
  std::string row;
  for (SInt32 col = 2; col < 7; ++col) {
    const SampledCell cell = cellsampler::Sample(GetWindowPort(window), col, 5);
    row += cell.glyph.empty() ? ' ' : char(cell.glyph[0]);
  }
  EXPECT_EQ("Hello", row);
  // A press shows while tracked and goes with the release.
  StartDrawLog();
  // Changing the highlight must redraw the button at once, as DrawControls is not called here. The
  // single entry also shows that starting the log drops the earlier entries.
  HiliteControl(ok, kControlButtonPart);
  StopDrawLog();
  buttons = DrawLogEntriesOf(DrawLogKind::kButton);
  ASSERT_EQ(1u, buttons.size());
  EXPECT_EQ(kThemeStatePressed, buttons[0].extra);
}

// The keyboard focus shows as the title in reverse; a control drawn again
// while it has the focus (its value set) keeps it so.
TEST_F(ControlsDrawing, AFocusedControlDrawnAgainKeepsItsFocusMark) {
  ControlRef check = NewControl(window, &(const Rect&)Rect{48, 16, 64, 120}, PStr("Verify"), true, 0, 0, 1,
                                checkBoxProc, 0);
  // Reverse video: the title's first letter dark on light turned light on dark.
  auto reversed = [&] {
    for (SInt32 col = 2; col < 15; ++col) {
      const SampledCell cell = cellsampler::Sample(GetWindowPort(window), col, 3);
      if (!cell.glyph.empty() && cell.glyph[0] == 'V') return cell.background != 0xFFFFFF;
    }
    ADD_FAILURE() << "no title";
    return false;
  };
  EXPECT_FALSE(reversed());
  ASSERT_EQ(noErr, SetKeyboardFocus(window, check, kControlFocusNextPart));
  EXPECT_TRUE(reversed());
  // Each value differs from the one before, starting from 0, so every step is a real change to the
  // control.
  for (SInt16 value : {1, 0, 1}) {
    SetControlValue(check, value);
    EXPECT_TRUE(reversed()) << value;
  }
  ClearKeyboardFocus(window);
  EXPECT_FALSE(reversed());
}

// Finds the thumb by sampling column 25 (200 / 8). Rows 0 and 9 are the arrows, so the search
// covers rows 1 to 8: value 0 puts the thumb at 16, row 1, and value 100 at 16 + 112 = 128, row 8.
TEST_F(ControlsDrawing, ScrollBarThumbFollowsTheValue) {
  ControlRef sb = NewControl(window, &(const Rect&)Rect{0, 200, 160, 216}, nullptr, true, 0, 0, 100, scrollBarProc, 0);
  auto thumbRow = [&] {
    // The thumb is the one row of the track painted solid.
    for (SInt32 row = 1; row < 9; ++row) {
      if (cellsampler::Sample(GetWindowPort(window), 25, row).background != 0xFFFFFF) return row;
    }
    // The cast is needed because both returns of the lambda must have the same type, that of row.
    return SInt32(-1);
  };
  EXPECT_EQ(1, thumbRow());
  SetControlValue(sb, 100);
  EXPECT_EQ(8, thumbRow());
  SetControlValue(sb, 25);  // the thumb at 16 + 28 = 44 starts in row 2
  EXPECT_EQ(2, thumbRow());
}

TEST_F(ControlsDrawing, ProgressBarsAndOddBounds) {
  ControlRef progress = nullptr;
  ASSERT_EQ(noErr, CreateProgressBarControl(window, &(const Rect&)Rect{128, 8, 144, 88}, 50, 0, 100, false, &progress));
  // Row 8 is 128 / 16. The bar is 80 wide from 8, so half of it ends at 48: column 2 (16 to 24) is
  // filled and column 8 (64 to 72) is not.
  auto shaded = [&](SInt32 col) { return cellsampler::Sample(GetWindowPort(window), col, 8).background != 0xFFFFFF; };
  EXPECT_TRUE(shaded(2));
  EXPECT_FALSE(shaded(8)) << "half done: the right half is empty";
  Boolean indeterminate = true;
  EXPECT_EQ(noErr, SetControlData(progress, 0, kControlProgressBarIndeterminateTag, sizeof(indeterminate),
                                  &indeterminate));
  // An indeterminate bar has no empty half, so the same cell is now shaded.
  EXPECT_TRUE(shaded(8));
  // Inverted and huge rectangles draw without harm; the inverted one takes
  // no click.
  const Rect inverted{60, 60, 20, 20};
  // Its width and height are 65535, more than an SInt16 can hold, so drawing must not compute them
  // in 16 bits.
  const Rect huge{-32768, -32768, 32767, 32767};
  for (SInt16 procID : {pushButProc, scrollBarProc, kControlStaticTextProc, kControlProgressBarProc,
                        kControlGroupBoxTextTitleProc}) {
    SCOPED_TRACE(procID);
    ControlRef odd = NewControl(window, &inverted, PStr("Odd"), true, 1, 0, 2, procID, 0);
    ASSERT_NE(nullptr, odd);
    Draw1Control(odd);
    // The point lies between the swapped edges, so it would hit if the rectangle were turned the
    // right way round first.
    EXPECT_EQ(kControlNoPart, TestControl(odd, {40, 40}));
    SetControlBounds(odd, &huge);
    Draw1Control(odd);
    DisposeControl(odd);
  }
}

// ---- resources -----------------------------------------------------------------

using ControlsResources = ControlsTest;

// Builds a resource file with good and damaged control templates, opens it and makes controls from
// it. A damaged template must give no control instead of one with made-up fields.
TEST_F(ControlsResources, ControlsFromCNTLResources) {
  RezCompiler rez;
  // bounds, value, visible + pad, max, min, procID, refCon, title.
  rez.AddSource("controls.r",
                "data 'CNTL' 128 { hex \"0010 0020 0020 0060 0001 0100 0001 0000 0001 0000 0007 024F 4B\" }\n"
                "data 'CNTL' 129 { hex \"0010 0020 0020 0060 0001\" }\n"
                "data 'CNTL' 130 { hex \"0010 0020 0020 0060 0001 0100 0001 0000 0001 0000 0007 094F 4B\" }\n"
                "data 'CNTL' 131 { hex \"0010 0020 0020 0060 0001 0100 0001 0000 3039 0000 0007 00\" }\n"
                "data 'CNTL' 132 { hex \"0010 0020 0020 0060 0009 0000 0005 0000 0010 0000 0000 00\" }\n");
  std::vector<uint8_t> fork;
  ASSERT_EQ(noErr, rez.BuildFork(&fork));
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "controls.rsrc", fork);
  // Remembered so that the current resource file can be put back at the end; GetNewControl looks
  // its templates up through the current file.
  const SInt16 saved = CurResFile();
  const SInt16 file = OpenResFileAtPath((dir / "controls.rsrc").c_str(), kResFileDataFork, fsRdPerm);
  ASSERT_GT(file, 0);
  UseResFile(file);
  ControlRef box = GetNewControl(128, window);
  ASSERT_NE(nullptr, box);
  Rect b;
  EXPECT_EQ((Rect{16, 32, 32, 96}), *GetControlBounds(box, &b));
  EXPECT_EQ(1, GetControlValue(box));
  EXPECT_EQ(7, GetControlReference(box));
  EXPECT_TRUE(IsControlVisible(box));
  Str255 title;
  GetControlTitle(box, title);
  EXPECT_EQ("OK", std::string(reinterpret_cast<char*>(title + 1), title[0]));
  // The template's definition 1 makes it a check box, which shows in the part answered for a point
  // inside its bounds.
  EXPECT_EQ(kControlCheckBoxPart, TestControl(box, {20, 40}));
  EXPECT_EQ(nullptr, GetNewControl(129, window)) << "cut short";
  EXPECT_EQ(nullptr, GetNewControl(130, window)) << "title past the end";
  EXPECT_EQ(nullptr, GetNewControl(131, window)) << "unknown definition";
  EXPECT_EQ(nullptr, GetNewControl(133, window)) << "missing";
  ControlRef bar = GetNewControl(132, window);
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(5, GetControlValue(bar)) << "a value above the maximum is pinned";
  EXPECT_FALSE(IsControlVisible(bar));
  // Closed while the temporary directory still exists, since dir is destroyed when the test
  // returns.
  CloseResFile(file);
  UseResFile(saved);
}

}  // namespace
