// A program in a pseudo-terminal for the terminal tests: started with the
// pty as its controlling terminal at a given size and terminal type (TERM)
// (and, when asked, as its standard error too), fed bytes, its output read
// through the test VT parser.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/terminal/tests/VtScreen.h"

namespace ptytest {

class PtyProgram {
 public:
  explicit PtyProgram(const char* program, int columns = 80, int rows = 24, const char* term = "xterm-256color",
                      bool standardErrorToo = false)
      : screen(columns, rows) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const std::string slaveName = ptsname(master);
    struct winsize ws = {};
    ws.ws_col = (unsigned short)columns;
    ws.ws_row = (unsigned short)rows;
    pid = fork();
    if (pid == 0) {
      setsid();
      close(master);  // only the test holds the master: closing it hangs the terminal up
      const int slave = open(slaveName.c_str(), O_RDWR);
      ioctl(slave, TIOCSCTTY, 0);
      ioctl(slave, TIOCSWINSZ, &ws);
      dup2(slave, 0);
      dup2(slave, 1);
      if (standardErrorToo) dup2(slave, 2);
      setenv("TERM", term, 1);
      execl(program, program, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyProgram() {
    if (pid > 0 && !exited) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }
  void Send(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Reads until `done` holds or ten seconds pass.
  bool ReadUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      struct pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[8192];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return done();
      output.append(buffer, size_t(n));
      screen.Feed(std::string(buffer, size_t(n)));
      if (tap) tap(std::string(buffer, size_t(n)));
    }
    return true;
  }
  // A new size for the terminal: the program gets SIGWINCH.
  void Resize(int columns, int rows) {
    struct winsize ws = {};
    ws.ws_col = (unsigned short)columns;
    ws.ws_row = (unsigned short)rows;
    ioctl(master, TIOCSWINSZ, &ws);
  }
  bool Shows(int row, const std::string& text) const { return screen.Row(row).find(text) != std::string::npos; }
  int Wait() {
    int status = -1;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) ReadUntil([] { return true; }), usleep(50000);
    exited = true;
    ReadUntil([] { return false; });  // the rest, up to the closed end
    return status;
  }

  int master = -1;
  pid_t pid = -1;
  bool exited = false;
  std::string output;
  vt::Screen screen;
  std::function<void(const std::string&)> tap;  // every chunk read, as read
};

}  // namespace ptytest
