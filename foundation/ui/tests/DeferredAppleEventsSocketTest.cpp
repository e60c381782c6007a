// Deferred Apple-event replies over the real socket, on the driven clock:
// this process listens and sends to its own socket, and the sender's idle
// function serves the receiving end and runs the idle steps of the deferral.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/DeferredAppleEvents.h"
#include "platform/events/AESocketTransport.h"
#include "platform/events/AETransportHook.h"
#include "platform/events/AEWire.h"
#include "platform/events/Events.h"
#include "platform/events/tests/support/AEQueueForTests.h"
#include "platform/toolbox/Clock.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Private parameters that tell DeferringHandler which key to defer under and whether to leave the
// keep-alives out.
constexpr AEKeyword keyDeferKey = 'dkey';
constexpr AEKeyword keyNoTimer = 'notm';

// Keep-alives as the socket transport sends them, with their tick.
AETransport gSocket;
std::vector<UInt32> gKeepAlives;
// Takes the resetTimer slot of the transport: it notes the tick and passes the call on, so the
// sender still gets its keep-alive. gSocket must hold the table as it was before this hook went
// in, or the call would come back here.
OSErr RecordingReset(const AppleEvent* event, const AppleEvent* reply) {
  gKeepAlives.push_back(TickCount());
  return gSocket.resetTimer(event, reply);
}

// The results of the two reads are not checked: a missing parameter leaves key 0 or the timer on.
OSErr DeferringHandler(const AppleEvent* event, AppleEvent* reply, SRefCon) {
  UInt32 key = 0;
  Boolean noTimer = false;
  AEGetParamPtr(event, keyDeferKey, typeType, nullptr, &key, 4, nullptr);
  AEGetParamPtr(event, keyNoTimer, typeBoolean, nullptr, &noTimer, 1, nullptr);
  return DeferAppleEvent(event, reply, key, noTimer);
}

// A step the running test adds to each pass of Serve. SetUp clears it, since such a function may
// capture locals of an earlier test.
std::function<void()> gEachTick;

// The idle function of the waiting sender, which makes one thread play both sides. The order
// matters: take in what the socket brought, dispatch it to the handler, then let the deferral send
// its keep-alives. Returning false keeps the sender waiting.
Boolean Serve(EventRecord*, SInt32*, MacRegion***) {
  AEServeSocket(0);
  ProcessQueuedHighLevelEvents();
  IdleDeferredAppleEvents();
  if (gEachTick) gEachTick();
  return false;
}

// Addresses the event to this very process by its process ID, so it goes out and comes back over
// the socket. The first error skips the remaining steps and is returned.
OSErr NewEvent(UInt32 key, bool noTimer, AppleEvent* event) {
  SInt32 me = getpid();
  AEAddressDesc target;
  AECreateDesc(typeKernelProcessID, &me, 4, &target);
  OSErr err = AECreateAppleEvent('HvkD', 'long', &target, kAutoGenerateReturnID, kAnyTransactionID, event);
  AEDisposeDesc(&target);
  Boolean flag = noTimer;
  if (err == noErr) err = AEPutParamPtr(event, keyDeferKey, typeType, &key, 4);
  if (err == noErr) err = AEPutParamPtr(event, keyNoTimer, typeBoolean, &flag, 1);
  return err;
}

// The large value marks a reply without a readable error number, so it cannot pass for a 0 result.
SInt32 ErrorNumber(const AppleEvent* reply) {
  SInt32 v = 0;
  if (AEGetParamPtr(reply, keyErrorNumber, typeSInt32, nullptr, &v, 4, nullptr) != noErr) return 0x7FFFFFFF;
  return v;
}

class DeferredOverSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetQueueAndLoop();
    gKeepAlives.clear();
    gEachTick = nullptr;
    ASSERT_EQ(AEStartSocketTransport(), noErr);
    // The table can be copied only after the transport has started, and must be copied before the
    // recording version replaces it.
    gSocket = AECurrentTransport();
    AETransport recording = gSocket;
    recording.resetTimer = RecordingReset;
    AESetTransport(&recording);
    ASSERT_EQ(AEInstallEventHandler('HvkD', typeWildCard, DeferringHandler, nullptr, false), noErr);
    DriveClock(true);
    SetDrivenTicks(10000);
  }
  void TearDown() override {
    // Whatever a test left deferred is resumed while the handler and the transport are still in
    // place, so no record reaches the next test.
    ResumeDeferredAppleEvents(kAllDeferredAppleEvents, noErr);
    AERemoveEventHandler('HvkD', typeWildCard, nullptr, false);
    AEStopSocketTransport();
    DriveClock(false);
    ResetQueueAndLoop();
  }

  // A raw sender that writes its event and reads its reply later.
  int SendRaw(UInt32 key) {
    AppleEvent e;
    NewEvent(key, false, &e);
    SInt32 timo = 600;
    AEPutAttributePtr(&e, keyTimeoutAttr, typeSInt32, &timo, 4);
    std::vector<UInt8> flat, frame;
    aewire::FlattenDesc(&e, &flat);
    AEDisposeDesc(&e);
    aewire::EncodeFrame(aewire::kFrameEvent, aewire::kFrameWantsReply, flat, &frame);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The address was zeroed and the copy stops one byte short of the field, so the path always
    // ends in a null.
    std::strncpy(a.sun_path, AEListeningSocketPath().c_str(), sizeof a.sun_path - 1);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
    // The caller owns the descriptor and closes it.
    return fd;
  }
  // The 'errn' of the reply a raw sender got, skipping keep-alives.
  SInt32 RawReply(int fd) {
    // The reader keeps partial frames between rounds, since one read may bring half a frame or
    // several. A result of -1 means an unreadable reply, -2 that none came in 100 rounds or before
    // the connection closed.
    aewire::FrameReader reader;
    for (int i = 0; i < 100; ++i) {
      AEServeSocket(2);
      UInt8 buf[4096];
      // Must not block: the reply is sent by this same thread, in the AEServeSocket call of a
      // later round.
      ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) reader.Feed(buf, size_t(n));
      aewire::Frame f;
      while (reader.Next(&f) == aewire::FrameReader::kFrameReady) {
        if (f.kind != aewire::kFrameReply) continue;
        AppleEvent r;
        if (aewire::ReadFlattenedEvent(f.body.data(), f.body.size(), &r) != noErr) return -1;
        SInt32 errn = ErrorNumber(&r);
        AEDisposeDesc(&r);
        return errn;
      }
      if (n == 0) break;
    }
    return -2;
  }

  // As a member it is made before SetUp and destroyed after TearDown, so it outlasts the
  // transport.
  testsupport::ScopedPlatformRoot fRoot;
};

// The sender's time-out against the keep-alives: half the time-out, at
// least 150 ticks; the reply comes on resume long after the time-out.
TEST_F(DeferredOverSocket, KeepAlivesHoldTheSenderUntilTheResume) {
  struct Case {
    SInt32 timeout;
    UInt32 interval;
  };
  // Half of 600 is 300; half of 200 is 100, which the minimum raises to 150; the default time-out
  // is a negative constant with no useful half, so it gets 150 too.
  const Case cases[] = {{600, 300}, {200, 150}, {kAEDefaultTimeout, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout);
    gKeepAlives.clear();
    UInt32 start = TickCount();
    gEachTick = [&] {
      // 2000 ticks is well past the longest time-out here, 600, so only keep-alives can have held
      // the sender. The count makes the resume happen once.
      if (TickCount() - start >= 2000 && CountDeferredAppleEvents() == 1)
        ResumeDeferredAppleEvents('job1', -128);
    };
    AppleEvent event, reply;
    ASSERT_EQ(NewEvent('job1', false, &event), noErr);
    ASSERT_EQ(AESendToProcessID(getpid(), &event, &reply, kAEWaitReply, c.timeout, Serve, nullptr), noErr)
        << AELastSendProblem();
    EXPECT_GE(TickCount() - start, 2000u);
    EXPECT_EQ(ErrorNumber(&reply), -128);
    DescType t = 0;
    Size n = 0;
    EXPECT_EQ(AESizeOfParam(&reply, keyErrorNumber, &t, &n), noErr);
    // ErrorNumber coerces to 32 bits, so the stored type is checked separately.
    EXPECT_EQ(t, typeSInt16);
    // At least two are needed, or the loop below would compare nothing.
    ASSERT_GE(gKeepAlives.size(), 2u);
    for (size_t i = 1; i < gKeepAlives.size(); ++i) EXPECT_EQ(gKeepAlives[i] - gKeepAlives[i - 1], c.interval);
    EXPECT_EQ(CountDeferredAppleEvents(), 0u);
    AEDisposeDesc(&event);
    AEDisposeDesc(&reply);
  }
}

// With the no-timer flag the sender gives up after its 600 ticks, but the record on the receiving
// side stays until it is resumed.
TEST_F(DeferredOverSocket, WithoutTheTimerTheSenderTimesOut) {
  AppleEvent event, reply;
  ASSERT_EQ(NewEvent('job2', true, &event), noErr);
  UInt32 start = TickCount();
  EXPECT_EQ(AESendToProcessID(getpid(), &event, &reply, kAEWaitReply, 600, Serve, nullptr), errAETimeout);
  EXPECT_GE(TickCount() - start, 600u);
  EXPECT_TRUE(gKeepAlives.empty());
  EXPECT_EQ(CountDeferredAppleEvents(), 1u);
  // The late resume finds its sender gone and harms nothing.
  EXPECT_EQ(ResumeDeferredAppleEvents('job2', noErr), noErr);
  AEServeSocket(0);
  EXPECT_EQ(CountDeferredAppleEvents(), 0u);
  AEDisposeDesc(&event);
}

// Raw senders are used because AESendToProcessID would wait for its reply, and two events have to
// be pending at once here.
TEST_F(DeferredOverSocket, ZAEDResumesEverySuspendedEvent) {
  int a = SendRaw('jobA'), b = SendRaw('jobB');
  // Events may arrive over several rounds; the limit of 20 turns a lost one into a failure instead
  // of a hang.
  for (int i = 0; i < 20 && CountDeferredAppleEvents() < 2; ++i) {
    AEServeSocket(5);
    ProcessQueuedHighLevelEvents();
  }
  ASSERT_EQ(CountDeferredAppleEvents(), 2u);
  EXPECT_EQ(ResumeDeferredAppleEvents('none', -1), noErr);  // no record has that key
  EXPECT_EQ(CountDeferredAppleEvents(), 2u);
  EXPECT_EQ(ResumeDeferredAppleEvents(kAllDeferredAppleEvents, -43), noErr);
  EXPECT_EQ(CountDeferredAppleEvents(), 0u);
  // Each sender gets its own reply with the code given to the wildcard resume, -43.
  EXPECT_EQ(RawReply(a), -43);
  EXPECT_EQ(RawReply(b), -43);
  close(a);
  close(b);
}

}  // namespace
