// The Event Manager over scripted input: order and masks, EventAvail, the
// state each delivered event sets, mouse tracking, the mouse region, the
// window layer's events and sleeping on the driven clock.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/EventModifiers.h"
#include "platform/events/Events.h"
#include "platform/events/Mouse.h"
#include "platform/events/tests/EventsFixture.h"
#include "platform/ui/canvas/Regions.h"

namespace {

using EventManager = EventsTest;

std::vector<EventKind> TakeAll(EventMask mask = everyEvent) {
  std::vector<EventKind> kinds;
  RunEventsUntilIdle([&](const EventRecord& e) { kinds.push_back(e.what); }, mask);
  return kinds;
}

TEST_F(EventManager, ScriptedEventsComeInOrderWithTheirFields) {
  PostMouseDown({100, 50}, shiftKey);
  PostMouseUp({102, 51});
  PostKeyDown('a', 0x00, cmdKey);
  PostSuspend();
  PostResume();

  EventRecord e;
  ASSERT_TRUE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, mouseDown);
  EXPECT_EQ(e.where.v, 100);
  EXPECT_EQ(e.where.h, 50);
  EXPECT_EQ(e.when, 1000u);
  EXPECT_EQ(e.modifiers, shiftKey);  // button down: btnState clear
  ASSERT_TRUE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, mouseUp);
  EXPECT_EQ(e.modifiers, btnState);
  ASSERT_TRUE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, keyDown);
  EXPECT_EQ(e.message, UInt32('a'));
  EXPECT_EQ(e.modifiers, cmdKey | btnState);
  ASSERT_TRUE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, osEvt);
  EXPECT_EQ(e.message, 0x01000000u);  // suspend
  ASSERT_TRUE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, osEvt);
  EXPECT_EQ(e.message, 0x01000001u);  // resume
  EXPECT_FALSE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, nullEvent);
}

TEST_F(EventManager, MasksLeaveOtherEventsQueued) {
  PostMouseDown({1, 1});
  PostKeyDown('x', 7);
  PostMouseUp({1, 1});
  PostResume();

  EXPECT_EQ(TakeAll(keyDownMask | osMask), (std::vector<EventKind>{keyDown, osEvt}));
  EXPECT_EQ(TakeAll(mUpMask), (std::vector<EventKind>{mouseUp}));
  EXPECT_EQ(TakeAll(), (std::vector<EventKind>{mouseDown}));

  // FlushEvents removes by mask up to the first event of the stop mask.
  PostKeyDown('a', 0);
  PostMouseDown({1, 1});
  PostKeyDown('b', 11);
  PostKeyDown('c', 8);
  FlushEvents(keyDownMask, mDownMask);
  EventRecord e;
  ASSERT_TRUE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, mouseDown);
  ASSERT_TRUE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.message & charCodeMask, UInt32('b'));
}

TEST_F(EventManager, EventAvailLooksWithoutTaking) {
  PostKeyDown('q', 12);
  EventRecord look, take;
  ASSERT_TRUE(EventAvail(everyEvent, &look));
  ASSERT_TRUE(EventAvail(everyEvent, &look));
  EXPECT_EQ(look.what, keyDown);
  // Looking sets no state: the key is not held yet.
  KeyMap keys;
  GetKeys(keys);
  EXPECT_EQ(keys[1] & 0x10, 0);
  ASSERT_TRUE(GetNextEvent(everyEvent, &take));
  EXPECT_EQ(take.message, look.message);
  EXPECT_FALSE(EventAvail(everyEvent, &look));

  // It sees high-level events, and the window layer's without taking them.
  int updates = 1, activates = 1;
  SetWindowEventSource([&](EventKind what, bool takeIt, EventRecord* e) {
    int& pending = what == updateEvt ? updates : activates;
    if (!pending) return false;
    *e = EventRecord{what, 0x1234, 0, {0, 0}, 0};
    if (takeIt) --pending;
    return true;
  });
  PostHighLevelEvent('aevt', 'oapp', nullptr);
  ASSERT_TRUE(EventAvail(highLevelEventMask, &look));
  EXPECT_EQ(look.what, kHighLevelEvent);
  ASSERT_TRUE(EventAvail(updateMask, &look));
  EXPECT_EQ(look.what, updateEvt);
  ASSERT_TRUE(EventAvail(everyEvent, &look));
  EXPECT_EQ(look.what, activateEvt);
  EXPECT_EQ(updates + activates, 2);
  // Taken: activate first, then update, then the high-level event.
  EXPECT_EQ(TakeAll(), (std::vector<EventKind>{activateEvt, updateEvt, kHighLevelEvent}));
}

TEST_F(EventManager, DeliveryOrderFollowsPriority) {
  int activates = 1, updates = 1;
  SetWindowEventSource([&](EventKind what, bool take, EventRecord* e) {
    int& pending = what == updateEvt ? updates : activates;
    if (!pending) return false;
    *e = EventRecord{what, 0, 0, {0, 0}, 0};
    if (take) --pending;
    return true;
  });
  PostHighLevelEvent('aevt', 'odoc', nullptr);
  PostResume();
  PostKeyDown('k', 40);
  PostMouseDown({5, 5});
  EXPECT_EQ(TakeAll(), (std::vector<EventKind>{activateEvt, keyDown, mouseDown, updateEvt, osEvt, kHighLevelEvent}));
}

TEST_F(EventManager, DeliveredEventsSetKeysModifiersAndMouse) {
  SetKeyHeld(45, true);  // a start-up flag holds until the first event
  PostKeyDown('n', 45, cmdKey | optionKey);
  PostMouseDown({30, 40}, shiftKey);
  KeyMap keys;
  GetKeys(keys);
  EXPECT_TRUE(keys[45 / 8] & (1 << (45 % 8)));

  EventRecord e;
  ASSERT_TRUE(GetNextEvent(everyEvent, &e));
  GetKeys(keys);
  EXPECT_TRUE(keys[45 / 8] & (1 << (45 % 8)));
  EXPECT_TRUE(keys[kVirtualCommandKey / 8] & (1 << (kVirtualCommandKey % 8)));
  EXPECT_TRUE(keys[kVirtualOptionKey / 8] & (1 << (kVirtualOptionKey % 8)));
  EXPECT_EQ(GetCurrentEventModifiers(), cmdKey | optionKey);

  ASSERT_TRUE(GetNextEvent(everyEvent, &e));
  GetKeys(keys);
  EXPECT_FALSE(keys[45 / 8] & (1 << (45 % 8)));  // the mouse event holds no key
  EXPECT_TRUE(keys[kVirtualShiftKey / 8] & (1 << (kVirtualShiftKey % 8)));
  EXPECT_FALSE(keys[kVirtualCommandKey / 8] & (1 << (kVirtualCommandKey % 8)));
  Point p;
  GetGlobalMouse(&p);
  EXPECT_EQ(p.v, 30);
  EXPECT_EQ(p.h, 40);
}

TEST_F(EventManager, TrackingFollowsAScriptedDrag) {
  PostMouseDown({10, 10});
  EXPECT_TRUE(Button());  // the button as the queued events leave it
  FlushEvents(mDownMask, 0);
  EXPECT_FALSE(Button());
  PostMouseDrag({{10, 10}, {12, 14}, {20, 30}});
  EXPECT_FALSE(Button());  // its mouse-up is queued too
  EventRecord e;
  ASSERT_TRUE(GetNextEvent(mDownMask, &e));
  EXPECT_FALSE(Button());
  std::vector<std::pair<int, int>> track;
  while (StillDown()) {
    Point p;
    GetGlobalMouse(&p);
    track.push_back({p.v, p.h});
  }
  ASSERT_EQ(track.size(), 2u);
  EXPECT_EQ(track[0], (std::pair<int, int>{12, 14}));
  EXPECT_EQ(track[1], (std::pair<int, int>{20, 30}));
  // The mouse-up is still queued until WaitMouseUp takes it.
  EXPECT_TRUE(EventAvail(mUpMask, &e));
  EXPECT_FALSE(WaitMouseUp());
  EXPECT_FALSE(EventAvail(mUpMask, &e));
  EXPECT_FALSE(StillDown());

  // Without a mouse-up queued the button stays down.
  PostMouseDown({1, 1});
  ASSERT_TRUE(GetNextEvent(mDownMask, &e));
  EXPECT_TRUE(StillDown());
  EXPECT_TRUE(WaitMouseUp());
  EXPECT_TRUE(Button());
}

// A front end's pump feeds a tracking loop: StillDown calls it only while
// nothing is queued, and ends when the pump brings the mouse-up.
TEST_F(EventManager, TrackingLoopsRunTheMousePump) {
  std::vector<Point> script = {{5, 6}, {7, 8}};
  int pumped = 0;
  SetMousePump([&] {
    ++pumped;
    if (pumped <= int(script.size())) PostMouseMove(script[size_t(pumped - 1)]);
    else PostMouseUp({9, 9});
  });
  PostMouseDown({1, 1});
  EventRecord e;
  ASSERT_TRUE(GetNextEvent(mDownMask, &e));
  std::vector<std::pair<int, int>> track;
  while (StillDown()) {
    Point p;
    GetGlobalMouse(&p);
    track.push_back({p.v, p.h});
  }
  EXPECT_EQ(track, (std::vector<std::pair<int, int>>{{5, 6}, {7, 8}}));
  EXPECT_EQ(pumped, 3);
  EXPECT_FALSE(WaitMouseUp());
  EXPECT_EQ(pumped, 3);  // the mouse-up was queued: no more pumping
  SetMousePump(nullptr);
}

// A posted null event comes in order with the keys, answers false like any
// null event and leaves its modifiers current.
TEST_F(EventManager, PostedNullEventsCarryTheirModifiers) {
  PostNullEvent(optionKey);
  PostKeyDown('a', 0, optionKey);
  PostNullEvent(0);
  EventRecord e;
  EXPECT_FALSE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, nullEvent);
  EXPECT_EQ(e.modifiers & optionKey, optionKey);
  EXPECT_EQ(GetCurrentEventModifiers() & optionKey, optionKey);
  ASSERT_TRUE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, keyDown);
  EXPECT_FALSE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, nullEvent);
  EXPECT_EQ(GetCurrentEventModifiers() & optionKey, 0);
  EXPECT_FALSE(EventAvail(everyEvent, &e));
}

// The front end draws before every wait, never while events are ready.
TEST_F(EventManager, WaitNextEventRunsTheHookOnlyBeforeWaiting) {
  int calls = 0;
  SetBeforeWaitHook([&] { ++calls; });
  PostKeyDown('a', 0);
  EventRecord e;
  EXPECT_TRUE(WaitNextEvent(everyEvent, &e, 10, nullptr));
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 10, nullptr));
  EXPECT_GE(calls, 1);
  SetBeforeWaitHook(nullptr);
}

// Long work that takes one event at a time while another is always ready
// still has the screen shown, at most every kFrameDueTicks.
TEST_F(EventManager, EventsAlwaysReadyStillShowTheScreenNowAndThen) {
  int frames = 0;
  SetFrameDueHook([&] { ++frames; });
  EventRecord e;
  EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 0, nullptr));  // shown before the wait
  PostKeyDown('a', 0);
  PostKeyDown('b', 0);
  ASSERT_TRUE(WaitNextEvent(everyEvent, &e, 0, nullptr));
  EXPECT_EQ(frames, 0) << "shown again at once";
  AdvanceTicks(kFrameDueTicks);
  ASSERT_TRUE(WaitNextEvent(everyEvent, &e, 0, nullptr));
  EXPECT_EQ(frames, 1);
  SetFrameDueHook(nullptr);
}

TEST_F(EventManager, MouseLeavingItsRegionGivesMouseMoved) {
  SetGlobalMousePosition({10, 10});
  RgnHandle region = NewRgn();
  SetRectRgn(region, 0, 0, 20, 20);
  EventRecord e;
  EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 0, region));

  PostMouseMove({15, 15});  // still inside
  EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 0, region));
  PostMouseMove({25, 8});  // out
  ASSERT_TRUE(WaitNextEvent(everyEvent, &e, 0, region));
  EXPECT_EQ(e.what, osEvt);
  EXPECT_EQ(e.message >> 24, UInt32(mouseMovedMessage));
  EXPECT_EQ(e.where.v, 25);
  EXPECT_EQ(e.where.h, 8);
  // Not without osMask, nor without a region.
  EXPECT_FALSE(WaitNextEvent(everyEvent & ~osMask, &e, 0, region));
  EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 0, nullptr));
  // The program moves its region to the mouse: quiet again.
  SetRectRgn(region, 0, 0, 20, 30);
  EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 0, region));
  DisposeRgn(region);
}

TEST_F(EventManager, SleepCountsDrivenTicks) {
  std::vector<UInt32> fired;
  EventLoop::Main().AddTimer(100, 0, [&] { fired.push_back(TickCount()); });
  EventLoop::Main().AddTimer(250, 0, [&] {
    fired.push_back(TickCount());
    PostKeyDown('z', 6);
  });
  EventRecord e;
  // The timer at 100 posts nothing: the wait goes on; the one at 250 posts
  // a key, which ends it, long before the 600 ticks.
  ASSERT_TRUE(WaitNextEvent(everyEvent, &e, 600, nullptr));
  EXPECT_EQ(e.what, keyDown);
  EXPECT_EQ(fired, (std::vector<UInt32>{1100, 1250}));
  EXPECT_EQ(TickCount(), 1250u);
  // Nothing to come: the whole sleep passes on the driven clock.
  EXPECT_FALSE(WaitNextEvent(everyEvent, &e, 600, nullptr));
  EXPECT_EQ(TickCount(), 1850u);
  EXPECT_EQ(e.what, nullEvent);
  EXPECT_EQ(e.when, 1850u);
}

TEST_F(EventManager, HighLevelEventsCarryTheirBody) {
  struct Body : HighLevelEventBody {
    std::string text;
  };
  auto body = std::make_shared<Body>();
  body->text = "payload";
  PostHighLevelEvent('aevt', 'odoc', body);
  EventRecord e;
  ASSERT_TRUE(GetNextEvent(highLevelEventMask, &e));
  EXPECT_EQ(e.message, UInt32('aevt'));
  EXPECT_EQ(UInt32(UInt16(e.where.v)) << 16 | UInt16(e.where.h), UInt32('odoc'));
  auto got = std::dynamic_pointer_cast<Body>(GetHighLevelEventBody(e));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->text, "payload");
  EventRecord other = e;
  other.message = 'misc';
  EXPECT_FALSE(GetHighLevelEventBody(other));
}

// An event still queued when the program ends (a launch event of a program
// that stops before its loop) is released, its body with it.
TEST_F(EventManager, EventsStillQueuedAtTheEndAreReleased) {
  struct Body : HighLevelEventBody {
    ~Body() override { std::fputs("the body was released\n", stderr); }
  };
  EXPECT_EXIT(
      {
        PostHighLevelEvent('aevt', 'oapp', std::make_shared<Body>());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "the body was released");
}

TEST_F(EventManager, PostEventQueuesClassicKinds) {
  SetGlobalMousePosition({3, 4});
  EXPECT_EQ(PostEvent(keyDown, 0x0C71), noErr);
  EXPECT_EQ(PostEvent(osEvt, 0x01000001), noErr);
  EXPECT_EQ(PostEvent(updateEvt, 0), 1);
  EXPECT_EQ(PostEvent(osEvt, 0xFA000000), 1);
  EventRecord e;
  ASSERT_TRUE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, keyDown);
  EXPECT_EQ(e.message, 0x0C71u);
  EXPECT_EQ(e.where.h, 4);
  ASSERT_TRUE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.message, 0x01000001u);
  EXPECT_GT(GetDblTime(), 0u);
  EXPECT_GT(GetCaretTime(), 0u);
}

}  // namespace
