// Deferred Apple-event replies in process, with a stand-in transport that
// records keep-alives and replies, on the driven clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ui/DeferredAppleEvents.h"
#include "platform/toolbox/Clock.h"

namespace {

// What the checks need of a reply, copied out while it is at hand. The event handle serves only to
// tell events apart.
struct Sent {
  Handle event;
  SInt32 errn;
  DescType errnType;
  std::string direct;
};

struct Wire {
  std::vector<std::pair<AppleEvent, AppleEvent>> incoming;
  std::vector<Sent> replies;
  std::vector<std::pair<Handle, UInt32>> resets;  // event, tick
};
Wire gWire;

// Hands over the oldest pair. The descriptors are copied as they are and dropped from the queue,
// so their data now belongs to the receiver.
OSErr Accept(const EventRecord*, AppleEvent* event, AppleEvent* reply) {
  if (gWire.incoming.empty()) return errAENotAppleEvent;
  *event = gWire.incoming.front().first;
  *reply = gWire.incoming.front().second;
  gWire.incoming.erase(gWire.incoming.begin());
  return noErr;
}
OSErr Finish(const AppleEvent* event, const AppleEvent* reply) {
  Sent s{event->dataHandle, 0, 0, ""};
  Size n = 0;
  // Reads the stored type before the next call coerces the value to 32 bits. When the sender
  // wanted no reply there is nothing to read, and the zeros set above remain.
  AESizeOfParam(reply, keyErrorNumber, &s.errnType, &n);
  AEGetParamPtr(reply, keyErrorNumber, typeSInt32, nullptr, &s.errn, 4, nullptr);
  char text[64];
  Size actual = 0;
  // The size reported is that of the whole parameter, which may exceed the buffer, hence the
  // smaller of the two for the copy.
  if (AEGetParamPtr(reply, keyDirectObject, typeText, nullptr, text, sizeof text, &actual) == noErr)
    s.direct.assign(text, size_t(std::min<Size>(actual, sizeof text)));
  gWire.replies.push_back(s);
  return noErr;
}
// Logs the tick of each keep-alive with its event, so ResetsUntil can pick out those of one event.
OSErr Reset(const AppleEvent* event, const AppleEvent*) {
  gWire.resets.push_back({event->dataHandle, TickCount()});
  return noErr;
}

// What the handler does with the event it is given.
struct Plan {
  UInt32 key = 0;
  bool noTimer = false;
  int defers = 1;
  UInt32 secondKey = 0;
  // Written by the handler, not by the test: the result of its last DeferAppleEvent call.
  OSErr result = noErr;
};
Plan gPlan;

// Defers once under the first key, and again under secondKey only when more than one deferral is
// planned and the first succeeded.
OSErr PlannedDeferringHandler(const AppleEvent* event, AppleEvent* reply, SRefCon) {
  gPlan.result = DeferAppleEvent(event, reply, gPlan.key, gPlan.noTimer);
  if (gPlan.defers > 1 && gPlan.result == noErr) gPlan.result = DeferAppleEvent(event, reply, gPlan.secondKey);
  return gPlan.result;
}

// Each test starts at tick 0 with empty logs and a default plan. TearDown also checks that no
// record and no handle is left, so a test must dispose of each descriptor it keeps.
class DeferredAppleEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    gWire = Wire();
    gPlan = Plan();
    AEInstallEventHandler('RWyb', 'WipA', PlannedDeferringHandler, nullptr, false);
    AETransport t{nullptr, Accept, Finish, Reset, nullptr};
    AESetTransport(&t);
    DriveClock(true);
    SetDrivenTicks(0);
    // Counted last, when the set-up has made its own allocations, so a difference in TearDown
    // points to the test.
    fHandles = LiveHandleCount();
  }
  void TearDown() override {
    // Must come before the counts are compared, because a record still deferred holds on to its
    // event and reply.
    ResumeDeferredAppleEvents(kAllDeferredAppleEvents, noErr);
    AERemoveEventHandler('RWyb', 'WipA', nullptr, false);
    AESetTransport(nullptr);
    DriveClock(false);
    EXPECT_EQ(CountDeferredAppleEvents(), 0u);
    EXPECT_EQ(LiveHandleCount(), fHandles);
  }
  // An event from "another program" with a time-out (none: no 'timo'), and
  // a reply unless the sender wants none. Its data handle.
  static Handle Receive(SInt32 timeout, bool wantsReply = true, bool hasTimeout = true) {
    // Queues the pair and has it dispatched at once, so the planned handler has run by the time
    // this returns. The event may be gone by then: use the returned handle for comparison only.
    AppleEvent event, reply;
    AECreateAppleEvent('RWyb', 'WipA', nullptr, kAutoGenerateReturnID, kAnyTransactionID, &event);
    if (hasTimeout) AEPutAttributePtr(&event, keyTimeoutAttr, typeSInt32, &timeout, 4);
    // A null reply descriptor is how the handler sees that the sender wants no answer.
    AEInitializeDesc(&reply);
    if (wantsReply) AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, 0, 0, &reply);
    gWire.incoming.push_back({event, reply});
    EXPECT_EQ(AEProcessAppleEvent(nullptr), noErr);
    return event.dataHandle;
  }
  // The ticks at which an event's timer was reset while idling up to `until`.
  static std::vector<UInt32> ResetsUntil(Handle event, UInt32 until) {
    // Idles once on every tick, both ends included, so a keep-alive is logged on the exact tick it
    // falls due.
    for (UInt32 t = TickCount(); t <= until; ++t) {
      SetDrivenTicks(t);
      EXPECT_EQ(IdleDeferredAppleEvents(), noErr);
    }
    std::vector<UInt32> ticks;
    for (const auto& r : gWire.resets)
      if (r.first == event) ticks.push_back(r.second);
    return ticks;
  }
  long fHandles = 0;
};

// Deferring sends nothing; the reply leaves on the resume with the matching key, carrying its code
// as a 16-bit error number.
TEST_F(DeferredAppleEvents, TheReplyGoesOutOnlyWhenResumedWithErrn) {
  gPlan.key = 'Tsk1';
  Handle event = Receive(600);
  EXPECT_EQ(gPlan.result, noErr);
  EXPECT_EQ(CountDeferredAppleEvents(), 1u);
  EXPECT_TRUE(gWire.replies.empty());

  // Another key resumes nothing.
  EXPECT_EQ(ResumeDeferredAppleEvents('Othr', noErr), noErr);
  EXPECT_TRUE(gWire.replies.empty());

  EXPECT_EQ(ResumeDeferredAppleEvents('Tsk1', userCanceledErr), noErr);
  ASSERT_EQ(gWire.replies.size(), 1u);
  EXPECT_EQ(gWire.replies[0].event, event);  // the same event, by its data handle
  EXPECT_EQ(gWire.replies[0].errn, -128);
  EXPECT_EQ(gWire.replies[0].errnType, typeSInt16);
  EXPECT_EQ(CountDeferredAppleEvents(), 0u);
}

TEST_F(DeferredAppleEvents, KeepAlivesEveryHalfTheTimeOutAtLeastEvery150Ticks) {
  struct Case {
    SInt32 timeout;
    bool hasTimeout;
    bool noTimer;
    std::vector<UInt32> resets;  // ticks, idling every tick up to 700
  };
  // Half of 600 falls due at 300 and 600. Half of 200 is below the minimum, so 150 applies, as it
  // does for the two negative constants. Half of 1000 gives 500, and the next one, at 1000, lies
  // past the 700 idled here.
  const Case cases[] = {
      {600, true, false, {300, 600}},
      {200, true, false, {150, 300, 450, 600}},
      {kAEDefaultTimeout, true, false, {150, 300, 450, 600}},
      {kNoTimeOut, true, false, {150, 300, 450, 600}},
      {1000, true, false, {500}},
      {600, true, true, {}},     // the no-timer flag
      {600, false, false, {}},   // no time-out to read
  };
  for (const Case& c : cases) {
    // The clock goes back to 0 for each case, so the expected ticks can be read as time since the
    // event came in.
    SetDrivenTicks(0);
    gWire.resets.clear();
    gPlan.key = 'Tsk1';
    gPlan.noTimer = c.noTimer;
    Handle event = Receive(c.timeout, true, c.hasTimeout);
    EXPECT_EQ(ResetsUntil(event, 700), c.resets) << c.timeout << (c.noTimer ? " no timer" : "");
    // Ends this case's record, so the next case idles with its own event alone.
    ResumeDeferredAppleEvents(kAllDeferredAppleEvents, noErr);
  }
}

// With no reply to hold back, deferring succeeds without making a record, and the event is
// finished as soon as the handler returns.
TEST_F(DeferredAppleEvents, NoReplyExpectedMeansNothingIsKept) {
  Receive(600, false);
  EXPECT_EQ(gPlan.result, noErr);
  EXPECT_EQ(CountDeferredAppleEvents(), 0u);
  ASSERT_EQ(gWire.replies.size(), 1u);  // handled at once
}

// The first call defers under key 0 and the second under 'Tsk2'. One record and one reply show
// that the second call updated the record instead of adding another.
TEST_F(DeferredAppleEvents, DeferringTwiceKeepsOneRecordAndTakesTheLaterKey) {
  gPlan.key = 0;
  gPlan.defers = 2;
  gPlan.secondKey = 'Tsk2';
  Receive(600);
  EXPECT_EQ(CountDeferredAppleEvents(), 1u);
  EXPECT_EQ(ResumeDeferredAppleEvents('Tsk2', noErr), noErr);
  EXPECT_EQ(gWire.replies.size(), 1u);
  EXPECT_EQ(CountDeferredAppleEvents(), 0u);
}

// A filler for the resume: it counts its calls through data, adds a direct object to the reply and
// returns a code that differs from noErr.
OSErr Answer25(AppleEvent* reply, void* data) {
  *static_cast<int*>(data) += 1;
  AEPutParamPtr(reply, keyDirectObject, typeText, "filled", 6);
  return 25;
}

TEST_F(DeferredAppleEvents, TheFillersResultStandsInForAZeroResultCode) {
  gPlan.key = 'Tsk1';
  Receive(600);
  int calls = 0;
  // The resume code is 0, so the filler's 25 becomes both the error number in the reply and the
  // result of the resume.
  EXPECT_EQ(ResumeDeferredAppleEvents('Tsk1', noErr, Answer25, &calls), 25);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(gWire.replies.size(), 1u);
  EXPECT_EQ(gWire.replies[0].errn, 25);
  EXPECT_EQ(gWire.replies[0].direct, "filled");

  // A result code of its own wins for 'errn'.
  Receive(600);
  ResumeDeferredAppleEvents('Tsk1', -50, Answer25, &calls);
  EXPECT_EQ(gWire.replies.back().errn, -50);
}

// Three events under different keys, one of them 0, are all answered by one call, in the order
// they were received.
TEST_F(DeferredAppleEvents, TheWildcardResumesEveryEventInOrder) {
  gPlan.key = 'Tsk1';
  Handle first = Receive(600);
  gPlan.key = 'Tsk2';
  Handle second = Receive(600);
  gPlan.key = 0;
  Handle third = Receive(600);
  EXPECT_EQ(CountDeferredAppleEvents(), 3u);
  EXPECT_EQ(ResumeDeferredAppleEvents(kAllDeferredAppleEvents, noErr), noErr);
  ASSERT_EQ(gWire.replies.size(), 3u);
  EXPECT_EQ(gWire.replies[0].event, first);
  EXPECT_EQ(gWire.replies[1].event, second);
  EXPECT_EQ(gWire.replies[2].event, third);
  EXPECT_EQ(CountDeferredAppleEvents(), 0u);
}

TEST_F(DeferredAppleEvents, ASuspensionThatFailsLeavesNoRecord) {
  // An event nobody is handling cannot be suspended.
  AppleEvent event, reply;
  AECreateAppleEvent('RWyb', 'WipA', nullptr, kAutoGenerateReturnID, kAnyTransactionID, &event);
  AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, 0, 0, &reply);
  // The event was built here and never dispatched, so the suspension fails and both descriptors
  // stay with the test, which disposes of them.
  EXPECT_NE(DeferAppleEvent(&event, &reply, 'Tsk1'), noErr);
  EXPECT_EQ(CountDeferredAppleEvents(), 0u);
  EXPECT_EQ(IdleDeferredAppleEvents(), noErr);
  EXPECT_EQ(ResumeDeferredAppleEvents('Tsk1', noErr), noErr);
  EXPECT_TRUE(gWire.replies.empty());
  AEDisposeDesc(&event);
  AEDisposeDesc(&reply);

  // Nor can one made current only by being handled elsewhere: the records
  // of other events stay.
  gPlan.key = 'Tsk1';
  Receive(600);
  AppleEvent stranger;
  AECreateAppleEvent('RWyb', 'WipA', nullptr, kAutoGenerateReturnID, kAnyTransactionID, &stranger);
  AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, 0, 0, &reply);
  // The failed call uses the key of the event already deferred; the count of 1 shows that cleaning
  // up after the failure does not remove that record.
  EXPECT_NE(DeferAppleEvent(&stranger, &reply, 'Tsk1'), noErr);
  EXPECT_EQ(CountDeferredAppleEvents(), 1u);
  AEDisposeDesc(&stranger);
  AEDisposeDesc(&reply);
}

}  // namespace
