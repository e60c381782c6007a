/*
 * Checks the window manager through its public calls: hit testing, layers and activation, update
 * regions, geometry, frames and titles, and windows built from resources. A shared fixture resets
 * windows, events, clock and screen around each test, so state does not leak between them. Many
 * tests change windows first and then run the event loop until it is idle, comparing the activate
 * and update events it hands over as short strings. Others post mouse events before calling a
 * tracking routine, or read pixels and sampled character cells back from a port. Coordinates
 * follow a grid of cells 8 wide and 16 high.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"
#include "platform/events/Mouse.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/Windows.h"
#include "platform/ui/core/tests/RectCompare.h"
#include "tests/fixtures/TestSupport.h"

// Rectangles compare and print as "top,left,bottom,right".
namespace {

// A Pascal string for the title calls.
struct Pascal {
  // The first byte holds the length, so text beyond 255 characters is cut rather than wrapping the
  // count.
  explicit Pascal(const std::string& text) {
    bytes[0] = UInt8(std::min<size_t>(text.size(), 255));
    std::copy_n(text.begin(), bytes[0], bytes + 1);
  }
  // The pointer leads into this object, so a temporary serves for the call it is passed to but not
  // beyond that statement.
  operator ConstStr255Param() const { return bytes; }
  Str255 bytes;
};

// A clean window manager, event layer and screen for each test.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(true);
    SetDrivenTicks(1000);
    ResetScreens();
    ResetWindows();
  }
  // This also runs after a fatal assertion, so tests can leave their windows open and still hand a
  // clean state to the next one.
  void TearDown() override {
    ResetWindows();
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(false);
  }

  // Passing show as false lets a test install handlers before the window's first activation or
  // update. Windows made directly with NewCWindow skip this method and have no entry in names, so
  // Events() reports them as "?".
  WindowRef Make(const char* name, WindowClass windowClass, WindowAttributes attributes, const Rect& content,
                 bool show = true) {
    WindowRef w = nullptr;
    EXPECT_EQ(noErr, CreateNewWindow(windowClass, attributes, &content, &w));
    if (show) ShowWindow(w);
    names[w] = name;
    return w;
  }

  // The activate and update events the loop hands over, as "+A" (activate),
  // "-A" (deactivate) and "uA" (update; the update is done at once).
  std::vector<std::string> Events() {
    // Since events are gathered until the loop is idle, a call returns everything pending since
    // the last one. The empty BeginUpdate and EndUpdate pair clears the update region; without it
    // the same window would go on asking for an update and the loop would not become idle.
    std::vector<std::string> seen;
    RunEventsUntilIdle(
        [&](const EventRecord& e) {
          WindowRef w = GetWindowFromEventMessage(e.message);
          std::string name = names.count(w) ? names[w] : "?";
          if (e.what == activateEvt) seen.push_back(((e.modifiers & activeFlag) ? "+" : "-") + name);
          if (e.what == updateEvt) {
            seen.push_back("u" + name);
            BeginUpdate(w);
            EndUpdate(w);
          }
        },
        activMask | updateMask);
    return seen;
  }

  std::map<WindowRef, std::string> names;
};

using EventNames = std::vector<std::string>;

// ---- FindWindow -------------------------------------------------------------

using WindowsFindWindow = WindowsTest;

TEST_F(WindowsFindWindow, PartsOfEveryKind) {
  // The content is 40 cells across and its title row spans v 80 to 96. Thus h 92 falls in column
  // (92 - 80) / 8 = 1 and h 388 in column 38, while (248, 396) falls in the last column and row.
  // The point at h 76 hits only windows that have a side border.
  const Rect content{96, 80, 256, 400};
  // Points around the content: the title row's second cell, its second
  // from the right and its middle, the content's bottom-right cell, left of
  // the content, and the content.
  const Point at[] = {{88, 92}, {88, 388}, {88, 240}, {248, 396}, {150, 76}, {150, 240}};
  struct Case {
    SInt16 procID;
    WindowClass windowClass;
    WindowPartCode parts[6];
  } cases[] = {
      {documentProc, kDocumentWindowClass, {inGoAway, inDrag, inDrag, inGrow, inDesk, inContent}},
      {noGrowDocProc, kDocumentWindowClass, {inGoAway, inDrag, inDrag, inContent, inDesk, inContent}},
      {zoomDocProc, kDocumentWindowClass, {inGoAway, inZoomOut, inDrag, inGrow, inDesk, inContent}},
      {zoomNoGrow, kDocumentWindowClass, {inGoAway, inZoomOut, inDrag, inContent, inDesk, inContent}},
      {kWindowFullZoomGrowDocumentProc, kDocumentWindowClass, {inGoAway, inZoomOut, inDrag, inGrow, inDesk, inContent}},
      {dBoxProc, kModalWindowClass, {inStructure, inStructure, inStructure, inContent, inStructure, inContent}},
      {plainDBox, kPlainWindowClass, {inDesk, inDesk, inDesk, inContent, inDesk, inContent}},
      {altDBoxProc, kAltPlainWindowClass, {inStructure, inStructure, inStructure, inContent, inStructure, inContent}},
      {movableDBoxProc, kMovableModalWindowClass, {inDrag, inDrag, inDrag, inContent, inDesk, inContent}},
      {kWindowPlainDialogProc, kPlainWindowClass, {inDesk, inDesk, inDesk, inContent, inDesk, inContent}},
      {kWindowShadowDialogProc, kAltPlainWindowClass, {inStructure, inStructure, inStructure, inContent, inStructure, inContent}},
      {kWindowModalDialogProc, kModalWindowClass, {inStructure, inStructure, inStructure, inContent, inStructure, inContent}},
      {kWindowMovableModalDialogProc, kMovableModalWindowClass, {inDrag, inDrag, inDrag, inContent, inDesk, inContent}},
      {kWindowAlertProc, kAlertWindowClass, {inStructure, inStructure, inStructure, inContent, inStructure, inContent}},
      {kWindowMovableAlertProc, kMovableAlertWindowClass, {inDrag, inDrag, inDrag, inContent, inDesk, inContent}},
      {kWindowMovableModalGrowProc, kMovableModalWindowClass, {inDrag, inDrag, inDrag, inGrow, inDesk, inContent}},
      {kWindowFloatProc, kFloatingWindowClass, {inGoAway, inDrag, inDrag, inContent, inDesk, inContent}},
      {1234, kDocumentWindowClass, {inGoAway, inDrag, inDrag, inContent, inDesk, inContent}},  // unknown
  };
  for (const Case& c : cases) {
    // The close box is asked for in each case, yet kinds without one still answer inDrag,
    // inStructure or inDesk at the first point. The unknown definition 1234 behaves like
    // noGrowDocProc.
    WindowRef w = NewCWindow(nullptr, &content, nullptr, true, c.procID, kFirstWindowOfClass, true, 0);
    ASSERT_NE(nullptr, w);
    WindowClass windowClass = 0;
    GetWindowClass(w, &windowClass);
    EXPECT_EQ(c.windowClass, windowClass) << c.procID;
    EXPECT_EQ(c.procID, GetWindowDefinitionID(w));
    for (size_t i = 0; i < 6; ++i) {
      WindowRef hit = nullptr;
      EXPECT_EQ(c.parts[i], FindWindow(at[i], &hit)) << c.procID << " point " << i;
      // A point on the desk must give no window, while each other part must name the window under
      // test.
      EXPECT_EQ(c.parts[i] == inDesk ? nullptr : w, hit) << c.procID << " point " << i;
    }
    // Each case uses the same bounds, so a window left open could answer for the next one.
    DisposeWindow(w);
  }
}

TEST_F(WindowsFindWindow, MenuBarHiddenWindowsAndClicksThatPassThrough) {
  WindowRef doc = Make("D", kDocumentWindowClass, kWindowStandardDocumentAttributes, {32, 0, 400, 600});
  Make("H", kDocumentWindowClass, 0, {64, 0, 200, 200}, false);
  // The overlay covers the whole screen in front of the document, so each point below also tests
  // whether it lets clicks through. It is created hidden and shown by the transition call.
  WindowRef overlay = Make("O", kOverlayWindowClass, kWindowIgnoreClicksAttribute, {0, 0, 768, 1024}, false);
  EXPECT_EQ(noErr, TransitionWindow(overlay, kWindowZoomTransitionEffect, kWindowShowTransitionAction, nullptr));
  WindowRef hit = nullptr;
  EXPECT_EQ(inMenuBar, FindWindow({15, 300}, &hit));
  EXPECT_EQ(nullptr, hit);
  // The point (100, 100) lies inside the overlay, the hidden window and the document. The first
  // ignores clicks and the second is not shown, so the document answers.
  EXPECT_EQ(inContent, FindWindow({100, 100}, &hit)) << "through the overlay, past the hidden window";
  EXPECT_EQ(doc, hit);
  EXPECT_EQ(inDesk, FindWindow({500, 700}, &hit));
  // The second argument sets attributes and the third clears them. Once the overlay takes clicks,
  // the point that was desk a moment ago becomes its content.
  ChangeWindowAttributes(overlay, 0, kWindowIgnoreClicksAttribute);
  EXPECT_EQ(inContent, FindWindow({500, 700}, &hit));
  EXPECT_EQ(overlay, hit);
  EXPECT_EQ(overlay, FrontWindow());
  EXPECT_EQ(doc, FrontNonFloatingWindow());
  EXPECT_FALSE(IsWindowHilited(overlay)) << "an overlay is never active";
}

// ---- layers and activation --------------------------------------------------

using WindowsLayers = WindowsTest;

TEST_F(WindowsLayers, ActivationOrderAcrossLayers) {
  WindowRef a = Make("A", kDocumentWindowClass, kWindowStandardDocumentAttributes, {48, 0, 200, 200});
  EXPECT_EQ((EventNames{"+A", "uA"}), Events());
  WindowRef f = Make("F", kUtilityWindowClass, kWindowCloseBoxAttribute, {48, 400, 100, 500});
  WindowRef b = Make("B", kDocumentWindowClass, kWindowStandardDocumentAttributes, {64, 16, 200, 200});
  // Making the floating window F neither deactivates A nor sends F an activate event; the change
  // from A to B comes from B alone. Updates follow the window order, so F comes before B.
  EXPECT_EQ((EventNames{"-A", "+B", "uF", "uB"}), Events());
  EXPECT_TRUE(IsWindowHilited(f)) << "floating windows are hilited while shown";
  EXPECT_EQ(f, FrontWindow());
  EXPECT_EQ(b, FrontNonFloatingWindow());

  // A modal window goes above every document and floating window; selecting
  // a document window while it is up leaves it active.
  WindowRef m = Make("M", kMovableModalWindowClass, 0, {96, 96, 200, 300});
  // The modal window stays active, but A still moves ahead of B within the document layer. That is
  // why the list reads M, F, A, B and why A, not B, is activated once M is hidden.
  SelectWindow(a);
  EXPECT_EQ(m, ActiveNonFloatingWindow());
  EXPECT_EQ((EventNames{"-B", "+M", "uM"}), Events());
  std::vector<WindowRef> order;
  for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w)) order.push_back(w);
  EXPECT_EQ((std::vector<WindowRef>{m, f, a, b}), order);

  // Hiding the modal window activates the front document window.
  HideWindow(m);
  EXPECT_EQ((EventNames{"-M", "+A"}), Events());
  EXPECT_TRUE(IsWindowHilited(a));
  EXPECT_FALSE(IsWindowHilited(b));

  // A change undone before the loop looks is never told.
  SelectWindow(b);
  // Activation events come from comparing the active window with the one last reported. Going to B
  // and back to A leaves no difference, so nothing is sent.
  SelectWindow(a);
  EXPECT_EQ(EventNames{}, Events());

  // Behind every window of its layer; disposing of the active one activates
  // the next.
  SendBehind(a, nullptr);
  EXPECT_EQ(b, ActiveNonFloatingWindow());
  // The message is taken while B exists, because the point is to look it up after B is gone: it
  // must give null rather than a stale window.
  const UInt32 message = GetWindowEventMessage(b);
  DisposeWindow(b);
  EXPECT_EQ(a, ActiveNonFloatingWindow());
  EXPECT_EQ(EventNames{}, Events()) << "B's events went with it, and A was active when the loop last looked";
  EXPECT_EQ(nullptr, GetWindowFromEventMessage(message));
  EXPECT_EQ(GetWindowEventTarget(a), GetUserFocusEventTarget());
}

TEST_F(WindowsLayers, CarbonHandlersTakeWindowEvents) {
  struct Seen {
    std::vector<UInt32> kinds;
    WindowRef window = nullptr;
  } seen;
  // The lambda captures nothing, so it converts to a plain handler pointer and reaches its record
  // through the data argument. The kinds add up over both windows below, and returning noErr marks
  // the event as handled.
  auto handler = [](EventHandlerCallRef, EventRef event, void* data) -> OSStatus {
    auto* s = static_cast<Seen*>(data);
    s->kinds.push_back(GetEventKind(event));
    GetEventParameter(event, kEventParamDirectObject, typeWindowRef, nullptr, sizeof(WindowRef), nullptr,
                      &s->window);
    return noErr;
  };
  // The standard handler draws the content through kEventWindowDrawContent.
  WindowRef u = Make("U", kUtilityWindowClass, kWindowStandardHandlerAttribute, {48, 0, 112, 160}, false);
  const EventTypeSpec drawContent[] = {{kEventClassWindow, kEventWindowDrawContent}};
  InstallEventHandler(GetWindowEventTarget(u), handler, 1, drawContent, &seen, nullptr);
  // Showing the window after installing the handler makes its first update the one recorded. The
  // standard handler consumes that update, so Events() sees none.
  ShowWindow(u);
  EXPECT_EQ(EventNames{}, Events());
  EXPECT_EQ(std::vector<UInt32>{kEventWindowDrawContent}, seen.kinds);
  EXPECT_EQ(u, seen.window);
  EXPECT_FALSE(IsWindowUpdatePending(u));

  // This window has no standard handler. Its activation is taken by the installed handler, but its
  // update still reaches the loop and is reported as "uD".
  WindowRef d = Make("D", kDocumentWindowClass, 0, {48, 200, 112, 400}, false);
  const EventTypeSpec activation[] = {{kEventClassWindow, kEventWindowActivated}};
  InstallEventHandler(GetWindowEventTarget(d), handler, 1, activation, &seen, nullptr);
  ShowWindow(d);
  EXPECT_EQ(EventNames{"uD"}, Events()) << "the activation was handled";
  EXPECT_EQ((std::vector<UInt32>{kEventWindowDrawContent, kEventWindowActivated}), seen.kinds);

  // A window disposed of by its own handler, while its event is under way.
  auto disposer = [](EventHandlerCallRef, EventRef event, void*) -> OSStatus {
    // The window is destroyed inside the dispatch of its own event, so the code that sent the
    // event must not touch the window after the handler returns.
    WindowRef w = nullptr;
    GetEventParameter(event, kEventParamDirectObject, typeWindowRef, nullptr, sizeof(WindowRef), nullptr, &w);
    DisposeWindow(w);
    return noErr;
  };
  const EventTypeSpec update[] = {{kEventClassWindow, kEventWindowUpdate}};
  InstallEventHandler(GetWindowEventTarget(u), disposer, 1, update, nullptr, nullptr);
  InstallEventHandler(GetWindowEventTarget(d), disposer, 1, update, nullptr, nullptr);
  // The rectangle is larger than either content and is cut to it; it just needs to leave an update
  // pending. On U the disposer runs ahead of the standard handler, as the handler installed last
  // is called first.
  const Rect all{0, 0, 500, 500};
  InvalWindowRect(u, &all);
  InvalWindowRect(d, &all);
  EXPECT_EQ(EventNames{}, Events());
  EXPECT_EQ(nullptr, GetWindowList());
  // And one disposed of while the standard handler draws it, from its port.
  WindowRef s = Make("S", kUtilityWindowClass, kWindowStandardHandlerAttribute, {48, 0, 112, 160}, false);
  InstallEventHandler(GetWindowEventTarget(s), disposer, 1, drawContent, nullptr, nullptr);
  ShowWindow(s);
  // The window is the current port when its handler destroys it, so the current port must fall
  // back to the screen port instead of pointing at freed memory.
  SetPortWindowPort(s);
  EXPECT_EQ(EventNames{}, Events());
  EXPECT_EQ(nullptr, GetWindowList());
  GrafPtr port;
  GetPort(&port);
  EXPECT_EQ(ScreenPort(), port);
}

// ---- update regions ---------------------------------------------------------

using WindowsUpdates = WindowsTest;

TEST_F(WindowsUpdates, InvalidAndValidAreasReachTheLoopInOrder) {
  WindowRef back = Make("B", kDocumentWindowClass, 0, {48, 0, 304, 400});
  WindowRef front = Make("F", kDocumentWindowClass, 0, {64, 200, 320, 600});
  EXPECT_EQ((EventNames{"+F", "uF", "uB"}), Events()) << "B was never told it was active";
  EXPECT_FALSE(IsWindowUpdatePending(back));

  // Rectangles are in the port's local coordinates, wherever its origin is.
  SetPortWindowPort(back);
  // The content's corner now has local coordinates (100, 100), so the manager must subtract the
  // origin. Local rows 110 to 150 are content rows 10 to 50; validating the first 20 leaves 30 to
  // 50, which is 78 to 98 on the screen with the content's top at 48.
  SetOrigin(100, 100);
  Rect r{110, 120, 150, 180};  // content (10, 20) .. (50, 80)
  InvalWindowRect(back, &r);
  Rect cut{110, 120, 130, 180};
  ValidWindowRect(back, &cut);
  RgnHandle update = NewRgn();
  GetWindowRegion(back, kWindowUpdateRgn, update);
  Rect box;
  GetRegionBounds(update, &box);
  EXPECT_EQ((Rect{48 + 30, 0 + 20, 48 + 50, 0 + 80}), box) << "global";
  EXPECT_TRUE(IsWindowUpdatePending(back));
  RgnHandle outside = NewRgn();
  // SetRectRgn takes left, top, right, bottom, unlike the order in a Rect. From local (90, 90) the
  // area starts at global (154, 290) and ends at the content's corner (320, 600).
  SetRectRgn(outside, 90, 90, 1000, 1000);  // reaches past the content: cut to it
  InvalWindowRgn(front, outside);
  GetWindowRegion(front, kWindowUpdateRgn, update);
  GetRegionBounds(update, &box);
  EXPECT_EQ((Rect{64 + 90, 200 + 90, 320, 600}), box);

  // BeginUpdate clips drawing to the update area and empties it; EndUpdate
  // brings the whole port back.
  BeginUpdate(back);
  EXPECT_FALSE(IsWindowUpdatePending(back));
  Rect all;
  GetWindowPortBounds(back, &all);
  PaintRect(&all);
  EndUpdate(back);
  // GetPortPixel takes (h, v).
  EXPECT_EQ(0x000000u, GetPortPixel(GetWindowPort(back), 100 + 40, 100 + 40));
  EXPECT_EQ(0xFFFFFFu, GetPortPixel(GetWindowPort(back), 100 + 40, 100 + 15)) << "validated";
  EXPECT_EQ(0xFFFFFFu, GetPortPixel(GetWindowPort(back), 100 + 40, 100 + 60));
  EXPECT_EQ(0xFFFFFFu, GetPortPixel(GetWindowPort(back), 100 + 10, 100 + 40));
  EraseRect(&all);
  EXPECT_EQ(0xFFFFFFu, GetPortPixel(GetWindowPort(back), 100 + 40, 100 + 40)) << "whole port again";
  SetOrigin(0, 0);
  SetPort(ScreenPort());

  // Front to back; a hidden window waits until it is shown.
  InvalWindowRect(back, &all);
  HideWindow(front);
  EXPECT_EQ((EventNames{"-F", "+B", "uB"}), Events());
  EXPECT_TRUE(IsWindowUpdatePending(front));
  ShowWindow(front);
  InvalWindowRect(back, &all);
  EXPECT_EQ((EventNames{"-B", "+F", "uF", "uB"}), Events());
  DisposeRgn(update);
  DisposeRgn(outside);
}

TEST_F(WindowsUpdates, EventsForWindowsThatAreGone) {
  WindowRef w = Make("W", kDocumentWindowClass, 0, {48, 0, 112, 160});
  EventRecord e;
  // EventAvail reports the event without removing it, so the update is still outstanding when its
  // window is disposed of.
  ASSERT_TRUE(EventAvail(updateMask, &e));
  EXPECT_EQ(w, GetWindowFromEventMessage(e.message));
  EXPECT_TRUE(IsValidWindowPtr(w));  // the window asked about last is gone next
  DisposeWindow(w);
  EXPECT_FALSE(IsValidWindowPtr(w));
  EXPECT_EQ(nullptr, GetWindowFromEventMessage(e.message));
  // The update vanishes with its window, and calls on the old reference answer with an error or
  // false.
  EXPECT_FALSE(EventAvail(activMask | updateMask, &e));
  const Rect r{0, 0, 10, 10};
  EXPECT_EQ(errInvalidWindowRef, InvalWindowRect(w, &r));
  EXPECT_FALSE(IsWindowVisible(w));
}

// ---- zoom, move, size --------------------------------------------------------

using WindowsGeometry = WindowsTest;

TEST_F(WindowsGeometry, ZoomStates) {
  const Rect user{96, 80, 256, 400};
  WindowRef w = NewCWindow(nullptr, &user, nullptr, true, zoomDocProc, kFirstWindowOfClass, true, 0);
  Events();
  const Point box{88, 388};
  EXPECT_EQ(inZoomOut, FindWindow(box, nullptr));
  // The standard content starts at v 32: 16 for the menu bar and 16 for the title row. At 128
  // columns the zoom box sits in column 126, so (24, 1012) hits it, and the answer is inZoomIn
  // because the window is already zoomed.
  ZoomWindow(w, inZoomOut, false);
  // The main screen (1024 x 768) less the menu bar and the title row.
  Rect r;
  GetWindowBounds(w, kWindowContentRgn, &r);
  EXPECT_EQ((Rect{32, 0, 768, 1024}), r);
  EXPECT_TRUE(IsWindowInStandardState(w, nullptr, nullptr));
  EXPECT_EQ(inZoomIn, FindWindow({24, 1012}, nullptr));
  // This window was not made through Make, so its event reads "u?". Only the number of events is
  // compared.
  EXPECT_EQ((EventNames{"uW"}).size(), Events().size()) << "the zoomed content is redrawn";
  ZoomWindow(w, inZoomIn, false);
  GetWindowBounds(w, kWindowContentRgn, &r);
  EXPECT_EQ(user, r);

  // A standard state of the program's; zooming out again keeps the user state.
  const Rect standard{64, 16, 512, 528};
  SetWindowStandardState(w, &standard);
  ZoomWindow(w, inZoomOut, false);
  // Zooming out from the standard state must not save that state as the user state, or zooming in
  // could no longer return to the old bounds.
  ZoomWindow(w, inZoomOut, false);
  GetWindowUserState(w, &r);
  EXPECT_EQ(user, r);
  GetWindowBounds(w, kWindowContentRgn, &r);
  EXPECT_EQ(standard, r);
  // The ideal size is placed at the standard state's corner: 64 + 200 = 264 and 16 + 100 = 116.
  // The window is 448 by 512, so it does not match.
  Point ideal{200, 100};  // height, width
  Rect idealState;
  EXPECT_FALSE(IsWindowInStandardState(w, &ideal, &idealState));
  EXPECT_EQ((Rect{64, 16, 264, 116}), idealState);
}

TEST_F(WindowsGeometry, MovingAndSizingKeepTheGrid) {
  const Rect start{96, 80, 256, 400};
  WindowRef w = NewCWindow(nullptr, &start, nullptr, true, documentProc, kFirstWindowOfClass, true, 0);
  Events();
  // The limit leaves out the menu bar's 16 rows; a release beyond it cancels the drag.
  const Rect desk{16, 0, 768, 1024};
  // Drags from the title row: whole cells, to the nearest.
  struct Drag {
    Point from, to;
    Rect content;
  } drags[] = {
      {{88, 200}, {101, 213}, {112, 96, 272, 416}},   // 13 down and across: a cell down, two across
      {{100, 200}, {82, 179}, {96, 72, 256, 392}},    // 18 up, 21 left: a cell up, three left
      {{88, 200}, {700, 1100}, {96, 72, 256, 392}},   // ends off the desk: stays
  };
  // Each drag starts where the last one left the window, so the order of the table matters.
  // Distances round to cells: 13 down becomes 16 and 13 across becomes 16, two cells of 8, while
  // 21 left becomes 24.
  for (const Drag& d : drags) {
    PostMouseDrag({d.from, d.to});
    EventRecord e;
    ASSERT_TRUE(GetNextEvent(mDownMask, &e));
    WindowRef hit = nullptr;
    ASSERT_EQ(inDrag, FindWindow(e.where, &hit));
    ASSERT_EQ(w, hit);
    DragWindow(w, e.where, &desk);
    Rect r;
    GetWindowBounds(w, kWindowContentRgn, &r);
    EXPECT_EQ(d.content, r) << d.to.v << "," << d.to.h;
    GetWindowBounds(w, kWindowStructureRgn, &r);
    EXPECT_EQ(d.content.top - 16, r.top);
    // The port must follow the window, because local and global coordinates are converted through
    // this corner.
    EXPECT_EQ(d.content.top, GetWindowPort(w)->globalTopLeft.v);
  }
  EXPECT_EQ(EventNames{}, Events()) << "moving redraws nothing";

  // Growing from the grow box: whole cells, within the limits.
  SetPortWindowPort(w);
  // An origin away from zero shows whether growing and sizing mix up local and global coordinates;
  // the bounds checked after SizeWindow must still start at (7, 5).
  SetOrigin(5, 7);
  SetPort(ScreenPort());
  struct Grow {
    Point by;
    Rect limits;
    long answer;
  } grows[] = {
      {{13, 21}, {64, 32, 2000, 2000}, (176L << 16) | 344},
      {{2, 3}, {64, 32, 2000, 2000}, 0},                       // less than half a cell
      {{-300, -500}, {64, 32, 2000, 2000}, (64L << 16) | 32},  // the minimum: height top, width left
  };
  // The content is 160 high and 320 wide here. Adding (13, 21) rounds to 16 and 24, which gives
  // 176 in the high word and 344 in the low word. Zero means no change. GrowWindow just reports a
  // size, so each case can start from the same corner; SizeWindow below applies it.
  for (const Grow& g : grows) {
    const Point from{248, 388};
    const Point to{SInt16(from.v + g.by.v), SInt16(from.h + g.by.h)};
    PostMouseDrag({from, to});
    EventRecord e;
    ASSERT_TRUE(GetNextEvent(mDownMask, &e));
    ASSERT_EQ(inGrow, FindWindow(e.where, nullptr));
    EXPECT_EQ(g.answer, GrowWindow(w, e.where, &g.limits));
  }
  SizeWindow(w, 344, 176, true);
  Rect r;
  GetWindowPortBounds(w, &r);
  EXPECT_EQ((Rect{7, 5, 7 + 176, 5 + 344}), r) << "the origin stays";
  // The grow box is one cell, 8 wide and 16 high, at the new bottom-right corner.
  GetWindowBounds(w, kWindowGrowRgn, &r);
  EXPECT_EQ((Rect{96 + 176 - 16, 72 + 344 - 8, 96 + 176, 72 + 344}), r);
  EXPECT_EQ(EventNames{"u?"}.size(), Events().size()) << "the new buffer is drawn";

  // The close box answers when the button goes up inside it.
  for (bool inside : {true, false}) {
    // The window now starts at h 72, so h 84 and 86 share the close box's cell while h 120 lies
    // well outside it.
    const Point box{88, 84};
    PostMouseDrag({box, inside ? Point{90, 86} : Point{90, 120}});
    EventRecord e;
    ASSERT_TRUE(GetNextEvent(mDownMask, &e));
    ASSERT_EQ(inGoAway, FindWindow(e.where, nullptr));
    EXPECT_EQ(inside, bool(TrackGoAway(w, e.where)));
  }
}

// ---- titles and frames -------------------------------------------------------

using WindowsFrames = WindowsTest;

// An empty cell becomes a space, so positions in the result match columns when cells hold one
// character each. Characters beyond ASCII become '#', which keeps the comparisons plain.
std::string Row(GrafPtr port, SInt32 row, SInt32 fromCol, SInt32 toCol) {
  std::u32string text;
  for (SInt32 col = fromCol; col < toCol; ++col) {
    SampledCell cell = cellsampler::Sample(port, col, row);
    text += cell.glyph.empty() ? U" " : cell.glyph;
  }
  std::string out;
  for (char32_t c : text) out += c < 0x80 ? char(c) : '#';
  return out;
}

TEST_F(WindowsFrames, TitlesAreKeptAndDrawnInTheTitleRow) {
  const Rect content{96, 80, 256, 400};  // 40 cells across
  WindowRef w = NewCWindow(nullptr, &content, Pascal("Disk 1"), true, documentProc, kFirstWindowOfClass, true, 0);
  GrafPtr frame = GetWindowStructurePort(w);
  ASSERT_EQ(w, GetWindowFromPort(frame));
  ASSERT_EQ(w, GetWindowFromPort(GetWindowPort(w)));
  // Between the close box (cell 1) and the last cell, centred on the grid.
  EXPECT_EQ("Disk 1", Row(frame, 0, 18, 24));
  EXPECT_EQ(0x000000u, cellsampler::Sample(frame, 18, 0).glyphColor);
  Str255 title;
  GetWTitle(w, title);
  EXPECT_EQ("Disk 1", std::string(reinterpret_cast<char*>(title + 1), title[0]));

  // A Unicode title; a second window makes this one inactive.
  StartDrawLog();
  // Five characters leave an odd cell over, which goes to the right, so the title again starts in
  // column 18.
  const UniChar omega[] = {0x03A9, 'm', 'e', 'g', 'a'};
  CFStringRef s = CFStringCreateWithCharacters(nullptr, omega, 5);
  SetWindowTitleWithCFString(w, s);
  CFRelease(s);
  const Rect other{400, 0, 500, 100};
  // The second window takes over activation, so the first title must be redrawn in grey without
  // any call on its own window.
  NewCWindow(nullptr, &other, nullptr, true, documentProc, kFirstWindowOfClass, true, 0);
  EXPECT_EQ(" #mega ", Row(frame, 0, 17, 24));
  EXPECT_EQ(0x777777u, cellsampler::Sample(frame, 18, 0).glyphColor) << "inactive";
  GetWTitle(w, title);
  // The Pascal title comes back in Mac Roman, where the omega is the single byte 0xBD; the
  // CFString copy keeps five UTF-16 units.
  EXPECT_EQ("\xBDmega", std::string(reinterpret_cast<char*>(title + 1), title[0]));
  CFStringRef copy = nullptr;
  ASSERT_EQ(noErr, CopyWindowTitleAsCFString(w, &copy));
  EXPECT_EQ(5, CFStringGetLength(copy));
  CFRelease(copy);
  bool logged = false;
  for (const DrawLogEntry& e : DrawLogEntriesOf(DrawLogKind::kText)) logged |= e.call == "DrawWindowTitle";
  EXPECT_TRUE(logged);
  StopDrawLog();

  // A title too long for the row is cut with an ellipsis.
  SetWTitle(w, Pascal("A title much longer than the thirty-six cells the row has"));
  // Three blank cells, 35 characters and the ellipsis, shown as '#', then one blank cell make up
  // the 40.
  const std::string row = Row(frame, 0, 0, 40);
  EXPECT_EQ("   A title much longer than the thirty# ", row);
}

TEST_F(WindowsFrames, BorderLineAndGrowBox) {
  const Rect content{96, 80, 256, 400};
  WindowRef d = NewCWindow(nullptr, &content, nullptr, true, documentProc, kFirstWindowOfClass, true, 0);
  DrawGrowIcon(d);
  GrafPtr port = GetWindowPort(d);
  // The content is 320 by 160, so h 313 lies in the last column and h 311 in the one before it,
  // which must stay untouched.
  EXPECT_NE(0xFFFFFFu, GetPortPixel(port, 320 - 7, 160 - 5)) << "drawn in the bottom-right cell";
  EXPECT_EQ(0xFFFFFFu, GetPortPixel(port, 320 - 9, 160 - 5));

  WindowRef m = NewCWindow(nullptr, &content, nullptr, true, kWindowModalDialogProc, kFirstWindowOfClass, false, 0);
  GrafPtr frame = GetWindowStructurePort(m);
  // The frame port starts at the structure's corner. The border adds one cell on each side of the
  // 40 by 10 content, making 42 by 12 cells, so the opposite corner is cell (41, 11).
  EXPECT_EQ(kEdgeRight | kEdgeDown, cellsampler::Sample(frame, 0, 0).edges);
  EXPECT_EQ(kEdgeLeft | kEdgeRight, cellsampler::Sample(frame, 5, 0).edges);
  EXPECT_EQ(kEdgeUp | kEdgeDown, cellsampler::Sample(frame, 0, 3).edges);
  EXPECT_EQ(kEdgeLeft | kEdgeUp, cellsampler::Sample(frame, 41, 11).edges);
  Rect r;
  GetWindowBounds(m, kWindowStructureRgn, &r);
  EXPECT_EQ((Rect{80, 72, 272, 408}), r);

  ASSERT_FALSE(IsWindowHilited(d)) << "below the modal window";
  // The same call that drew the grow box must clear it now that the modal window has made this one
  // inactive.
  DrawGrowIcon(d);
  EXPECT_EQ(0xFFFFFFu, GetPortPixel(port, 320 - 7, 160 - 5)) << "erased while inactive";
  // Passing true asks for a repaint at once, so the new background can be read without running the
  // event loop.
  EXPECT_EQ(noErr, SetThemeWindowBackground(d, kThemeBrushDialogBackgroundActive, true));
  EXPECT_EQ(0xDDDDDDu, GetPortPixel(port, 10, 10));
}

// ---- windows from resources --------------------------------------------------

using WindowsResources = WindowsTest;

TEST_F(WindowsResources, WindowsFromWINDResources) {
  // The resources are compiled here and written to a temporary file, so they are read back through
  // the ordinary resource calls.
  RezCompiler rez;
  rez.AddSource("windows.r",
                "resource 'WIND' 128 \"Main\" {\n"
                "  bounds { 48, 16, 368, 496 }\n  procID 8\n  visible true\n  goAway true\n"
                "  refCon 7\n  title \"Untitled\"\n}\n"
                "data 'WIND' 129 { hex \"0030 0010\" }\n"
                "resource 'WIND' 130 {\n  bounds { 300, 400, 100, 200 }\n  procID 0\n  visible true\n"
                "  goAway false\n  refCon 0\n  title \"\"\n}\n"
                "resource 'WIND' 131 {\n  bounds { -32768, -32768, 32767, 32767 }\n  procID 1\n"
                "  visible true\n  goAway false\n  refCon 0\n  title \"\"\n}\n");
  std::vector<uint8_t> fork;
  ASSERT_EQ(noErr, rez.BuildFork(&fork));
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "windows.rsrc", fork);
  // The current resource file is global state; it is saved here and put back at the end so later
  // tests search the same file as before.
  const SInt16 saved = CurResFile();
  const SInt16 file = OpenResFileAtPath((dir / "windows.rsrc").c_str(), kResFileDataFork, fsRdPerm);
  ASSERT_GT(file, 0);
  UseResFile(file);
  WindowRef w = GetNewCWindow(128, nullptr, kFirstWindowOfClass);
  ASSERT_NE(nullptr, w);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(7, GetWRefCon(w));
  WindowAttributes attributes = 0;
  GetWindowAttributes(w, &attributes);
  // The resize and zoom attributes come from the resource's procID, while the close box comes from
  // its goAway field.
  EXPECT_EQ(kWindowCloseBoxAttribute | kWindowFullZoomAttribute | kWindowResizableAttribute, attributes);
  Rect r;
  GetWindowBounds(w, kWindowContentRgn, &r);
  EXPECT_EQ((Rect{48, 16, 368, 496}), r);
  Str255 title;
  GetWTitle(w, title);
  EXPECT_EQ("Untitled", std::string(reinterpret_cast<char*>(title + 1), title[0]));
  // Resource 129 holds four bytes, too few even for the bounds, and 132 does not exist. Both must
  // give null instead of a partly built window.
  EXPECT_EQ(nullptr, GetNewCWindow(129, nullptr, kFirstWindowOfClass)) << "cut short";
  EXPECT_EQ(nullptr, GetNewCWindow(132, nullptr, kFirstWindowOfClass)) << "missing";
  // Inverted bounds give an empty content; bounds too big for a buffer give
  // a window without one, whose drawing goes nowhere.
  WindowRef inverted = GetNewCWindow(130, nullptr, kFirstWindowOfClass);
  ASSERT_NE(nullptr, inverted);
  GetWindowPortBounds(inverted, &r);
  EXPECT_EQ((Rect{0, 0, 0, 0}), r);
  GetWindowBounds(inverted, kWindowContentRgn, &r);
  // The corner from the resource is kept and the size falls to zero, so the window stands empty at
  // (300, 400).
  EXPECT_EQ((Rect{300, 400, 300, 400}), r);
  WindowRef huge = GetNewCWindow(131, nullptr, kFirstWindowOfClass);
  ASSERT_NE(nullptr, huge);
  GetWindowPortBounds(huge, &r);
  // The bounds ask for 65535 each way, but the port is held to 32767, the largest value a 16-bit
  // coordinate can take.
  EXPECT_EQ((Rect{0, 0, 32767, 32767}), r);
  SetPortWindowPort(huge);
  PaintRect(&r);
  SetPort(ScreenPort());
  // With no buffer to read, the result is 0xFFFFFFFF, distinct from white, which reads as
  // 0xFFFFFF.
  EXPECT_EQ(0xFFFFFFFFu, GetPortPixel(GetWindowPort(huge), 10, 10)) << "no buffer";
  // The first window's content ends at v 368 and the inverted one is empty, so the huge window
  // answers here: it takes clicks even without a buffer.
  EXPECT_EQ(inContent, FindWindow({400, 400}, nullptr));
  CloseResFile(file);
  UseResFile(saved);
}

}  // namespace
