// The socket transport in one process: this process listens and sends to
// its own socket, serving the receiving end from the sender's idle function.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/events/AESocketFolder.h"
#include "platform/events/AESocketTransport.h"
#include "platform/events/AEWire.h"
#include "platform/events/AppleEvents.h"
#include "platform/events/Events.h"
#include "platform/events/tests/support/AEQueueForTests.h"
#include "platform/toolbox/Clock.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using Bytes = std::vector<UInt8>;

std::vector<std::string> gLog;
void Capture(const std::string& line) { gLog.push_back(line); }

// What the test handler saw and does.
struct Seen {
  int calls = 0;
  std::string text;
  SInt32 number = 0;
  SInt32 timo = 0;
  bool suspend = false;
  AppleEvent event{};
  AppleEvent reply{};
} gSeen;

OSErr TestHandler(const AppleEvent* event, AppleEvent* reply, SRefCon) {
  ++gSeen.calls;
  char buf[256] = {0};
  Size n = 0;
  if (AEGetParamPtr(event, keyDirectObject, typeText, nullptr, buf, sizeof buf - 1, &n) == noErr)
    gSeen.text.assign(buf, size_t(std::min<Size>(n, sizeof buf - 1)));
  AEGetParamPtr(event, 'numb', typeSInt32, nullptr, &gSeen.number, 4, nullptr);
  AEGetAttributePtr(event, keyTimeoutAttr, typeSInt32, nullptr, &gSeen.timo, 4, nullptr);
  if (gSeen.suspend) {
    gSeen.event = *event;
    gSeen.reply = *reply;
    return AESuspendTheCurrentEvent(event);
  }
  if (reply->descriptorType == typeNull) return noErr;
  std::string answer = "got " + gSeen.text;
  AEPutParamPtr(reply, keyDirectObject, typeText, answer.data(), Size(answer.size()));
  AEPutParamPtr(reply, keyErrorString, typeText, "told", 4);
  return OSErr(gSeen.number);  // becomes 'errn' unless 0
}

void ProcessQueued() { ProcessQueuedHighLevelEvents(); }

std::function<void()> gEachIdle;

// The sender's idle function serves this process's own socket.
Boolean ServeWhileWaiting(EventRecord*, SInt32*, MacRegion***) {
  AEServeSocket(0);
  ProcessQueued();
  if (gEachIdle) gEachIdle();
  return false;
}

OSErr NewEvent(AEEventID id, const std::string& text, SInt32 number, AppleEvent* event) {
  pid_t me = getpid();
  AEAddressDesc target;
  OSErr err = AECreateDesc(typeKernelProcessID, &me, 4, &target);
  if (err != noErr) return err;
  err = AECreateAppleEvent('HvkT', id, &target, kAutoGenerateReturnID, kAnyTransactionID, event);
  AEDisposeDesc(&target);
  if (err == noErr) err = AEPutParamPtr(event, keyDirectObject, typeText, text.data(), Size(text.size()));
  if (err == noErr) err = AEPutParamPtr(event, 'numb', typeSInt32, &number, 4);
  return err;
}

std::string TextParam(const AppleEvent* e, AEKeyword key) {
  char buf[256] = {0};
  Size n = 0;
  if (AEGetParamPtr(e, key, typeText, nullptr, buf, sizeof buf - 1, &n) != noErr) return "<none>";
  return std::string(buf, size_t(std::min<Size>(n, sizeof buf - 1)));
}

SInt32 ErrorNumber(const AppleEvent* reply) {
  SInt32 v = 0;
  if (AEGetParamPtr(reply, keyErrorNumber, typeSInt32, nullptr, &v, 4, nullptr) != noErr) return 0;
  return v;
}

class AESocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetQueueAndLoop();
    gLog.clear();
    gSeen = Seen{};
    gEachIdle = nullptr;
    AESetTransportLogSink(Capture);
    ASSERT_EQ(AEStartSocketTransport(), noErr) << (gLog.empty() ? "" : gLog.back());
    ASSERT_EQ(AEInstallEventHandler('HvkT', typeWildCard, TestHandler, nullptr, false), noErr);
  }
  void TearDown() override {
    AEStopSocketTransport();
    AERemoveEventHandler('HvkT', typeWildCard, nullptr, false);
    AESetTransportLogSink(nullptr);
    DriveClock(false);
    ResetQueueAndLoop();
  }

  // Sends to this process and waits, serving the other end meanwhile.
  OSErr Send(AppleEvent* event, AppleEvent* reply, AESendMode mode = kAEWaitReply, SInt32 timeout = 600) {
    return AESendToProcessID(getpid(), event, reply, mode, timeout, ServeWhileWaiting, nullptr);
  }

  // A raw client connection to this process's socket.
  int Connect() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string path = AEListeningSocketPath();
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path;
    return fd;
  }

  // Serves until the raw client sees its connection end; answers all it got.
  Bytes ServeUntilClosed(int fd) {
    Bytes got;
    for (int i = 0; i < 200; ++i) {
      AEServeSocket(5);
      ProcessQueued();
      UInt8 buf[4096];
      ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN)) break;
      if (n > 0) got.insert(got.end(), buf, buf + n);
    }
    return got;
  }

  testsupport::ScopedPlatformRoot fRoot;
};

TEST_F(AESocketTest, EventWithParametersGetsItsReplyOnTheSameConnection) {
  EXPECT_EQ(AEListeningSocketPath(), AESocketFolderPath(geteuid()) + "/" + std::to_string(getpid()));
  struct stat st;
  ASSERT_EQ(lstat(AESocketFolderPath(geteuid()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  AppleEvent event, reply;
  ASSERT_EQ(NewEvent('echo', "hello", -1728, &event), noErr);
  ASSERT_EQ(Send(&event, &reply), noErr) << AELastSendProblem() << " calls " << gSeen.calls << " queued "
                                         << AEQueuedIncomingEvents();
  EXPECT_EQ(gSeen.calls, 1);
  EXPECT_EQ(gSeen.text, "hello");
  EXPECT_EQ(gSeen.number, -1728);
  EXPECT_EQ(gSeen.timo, 600);
  EXPECT_EQ(reply.descriptorType, typeAppleEvent);
  EXPECT_EQ(TextParam(&reply, keyDirectObject), "got hello");
  EXPECT_EQ(TextParam(&reply, keyErrorString), "told");
  EXPECT_EQ(ErrorNumber(&reply), -1728);
  AEDisposeDesc(&reply);

  // Without a reply: the send ends once the event is queued there.
  ASSERT_EQ(Send(&event, &reply, kAENoReply), noErr) << AELastSendProblem();
  EXPECT_EQ(reply.descriptorType, typeNull);
  ProcessQueued();
  EXPECT_EQ(gSeen.calls, 2);
  AEDisposeDesc(&event);
  EXPECT_EQ(AEQueuedIncomingEvents(), 0u);
}

TEST_F(AESocketTest, TimeOutRestartsWithEachKeepAliveAndSuspendedReplyComesOnResume) {
  DriveClock(true);
  SetDrivenTicks(1000);
  gSeen.suspend = true;
  AppleEvent event, reply;
  ASSERT_EQ(NewEvent('wait', "slow", 0, &event), noErr);

  // Nothing keeps the sender waiting: the time-out ends it.
  UInt32 start = TickCount();
  EXPECT_EQ(Send(&event, &reply, kAEWaitReply, 200), errAETimeout);
  EXPECT_GE(TickCount() - start, 200u);
  EXPECT_LT(TickCount() - start, 210u);
  ASSERT_TRUE(AEIsSuspended(&gSeen.event));
  // The sender left: resuming finds no one to answer and harms nothing.
  EXPECT_EQ(AEResumeTheCurrentEvent(&gSeen.event, &gSeen.reply, kAENoDispatch, nullptr), noErr);

  // A keep-alive every 150 ticks holds a 200-tick time-out for 1000 ticks;
  // then the resume sends the kept reply with its 'errn'.
  start = TickCount();
  UInt32 lastReset = 0;
  int resets = 0;
  gEachIdle = [&] {
    if (!AEIsSuspended(&gSeen.event)) return;
    UInt32 now = TickCount();
    if (lastReset == 0) lastReset = now;
    if (now - start >= 1000) {
      SInt16 errn = -128;
      AEPutParamPtr(&gSeen.reply, keyErrorNumber, typeSInt16, &errn, 2);
      AEResumeTheCurrentEvent(&gSeen.event, &gSeen.reply, kAENoDispatch, nullptr);
    } else if (now - lastReset >= 150) {
      lastReset = now;
      ++resets;
      AEResetTimer(&gSeen.reply);
    }
  };
  ASSERT_EQ(Send(&event, &reply, kAEWaitReply, 200), noErr) << AELastSendProblem();
  EXPECT_GE(TickCount() - start, 1000u);
  EXPECT_EQ(resets, 6);
  EXPECT_EQ(ErrorNumber(&reply), -128);
  AEDisposeDesc(&reply);
  AEDisposeDesc(&event);
}

TEST_F(AESocketTest, DamagedInputIsRefusedAndTheProgramGoesOn) {
  Bytes event;
  {
    AppleEvent e;
    ASSERT_EQ(NewEvent('echo', "x", 0, &e), noErr);
    Bytes flat;
    ASSERT_EQ(aewire::FlattenDesc(&e, &flat), noErr);
    AEDisposeDesc(&e);
    ASSERT_EQ(aewire::EncodeFrame(aewire::kFrameEvent, aewire::kFrameWantsReply, flat, &event), noErr);
  }
  Bytes reply;
  ASSERT_EQ(aewire::EncodeFrame(aewire::kFrameReply, 0, Bytes(event.begin() + 6, event.end()), &reply), noErr);
  Bytes damaged = event;
  damaged[6 + 4 + 1 + 3] = 0x7F;  // the event's first count, far too large
  Bytes twice = event;
  twice.insert(twice.end(), event.begin(), event.end());
  struct Case {
    const char* what;
    Bytes bytes;
    bool refusal;  // else just closed
  };
  const Case cases[] = {
      {"length beyond the limit", {0x01, 0x00, 0x00, 0x01, 1, 1}, true},
      {"unknown kind", {0, 0, 0, 2, 7, 0}, true},
      {"a reply nobody waits for", reply, true},
      {"count larger than its data", damaged, true},
      {"a second event on one connection", twice, true},
      {"cut short, then the sender leaves", Bytes(event.begin(), event.begin() + 9), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fd = Connect();
    ASSERT_EQ(send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), ssize_t(c.bytes.size()));
    if (!c.refusal) shutdown(fd, SHUT_WR);
    Bytes got = ServeUntilClosed(fd);
    close(fd);
    aewire::FrameReader r;
    r.Feed(got.data(), got.size());
    aewire::Frame f;
    if (!c.refusal) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(r.Next(&f), aewire::FrameReader::kFrameReady);
    EXPECT_EQ(f.kind, aewire::kFrameRefusal);
    OSErr code = 0;
    std::string text;
    ASSERT_TRUE(aewire::ReadRefusal(f.body, &code, &text));
    EXPECT_EQ(code, errAENotAEDesc);
  }

  // A peer that stops in the middle of a frame and stays blocks nobody.
  int stalled = Connect();
  ASSERT_EQ(send(stalled, event.data(), 10, MSG_NOSIGNAL), 10);
  AppleEvent e, r;
  ASSERT_EQ(NewEvent('echo', "still here", 0, &e), noErr);
  ASSERT_EQ(Send(&e, &r), noErr) << AELastSendProblem();
  EXPECT_EQ(TextParam(&r, keyDirectObject), "got still here");
  close(stalled);
  AEDisposeDesc(&e);
  AEDisposeDesc(&r);
}

TEST_F(AESocketTest, SenderThatStopsWritingStillGetsItsReply) {
  AppleEvent e;
  ASSERT_EQ(NewEvent('echo', "half", 0, &e), noErr);
  Bytes flat, frame;
  ASSERT_EQ(aewire::FlattenDesc(&e, &flat), noErr);
  AEDisposeDesc(&e);
  ASSERT_EQ(aewire::EncodeFrame(aewire::kFrameEvent, aewire::kFrameWantsReply, flat, &frame), noErr);
  int fd = Connect();
  ASSERT_EQ(send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
  shutdown(fd, SHUT_WR);
  Bytes got = ServeUntilClosed(fd);
  close(fd);
  aewire::FrameReader r;
  r.Feed(got.data(), got.size());
  aewire::Frame f;
  ASSERT_EQ(r.Next(&f), aewire::FrameReader::kFrameReady);
  ASSERT_EQ(f.kind, aewire::kFrameReply);
  AppleEvent reply;
  ASSERT_EQ(aewire::ReadFlattenedEvent(f.body.data(), f.body.size(), &reply), noErr);
  EXPECT_EQ(TextParam(&reply, keyDirectObject), "got half");
  AEDisposeDesc(&reply);
}

TEST_F(AESocketTest, SendsToNoOneEndWithProcNotFound) {
  AppleEvent event, reply;
  ASSERT_EQ(NewEvent('echo', "x", 0, &event), noErr);
  // A process that does not run, and one that runs but does not listen.
  EXPECT_EQ(AESendToProcessID(0x7FFFFFF0, &event, &reply, kAEWaitReply, 60, nullptr, nullptr), procNotFound);
  EXPECT_EQ(AESendToProcessID(getppid(), &event, &reply, kAEWaitReply, 60, nullptr, nullptr), procNotFound);
  EXPECT_FALSE(AELastSendProblem().empty());
  // By signature: no program of the suite has the Finder's.
  AEAddressDesc finder;
  OSType macs = 'MACS';
  ASSERT_EQ(AECreateDesc(typeApplSignature, &macs, 4, &finder), noErr);
  AppleEvent reveal;
  ASSERT_EQ(AECreateAppleEvent('FNDR', 'srev', &finder, kAutoGenerateReturnID, kAnyTransactionID, &reveal), noErr);
  EXPECT_EQ(AESend(&reveal, &reply, kAENoReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr),
            procNotFound);
  AEDisposeDesc(&finder);
  AEDisposeDesc(&reveal);
  AEDisposeDesc(&event);
}

// The folder must be a real folder of this user with mode 0700; else the
// program receives nothing and says so once.
TEST(AESocketFolder, UnsafeFolderMeansNoEventsSaidOnce) {
  struct Case {
    const char* what;
    std::function<void(const std::string& folder, const std::string& root)> spoil;
    bool rootOnly;
  };
  const Case cases[] = {
      {"mode 0755", [](const std::string& f, const std::string&) { mkdir(f.c_str(), 0755), chmod(f.c_str(), 0755); },
       false},
      {"a link to a good folder",
       [](const std::string& f, const std::string& root) {
         std::string real = root + "/elsewhere";
         mkdir(real.c_str(), 0700);
         symlink(real.c_str(), f.c_str());
       },
       false},
      {"another user's folder",
       [](const std::string& f, const std::string&) {
         mkdir(f.c_str(), 0700);
         chown(f.c_str(), 65534, 65534);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.rootOnly && !testsupport::IsRoot()) {
      std::printf("skipped \"%s\": needs root to give a folder away\n", c.what);
      continue;
    }
    testsupport::ScopedPlatformRoot root;
    root.MakeDir(kAESocketFolderPath);
    std::string folder = AESocketFolderPath(geteuid());
    c.spoil(folder, root.path());
    gLog.clear();
    AESetTransportLogSink(Capture);
    EXPECT_NE(AEStartSocketTransport(), noErr);
    EXPECT_FALSE(AEIsReceivingEvents());
    EXPECT_NE(AEStartSocketTransport(), noErr);
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_NE(gLog[0].find("receives no events"), std::string::npos) << gLog[0];
    AEStopSocketTransport();
  }
  AESetTransportLogSink(nullptr);
}

// A platform root deep enough that the socket's path does not fit a socket
// address: it is reached through the folder's descriptor, both ways.
TEST(AESocketFolder, LongPathIsReachedThroughTheFolder) {
  testsupport::ScopedPlatformRoot root;
  std::string deep = root.path();
  while (deep.size() < 150) deep += "/a-rather-long-folder-name";
  testsupport::MakeDirs(deep);
  setenv("HALVIK_ROOT", deep.c_str(), 1);
  ASSERT_GT(AESocketFolderPath(geteuid()).size(), sizeof(sockaddr_un::sun_path));
  ResetQueueAndLoop();
  ASSERT_EQ(AEStartSocketTransport(), noErr);
  ASSERT_EQ(AEInstallEventHandler('HvkT', typeWildCard, TestHandler, nullptr, false), noErr);
  gSeen = Seen{};
  AppleEvent event, reply;
  ASSERT_EQ(NewEvent('echo', "deep", 0, &event), noErr);
  ASSERT_EQ(AESendToProcessID(getpid(), &event, &reply, kAEWaitReply, 600, ServeWhileWaiting, nullptr), noErr)
      << AELastSendProblem();
  EXPECT_EQ(TextParam(&reply, keyDirectObject), "got deep");
  AEDisposeDesc(&event);
  AEDisposeDesc(&reply);
  AEStopSocketTransport();
  AERemoveEventHandler('HvkT', typeWildCard, nullptr, false);
  struct stat st;
  EXPECT_NE(lstat((AESocketFolderPath(geteuid()) + "/" + std::to_string(getpid())).c_str(), &st), 0);
}

}  // namespace
