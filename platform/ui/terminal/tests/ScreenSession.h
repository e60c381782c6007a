// A program as a person sees it for the screen tests: run in a
// pseudo-terminal, its output fed into a terminal emulator library
// (libvterm); each step sends keys and reads until the screen shows what
// the step waits for and the program has gone quiet.
#pragma once

#include <poll.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/ui/terminal/tests/PtyProgram.h"
#include "platform/ui/terminal/tests/VtermScreen.h"

namespace vterm_test {

class Session {
 public:
  Session(const std::string& program, int columns, int rows)
      : fPty(program.c_str(), columns, rows), fScreen(columns, rows) {
    fPty.tap = [this](const std::string& bytes) { fScreen.Feed(bytes); };
  }
  bool started() const { return fPty.pid > 0; }
  const Screen& screen() const { return fScreen; }
  // Sends the keys, then reads until the screen shows what `done` wants
  // and the program has written nothing for a moment.
  bool Step(const std::string& keys, const std::function<bool(const Screen&)>& done) {
    if (!keys.empty()) fPty.Send(keys);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      fPty.ReadUntil([&] { return done(fScreen); });
      if (done(fScreen) && Quiet() && done(fScreen)) return true;
    }
    return false;
  }
  bool Shows(const std::string& text) const { return fScreen.Text().find(text) != std::string::npos; }
  void Send(const std::string& keys) { fPty.Send(keys); }
  int Wait() { return fPty.Wait(); }

 private:
  bool Quiet() {
    const size_t before = fPty.output.size();
    struct pollfd p = {fPty.master, POLLIN, 0};
    if (poll(&p, 1, 200) > 0) fPty.ReadUntil([&] { return fPty.output.size() != before; });
    return fPty.output.size() == before;
  }

  ptytest::PtyProgram fPty;
  Screen fScreen;
};

// The screen shows the text.
inline std::function<bool(const Screen&)> Showing(const std::string& text) {
  return [text](const Screen& v) { return v.Text().find(text) != std::string::npos; };
}

}  // namespace vterm_test
