// Handler tables, dispatch through a stand-in transport, suspension, and
// sends to oneself and to the system process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events/Events.h"
#include "platform/events/tests/AETestSupport.h"
#include "platform/system/SystemActions.h"
#include "platform/toolbox/Clock.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using aetest::ErrorNumber;
using aetest::NewSelfEvent;
using aetest::Owned;
using aetest::Text;

// What the handlers saw and did.
struct Log {
  std::vector<std::string> calls;
  bool suspend = false;
  OSErr result = noErr;
  bool putOwnError = false;
};
Log gLog;

// One function serves each of the entries installed in SetUp and tells them apart by refcon, which
// it logs. gLog steers the rest: it may suspend the event, put an error of its own into the reply,
// or return one.
OSErr Handler(const AppleEvent* event, AppleEvent* reply, SRefCon refcon) {
  gLog.calls.push_back(static_cast<const char*>(refcon));
  if (gLog.suspend) {
    // Cleared first, so a resume with the standard dispatch runs the handler to its end instead of
    // suspending it again. The reply stays empty on this path.
    gLog.suspend = false;
    return AESuspendTheCurrentEvent(event);
  }
  if (gLog.putOwnError) {
    SInt16 own = 7;
    AEPutParamPtr(reply, keyErrorNumber, typeSInt16, &own, 2);
  }
  // A sender that wants no reply leaves the handler with a null one, and there is nothing to put
  // parameters into.
  if (reply->descriptorType != typeNull) AEPutParamPtr(reply, keyDirectObject, typeText, "done", 4);
  return gLog.result;
}

// A stand-in for the socket transport: it hands out queued events and
// records what the manager asks of it.
struct FakeTransport {
  // Descriptors wait here until FakeAccept passes them to the manager, which disposes of them when
  // it is done; a pair left in the queue would show up in the handle count.
  std::vector<std::pair<AppleEvent, AppleEvent>> incoming;
  std::vector<std::string> finished;  // the reply's direct object and errn
  std::vector<DescType> errnTypes;    // typeNull when the reply has none
  std::vector<Handle> finishedEvents;
  std::vector<UInt32> resets;
  int sends = 0;
};
FakeTransport gWire;

OSErr FakeSend(const AppleEvent*, AppleEvent*, AESendMode, SInt32, AEIdleUPP, AEFilterUPP) {
  ++gWire.sends;
  return noErr;
}
OSErr FakeAccept(const EventRecord*, AppleEvent* event, AppleEvent* reply) {
  if (gWire.incoming.empty()) return errAENotAppleEvent;
  *event = gWire.incoming.front().first;
  *reply = gWire.incoming.front().second;
  // The pair is erased without being disposed of, because the caller owns it from here on.
  gWire.incoming.erase(gWire.incoming.begin());
  return noErr;
}
OSErr FakeFinish(const AppleEvent* event, const AppleEvent* reply) {
  Owned direct;
  AEGetParamDesc(reply, keyDirectObject, typeText, &direct);
  gWire.finished.push_back(Text(&direct) + "/" + std::to_string(ErrorNumber(reply)));
  DescType type = typeNull;
  Size size = 0;
  AESizeOfParam(reply, keyErrorNumber, &type, &size);
  gWire.errnTypes.push_back(type);
  // Kept for comparison alone: the event may be gone by the time a test looks, so the handle must
  // not be followed.
  gWire.finishedEvents.push_back(event->dataHandle);
  return noErr;
}
OSErr FakeReset(const AppleEvent*, const AppleEvent*) {
  gWire.resets.push_back(TickCount());
  return noErr;
}

class AEDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog = Log();
    gWire = FakeTransport();
    AEInstallEventHandler('Test', 'exac', Handler, const_cast<char*>("exact"), false);
    AEInstallEventHandler('Test', typeWildCard, Handler, const_cast<char*>("class"), false);
    AEInstallEventHandler(typeWildCard, 'ping', Handler, const_cast<char*>("id"), false);
    AEInstallEventHandler(typeWildCard, typeWildCard, Handler, const_cast<char*>("system"), true);
    AETransport t{FakeSend, FakeAccept, FakeFinish, FakeReset, nullptr};
    AESetTransport(&t);
    // Counted after the tables are filled, so what the handlers' entries hold is not taken for a
    // leak. TearDown compares once the test body's locals are gone; each descriptor a test made
    // must have been disposed of by then, by its wrapper or by the manager.
    fHandles = LiveHandleCount();
  }
  void TearDown() override {
    AERemoveEventHandler('Test', 'exac', nullptr, false);
    AERemoveEventHandler('Test', typeWildCard, nullptr, false);
    AERemoveEventHandler(typeWildCard, 'ping', nullptr, false);
    AERemoveEventHandler(typeWildCard, typeWildCard, nullptr, true);
    AESetTransport(nullptr);
    AESetRecorder(nullptr, nullptr);
    EXPECT_EQ(LiveHandleCount(), fHandles) << "descriptors left behind";
  }
  // Queues an incoming event with a reply, as the socket would.
  static Handle Deliver(AEEventClass cls, AEEventID id) {
    AppleEvent event, reply;
    NewSelfEvent(cls, id, &event);
    AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, 0, 0, &reply);
    gWire.incoming.push_back({event, reply});
    return event.dataHandle;
  }
  long fHandles = 0;
};

TEST_F(AEDispatch, HandlersAreFoundExactThenByWildcards) {
  struct Case {
    AEEventClass cls;
    AEEventID id;
    const char* handler;
  };
  // 'Test' 'exac' also fits the class and the system entries, and the exact one wins; 'Othr'
  // 'othr' fits nothing in the program's own table and falls through to the system's.
  const Case cases[] = {{'Test', 'exac', "exact"}, {'Test', 'othr', "class"}, {'Othr', 'ping', "id"},
                        {'Othr', 'othr', "system"}};
  for (const Case& c : cases) {
    Deliver(c.cls, c.id);
    gLog.calls.clear();
    ASSERT_EQ(AEProcessAppleEvent(nullptr), noErr);
    ASSERT_EQ(gLog.calls.size(), 1u);
    EXPECT_EQ(gLog.calls[0], c.handler);
  }
  EXPECT_EQ(gWire.finished.size(), 4u);

  AEEventHandlerUPP h = nullptr;
  SRefCon refcon = nullptr;
  ASSERT_EQ(AEGetEventHandler('Test', typeWildCard, &h, &refcon, false), noErr);
  EXPECT_EQ(h, Handler);
  EXPECT_STREQ(static_cast<const char*>(refcon), "class");
  // Dispatch would find the class entry for this pair, but looking a handler up does not fall back
  // on wildcards.
  EXPECT_EQ(AEGetEventHandler('Test', 'othr', &h, &refcon, false), errAEHandlerNotFound);  // exact only
  auto other = [](const AppleEvent*, AppleEvent*, SRefCon) -> OSErr { return noErr; };
  // Naming a handler that is not the one installed removes nothing; a null handler, as in
  // TearDown, removes whatever is there.
  EXPECT_EQ(AERemoveEventHandler('Test', 'exac', other, false), errAEHandlerNotFound);
  EXPECT_EQ(AEGetEventHandler('Test', 'exac', &h, &refcon, false), noErr);  // still there

  // No handler at all: the reply says so.
  AERemoveEventHandler(typeWildCard, typeWildCard, nullptr, true);
  Deliver('Othr', 'othr');
  ASSERT_EQ(AEProcessAppleEvent(nullptr), noErr);
  // The processing call itself succeeds; -1708 goes to the sender, and the empty part before the
  // slash is the missing direct object.
  EXPECT_EQ(gWire.finished.back(), "/-1708");
  AEInstallEventHandler(typeWildCard, typeWildCard, Handler, const_cast<char*>("system"), true);
}

TEST_F(AEDispatch, AHandlersErrorGoesIntoTheReplyUnlessItPutOne) {
  gLog.result = -5000;
  Deliver('Test', 'exac');
  AEProcessAppleEvent(nullptr);
  EXPECT_EQ(gWire.finished.back(), "done/-5000");
  // The type deferred replies carry, so a script reads one type.
  EXPECT_EQ(gWire.errnTypes.back(), typeSInt16);
  // The handler still returns -5000, but its own 7 is in the reply already and is not overwritten.
  gLog.putOwnError = true;
  Deliver('Test', 'exac');
  AEProcessAppleEvent(nullptr);
  EXPECT_EQ(gWire.finished.back(), "done/7");
}

TEST_F(AEDispatch, ASuspendedEventKeepsItsHandlesUntilResumed) {
  gLog.suspend = true;
  Handle delivered = Deliver('Test', 'exac');
  ASSERT_EQ(AEProcessAppleEvent(nullptr), noErr);
  EXPECT_TRUE(gWire.finished.empty());  // no reply yet
  // A descriptor built around the handle alone is enough to name the suspended event, as the
  // manager knows it by its handle.
  AppleEvent kept{typeAppleEvent, delivered};
  EXPECT_TRUE(AEIsSuspended(&kept));
  // The event is no longer current: suspending it again fails.
  EXPECT_EQ(AESuspendTheCurrentEvent(&kept), errAEEventNotHandled);

  // Keep-alives go through the transport; an unknown reply is refused.
  AppleEvent reply{typeAppleEvent, nullptr};
  Owned stray;
  NewSelfEvent('Test', 'exac', &stray);
  EXPECT_EQ(AEResetTimer(&stray), errAEReplyNotValid);

  // Resuming with the standard dispatch runs the handler again, which may
  // suspend once more; with no dispatch the reply kept goes out.
  ASSERT_EQ(AEResumeTheCurrentEvent(&kept, &reply, kAEUseStandardDispatch, nullptr), noErr);
  EXPECT_EQ(gLog.calls.size(), 2u);
  EXPECT_FALSE(AEIsSuspended(&kept));
  ASSERT_EQ(gWire.finished.size(), 1u);
  EXPECT_EQ(gWire.finished[0], "done/0");
  EXPECT_EQ(gWire.finishedEvents[0], delivered);

  gLog.suspend = true;
  delivered = Deliver('Test', 'exac');
  AEProcessAppleEvent(nullptr);
  kept.dataHandle = delivered;
  EXPECT_EQ(AEResumeTheCurrentEvent(&kept, &reply, kAENoDispatch, nullptr), noErr);
  EXPECT_EQ(gWire.finished.back(), "/0");  // the handler never filled it
  // The first resume ended the suspension, so a second one for the same handle is refused.
  EXPECT_EQ(AEResumeTheCurrentEvent(&kept, &reply, kAENoDispatch, nullptr), errAEEventNotHandled);
}

OSErr ResettingHandler(const AppleEvent* event, AppleEvent* reply, SRefCon) {
  (void)event;
  // The reply, not the event, names the exchange to the manager; stray in the test above was
  // refused because it is no reply.
  return AEResetTimer(reply);
}

TEST_F(AEDispatch, ResetTimerOfTheCurrentEventReachesItsSender) {
  AEInstallEventHandler('Test', 'rset', ResettingHandler, nullptr, false);
  Deliver('Test', 'rset');
  AEProcessAppleEvent(nullptr);
  EXPECT_EQ(gWire.resets.size(), 1u);
  AERemoveEventHandler('Test', 'rset', nullptr, false);
}

TEST_F(AEDispatch, SendsGoToThisProcessTheSystemOrTheTransport) {
  // To another program: the transport, or procNotFound without one.
  ProcessSerialNumber other{kRegisteredProcessHigh, 999999};
  Owned target, event, reply;
  AECreateDesc(typeProcessSerialNumber, &other, sizeof other, &target);
  aetest::NewEvent('Test', 'exac', &target, &event);
  EXPECT_EQ(AESend(&event, &reply, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr), noErr);
  EXPECT_EQ(gWire.sends, 1);
  AESetTransport(nullptr);
  EXPECT_EQ(AESend(&event, &reply, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr),
            procNotFound);
  // The transport is out at this point, so a valid mode would give procNotFound as above: the mode
  // is checked before the target is looked for.
  EXPECT_EQ(AESend(&event, &reply, 0, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr), errAEUnknownSendMode);

  // To oneself: at once, with the reply.
  Owned self, answer;
  NewSelfEvent('Test', 'exac', &self);
  // Needs neither Deliver nor AEProcessAppleEvent: the handler runs inside AESend, even with the
  // transport taken out.
  ASSERT_EQ(AESend(&self, &answer, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr), noErr);
  Owned direct;
  ASSERT_EQ(AEGetParamDesc(&answer, keyDirectObject, typeText, &direct), noErr);
  EXPECT_EQ(Text(&direct), "done");
  EXPECT_EQ(gLog.calls.back(), "exact");
}

std::vector<std::string> gRecordedIDs;
void RecordEventID(const AppleEvent* event, void*) {
  OSType id = 0;
  AEGetAttributePtr(event, keyEventIDAttr, typeType, nullptr, &id, 4, nullptr);
  gRecordedIDs.push_back(std::string{char(id >> 24), char(id >> 16), char(id >> 8), char(id)});
}

TEST_F(AEDispatch, SelfSendsAreRecordedWhenARecorderIsOn) {
  gRecordedIDs.clear();
  struct Case {
    AEEventID id;
    AESendMode mode;
    bool runs;
    bool recorded;
  };
  // Running and recording are switched off separately: kAEDontExecute stops the handler,
  // kAEDontRecord the recorder. The last row sets both, so that neither happens and the send still
  // gives noErr.
  const Case cases[] = {
      {'ping', kAENoReply | kAEDontExecute, false, true},  // recorded only
      {'ping', kAENoReply, true, true},                    // runs and is recorded
      {'ping', kAENoReply | kAEDontRecord, true, false},
      {'ping', kAEWaitReply | kAEDontExecute | kAEDontRecord, false, false},
  };
  AESetRecorder(RecordEventID, nullptr);
  for (const Case& c : cases) {
    gLog.calls.clear();
    gRecordedIDs.clear();
    Owned event, reply;
    NewSelfEvent('Othr', c.id, &event);
    ASSERT_EQ(AESend(&event, &reply, c.mode, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr), noErr);
    EXPECT_EQ(gLog.calls.size(), c.runs ? 1u : 0u) << std::hex << c.mode;
    EXPECT_EQ(gRecordedIDs.size(), c.recorded ? 1u : 0u) << std::hex << c.mode;
  }
  // With the recorder off a recordable event just runs.
  AESetRecorder(nullptr, nullptr);
  gLog.calls.clear();
  gRecordedIDs.clear();
  Owned event, reply;
  NewSelfEvent('Othr', 'ping', &event);
  AESend(&event, &reply, kAENoReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr);
  EXPECT_EQ(gLog.calls.size(), 1u);
  EXPECT_TRUE(gRecordedIDs.empty());
}

// A bare copy of the suspended event's descriptor, shared by the handler that fills it and the
// idle function that resumes it; the manager still owns the handle.
AppleEvent gToResume;
int gIdleCalls = 0;
Boolean ResumingIdle(EventRecord* event, SInt32*, RgnHandle*) {
  EXPECT_EQ(event->what, nullEvent);
  if (++gIdleCalls == 3) {
    // A null reply cannot take the parameter, so the x goes nowhere, and the sender gets the reply
    // kept at the suspension, with 'later' in it.
    AppleEvent reply{typeNull, nullptr};
    AEPutParamPtr(&reply, keyDirectObject, typeText, "x", 1);
    AEResumeTheCurrentEvent(&gToResume, &reply, kAENoDispatch, nullptr);
  }
  return false;
}
OSErr KeepingHandler(const AppleEvent* event, AppleEvent* reply, SRefCon) {
  gToResume = *event;
  AEPutParamPtr(reply, keyDirectObject, typeText, "later", 5);
  return AESuspendTheCurrentEvent(event);
}

TEST_F(AEDispatch, ASelfSentEventSuspendedByItsHandlerIsAwaited) {
  AEInstallEventHandler('Test', 'keep', KeepingHandler, nullptr, false);
  gIdleCalls = 0;
  Owned event, reply;
  NewSelfEvent('Test', 'keep', &event);
  // kNoTimeOut leaves the idle function as the way out of the wait: on its third call it resumes
  // the event and AESend can return.
  ASSERT_EQ(AESend(&event, &reply, kAEWaitReply, kAENormalPriority, kNoTimeOut, ResumingIdle, nullptr), noErr);
  EXPECT_EQ(gIdleCalls, 3);
  Owned direct;
  ASSERT_EQ(AEGetParamDesc(&reply, keyDirectObject, typeText, &direct), noErr);
  EXPECT_EQ(Text(&direct), "later");

  // Nothing to wait with: the sender times out, and the later resume
  // disposes of what was kept.
  Owned event2, reply2;
  NewSelfEvent('Test', 'keep', &event2);
  // Without an idle function nothing here could resume the event during the wait, so the send
  // gives up. The event stays suspended and has to be resumed below, or its handles would fail the
  // count in TearDown.
  EXPECT_EQ(AESend(&event2, &reply2, kAEWaitReply, kAENormalPriority, 60, nullptr, nullptr), errAETimeout);
  EXPECT_EQ(reply2.d.descriptorType, typeNull);
  EXPECT_TRUE(AEIsSuspended(&gToResume));
  EXPECT_EQ(AEResumeTheCurrentEvent(&gToResume, nullptr, kAENoDispatch, nullptr), noErr);
  AERemoveEventHandler('Test', 'keep', nullptr, false);
}

TEST_F(AEDispatch, TheSystemProcessLogsRestartShutDownAndLogOut) {
  testsupport::ScopedPlatformRoot root;
  ProcessSerialNumber system{0, kSystemProcess};
  Owned target;
  AECreateDesc(typeProcessSerialNumber, &system, sizeof system, &target);
  // The order matters: the checks of log[0] to log[2] below expect the entries as they were sent.
  for (AEEventID id : {kAERestart, kAEShutDown, kAELogOut}) {
    Owned event, reply;
    aetest::NewEvent(kCoreEventClass, id, &target, &event);
    ASSERT_EQ(AESend(&event, &reply, kAENoReply | kAECanSwitchLayer, kAENormalPriority, kAEDefaultTimeout, nullptr,
                     nullptr),
              noErr);
  }
  Owned other, reply;
  aetest::NewEvent(kCoreEventClass, 'zzzz', &target, &other);
  ASSERT_EQ(AESend(&other, &reply, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr), noErr);
  EXPECT_EQ(ErrorNumber(&reply), errAEEventNotHandled);
  // The system entry from SetUp has wildcards for both class and ID and would fit these four
  // events, so an empty log shows that they were handled without this program's tables.
  EXPECT_TRUE(gLog.calls.empty());  // never this program's handlers

  std::vector<std::string> log = ReadSystemActionLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[0].find("restart requested by"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("shut down requested by"), std::string::npos) << log[1];
  EXPECT_NE(log[2].find("log out requested by"), std::string::npos) << log[2];
}

}  // namespace
