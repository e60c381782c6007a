// The terminal front end's output at 200 x 60 cells, a screen full of
// windows, written into a pseudo-terminal that a reader thread drains:
//  - a full redraw (composed, rendered and written) per frame, against
//    `cat` of the same frame bytes into the same terminal, many frames in
//    one `cat` so that starting it does not count (target: within 2 x);
//  - a one-cell change, a check box toggled (composed, rendered as the
//    difference and written): its bytes (target: under 64) and its time
//    against the full redraw's (target: within 1/20), with its parts, each
//    the best of five rounds;
//  - a walk through the screen as a person uses it (the menu bar's titles
//    highlighted in turn, a highlight moving down a window's lines, typing
//    at the end of a line, the check box, another window brought to the
//    front): each step's difference, its bytes and time per frame, against
//    a full repaint of the same screen after the same step;
// in truecolor and in 256 colours;
//  - with `idle`, the wakeups per idle minute of each program of the suite
//    (installed under a private root, in a pseudo-terminal of 80 x 24 that
//    a thread drains), on its first window and with a dialog open, against
//    less(1) showing a file in the same way (target: 0 beyond the caret and
//    the spinner the screen shows; each program draws none when idle). A
//    wakeup is a context switch of any of the program's threads.
//
//  - with `startup`, the time from each program's start to its first full
//    screen (its last byte before a third of a second of quiet), in the
//    same pseudo-terminal of 80 x 24 as mc's (mc -u, its settings in the
//    private root), in rounds that take them in turn (target: within
//    1.2 x mc's). mc is installed with apt-get when missing (as root);
//    without it the rows are skipped with a message.
//
//   bench_TerminalBench [frames]
//   bench_TerminalBench idle [seconds]
//   bench_TerminalBench startup [rounds]
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/Windows.h"
#include "platform/ui/terminal/TerminalCompositor.h"

namespace {

constexpr int kColumns = 200, kRows = 60;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Pascal(const std::string& text, Str255 out) {
  out[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(out + 1, text.data(), out[0]);
}

// A pty whose master a thread reads and throws away.
class DrainedTerminal {
 public:
  DrainedTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) Fail("posix_openpt");
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) Fail("open slave");
    struct termios raw;
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    reader_ = std::thread([this] {
      char buffer[65536];
      while (!stop_.load()) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) drained_ += size_t(n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN) break;
      }
    });
  }
  ~DrainedTerminal() {
    stop_ = true;
    // Wakes the reader with a last byte, then waits for it.
    const char nudge = 0;
    (void)!write(slave_, &nudge, 1);
    reader_.join();
    close(slave_);
    close(master_);
  }
  int slave() const { return slave_; }
  // Waits until the reader has taken everything written so far.
  void Settle(size_t written) {
    while (drained_.load() < written) std::this_thread::yield();
  }
  size_t drained() const { return drained_.load(); }

 private:
  static void Fail(const char* what) {
    std::perror(what);
    std::exit(1);
  }
  int master_ = -1, slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> drained_{0};
};

struct Screen {
  std::vector<WindowRef> windows;
  ControlRef check = nullptr;
};

// Twelve overlapping windows of text with a check box in the front one.
Screen Build() {
  ScreenConfig config;
  config.bounds = Rect{0, 0, kRows * 16, kColumns * 8};
  config.main = true;
  SetScreenConfiguration({config});
  Str255 text;
  for (const char* title : {"File", "Edit", "View", "Window"}) {
    Pascal(title, text);
    static MenuID id = 128;
    InsertMenu(NewMenu(id++, text), 0);
  }
  DrawMenuBar();
  Screen screen;
  for (int i = 0; i < 12; ++i) {
    const SInt16 top = SInt16(32 + (i % 4) * 224), left = SInt16(8 + (i / 4) * 520 + (i % 4) * 16);
    const Rect content{top, left, SInt16(top + 208), SInt16(left + 512)};
    WindowRef w = nullptr;
    CreateNewWindow(kDocumentWindowClass, kWindowCloseBoxAttribute | kWindowFullZoomAttribute, &content, &w);
    Pascal("Window " + std::to_string(i + 1), text);
    SetWTitle(w, text);
    ShowWindow(w);
    SelectWindow(w);
    SetPortWindowPort(w);
    for (SInt16 line = 0; line < 13; ++line) {
      MoveTo(8, SInt16(line * 16 + 12));
      Pascal("Line " + std::to_string(line) + " of window " + std::to_string(i + 1) +
                 ": the quick brown fox jumps over the lazy dog",
             text);
      DrawString(text);
    }
    const Rect box{0, 0, 1, 1};
    FrameRect(&box);
    screen.windows.push_back(w);
  }
  SetPortWindowPort(screen.windows.back());
  const Rect checkBounds{176, 8, 192, 200};
  Pascal("Check me", text);
  const Rect clear{176, 0, 208, 512};
  EraseRect(&clear);
  screen.check = NewControl(screen.windows.back(), &checkBounds, text, true, 0, 0, 1, checkBoxProc, 0);
  Draw1Control(screen.check);
  return screen;
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += size_t(n);
    else if (n < 0 && errno != EINTR && errno != EAGAIN) std::exit(1);
  }
}

// Seconds for `cat` to write `frames` copies of the bytes into the terminal.
double CatSeconds(DrainedTerminal& terminal, const std::string& bytes, int frames) {
  char path[] = "/tmp/terminal-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) std::exit(1);
  for (int i = 0; i < frames; ++i) WriteAll(fd, bytes);
  close(fd);
  const size_t before = terminal.drained();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(terminal.slave(), 1);
    execlp("cat", "cat", path, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  terminal.Settle(before + bytes.size() * size_t(frames));
  const double seconds = Seconds(start);
  unlink(path);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
  return seconds;
}

// The walk's steps, as a person makes them: each changes the model, then
// the front end's frame is the difference to the one shown.
struct WalkStep {
  const char* name;
  void (*act)(const Screen& screen, int i);
};

void HiliteTitle(const Screen&, int i) { HiliteMenu(MenuID(i % 5 == 4 ? 0 : 128 + i % 4)); }

void MoveHighlight(const Screen& screen, int i) {
  SetPortWindowPort(screen.windows.back());
  const SInt16 from = SInt16((i % 10) * 16), to = SInt16(((i + 1) % 10) * 16);
  if (i > 0) {
    const Rect old{from, 0, SInt16(from + 16), 512};
    InvertRect(&old);
  }
  const Rect now{to, 0, SInt16(to + 16), 512};
  InvertRect(&now);
}

void Type(const Screen& screen, int) {
  static int typed = 0;  // on from where the last walk stopped: each key a change
  SetPortWindowPort(screen.windows.back());
  MoveTo(SInt16(8 + (typed % 40) * 8), 12 * 16 + 12);
  DrawChar(char('a' + typed % 23));
  ++typed;
}

void Toggle(const Screen& screen, int) { SetControlValue(screen.check, SInt16(!GetControlValue(screen.check))); }

void BringToFront(const Screen& screen, int i) { SelectWindow(screen.windows[size_t(i % 2 == 0 ? 0 : 11)]); }

void Walk(const Screen& screen, DrainedTerminal& terminal, terminal::ColorMode mode, const char* name, int frames) {
  static const WalkStep kSteps[] = {{"menu title", HiliteTitle},      {"moving highlight", MoveHighlight},
                                    {"typing", Type},                 {"check box", Toggle},
                                    {"window to front", BringToFront}};
  terminal::TerminalFrame shown = terminal::ComposeScreen(kColumns, kRows), frame;
  size_t written = terminal.drained();
  std::printf("%-10s walk-through, per frame: the step's difference against a full repaint of the same screen\n", name);
  double allStep = 0, allFull = 0;
  size_t allStepBytes = 0, allFullBytes = 0;
  for (const WalkStep& step : kSteps) {
    double stepSeconds = 0, fullSeconds = 0;
    size_t stepBytes = 0, fullBytes = 0;
    for (int i = 0; i < frames; ++i) {
      step.act(screen, i);
      auto start = std::chrono::steady_clock::now();
      terminal::ComposeScreen(kColumns, kRows, &frame);
      const std::string bytes = terminal::RenderFrame(shown, frame, mode);
      WriteAll(terminal.slave(), bytes);
      written += bytes.size();
      terminal.Settle(written);
      stepSeconds += Seconds(start);
      stepBytes += bytes.size();
      start = std::chrono::steady_clock::now();
      const std::string whole = terminal::RenderFrame(terminal::TerminalFrame(), frame, mode);
      WriteAll(terminal.slave(), whole);
      written += whole.size();
      terminal.Settle(written);
      fullSeconds += Seconds(start);
      fullBytes += whole.size();
      std::swap(shown, frame);
    }
    std::printf("%-10s   %-17s %7zu bytes %7.3f ms; full repaint %7zu bytes %7.3f ms; time ratio %.3f\n", name,
                step.name, stepBytes / size_t(frames), stepSeconds / frames * 1e3, fullBytes / size_t(frames),
                fullSeconds / frames * 1e3, stepSeconds / fullSeconds);
    allStep += stepSeconds;
    allFull += fullSeconds;
    allStepBytes += stepBytes;
    allFullBytes += fullBytes;
  }
  std::printf("%-10s   the whole walk:   %7zu bytes %7.3f ms; full repaint %7zu bytes %7.3f ms; time ratio %.3f\n", name,
              allStepBytes / size_t(frames) / std::size(kSteps), allStep / frames / std::size(kSteps) * 1e3,
              allFullBytes / size_t(frames) / std::size(kSteps), allFull / frames / std::size(kSteps) * 1e3,
              allStep / allFull);
  HiliteMenu(0);
}

void Run(const Screen& screen, terminal::ColorMode mode, const char* name, int frames) {
  DrainedTerminal terminal;
  size_t written = 0;
  // Full redraws: every frame composed and written whole.
  std::string fullBytes;
  // The screen is composed once before the clock starts, as the front end
  // has it when the terminal asks for everything again: what a full redraw
  // costs is writing every cell.
  terminal::TerminalFrame whole;
  terminal::ComposeScreen(kColumns, kRows, &whole);
  auto fullRound = [&] {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
      terminal::ComposeScreen(kColumns, kRows, &whole);
      fullBytes = terminal::RenderFrame(terminal::TerminalFrame(), whole, mode);
      WriteAll(terminal.slave(), fullBytes);
      written += fullBytes.size();
    }
    while (terminal.drained() < written) std::this_thread::yield();
    return Seconds(start) / frames;
  };

  // One cell: the check box toggled, the difference written.
  // Composed into kept frames, as the front end does. The toggle's drawing
  // in the model is timed apart: a frame is what the front end does after
  // it (compose, difference, write), as a full redraw is.
  terminal::TerminalFrame shown = terminal::ComposeScreen(kColumns, kRows), frame;
  size_t cellBytes = 0;
  double drawing = 0, making = 0, writing = 0;
  auto cellRound = [&] {
    drawing = making = writing = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
      const auto toggle = std::chrono::steady_clock::now();
      SetControlValue(screen.check, SInt16(!GetControlValue(screen.check)));
      const auto make = std::chrono::steady_clock::now();
      drawing += std::chrono::duration<double>(make - toggle).count();
      terminal::ComposeScreen(kColumns, kRows, &frame);
      const std::string bytes = terminal::RenderFrame(shown, frame, mode);
      making += Seconds(make);
      const auto write = std::chrono::steady_clock::now();
      WriteAll(terminal.slave(), bytes);
      writing += Seconds(write);
      written += bytes.size();
      cellBytes = std::max(cellBytes, bytes.size());
      std::swap(shown, frame);
    }
    while (terminal.drained() < written) std::this_thread::yield();
    return (Seconds(start) - drawing) / frames;
  };
  // The best of a few rounds of each, side by side: a loaded machine's
  // pauses fall on single rounds.
  constexpr int kRounds = 5;
  double full = 1e9, cell = 1e9, parts[3] = {0, 0, 0};
  for (int round = 0; round < kRounds; ++round) {
    full = std::min(full, fullRound());
    const double one = cellRound();
    if (one < cell) {
      cell = one;
      parts[0] = making;
      parts[1] = writing;
      parts[2] = drawing;
    }
  }
  making = parts[0];
  writing = parts[1];
  drawing = parts[2];
  const double cat = CatSeconds(terminal, fullBytes, frames) / frames;
  written += fullBytes.size() * size_t(frames);

  Walk(screen, terminal, mode, name, frames);

  std::printf("%-10s full redraw: %7zu bytes %8.3f ms/frame; cat of its bytes %8.3f ms/frame; ratio %.2f (target <= 2)\n",
              name, fullBytes.size(), full * 1e3, cat * 1e3, full / cat);
  std::printf("%-10s one cell:    %7zu bytes %8.3f ms/frame; of a full redraw %.3f (targets < 64 bytes, <= 0.05)\n",
              name, cellBytes, cell * 1e3, cell / full);
  std::printf("%-10s   one cell's parts: compose and difference %.4f ms, write %.4f ms; the toggle's drawing "
              "%.4f ms, not counted\n",
              name, making / frames * 1e3, writing / frames * 1e3, drawing / frames * 1e3);
}

}  // namespace

// ---- idle wakeups ------------------------------------------------------------

// A program in a pseudo-terminal of 80 x 24 whose output a thread drains.
class PtyProgram {
 public:
  PtyProgram(const std::vector<std::string>& argv, const std::string& root, const std::string& home = "") {
    start_ = std::chrono::steady_clock::now().time_since_epoch().count();
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave = ptsname(master_);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int fd = open(slave.c_str(), O_RDWR);
      struct winsize ws = {};
      ws.ws_col = 80;
      ws.ws_row = 24;
      ioctl(fd, TIOCSCTTY, 0);
      ioctl(fd, TIOCSWINSZ, &ws);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      setenv("TERM", "xterm-256color", 1);
      if (!root.empty()) setenv("HALVIK_ROOT", root.c_str(), 1);
      if (!home.empty()) setenv("HOME", home.c_str(), 1);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    reader_ = std::thread([this] {
      char buffer[65536];
      for (;;) {
        struct pollfd p = {master_, POLLIN, 0};
        if (stop_.load()) break;
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        last_ = std::chrono::steady_clock::now().time_since_epoch().count();
      }
    });
  }
  ~PtyProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
  }
  void Send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
  // Until nothing was written for a second (at most twenty).
  void Settle() {
    for (int i = 0; i < 200; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const long long quiet = std::chrono::steady_clock::now().time_since_epoch().count() - last_.load();
      if (last_.load() != 0 && quiet > 1000000000LL) return;
    }
  }
  // Seconds from the start to the last byte written before the first
  // quiet of `quietMs` (the first screen drawn whole), or -1 when nothing
  // came within twenty seconds.
  double FirstScreenSeconds(int quietMs) {
    const long long quiet = quietMs * 1000000LL;
    for (int i = 0; i < 2000; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const long long last = last_.load();
      if (last != 0 && std::chrono::steady_clock::now().time_since_epoch().count() - last > quiet)
        return double(last - start_) * 1e-9;
    }
    return -1;
  }
  // Context switches of all its threads so far.
  long long Switches() const {
    long long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return -1;
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      FILE* f = std::fopen((tasks + "/" + e->d_name + "/status").c_str(), "r");
      if (f == nullptr) continue;
      char line[256];
      long long n = 0;
      while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "voluntary_ctxt_switches: %lld", &n) == 1 ||
            std::sscanf(line, "nonvoluntary_ctxt_switches: %lld", &n) == 1)
          total += n;
      std::fclose(f);
    }
    closedir(dir);
    return total;
  }
  bool Alive() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  long long start_ = 0;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<long long> last_{0};
};

double WakeupsPerMinute(const PtyProgram& program, int seconds) {
  const long long before = program.Switches();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const long long after = program.Switches();
  if (before < 0 || after < 0 || !program.Alive()) return -1;
  return double(after - before) * 60.0 / seconds;
}

// The suite installed under a private root: false when the install fails.
bool InstallSuite(std::string* root) {
  char folder[] = "/tmp/terminal-bench-root-XXXXXX";
  if (mkdtemp(folder) == nullptr) return false;
  *root = folder;
  const std::string install = std::string(HALVIK_SOURCE_DIR) + "/scripts/install-suite.sh";
  const std::string command = "'" + install + "' '" + HALVIK_BINARY_DIR + "' '" + *root + "' >/dev/null";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "the install step failed\n");
    return false;
  }
  return true;
}

struct SuiteProgram {
  const char* name;
  std::string path;
  const char* dialog;  // the keys that open a dialog
  const char* dialogName;
};

std::vector<SuiteProgram> SuitePrograms(const std::string& root) {
  const std::string apps = root + "/Applications/Halvik Utilities/";
  return {
      {"block editor", apps + "blockeditor/blockeditor", "\x1bn", "the device picker"},
      {"Morrowby", apps + "Morrowby/Morrowby", "\x1b[21~\r", "the about box"},
      {"wipe", apps + "wipe/wipe", "\x1b" "e", "the volume chooser"},
  };
}

int Idle(int seconds) {
  std::string root;
  if (!InstallSuite(&root)) return 1;
  std::printf("TerminalBench idle: wakeups per idle minute, %d s each, in 80 x 24\n", seconds);
  {
    PtyProgram less({"/usr/bin/less", std::string(HALVIK_SOURCE_DIR) + "/README.md"}, "");
    less.Settle();
    std::printf("  %-14s %-22s %8.0f\n", "less", "a file", WakeupsPerMinute(less, seconds));
  }
  for (const SuiteProgram& p : SuitePrograms(root)) {
    PtyProgram program({p.path}, root);
    program.Settle();
    std::printf("  %-14s %-22s %8.0f\n", p.name, "its first window", WakeupsPerMinute(program, seconds));
    program.Send(p.dialog);
    program.Settle();
    std::printf("  %-14s %-22s %8.0f\n", p.name, p.dialogName, WakeupsPerMinute(program, seconds));
  }
  std::system(("rm -rf '" + root + "'").c_str());
  return 0;
}

// Start-up to the first full screen of each program against mc in the same
// terminal, in rounds that take them in turn (the first round not counted):
// the medians, and the median of each round's ratio to mc's time.
int Startup(int rounds) {
  std::string root;
  if (!InstallSuite(&root)) return 1;
  // mc is the yardstick: installed here when missing (as root), as the
  // suite's scripts install their packages.
  if (access("/usr/bin/mc", X_OK) != 0 && geteuid() == 0)
    (void)!std::system("DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends mc >/dev/null");
  if (access("/usr/bin/mc", X_OK) != 0) {
    std::printf("TerminalBench startup: mc is not installed (apt-get install mc); skipped\n");
    std::system(("rm -rf '" + root + "'").c_str());
    return 0;
  }
  // The first screen is whole once the program has written nothing for this
  // long; a caret or a spinner draws later than that.
  constexpr int kQuietMs = 300;
  const std::vector<SuiteProgram> programs = SuitePrograms(root);
  std::vector<std::vector<double>> times(programs.size() + 1), ratios(programs.size());
  for (int round = 0; round <= rounds; ++round) {
    double mc = 0;
    {
      // mc without its subshell, its settings in the private root.
      PtyProgram program({"/usr/bin/mc", "-u"}, root, root);
      mc = program.FirstScreenSeconds(kQuietMs);
    }
    if (mc <= 0) {
      std::fprintf(stderr, "mc drew nothing\n");
      return 1;
    }
    if (round > 0) times[0].push_back(mc);
    for (size_t i = 0; i < programs.size(); ++i) {
      PtyProgram program({programs[i].path}, root);
      const double t = program.FirstScreenSeconds(kQuietMs);
      if (t <= 0) {
        std::fprintf(stderr, "%s drew nothing\n", programs[i].name);
        return 1;
      }
      if (round == 0) continue;
      times[i + 1].push_back(t);
      ratios[i].push_back(t / mc);
    }
  }
  std::sort(times[0].begin(), times[0].end());
  std::printf("TerminalBench startup: to the first full screen in 80 x 24, %d rounds (median, lowest, highest)\n",
              rounds);
  std::printf("  %-14s %7.1f ms (%.1f to %.1f)\n", "mc", times[0][times[0].size() / 2] * 1e3, times[0].front() * 1e3,
              times[0].back() * 1e3);
  for (size_t i = 0; i < programs.size(); ++i) {
    std::vector<double>& t = times[i + 1];
    std::vector<double>& r = ratios[i];
    std::sort(t.begin(), t.end());
    std::sort(r.begin(), r.end());
    std::printf("  %-14s %7.1f ms (%.1f to %.1f); of mc's %.2f (%.2f to %.2f; target <= 1.2)\n", programs[i].name,
                t[t.size() / 2] * 1e3, t.front() * 1e3, t.back() * 1e3, r[r.size() / 2], r.front(), r.back());
  }
  std::system(("rm -rf '" + root + "'").c_str());
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "startup") == 0)
    return Startup(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
  if (argc > 1 && std::strcmp(argv[1], "idle") == 0) return Idle(argc > 2 ? std::max(1, std::atoi(argv[2])) : 10);
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const Screen screen = Build();
  std::printf("TerminalBench: %d x %d cells, %zu windows, %d frames each\n", kColumns, kRows, screen.windows.size(),
              frames);
  Run(screen, terminal::ColorMode::kTrueColor, "truecolor", frames);
  Run(screen, terminal::ColorMode::k256, "256", frames);
  return 0;
}
