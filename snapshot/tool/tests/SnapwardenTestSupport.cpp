/*
 * Runs the Snapwarden tool inside the test process and supplies what surrounds such a run: an
 * installed suite, a captured standard stream and a driven clock. A capture puts a pipe in place
 * of the descriptor when constructed and restores it on the first request for text, or at
 * destruction if none came. Later requests return the stored text.
 */
#include "snapshot/tool/tests/SnapwardenTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "platform/toolbox/Clock.h"
#include "snapshot/SnapwardenTool.h"

namespace toolltest {

bool InstallSuite(const std::string& root) {
  testsupport::RunResult r = testsupport::Run({"bash", kInstallScript, HALVIK_BINARY_DIR, root});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.exitCode == 0;
}

Capture::Capture(int fd) : fFd(fd), fSaved(-1), fRead(-1), fDone(false) {
  std::fflush(fd == 1 ? stdout : stderr);
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK) != 0) {
    fDone = true;
    return;
  }
  fRead = fds[0];
  fSaved = ::dup(fd);
  ::dup2(fds[1], fd);
  ::close(fds[1]);
}

Capture::~Capture() { Text(); }

std::string Capture::Text() {
  if (fDone) return fText;
  fDone = true;
  // Text still held by stdio must reach the pipe before the descriptor is restored, or it would
  // come out on the real stream.
  std::fflush(fFd == 1 ? stdout : stderr);
  ::dup2(fSaved, fFd);
  ::close(fSaved);
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fRead, buffer, sizeof buffer);
    if (got <= 0) break;
    fText.append(buffer, size_t(got));
  }
  ::close(fRead);
  return fText;
}

int RunTool(const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  return SnapwardenMain(int(copy.size()), argv.data());
}

DrivenClock::DrivenClock() {
  DriveClock(true);
  SetDrivenDateTime(UnixToMacLocalTime(SInt64(std::time(nullptr))));
}
DrivenClock::~DrivenClock() { DriveClock(false); }
long DrivenClock::Now() const { return SnapwardenNow(); }

}  // namespace toolltest
