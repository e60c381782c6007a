// Terminal control on a pseudo-terminal: the size rules, raw mode taken and
// the old modes and screen given back, and a crash that still restores them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/ui/terminal/TerminalControl.h"

namespace {

using terminal::TerminalSize;

struct Pty {
  int master = -1, slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  void Resize(int cols, int rows) {
    struct winsize ws = {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(slave, TIOCSWINSZ, &ws);
  }
  std::string Drain() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
  }
};

TEST(TerminalControl, SizeRules) {
  const struct { int cols, rows, wantCols, wantRows; bool tooSmall; } cases[] = {
      {0, 0, 80, 24, false},  {120, 40, 120, 40, false}, {39, 40, 39, 40, true},  {40, 11, 40, 11, true},
      {40, 12, 40, 12, false}, {60000, 60000, terminal::kMaxColumns, terminal::kMaxRows, false},
  };
  for (const auto& c : cases) {
    const TerminalSize size = terminal::SaneSize(c.cols, c.rows);
    EXPECT_EQ(size.columns, c.wantCols) << c.cols << "x" << c.rows;
    EXPECT_EQ(size.rows, c.wantRows) << c.cols << "x" << c.rows;
    EXPECT_EQ(size.TooSmall(), c.tooSmall) << c.cols << "x" << c.rows;
  }
  // Pixel coordinates of the largest screen stay within SInt16.
  EXPECT_LE(terminal::kMaxColumns * 8, 32767);
  EXPECT_LE(terminal::kMaxRows * 16, 32767);
  EXPECT_EQ(terminal::QuerySize(-1).columns, 80);
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  pty.Resize(132, 50);
  EXPECT_EQ(terminal::QuerySize(pty.slave).columns, 132);
  EXPECT_EQ(terminal::QuerySize(pty.slave).rows, 50);
}

// Hover needs the terminal to report motion with no button held (1003),
// not only drags (1002); each mode the session turns on, leaving turns off.
TEST(TerminalControl, EnterTurnsOnMotionReportsAndLeaveTurnsThemOff) {
  const char* const modes[] = {"1002", "1003", "1006", "1004", "2004"};
  for (const char* mode : modes) {
    const std::string prefix = std::string("\x1b[?") + mode;
    EXPECT_NE(terminal::EnterSequence().find(prefix + "h"), std::string::npos) << mode;
    EXPECT_EQ(terminal::EnterSequence().find(prefix + "l"), std::string::npos) << mode;
    EXPECT_NE(terminal::LeaveSequence().find(prefix + "l"), std::string::npos) << mode;
  }
}

TEST(TerminalControl, EnterTakesRawModeAndLeaveGivesItBack) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  struct termios before;
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    terminal::TerminalSession session;
    EXPECT_FALSE(session.Enter(-1, -1));
    ASSERT_TRUE(session.Enter(pty.slave, pty.slave));
    terminal::TerminalSession second;
    EXPECT_FALSE(second.Enter(pty.slave, pty.slave));  // one holder at a time
    struct termios raw;
    ASSERT_EQ(tcgetattr(pty.slave, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(pty.Drain(), terminal::EnterSequence());
    // A window change reaches the loop through the flags and the wake descriptor.
    raise(SIGWINCH);
    EXPECT_EQ(terminal::TerminalSession::TakeSignals() & terminal::kSignalResize, unsigned(terminal::kSignalResize));
    EXPECT_EQ(terminal::TerminalSession::TakeSignals(), 0u);
  }  // the destructor leaves
  struct termios after;
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(pty.Drain(), terminal::LeaveSequence());
}

TEST(TerminalControl, RestoredOnSignals) {
  // Each signal in a child that holds the terminal: the modes come back
  // and the screen is left. A quit signal asks once and ends on the second.
  for (int sig : {SIGSEGV, SIGABRT, SIGTERM}) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      terminal::TerminalSession session;
      if (!session.Enter(pty.slave, pty.slave)) _exit(3);
      raise(sig);
      if (sig == SIGTERM) {
        if (!(terminal::TerminalSession::TakeSignals() & terminal::kSignalQuit)) _exit(4);
        raise(sig);
      }
      _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << sig << " status " << status;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), sig);
    }
    struct termios after;
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_TRUE(after.c_lflag & ICANON) << sig;
    EXPECT_TRUE(after.c_lflag & ECHO) << sig;
    const std::string out = pty.Drain();
    EXPECT_EQ(out, terminal::EnterSequence() + terminal::LeaveSequence()) << sig;
  }
}

}  // namespace
