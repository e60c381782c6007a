// The socket transport in one process: this process listens and sends to
// its own socket, serving the receiving end from the sender's idle function.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

using WireBytes = std::vector<UInt8>;

std::vector<std::string> gCaptured;
void Capture(const std::string& line) { gCaptured.push_back(line); }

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

SInt32 ReplyErrorNumber(const AppleEvent* reply) {
  SInt32 v = 0;
  if (AEGetParamPtr(reply, keyErrorNumber, typeSInt32, nullptr, &v, 4, nullptr) != noErr) return 0;
  return v;
}

class AESocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetQueueAndLoop();
    gCaptured.clear();
    gSeen = Seen{};
    gEachIdle = nullptr;
    AESetTransportLogSink(Capture);
    ASSERT_EQ(AEStartSocketTransport(), noErr) << (gCaptured.empty() ? "" : gCaptured.back());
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
  WireBytes ServeUntilClosed(int fd) {
    WireBytes got;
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
  EXPECT_EQ(ReplyErrorNumber(&reply), -1728);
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
  EXPECT_EQ(ReplyErrorNumber(&reply), -128);
  AEDisposeDesc(&reply);
  AEDisposeDesc(&event);
}

TEST_F(AESocketTest, DamagedInputIsRefusedAndTheProgramGoesOn) {
  WireBytes event;
  {
    AppleEvent e;
    ASSERT_EQ(NewEvent('echo', "x", 0, &e), noErr);
    WireBytes flat;
    ASSERT_EQ(aewire::FlattenDesc(&e, &flat), noErr);
    AEDisposeDesc(&e);
    ASSERT_EQ(aewire::EncodeFrame(aewire::kFrameEvent, aewire::kFrameWantsReply, flat, &event), noErr);
  }
  WireBytes reply;
  ASSERT_EQ(aewire::EncodeFrame(aewire::kFrameReply, 0, WireBytes(event.begin() + 6, event.end()), &reply), noErr);
  WireBytes damaged = event;
  damaged[6 + 4 + 1 + 3] = 0x7F;  // the event's first count, far too large
  WireBytes twice = event;
  twice.insert(twice.end(), event.begin(), event.end());
  struct Case {
    const char* what;
    WireBytes bytes;
    bool refusal;  // else just closed
  };
  const Case cases[] = {
      {"length beyond the limit", {0x01, 0x00, 0x00, 0x01, 1, 1}, true},
      {"unknown kind", {0, 0, 0, 2, 7, 0}, true},
      {"a reply nobody waits for", reply, true},
      {"count larger than its data", damaged, true},
      {"a second event on one connection", twice, true},
      {"cut short, then the sender leaves", WireBytes(event.begin(), event.begin() + 9), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fd = Connect();
    ASSERT_EQ(send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), ssize_t(c.bytes.size()));
    if (!c.refusal) shutdown(fd, SHUT_WR);
    WireBytes got = ServeUntilClosed(fd);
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

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AE_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define AE_TEST_ASAN 1
#endif
#ifdef AE_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

// What this process holds, in bytes: its resident memory, or under the
// address sanitizer (which keeps freed blocks in quarantine, resident but
// no longer the program's) the heap blocks still allocated.
size_t Resident() {
#ifdef AE_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long size = 0, resident = 0;
  if (f != nullptr) {
    if (std::fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
#endif
}

// The first bytes a raw client gets, serving this process's socket while it
// waits (at most `rounds` short waits); none when the connection ends first.
WireBytes FirstAnswer(int fd, int rounds) {
  WireBytes got;
  UInt8 buf[256];
  for (int k = 0; k < rounds && got.empty(); ++k) {
    AEServeSocket(1);
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0) break;
    if (n > 0) got.assign(buf, buf + n);
  }
  return got;
}

// The refusal a raw client got, or 0 when none came.
OSErr RefusalCode(const WireBytes& got, std::string* text = nullptr) {
  aewire::FrameReader r;
  r.Feed(got.data(), got.size());
  aewire::Frame f;
  OSErr code = 0;
  std::string said;
  if (r.Next(&f) != aewire::FrameReader::kFrameReady || f.kind != aewire::kFrameRefusal ||
      !aewire::ReadRefusal(f.body, &code, &said))
    return 0;
  if (text) *text = said;
  return code;
}

// One message has a size limit, and what the receiver holds for unfinished
// ones, all senders together, has one too: a sender past either gets a
// refusal and its connection closed, and the program goes on.
TEST_F(AESocketTest, UnfinishedEventsAreBoundedAndSendersPastTheLimitAreRefused) {
  // An event announced past the limit is refused as soon as its header came.
  {
    WireBytes header(6);
    const UInt32 length = aewire::kMaxEventLength + 1;
    header = {UInt8(length >> 24), UInt8(length >> 16), UInt8(length >> 8), UInt8(length), aewire::kFrameEvent, 1};
    int fd = Connect();
    ASSERT_EQ(send(fd, header.data(), header.size(), MSG_NOSIGNAL), 6);
    std::string text;
    EXPECT_EQ(RefusalCode(ServeUntilClosed(fd), &text), errAENotAEDesc);
    EXPECT_NE(text.find("too large"), std::string::npos) << text;
    close(fd);
  }

  // Twenty senders each stop 3.5 MiB into an event of nearly 4 MiB.
  const size_t before = Resident();
  const size_t part = (7u << 20) / 2;
  const UInt32 length = aewire::kMaxEventLength - 16;
  WireBytes partial(part, 0);
  partial[0] = UInt8(length >> 24), partial[1] = UInt8(length >> 16), partial[2] = UInt8(length >> 8);
  partial[3] = UInt8(length), partial[4] = aewire::kFrameEvent, partial[5] = 1;
  std::vector<int> senders;
  int cut = 0;
  size_t most = 0;
  for (int i = 0; i < 20; ++i) {
    int fd = Connect();
    fcntl(fd, F_SETFL, O_NONBLOCK);
    senders.push_back(fd);
    for (size_t at = 0; at < partial.size();) {
      ssize_t n = send(fd, partial.data() + at, partial.size() - at, MSG_NOSIGNAL);
      if (n > 0) {
        at += size_t(n);
      } else if (n < 0 && errno == EAGAIN) {
        AEServeSocket(1);
      } else {
        ++cut;  // refused and closed
        break;
      }
    }
    for (int k = 0; k < 20; ++k) AEServeSocket(1);
    most = std::max(most, Resident());
  }
  EXPECT_LT(most - before, size_t(32) << 20) << "held for unfinished events";
  int refused = 0;
  for (int fd : senders) {
    std::string text;
    if (RefusalCode(FirstAnswer(fd, 50), &text) == memFullErr) {
      ++refused;
      EXPECT_NE(text.find("unfinished"), std::string::npos) << text;
    }
    close(fd);
  }
  EXPECT_GE(refused, 14) << cut << " cut while sending";
  EXPECT_LE(refused, 17);
  for (int k = 0; k < 20; ++k) AEServeSocket(1);

  // Forty connections that send nothing yet: those past the limit are refused.
  std::vector<int> idle;
  for (int i = 0; i < 40; ++i) {
    idle.push_back(Connect());
    AEServeSocket(0);
  }
  refused = 0;
  for (int fd : idle)
    if (RefusalCode(FirstAnswer(fd, 5)) == memFullErr) ++refused;
  EXPECT_EQ(refused, 8);
  for (int fd : idle) close(fd);
  for (int k = 0; k < 20; ++k) AEServeSocket(1);

  // The program goes on.
  AppleEvent e, r;
  ASSERT_EQ(NewEvent('echo', "after", 0, &e), noErr);
  ASSERT_EQ(Send(&e, &r), noErr) << AELastSendProblem();
  EXPECT_EQ(TextParam(&r, keyDirectObject), "got after");
  AEDisposeDesc(&e);
  AEDisposeDesc(&r);
}

TEST_F(AESocketTest, SenderThatStopsWritingStillGetsItsReply) {
  AppleEvent e;
  ASSERT_EQ(NewEvent('echo', "half", 0, &e), noErr);
  WireBytes flat, frame;
  ASSERT_EQ(aewire::FlattenDesc(&e, &flat), noErr);
  AEDisposeDesc(&e);
  ASSERT_EQ(aewire::EncodeFrame(aewire::kFrameEvent, aewire::kFrameWantsReply, flat, &frame), noErr);
  int fd = Connect();
  ASSERT_EQ(send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
  shutdown(fd, SHUT_WR);
  WireBytes got = ServeUntilClosed(fd);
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

// Starts listening, sends 'echo' with the text to this process and stops:
// the reply's text, or what went wrong.
std::string EchoThroughOwnSocket(const std::string& text) {
  ResetQueueAndLoop();
  gCaptured.clear();
  AESetTransportLogSink(Capture);
  std::string answer;
  if (AEStartSocketTransport() != noErr) {
    answer = "not listening: " + (gCaptured.empty() ? std::string() : gCaptured.back());
  } else {
    AEInstallEventHandler('HvkT', typeWildCard, TestHandler, nullptr, false);
    gSeen = Seen{};
    AppleEvent event, reply;
    AEInitializeDesc(&reply);
    NewEvent('echo', text, 0, &event);
    if (AESendToProcessID(getpid(), &event, &reply, kAEWaitReply, 600, ServeWhileWaiting, nullptr) == noErr)
      answer = TextParam(&reply, keyDirectObject);
    else
      answer = "not sent: " + AELastSendProblem();
    AEDisposeDesc(&event);
    AEDisposeDesc(&reply);
    AEStopSocketTransport();
    AERemoveEventHandler('HvkT', typeWildCard, nullptr, false);
  }
  AESetTransportLogSink(nullptr);
  return answer;
}

// Both folders must be real folders of this user with mode 0700, and a
// missing runtime folder is made only where nobody else could have made it;
// else the program receives nothing and says why, once.
TEST(AESocketFolder, UnsafeFolderMeansNoEventsSaidOnce) {
  using Spoil = std::function<void(const std::string& runtime, const std::string& sockets, const std::string& root)>;
  struct Case {
    const char* what;
    Spoil spoil;
    const char* said;
    bool rootOnly;
  };
  auto good = [](const std::string& f) { mkdir(f.c_str(), 0700), chmod(f.c_str(), 0700); };
  const Case cases[] = {
      {"socket folder of mode 0755",
       [&](const std::string& r, const std::string& f, const std::string&) {
         good(r);
         mkdir(f.c_str(), 0755), chmod(f.c_str(), 0755);
       },
       "has mode 0755, not 0700", false},
      {"runtime folder of mode 0711",
       [](const std::string& r, const std::string&, const std::string&) { mkdir(r.c_str(), 0711), chmod(r.c_str(), 0711); },
       "has mode 0711, not 0700", false},
      {"socket folder a link to a good folder",
       [&](const std::string& r, const std::string& f, const std::string& root) {
         good(r);
         good(root + "/elsewhere");
         symlink((root + "/elsewhere").c_str(), f.c_str());
       },
       "is not a folder", false},
      {"runtime folder a link to a good folder",
       [&](const std::string& r, const std::string&, const std::string& root) {
         good(root + "/elsewhere");
         symlink((root + "/elsewhere").c_str(), r.c_str());
       },
       "is not a folder", false},
      {"runtime folder missing in a folder open to all",
       [](const std::string& r, const std::string&, const std::string&) {
         std::string parent = r.substr(0, r.find_last_of('/'));
         chmod(parent.c_str(), 01777);
       },
       "does not exist", false},
      {"another user's socket folder",
       [&](const std::string& r, const std::string& f, const std::string&) {
         good(r);
         good(f);
         chown(f.c_str(), 65534, 65534);
       },
       "belongs to user 65534", true},
      {"another user's runtime folder",
       [&](const std::string& r, const std::string&, const std::string&) {
         good(r);
         chown(r.c_str(), 65534, 65534);
       },
       "belongs to user 65534", true},
      {"runtime folder missing in another user's folder",
       [](const std::string& r, const std::string&, const std::string&) {
         std::string parent = r.substr(0, r.find_last_of('/'));
         chown(parent.c_str(), 65534, 65534);
       },
       "does not exist", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.rootOnly && !testsupport::IsRoot()) {
      std::printf("skipped \"%s\": needs root to give a folder away\n", c.what);
      continue;
    }
    testsupport::ScopedPlatformRoot root;
    root.MakeDir(kUserRuntimeParentPath);
    c.spoil(UserRuntimeFolderPath(geteuid()), AESocketFolderPath(geteuid()), root.path());
    gCaptured.clear();
    AESetTransportLogSink(Capture);
    EXPECT_NE(AEStartSocketTransport(), noErr);
    EXPECT_FALSE(AEIsReceivingEvents());
    EXPECT_NE(AEStartSocketTransport(), noErr);
    ASSERT_EQ(gCaptured.size(), 1u);
    EXPECT_NE(gCaptured[0].find("receives no events"), std::string::npos) << gCaptured[0];
    EXPECT_NE(gCaptured[0].find(c.said), std::string::npos) << gCaptured[0];
    AEStopSocketTransport();
  }
  AESetTransportLogSink(nullptr);
}

// The child's half of the test below, run as nobody: it listens in its own
// runtime folder and can make no folder where root's sockets live.
TEST(AESocketFolderAsNobody, TakesNoOtherUsersFolder) {
  if (std::getenv("AE_NOBODY_CHILD") == nullptr) GTEST_SKIP() << "only run by AESocketFolder.AnotherUser...";
  ASSERT_NE(geteuid(), 0u);
  ResetQueueAndLoop();
  ASSERT_EQ(AEStartSocketTransport(), noErr);
  std::string theirs = AESocketFolderPath(0);
  for (size_t slash = theirs.find('/', 1);; slash = theirs.find('/', slash + 1)) {
    mkdir(theirs.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
  struct stat st;
  EXPECT_NE(lstat(theirs.c_str(), &st), 0) << theirs << " made by user " << geteuid();
  EXPECT_NE(lstat(UserRuntimeFolderPath(0).c_str(), &st) == 0 ? st.st_uid : 0, geteuid());
  AEStopSocketTransport();
}

// Runs one of this program's tests as nobody (uid 65534) under the platform
// root, from a copy of the program in `dir` that nobody may run.
testsupport::RunResult RunAsNobody(const testsupport::ScopedPlatformRoot& root, const testsupport::TempDir& dir,
                                   const std::string& test) {
  std::string self = dir / "client";
  testsupport::WriteFile(self, testsupport::ReadFile("/proc/self/exe"));
  chmod(self.c_str(), 0755);
  testsupport::RunResult r = testsupport::Run(
      {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", self, "--gtest_filter=" + test}, "",
      {{"HALVIK_ROOT", root.path()}, {"AE_NOBODY_CHILD", "1"}, {"HOME", dir.path()}});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  return r;
}

// Another user who runs first cannot keep root's programs from receiving.
TEST(AESocketFolder, AnotherUserCannotTakeTheFolderFirst) {
  if (!testsupport::IsRoot() || !testsupport::HaveProgram("setpriv")) GTEST_SKIP() << "needs root and setpriv";
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("ae-nobody");
  ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  // Nobody's runtime folder, as log-in makes it.
  std::string runtime = root.MakeDir(std::string(kUserRuntimeParentPath) + "/65534");
  for (std::string p = runtime; p.size() > root.path().size(); p = p.substr(0, p.find_last_of('/')))
    chmod(p.c_str(), 0755);
  ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);

  testsupport::RunResult r = RunAsNobody(root, dir, "AESocketFolderAsNobody.TakesNoOtherUsersFolder");
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;

  // Root's program listens and gets its events.
  EXPECT_EQ(EchoThroughOwnSocket("mine"), "got mine");
}

// The child's half of the test below, run as nobody: its events through
// its own socket.
TEST(AESocketFolderAsNobody, EchoesThroughItsOwnSocket) {
  if (std::getenv("AE_NOBODY_CHILD") == nullptr) GTEST_SKIP() << "only run by AESocketFolder.AUserWithout...";
  ASSERT_NE(geteuid(), 0u);
  std::printf("answer: %s\n", EchoThroughOwnSocket("late").c_str());
}

// A user without a runtime folder (no log-in made one, and run/user is
// root's) still gets events, through a folder of the user's own in the
// sticky temporary folder; one that another user made first is refused.
TEST(AESocketFolder, AUserWithoutARuntimeFolderListensInTheTemporaryFolder) {
  if (!testsupport::IsRoot() || !testsupport::HaveProgram("setpriv")) GTEST_SKIP() << "needs root and setpriv";
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("ae-nobody");
  ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  for (const std::string& p : {root.MakeDir("/run"), root.MakeDir(kUserRuntimeParentPath)}) chmod(p.c_str(), 0755);
  const std::string tmp = root.MakeDir(kAETemporaryParentPath);
  ASSERT_EQ(chmod(tmp.c_str(), 01777), 0);
  auto asNobody = [&] {
    testsupport::RunResult r = RunAsNobody(root, dir, "AESocketFolderAsNobody.EchoesThroughItsOwnSocket");
    size_t at = r.out.find("answer: ");
    return at == std::string::npos ? r.out : r.out.substr(at + 8, r.out.find('\n', at) - at - 8);
  };
  const std::string standIn = AETemporarySocketFolderPath(65534);
  // Made first by root: not nobody's, so not used.
  ASSERT_EQ(mkdir(standIn.c_str(), 0700), 0);
  std::string refused = asNobody();
  EXPECT_NE(refused.find("not listening"), std::string::npos) << refused;
  EXPECT_NE(refused.find("belongs to user 0"), std::string::npos) << refused;
  ASSERT_EQ(rmdir(standIn.c_str()), 0);

  EXPECT_EQ(asNobody(), "got late");
  struct stat st;
  ASSERT_EQ(lstat(standIn.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_NE(lstat(UserRuntimeFolderPath(65534).c_str(), &st), 0);
}

// A socket left by a program that ended without removing it (a crash) is
// removed by the next program that listens; live ones stay.
TEST(AESocketFolder, StaleSocketsAreRemovedBeforeListening) {
  testsupport::ScopedPlatformRoot root;
  ResetQueueAndLoop();
  // A program that listens and is killed.
  pid_t gone = fork();
  if (gone == 0) {
    if (AEStartSocketTransport() != noErr) _exit(1);
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(gone, &status, 0), gone);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::string folder = AESocketFolderPath(geteuid());
  std::string stale = folder + "/" + std::to_string(gone);
  struct stat st;
  ASSERT_EQ(lstat(stale.c_str(), &st), 0);
  ASSERT_TRUE(S_ISSOCK(st.st_mode));
  // One that still runs (this test's parent stands in for it), and a file
  // with a number that is no socket.
  std::string live = folder + "/" + std::to_string(getppid());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, live.c_str(), sizeof a.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  testsupport::WriteFile(folder + "/999999999", "not a socket");

  ASSERT_EQ(AEStartSocketTransport(), noErr);
  EXPECT_NE(lstat(stale.c_str(), &st), 0);
  EXPECT_EQ(lstat(live.c_str(), &st), 0);
  EXPECT_EQ(lstat((folder + "/999999999").c_str(), &st), 0);
  EXPECT_EQ(lstat(AEListeningSocketPath().c_str(), &st), 0);
  AEStopSocketTransport();
  close(fd);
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
  EXPECT_EQ(EchoThroughOwnSocket("deep"), "got deep");
  struct stat st;
  EXPECT_NE(lstat((AESocketFolderPath(geteuid()) + "/" + std::to_string(getpid())).c_str(), &st), 0);
}

}  // namespace
