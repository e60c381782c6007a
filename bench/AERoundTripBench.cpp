// The Apple-event round trip between two programs of the suite: a sender
// sends 'HvkT' 'echo' with a short text and waits for the reply of a
// receiver that serves its events from WaitNextEvent, as the applications
// do. Printed as ratios against plain Unix-socket round trips of the same
// sizes measured in the same run:
// - connect per message: connect, send the request, read the reply, close
//   (the shape of the suite's exchange: one connection per event);
// - one open connection: request and reply on a connection kept open.
// The event goes by signature (the process registry looked up) and by
// process number; above 1 is faster than the reference.
//
//   bench_AERoundTripBench [--count N]
//
// The receiver runs in a child process under a private platform root in
// $TMPDIR.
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
#include <filesystem>
#include <string>
#include <vector>

#include "platform/events/AESocketFolder.h"
#include "platform/events/AESocketTransport.h"
#include "platform/events/AEWire.h"
#include "platform/events/AppleEvents.h"
#include "platform/events/Events.h"
#include "platform/system/ProcessManager.h"

#include "bench/BenchSupport.h"

namespace {

using bench::Die;
using bench::Seconds;

constexpr OSType kSignature = 'HvkR';
const std::string kText = "a short text of the size of a property";

bool gQuit = false;

OSErr Echo(const AppleEvent* event, AppleEvent* reply, SRefCon) {
  char text[256] = {};
  Size n = 0;
  AEGetParamPtr(event, keyDirectObject, typeText, nullptr, text, sizeof text - 1, &n);
  if (reply->descriptorType != typeNull) AEPutParamPtr(reply, keyDirectObject, typeText, text, n);
  return noErr;
}

OSErr Quit(const AppleEvent*, AppleEvent*, SRefCon) {
  gQuit = true;
  return noErr;
}

[[noreturn]] void Receive() {
  if (RegisterCurrentProcess(kSignature, 'APPL', "Bench Receiver") != noErr) _exit(2);
  AEInstallEventHandler('HvkT', 'echo', Echo, nullptr, false);
  AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, Quit, nullptr, false);
  if (AEStartSocketTransport() != noErr) _exit(3);
  while (!gQuit) {
    EventRecord e;
    if (WaitNextEvent(highLevelEventMask, &e, 60, nullptr) && e.what == kHighLevelEvent) AEProcessAppleEvent(&e);
  }
  UnregisterCurrentProcess();
  AEStopSocketTransport();
  _exit(0);
}

OSErr SendOne(const AEAddressDesc& target, AEEventClass cls, AEEventID id, bool wait) {
  AppleEvent event, reply;
  OSErr err = AECreateAppleEvent(cls, id, &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
  if (err != noErr) return err;
  AEPutParamPtr(&event, keyDirectObject, typeText, kText.data(), Size(kText.size()));
  err = AESend(&event, &reply, wait ? kAEWaitReply : kAENoReply, kAENormalPriority, 600, nullptr, nullptr);
  if (err == noErr && wait) {
    char text[256] = {};
    Size n = 0;
    if (AEGetParamPtr(&reply, keyDirectObject, typeText, nullptr, text, sizeof text - 1, &n) != noErr ||
        std::string(text, size_t(n)) != kText)
      err = errAEReplyNotValid;
  }
  AEDisposeDesc(&reply);
  AEDisposeDesc(&event);
  return err;
}

void Events(const AEAddressDesc& target, int count) {
  for (int i = 0; i < count; ++i)
    if (OSErr err = SendOne(target, 'HvkT', 'echo', true); err != noErr)
      Die("event " + std::to_string(i) + " failed: " + std::to_string(err) + " " + AELastSendProblem());
}

// The plain references: a child that answers each request with a reply of
// the same size, on connections it accepts one at a time.
struct PlainServer {
  std::string path;
  pid_t pid = -1;
  size_t replySize = 0;

  PlainServer(const std::string& at, size_t requestSize, size_t reply) : path(at), replySize(reply) {
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = Address();
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0)
      Die("no plain socket at " + path);
    pid = ::fork();
    if (pid == 0) {
      std::string request(requestSize, 0), answer(replySize, 'r');
      for (;;) {
        int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        while (::recv(c, request.data(), request.size(), MSG_WAITALL) == ssize_t(request.size()))
          if (::send(c, answer.data(), answer.size(), MSG_NOSIGNAL) != ssize_t(answer.size())) break;
        ::close(c);
      }
    }
    ::close(listener);
  }
  ~PlainServer() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  sockaddr_un Address() const {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    return a;
  }
  int Connect() const {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a = Address();
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Die("plain connect failed");
    return fd;
  }
  void Exchange(int fd, const std::string& request, std::string& reply) const {
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()) ||
        ::recv(fd, reply.data(), reply.size(), MSG_WAITALL) != ssize_t(reply.size()))
      Die("plain exchange failed");
  }
};

}  // namespace

int main(int argc, char** argv) {
  int count = 2000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc)
      count = std::max(1, std::atoi(argv[++i]));
    else
      Die("usage: bench_AERoundTripBench [--count N]");
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/ae-bench-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) Die("no temporary folder");
  ::setenv("HALVIK_ROOT", dir.c_str(), 1);

  const pid_t receiver = ::fork();
  if (receiver == 0) Receive();
  AEUseSocketTransport();
  const std::string socketPath = AESocketFolderPath(geteuid()) + "/" + std::to_string(receiver);
  struct stat st;  // the receiver registers before it listens
  for (int i = 0; ::stat(socketPath.c_str(), &st) != 0; ++i) {
    if (i > 500) Die("the receiver does not listen");
    ::usleep(10000);
  }

  AEAddressDesc bySignature, byNumber;
  OSType signature = kSignature;
  SInt32 pid = receiver;
  AECreateDesc(typeApplSignature, &signature, 4, &bySignature);
  AECreateDesc(typeKernelProcessID, &pid, 4, &byNumber);

  // The sizes of the event's frame and of its reply's, for the references.
  std::vector<UInt8> flat;
  size_t requestSize = 0, replySize = 0;
  {
    AppleEvent event;
    AECreateAppleEvent('HvkT', 'echo', &bySignature, kAutoGenerateReturnID, kAnyTransactionID, &event);
    AEPutParamPtr(&event, keyDirectObject, typeText, kText.data(), Size(kText.size()));
    SInt32 timo = 600;
    AEPutAttributePtr(&event, keyTimeoutAttr, typeSInt32, &timo, 4);
    if (aewire::FlattenDesc(&event, &flat) != noErr) Die("cannot flatten the event");
    requestSize = flat.size() + aewire::kFrameHeaderLength;
    AEDisposeDesc(&event);
    replySize = requestSize;  // the reply echoes the text: about as large
  }

  Events(bySignature, 50);  // warm up
  PlainServer plain(dir + "/plain", requestSize, replySize);
  const std::string request(requestSize, 'q');
  std::string reply(replySize, 0);

  double signatureTime = 1e30, numberTime = 1e30, connectTime = 1e30, openTime = 1e30;
  for (int run = 0; run < 5; ++run) {
    signatureTime = std::min(signatureTime, Seconds([&] { Events(bySignature, count); }));
    numberTime = std::min(numberTime, Seconds([&] { Events(byNumber, count); }));
    connectTime = std::min(connectTime, Seconds([&] {
                            for (int i = 0; i < count; ++i) {
                              int fd = plain.Connect();
                              plain.Exchange(fd, request, reply);
                              ::close(fd);
                            }
                          }));
    openTime = std::min(openTime, Seconds([&] {
                         int fd = plain.Connect();
                         for (int i = 0; i < count; ++i) plain.Exchange(fd, request, reply);
                         ::close(fd);
                       }));
  }
  SendOne(byNumber, kCoreEventClass, kAEQuitApplication, false);
  ::waitpid(receiver, nullptr, 0);
  AEDisposeDesc(&bySignature);
  AEDisposeDesc(&byNumber);

  auto us = [&](double seconds) { return seconds / count * 1e6; };
  std::printf("%d round trips of a %zu-byte event and its reply, best of 5 runs\n", count, requestSize);
  std::printf("Apple event by signature:        %8.1f us each\n", us(signatureTime));
  std::printf("Apple event by process number:   %8.1f us each\n", us(numberTime));
  std::printf("plain socket, connect per message: %6.1f us each\n", us(connectTime));
  std::printf("plain socket, one open connection: %6.1f us each\n", us(openTime));
  std::printf("speed by signature vs connect per message %.2f, vs open connection %.2f\n",
              connectTime / signatureTime, openTime / signatureTime);
  std::printf("speed by process number vs connect per message %.2f; by signature vs by number %.2f\n",
              connectTime / numberTime, numberTime / signatureTime);
  std::error_code error;
  std::filesystem::remove_all(dir, error);
  return 0;
}
