// The front end in a pseudo-terminal: a program shows its menu bar and
// window, takes typed keys and a click, and gives the terminal back when
// Command-Q or SIGTERM ends it.
#include <gtest/gtest.h>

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

#include "platform/ui/terminal/TerminalControl.h"
#include "platform/ui/terminal/tests/PtyProgram.h"
#include "platform/ui/terminal/tests/VtermScreen.h"
#include "tests/fixtures/TestSupport.h"

namespace {

class Demo : public ptytest::PtyProgram {
 public:
  explicit Demo(bool standardErrorToo = false) : PtyProgram(TTY_DEMO, 80, 24, "xterm-256color", standardErrorToo) {}
};

std::string Screen(const Demo& demo) {
  std::string s;
  for (int row = 0; row < 12; ++row) s += demo.screen.Row(row) + "\n";
  return s;
}

TEST(TerminalTty, ShowsTakesKeysAndClicksAndQuitsWithCommandQ) {
  Demo demo;
  ASSERT_GT(demo.pid, 0);
  ASSERT_TRUE(demo.ReadUntil([&] { return demo.Shows(0, "File") && demo.Shows(0, "Edit") && demo.Shows(3, "typed:"); }))
      << Screen(demo);
  bool titled = false;
  for (int row = 0; row < 4; ++row) titled = titled || demo.Shows(row, "Demo");
  EXPECT_TRUE(titled) << Screen(demo);
  demo.Send("hi");
  EXPECT_TRUE(demo.ReadUntil([&] { return demo.Shows(3, "typed:hi"); })) << Screen(demo);
  // A click on column 10, row 5 (one-based 11, 6): the cell's centre, global.
  demo.Send("\x1b[<0;11;6M\x1b[<0;11;6m");
  EXPECT_TRUE(demo.ReadUntil([&] { return demo.Shows(4, "click 84,88"); })) << Screen(demo);
  demo.Send("\x1bq");  // Alt-Q is Command-Q
  const int status = demo.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct termios modes;
  ASSERT_EQ(tcgetattr(demo.master, &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  const std::string& leave = terminal::LeaveSequence();
  EXPECT_EQ(demo.output.compare(demo.output.size() - leave.size(), leave.size(), leave), 0);
}

// F10 or a click on a title opens the menu bar for the keyboard; the
// program's own MenuSelect does the choosing.
TEST(TerminalTty, MenuBarOpensFromTheKeyboardAndByAClick) {
  Demo demo;
  ASSERT_GT(demo.pid, 0);
  ASSERT_TRUE(demo.ReadUntil([&] { return demo.Shows(5, "no menu"); })) << Screen(demo);
  const std::string f10 = "\x1b[21~", down = "\x1b[B", right = "\x1b[C";
  struct Case {
    std::string keys;
    const char* shows;
  } cases[] = {
      {f10 + "\r", "menu 128,1"},         // F10 highlights the first item
      {f10 + down + "\r", "menu 128,3"},  // over the separator
      {f10 + right + down + "\r", "menu 129,1"},
      {f10 + down + "\x1b", "menu 0,0"},  // Escape: nothing chosen
  };
  for (const Case& c : cases) {
    demo.Send(c.keys);
    EXPECT_TRUE(demo.ReadUntil([&] { return demo.Shows(5, c.shows); })) << c.shows << "\n" << Screen(demo);
  }
  // A click on "File" leaves its menu open; a click on "Save" chooses it.
  const size_t file = demo.screen.Row(0).find("File");
  ASSERT_NE(file, std::string::npos);
  demo.Send("\x1b[<0;" + std::to_string(file + 2) + ";1M\x1b[<0;" + std::to_string(file + 2) + ";1m");
  int saveRow = -1;
  size_t saveCol = 0;
  ASSERT_TRUE(demo.ReadUntil([&] {
    for (int row = 1; row < 8 && saveRow < 0; ++row)
      if ((saveCol = demo.screen.Row(row).find("Save")) != std::string::npos) saveRow = row;
    return saveRow > 0;
  })) << Screen(demo);
  const std::string at = std::to_string(saveCol + 2) + ";" + std::to_string(saveRow + 1);
  demo.Send("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
  EXPECT_TRUE(demo.ReadUntil([&] { return demo.Shows(5, "menu 128,4"); })) << Screen(demo);
}

// A tracking loop follows a drag that comes bit by bit, without spinning;
// F5 holds Option for the next key, and null events show the change.
TEST(TerminalTty, TrackingReadsTheTerminalAndHeldModifiersShow) {
  Demo demo;
  ASSERT_GT(demo.pid, 0);
  ASSERT_TRUE(demo.ReadUntil([&] { return demo.Shows(6, "no drag"); })) << Screen(demo);
  demo.Send("\x1b[<0;11;9M");
  usleep(200000);
  demo.Send("\x1b[<32;13;10M");
  usleep(200000);
  demo.Send("\x1b[<32;15;10M\x1b[<0;15;10m");
  EXPECT_TRUE(demo.ReadUntil([&] { return demo.Shows(6, "drag 116,152"); })) << Screen(demo);
  EXPECT_FALSE(demo.Shows(6, "spun")) << Screen(demo);
  demo.Send("\x1b[15~");  // F5: Option held
  EXPECT_TRUE(demo.ReadUntil([&] { return demo.Shows(7, "held: option"); })) << Screen(demo);
  demo.Send("x");
  EXPECT_TRUE(demo.ReadUntil([&] { return demo.Shows(3, "typed:x") && !demo.Shows(7, "option"); })) << Screen(demo);
}

// Standard error on the same terminal as the screen: a line written while
// the screen is drawn lands in the program's log, not across the screen,
// and comes on the terminal once the screen is restored.
TEST(TerminalTty, StandardErrorGoesToTheLogWhileTheScreenIsDrawn) {
  testsupport::ScopedPlatformRoot root;
  const std::string log = terminal::ProgramLogPath("terminal_tty_demo");
  Demo demo(true);
  ASSERT_GT(demo.pid, 0);
  ASSERT_TRUE(demo.ReadUntil([&] { return demo.Shows(3, "typed:"); })) << Screen(demo);
  demo.Send("!a");
  ASSERT_TRUE(demo.ReadUntil([&] { return demo.Shows(3, "typed:a"); })) << Screen(demo);
  EXPECT_EQ(Screen(demo).find("for the log"), std::string::npos) << Screen(demo);
  const std::vector<uint8_t> logged = testsupport::ReadFile(log);
  EXPECT_EQ(std::string(logged.begin(), logged.end()), "a line for the log\n");
  demo.Send("\x1bq");
  const int status = demo.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const size_t left = demo.output.rfind(terminal::LeaveSequence());
  ASSERT_NE(left, std::string::npos);
  EXPECT_NE(demo.output.find("a line for the log", left), std::string::npos) << "repeated after the screen went";
  EXPECT_EQ(demo.output.find("a line for the log"), demo.output.find("a line for the log", left)) << "and only then";
}

// Each terminal type as its terminfo description says: only the colour
// sequences it has, the alternate screen where it has one, and its own F1
// sequence opening the list of keys and commands (the menus' items in it,
// End scrolls to the last menu, Escape closes it).
TEST(TerminalTty, EachTerminalTypeGetsItsColoursKeysAndKeyList) {
  struct Case {
    const char* term;
    std::string f1;
    bool palette256, colours, alternateScreen;
  } cases[] = {
      {"xterm-256color", "\x1bOP", true, true, true},
      {"screen-256color", "\x1bOP", true, true, true},
      {"linux", "\x1b[[A", false, true, false},
      {"vt100", "\x1bOP", false, false, false},
  };
  for (const Case& c : cases) {
    ptytest::PtyProgram demo(TTY_DEMO, 80, 24, c.term);
    ASSERT_GT(demo.pid, 0);
    ASSERT_TRUE(demo.ReadUntil([&] { return demo.Shows(0, "File") && demo.Shows(3, "typed:"); }))
        << c.term << "\n" << demo.screen.Text();
    const std::string& out = demo.output;
    EXPECT_EQ(out.find("8;5;") != std::string::npos, c.palette256) << c.term;
    EXPECT_EQ(out.find("\x1b[?1049h") != std::string::npos, c.alternateScreen) << c.term;
    const bool anyColour = out.find(";30") != std::string::npos || out.find(";47") != std::string::npos ||
                           out.find("8;5;") != std::string::npos;
    EXPECT_EQ(anyColour, c.colours) << c.term;
    demo.Send(c.f1);
    EXPECT_TRUE(demo.ReadUntil([&] { return demo.screen.Text().find("Keys and commands") != std::string::npos; }))
        << c.term << "\n" << demo.screen.Text();
    demo.Send("\x1b[F");  // End: the last menu
    EXPECT_TRUE(demo.ReadUntil([&] {
      const std::string text = demo.screen.Text();
      return text.find("Edit menu") != std::string::npos && text.find("Undo") != std::string::npos;
    })) << c.term << "\n" << demo.screen.Text();
    demo.Send("\x1b");
    EXPECT_TRUE(demo.ReadUntil([&] {
      return demo.screen.Text().find("Keys and commands") == std::string::npos && demo.Shows(3, "typed:");
    })) << c.term << "\n" << demo.screen.Text();
    demo.Send("\x1bq");
    const int status = demo.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.term << " " << status;
  }
}

// A window that can zoom takes the terminal: zoomed when it is first
// shown, zoomed again to each new size (SIGWINCH), and each screen equals
// the one a program started at that size draws.
TEST(TerminalTty, AZoomableWindowFollowsTheTerminalsSize) {
  struct Run {
    ptytest::PtyProgram program;
    vterm_test::Screen screen;
    Run(int columns, int rows) : program(TTY_DEMO, columns, rows), screen(columns, rows) {
      program.tap = [this](const std::string& bytes) { screen.Feed(bytes); };
    }
    bool Shows(const std::string& text) {
      return program.ReadUntil([&] { return screen.Text().find(text) != std::string::npos; });
    }
    void Resize(int columns, int rows) {
      screen.Resize(columns, rows);
      program.Resize(columns, rows);
    }
  };
  struct Size {
    int columns, rows;
    const char* zoomed;  // the content below the demo window, to the screen's last rows
  } sizes[] = {{80, 24, "zoom 624 x 112"}, {120, 40, "zoom 944 x 368"}};
  std::string fresh[2];
  for (int i = 0; i < 2; ++i) {
    Run run(sizes[i].columns, sizes[i].rows);
    ASSERT_GT(run.program.pid, 0);
    ASSERT_TRUE(run.Shows(sizes[i].zoomed) && run.Shows("no drag")) << run.screen.Text();
    fresh[i] = run.screen.Text();
  }
  Run run(80, 24);
  ASSERT_GT(run.program.pid, 0);
  for (int i : {0, 1, 0, 1, 0}) {
    SCOPED_TRACE(sizes[i].zoomed);
    run.Resize(sizes[i].columns, sizes[i].rows);
    EXPECT_TRUE(run.program.ReadUntil([&] { return run.screen.Text() == fresh[i]; }))
        << "fresh:\n" << fresh[i] << "after the resize:\n" << run.screen.Text();
  }
}

// The terminal closed under the program (a hang-up: SIGHUP, then the end
// of its input): the program ends.
TEST(TerminalTty, HangUpEndsTheProgram) {
  Demo demo;
  ASSERT_GT(demo.pid, 0);
  ASSERT_TRUE(demo.ReadUntil([&] { return demo.Shows(0, "File") && demo.Shows(3, "typed:"); })) << Screen(demo);
  close(demo.master);
  demo.master = -1;
  int status = -1;
  pid_t ended = 0;
  for (int i = 0; i < 200 && ended == 0; ++i) {
    ended = waitpid(demo.pid, &status, WNOHANG);
    if (ended == 0) usleep(50000);
  }
  ASSERT_EQ(ended, demo.pid) << "the program runs on";
  demo.exited = true;
}

TEST(TerminalTty, TermGivesTheTerminalBack) {
  Demo demo;
  ASSERT_GT(demo.pid, 0);
  ASSERT_TRUE(demo.ReadUntil([&] { return demo.Shows(0, "File"); })) << Screen(demo);
  kill(demo.pid, SIGTERM);
  const int status = demo.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct termios modes;
  ASSERT_EQ(tcgetattr(demo.master, &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ECHO);
}

}  // namespace
