/*
 * Drives whole drags between two windows without a real mouse: a path is queued as events, the
 * mouse-down is taken off the queue, and TrackDrag consumes the remainder while calling the
 * installed handlers. The handlers are plain functions that record into a struct passed as their
 * reference constant, and the tests compare those records afterwards. The structs are locals of
 * the test bodies, so handlers have to be dropped before their structs are reused or go away.
 * Points are written vertical first, then horizontal, and rectangles as top, left, bottom, right.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events/DescriptorTypes.h"
#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/core/Drag.h"
#include "platform/ui/core/Windows.h"

namespace {

// What one handler saw, as "message window" entries; repeated InWindow
// entries (one per mouse step) are kept once.
struct HandlerLog {
  std::vector<std::string> seen;
  void Add(const std::string& entry) {
    // An entry is dropped only when it equals the previous one and starts with "in ". A doubled
    // "enterWindow B" is therefore still logged twice and fails the comparison, while "in A", "in
    // B", "in A" keeps its three entries.
    if (seen.empty() || seen.back() != entry || entry.rfind("in ", 0) != 0) seen.push_back(entry);
  }
};

class DragTest : public ::testing::Test {
 public:
  // Public because Tracking, a free function, calls it through Tracker. A window that is neither A
  // nor B, null included, gives "?".
  std::string Name(WindowRef w) const { return w == winA ? "A" : w == winB ? "B" : "?"; }

 protected:
  void SetUp() override {
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(true);
    SetDrivenTicks(1000);
    ResetScreens();
    ResetWindows();
    ResetDragManager();
    // A spans 20 to 220 across and B 300 to 500, both from 60 to 160 down. So {100, 100} lies in
    // A, {100, 350} in B, and {400, 700} in neither; the paths in the tests depend on these
    // numbers.
    const Rect a{60, 20, 160, 220}, b{60, 300, 160, 500};
    ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, 0, &a, &winA));
    ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, 0, &b, &winB));
    ShowWindow(winA);
    ShowWindow(winB);
    // The tests that loop over cases reset the manager and put a new drag in this same member,
    // which Track then uses.
    ASSERT_EQ(noErr, NewDrag(&drag));
  }
  void TearDown() override {
    // Comes first because installed handlers may still hold pointers to locals of the test body
    // that has just returned, and to windows that the next line resets.
    ResetDragManager();
    ResetWindows();
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(false);
  }

  // Posts a drag along the path, takes its mouse-down and tracks it.
  OSErr Track(const std::vector<Point>& path) {
    // The whole path is queued before tracking starts, so TrackDrag finds its moves and the
    // release waiting. The mouse-down has to be taken out first, since TrackDrag wants it as an
    // argument. The check is an EXPECT because an ASSERT cannot be used in a function that returns
    // a value.
    PostMouseDrag(path);
    EventRecord down{};
    EXPECT_TRUE(GetNextEvent(mDownMask, &down));
    return TrackDrag(drag, &down, nullptr);
  }

  WindowRef winA = nullptr, winB = nullptr;
  DragRef drag = nullptr;
};

// Handlers log through their reference constant, which points at this.
struct Tracker {
  const DragTest* test;
  HandlerLog log;
};

// Indexed directly by the message value, so the order must match the constants, which run from 1
// (enter handler) to 5 (leave handler). Index 0 is a filler; a further message would need its own
// entry.
const char* const kMessages[] = {"?", "enterHandler", "enterWindow", "in", "leaveWindow", "leaveHandler"};

OSErr Tracking(DragTrackingMessage message, WindowRef window, void* refCon, DragRef) {
  auto* t = static_cast<Tracker*>(refCon);
  t->log.Add(std::string(kMessages[message]) + " " + t->test->Name(window));
  return noErr;
}

// The test sets `answer` before the drag; Receive fills in the other fields for the test to check.
struct Receiver {
  OSErr answer = noErr;
  int calls = 0;
  WindowRef window = nullptr;
  std::vector<std::string> items;  // "ref:type:data" per item's first flavour
  Point mouse{0, 0};
};

OSErr Receive(WindowRef window, void* refCon, DragRef drag) {
  auto* r = static_cast<Receiver*>(refCon);
  ++r->calls;
  r->window = window;
  UInt16 count = 0;
  CountDragItems(drag, &count);
  // Items are asked for by position, counted from 1, and the answer is the reference number the
  // sender chose, such as 7 or 9. The calls after it need that number, not the position.
  for (UInt16 i = 1; i <= count; ++i) {
    DragItemRef ref = 0;
    FlavorType type = 0;
    Size size = 0;
    GetDragItemReferenceNumber(drag, i, &ref);
    GetFlavorType(drag, ref, 1, &type);
    GetFlavorDataSize(drag, ref, type, &size);
    // The string is sized first and filled by length, so NUL bytes in the data survive. An empty
    // flavour gives an empty string, whose data pointer is still valid.
    std::string data(size_t(size), '\0');
    GetFlavorData(drag, ref, type, data.data(), &size, 0);
    // Takes the four characters from the high byte down: 'TEXT' is 0x54455854, which gives 0x54,
    // 0x45, 0x58, 0x54, or "TEXT".
    r->items.push_back(std::to_string(ref) + ":" + std::string{char(type >> 24), char(type >> 16), char(type >> 8), char(type)} + ":" + data);
  }
  GetDragMouse(drag, &r->mouse, nullptr);
  // Only an accepting receiver leaves a location, which lets DropResults tell a refused drop
  // (typeNull) from an accepted one (typeChar).
  if (r->answer == noErr) {
    AEDesc where{};
    AECreateDesc(typeChar, "B", 1, &where);
    SetDropLocation(drag, &where);
    // The tests read the location back after this descriptor is gone, so the drag has to keep a
    // copy of its own.
    AEDisposeDesc(&where);
  }
  return r->answer;
}

}  // namespace

using DragTracking = DragTest;

// Two items dragged from A to B: the per-window and process-wide tracking
// handlers see their messages in order, the receive handler of B gets the
// flavour data, bytes NUL included, and sets the drop location.
TEST_F(DragTracking, BetweenTwoWindowsReachesTheReceiver) {
  // The length is given because building from the literal alone would stop at the NUL after one
  // byte.
  const std::string sector("a\0b\xff", 4);
  // Three additions make two items, since the first two share reference 7. Receive reports the
  // first flavour of an item, so 'utxt' does not appear in the expected list.
  ASSERT_EQ(noErr, AddDragItemFlavor(drag, 7, 'TEXT', sector.data(), Size(sector.size()), 0));
  ASSERT_EQ(noErr, AddDragItemFlavor(drag, 7, 'utxt', "x\0", 2, 0));
  ASSERT_EQ(noErr, AddDragItemFlavor(drag, 9, 'hfs ', "", 0, flavorSenderOnly));
  Tracker all{this, {}}, onA{this, {}};
  Receiver atB, everywhere;
  ASSERT_EQ(noErr, InstallTrackingHandler(Tracking, nullptr, &all));
  ASSERT_EQ(noErr, InstallTrackingHandler(Tracking, winA, &onA));
  ASSERT_EQ(noErr, InstallReceiveHandler(Receive, winB, &atB));
  ASSERT_EQ(noErr, InstallReceiveHandler(Receive, nullptr, &everywhere));

  // Starts and moves once inside A, then enters B and is released there at {120, 360}, so both
  // windows see at least one in-window step.
  EXPECT_EQ(noErr, Track({{100, 100}, {110, 120}, {100, 350}, {120, 360}}));
  using Strings = std::vector<std::string>;
  // The process-wide handler goes from A to B without leaving, so its leaveHandler comes once, at
  // the end. The handler on A gets leaveHandler as soon as the drag is out of A.
  EXPECT_EQ((Strings{"enterHandler A", "enterWindow A", "in A", "leaveWindow A", "enterWindow B", "in B",
                     "leaveWindow B", "leaveHandler B"}),
            all.log.seen);
  EXPECT_EQ((Strings{"enterHandler A", "enterWindow A", "in A", "leaveWindow A", "leaveHandler A"}), onA.log.seen);
  EXPECT_EQ(1, atB.calls);
  EXPECT_EQ(0, everywhere.calls);  // the window's own handler took it
  EXPECT_EQ(winB, atB.window);
  EXPECT_EQ((Strings{"7:TEXT:" + sector, "9:hfs :"}), atB.items);
  EXPECT_EQ(120, atB.mouse.v);
  EXPECT_EQ(360, atB.mouse.h);
  AEDesc where{};
  ASSERT_EQ(noErr, GetDropLocation(drag, &where));
  EXPECT_EQ(DescType(typeChar), where.descriptorType);
  AEDisposeDesc(&where);
  DragAttributes attributes = 0;
  GetDragAttributes(drag, &attributes);
  // The drop is over B, so the flag for being inside the sender's window must be absent, which the
  // exact comparison checks.
  EXPECT_EQ(kDragHasLeftSenderWindow | kDragInsideSenderApplication, attributes);
  Point origin{0, 0};
  GetDragOrigin(drag, &origin);
  // The origin stays at the mouse-down point, although the drag ended at {120, 360}.
  EXPECT_EQ(100, origin.v);
  EXPECT_EQ(100, origin.h);
}

// Where the drop lands and how the receivers answer decide the result; a
// drop on the desk reaches no one and has no location.
TEST_F(DragTracking, DropResults) {
  // The two answers are what B's handler and the process-wide one return; the two counts say how
  // often each must have been asked. A count of 1 for the global one beside B's 1 means B was
  // asked first and refused.
  struct Case {
    const char* name;
    Point end;
    OSErr windowAnswer, globalAnswer;
    int windowCalls, globalCalls;
    OSErr result;
    DescType location;
  } cases[] = {
      {"accepted by B", {120, 360}, noErr, noErr, 1, 0, noErr, typeChar},
      {"B refuses, the global one takes it", {120, 360}, dragNotAcceptedErr, noErr, 1, 1, noErr, typeChar},
      {"both refuse", {120, 360}, dragNotAcceptedErr, dragNotAcceptedErr, 1, 1, dragNotAcceptedErr, typeNull},
      {"back on A: only the global one", {100, 100}, noErr, dragNotAcceptedErr, 0, 1, dragNotAcceptedErr, typeNull},
      {"on the desk", {400, 700}, noErr, noErr, 0, 0, dragNotAcceptedErr, typeNull},
      {"on the menu bar", {5, 350}, noErr, noErr, 0, 0, dragNotAcceptedErr, typeNull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's handlers point at receivers that are out of scope, and installing
    // Receive on B again would count as a duplicate, so each case starts with an empty manager.
    ResetDragManager();
    ASSERT_EQ(noErr, NewDrag(&drag));
    ASSERT_EQ(noErr, AddDragItemFlavor(drag, 1, 'TEXT', "abc", 3, 0));
    // A location left from before the drag does not survive it.
    AEDesc stale{};
    AECreateDesc(typeChar, "old", 3, &stale);
    SetDropLocation(drag, &stale);
    AEDisposeDesc(&stale);
    Receiver atB, everywhere;
    atB.answer = c.windowAnswer;
    everywhere.answer = c.globalAnswer;
    InstallReceiveHandler(Receive, winB, &atB);
    InstallReceiveHandler(Receive, nullptr, &everywhere);
    // Every path passes through B before its end point, so the cases that end elsewhere show that
    // having been over B does not count, only where the mouse is released.
    EXPECT_EQ(c.result, Track({{100, 100}, {100, 350}, c.end}));
    EXPECT_EQ(c.windowCalls, atB.calls);
    EXPECT_EQ(c.globalCalls, everywhere.calls);
    AEDesc where{};
    // Asking for a location that was not set still succeeds and gives a null descriptor, so the
    // type is what tells the cases apart.
    ASSERT_EQ(noErr, GetDropLocation(drag, &where));
    EXPECT_EQ(c.location, where.descriptorType);
    AEDisposeDesc(&where);
  }
}

// A hilite shown as the drag enters B inverts B's pixels along the frame,
// and is gone (the pixels as they were) once the drag has left.
struct HiliteProbe {
  UInt32 before = 0, during = 0, inner = 0;
};

// Samples the pixel before drawing the hilite, then again on the in-window messages that follow.
// The point (1, 1) lies on the ring and (10, 10) inside it.
OSErr HiliteOnEnter(DragTrackingMessage message, WindowRef window, void* refCon, DragRef drag) {
  auto* probe = static_cast<HiliteProbe*>(refCon);
  if (message == kDragTrackingEnterWindow) {
    Rect r{};
    GetWindowPortBounds(window, &r);
    probe->before = GetPortPixel(GetWindowPort(window), 1, 1);
    RgnHandle frame = NewRgn();
    RectRgn(frame, &r);
    ShowDragHilite(drag, frame, true);
    // The region is released at once, yet the in-window samples must still see the hilite, and
    // leaving must still undo it.
    DisposeRgn(frame);
  }
  if (message == kDragTrackingInWindow) {
    probe->during = GetPortPixel(GetWindowPort(window), 1, 1);
    probe->inner = GetPortPixel(GetWindowPort(window), 10, 10);
  }
  return noErr;
}

TEST_F(DragTracking, HiliteDrawnIntoTheWindowAndRemoved) {
  HiliteProbe probe;
  InstallTrackingHandler(HiliteOnEnter, winB, &probe);
  // No receive handler is installed, hence the refusal. The last point is off B, so the drag has
  // left the window before the final pixel is compared.
  EXPECT_EQ(dragNotAcceptedErr, Track({{100, 100}, {100, 350}, {120, 360}, {400, 700}}));
  EXPECT_NE(probe.before, probe.during);
  EXPECT_EQ(probe.before, probe.inner);  // only the two-pixel ring
  EXPECT_EQ(probe.before, GetPortPixel(GetWindowPort(winB), 1, 1));
}

// Calls with references that name nothing, and flavour sizes out of range.
TEST_F(DragTracking, BadInput) {
  ASSERT_EQ(noErr, AddDragItemFlavor(drag, 5, 'TEXT', "hello", 5, 0));
  // The address of a member, real memory but no drag: the manager must recognise its own
  // references rather than trust the pointer.
  DragRef never = reinterpret_cast<DragRef>(&winA);
  DragRef gone = nullptr;
  NewDrag(&gone);
  DisposeDrag(gone);
  const Rect someBounds{0, 0, 1, 1};
  // Makes the current port one that belongs to no window, which the hilite case outside a drag
  // needs for its paramErr.
  SetPort(ScreenPort());
  RgnHandle frame = NewRgn();
  SetRectRgn(frame, 0, 0, 10, 10);
  char buffer[8] = {};
  Size size = 8;
  UInt16 count = 0;
  DragItemRef ref = 0;
  FlavorType type = 0;
  // The calls run while the table is being built, in the order written, and `got` keeps their
  // answers; the loop below only compares. The drag holds one item, reference 5, with one flavour
  // of five bytes, so index 2 and offset 6 are the first values out of range.
  struct Case {
    const char* name;
    OSErr got, expected;
  } cases[] = {
      {"a drag never made", CountDragItems(never, &count), badDragRefErr},
      {"a disposed drag", AddDragItemFlavor(gone, 1, 'TEXT', "a", 1, 0), badDragRefErr},
      {"dispose twice", DisposeDrag(gone), badDragRefErr},
      {"unknown item", GetFlavorDataSize(drag, 6, 'TEXT', &size), badDragItemErr},
      {"unknown item's bounds", SetDragItemBounds(drag, 6, &someBounds), badDragItemErr},
      {"item index 0", GetDragItemReferenceNumber(drag, 0, &ref), badDragItemErr},
      {"item index past the end", GetDragItemReferenceNumber(drag, 2, &ref), badDragItemErr},
      {"flavour index past the end", GetFlavorType(drag, 5, 2, &type), badDragFlavorErr},
      {"missing flavour", GetFlavorData(drag, 5, 'utxt', buffer, &size, 0), badDragFlavorErr},
      {"duplicate flavour", AddDragItemFlavor(drag, 5, 'TEXT', "x", 1, 0), duplicateFlavorErr},
      {"negative size", AddDragItemFlavor(drag, 5, 'PICT', "x", -1, 0), paramErr},
      {"null data", AddDragItemFlavor(drag, 5, 'PICT', nullptr, 4, 0), paramErr},
      {"offset past the end", GetFlavorData(drag, 5, 'TEXT', buffer, &size, 6), cantGetFlavorErr},
      {"tracking a dead drag", TrackDrag(gone, nullptr, nullptr), badDragRefErr},
      {"hilite with no frame", ShowDragHilite(drag, nullptr, true), paramErr},
      {"hilite outside a drag, in no window", ShowDragHilite(drag, frame, true), paramErr},
      {"handler twice", (InstallReceiveHandler(Receive, winA, nullptr), InstallReceiveHandler(Receive, winA, nullptr)),
       duplicateHandlerErr},
      {"removing one not installed", RemoveTrackingHandler(Tracking, winB), handlerNotFoundErr},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.got) << c.name;
  DisposeRgn(frame);

  // A short buffer gets a prefix; an offset reads the rest; the end reads nothing.
  struct Read {
    Size want;
    UInt32 offset;
    std::string got;
  } reads[] = {{3, 0, "hel"}, {8, 3, "lo"}, {8, 5, ""}, {0, 0, ""}};
  for (const Read& r : reads) {
    char out[8] = {};
    // Goes in as the room available and comes back as the bytes copied: room 8 at offset 3 of
    // "hello" returns 2, for "lo".
    Size n = r.want;
    EXPECT_EQ(noErr, GetFlavorData(drag, 5, 'TEXT', out, &n, r.offset));
    EXPECT_EQ(r.got, std::string(out, size_t(n)));
  }
  Size negative = -1;
  EXPECT_EQ(paramErr, GetFlavorData(drag, 5, 'TEXT', buffer, &negative, 0));
  // Failed additions left the item as it was.
  CountDragItemFlavors(drag, 5, &count);
  // The duplicate, the negative size and the null data were all refused, leaving the one 'TEXT'
  // flavour.
  EXPECT_EQ(1, count);
}

namespace {

// A tracking handler that does something awkward the first time it sees
// the drag over B.
struct Awkward {
  enum Action { kDispose, kTrackAgain, kRemoveItself } action;
  // Starts at 1, which is neither noErr nor an error expected here, so it shows whether the nested
  // TrackDrag ran at all.
  OSErr nested = 1;
  int calls = 0;
};

OSErr AwkwardHandler(DragTrackingMessage message, WindowRef window, void* refCon, DragRef drag) {
  auto* a = static_cast<Awkward*>(refCon);
  ++a->calls;
  // The first two calls are enterHandler and enterWindow, so the third is the first in-window step
  // and the only one that acts. Later messages are just counted.
  if (message != kDragTrackingInWindow || a->calls > 3) return noErr;
  // A filled-in mouse-down, so that a missing event cannot be the reason the nested TrackDrag is
  // refused.
  EventRecord down{};
  down.what = mouseDown;
  switch (a->action) {
    case Awkward::kDispose:
      DisposeDrag(drag);
      break;
    case Awkward::kTrackAgain:
      a->nested = TrackDrag(drag, &down, nullptr);
      break;
    case Awkward::kRemoveItself:
      RemoveTrackingHandler(AwkwardHandler, window);
      break;
  }
  return noErr;
}

}  // namespace

// Handlers that dispose of the drag, track it again or remove themselves
// while it moves: the drag ends cleanly with an answer saying so.
TEST_F(DragTracking, HandlersThatMisbehave) {
  // The counts follow from the path. Tracking again changes nothing: two enters, three steps in B
  // and two leaves make 7. Disposing or removing happens in call 3, and no message may come after
  // it.
  struct Case {
    Awkward::Action action;
    OSErr result;
    OSErr nested;
    int calls;
  } cases[] = {
      {Awkward::kDispose, badDragRefErr, 1, 3},
      {Awkward::kTrackAgain, dragNotAcceptedErr, paramErr, 7},
      {Awkward::kRemoveItself, dragNotAcceptedErr, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.action));
    ResetDragManager();
    ASSERT_EQ(noErr, NewDrag(&drag));
    Awkward awkward{c.action};
    InstallTrackingHandler(AwkwardHandler, winB, &awkward);
    EXPECT_EQ(c.result, Track({{100, 100}, {100, 350}, {110, 360}, {120, 370}, {400, 700}}));
    EXPECT_EQ(c.nested, awkward.nested);
    EXPECT_EQ(c.calls, awkward.calls);
  }
}
