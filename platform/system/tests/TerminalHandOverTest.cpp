// In a real terminal (tmux): program A launches B and quits. B's text appears
// in the same pane, and the shell prompt returns only after B ends.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/fixtures/TestSupport.h"

namespace {

class Tmux {
 public:
  explicit Tmux(const std::string& socket) : fSocket(socket) {}
  ~Tmux() { Run({"kill-server"}); }
  testsupport::RunResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-f", "/dev/null", "-S", fSocket});
    return testsupport::Run(args);
  }
  std::string Screen() { return Run({"capture-pane", "-p", "-t", "t"}).out; }
  // Waits (up to 30 s) until the pane shows `text`.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  std::string fSocket;
};

}  // namespace

TEST(TerminalHandOver, LaunchedProgramKeepsThePaneUntilItEnds) {
  if (!testsupport::HaveProgram("tmux")) GTEST_SKIP() << "tmux is not installed";
  testsupport::ScopedPlatformRoot root;
  char real[PATH_MAX];
  std::string folder = realpath(root.MakeDir("/Applications/Launch Probe").c_str(), real);
  std::string probe = folder + "/LaunchProbe";
  testsupport::WriteFile(probe, testsupport::ReadFile(HALVIK_LAUNCH_PROBE));
  chmod(probe.c_str(), 0755);
  std::string release = root.path() + "/release";

  Tmux tmux(root.path() + "/tmux.socket");
  auto started = tmux.Run({"new-session", "-d", "-s", "t", "-x", "100", "-y", "30", "env",
                           "HALVIK_ROOT=" + root.path(), "PROBE_WAIT_FILE=" + release, "PS1=$ ", "sh"});
  ASSERT_EQ(started.exitCode, 0) << started.err;
  // The shell prints SHELL-2 once the command line is done; the line itself
  // shows only the unexpanded text.
  tmux.Run({"send-keys", "-t", "t", "'" + probe + "' launch '" + probe + "'; echo SHELL-$((1+1))", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("B has the terminal")) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("A launching"), std::string::npos) << screen;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  screen = tmux.Screen();
  EXPECT_EQ(screen.find("SHELL-2"), std::string::npos) << screen;  // A still waits for B

  testsupport::WriteFile(release, std::string());
  ASSERT_TRUE(tmux.WaitFor("SHELL-2")) << tmux.Screen();
  screen = tmux.Screen();
  size_t done = screen.find("B done");
  ASSERT_NE(done, std::string::npos) << screen;
  EXPECT_LT(done, screen.find("SHELL-2"));
}
