// A check of what a person sees, for the walk-throughs: with
// HALVIK_SCREEN_AUDIT naming a file, each time the program is about to wait
// for input on a screen unlike the one checked last, no window's update
// still owed, the screen as the terminal shows it (drawn and composed piece
// by piece) is compared with the same state drawn afresh: every window the
// class library or the Dialog Manager draws is drawn again from a blank
// buffer and the screen composed whole. What differs, a window larger than
// the screen or with its title row off it, and a control outside its window
// are written to the file, a few lines each. Without the variable nothing
// is checked.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/terminal/TerminalCompositor.h"

namespace terminal {

class ScreenAudit {
 public:
  ScreenAudit();  // from the environment
  explicit ScreenAudit(std::string path) : fPath(std::move(path)) {}

  bool IsActive() const { return !fPath.empty(); }

  // `shown` is the frame on the terminal; `marks` puts on a composed frame
  // what the front end adds over the windows (the hint line is not
  // compared: it is the front end's own, never drawn).
  void Check(const TerminalFrame& shown, const std::function<void(TerminalFrame*)>& marks);

  // What a check found (empty when the screen was sound); also appended
  // to the file.
  const std::string& LastReport() const { return fLastReport; }

 private:
  void Report(const std::string& text);

  std::string fPath;
  TerminalFrame fChecked;
  std::string fLastFit;  // windows and controls off the screen, as last said
  std::string fLastReport;
};

}  // namespace terminal
