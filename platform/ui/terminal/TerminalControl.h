// Terminal control: raw mode, the alternate screen, mouse, focus and paste
// reports, the terminal's size, and putting everything back on every way
// out (exit, quit, hang-up, stop, crash).
//
// While the screen is drawn, nothing else may write to that terminal: when
// standard error is the same terminal, it is pointed at the program's log
// file (~/Library/Logs/<program>.log) for as long as the screen is taken, so
// the program's messages and those of the programs it starts land there,
// and what came is repeated on standard error each time the terminal is
// restored (quit, stop, crash).
//
// One terminal is taken at a time. Signal handlers only set flags, write the
// prepared restore sequence and reset the saved modes (all async-signal-safe);
// the program's loop reads the flags through TakeSignals.
#pragma once

#include <string>

#include "platform/ui/terminal/TerminalCapabilities.h"

namespace terminal {

// Cells of 8 x 16 pixels; a terminal larger than this keeps pixel
// coordinates within SInt16.
constexpr int kMaxColumns = 4095;
constexpr int kMaxRows = 2047;
// Below this the program shows one line saying the terminal is too small.
constexpr int kMinColumns = 40;
constexpr int kMinRows = 12;

struct TerminalSize {
  int columns = 80;
  int rows = 24;
  bool TooSmall() const { return columns < kMinColumns || rows < kMinRows; }
};

// The size of the terminal on `fd`: 80 x 24 when it cannot be read or is
// reported as 0 x 0, capped at kMaxColumns x kMaxRows.
TerminalSize QuerySize(int fd);
// The same rule applied to a reported size.
TerminalSize SaneSize(int columns, int rows);

// True when both descriptors are terminals; otherwise a program runs headless.
bool IsTerminal(int inFd, int outFd);

// The bytes that set up a terminal that has everything (alternate screen,
// hidden cursor, mouse 1002/1003 with SGR 1006, focus 1004, bracketed paste
// 2004) and the bytes that undo them in reverse order.
const std::string& EnterSequence();
const std::string& LeaveSequence();

// What the signal handlers saw since the last TakeSignals.
enum SignalFlags : unsigned {
  kSignalQuit = 1,     // SIGINT, SIGTERM or SIGHUP: the terminal is restored, quit
  kSignalResize = 2,   // SIGWINCH: the display changed
  kSignalResumed = 4,  // SIGCONT after a stop: raw mode is back, redraw all
  kSignalHangUp = 8,   // SIGHUP: the terminal is gone, write nothing more
};

// The log file of a program: Library/Logs/<name>.log in the real user's
// home under the platform root.
std::string ProgramLogPath(const std::string& programName);

class TerminalSession {
 public:
  // The log standard error goes to while the screen is taken, for the
  // sessions entered after the call ("" routes nothing). By default the
  // running program's ProgramLogPath.
  static void SetStandardErrorLog(const std::string& path);

  TerminalSession() = default;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession();

  // Keeps the old modes, enters raw mode and writes the enter sequence for
  // the terminal's capabilities; installs the signal handlers on the first
  // call. False (nothing changed) when the descriptors are not a terminal or
  // another session holds it.
  bool Enter(int inFd, int outFd, const TerminalCapabilities& caps = TerminalCapabilities());
  // Writes the leave sequence and restores the kept modes; the handlers stay, so a
  // launched program can be handed the terminal and Enter take it back.
  void Leave();
  bool IsActive() const { return fActive; }

  // A descriptor that becomes readable when a signal set a flag, for the
  // loop's poll; -1 before Enter.
  int WakeDescriptor() const;
  // Without a terminal: SIGINT, SIGTERM and SIGHUP set kSignalQuit (and
  // kSignalHangUp) as they do while a session holds one, the second of them
  // ending the program at once. Answers the descriptor that becomes
  // readable when they came (-1 when none can be made).
  static int WatchQuitSignals();
  // The flags set since the last call, cleared.
  static unsigned TakeSignals();
  // Stops the program as the terminal's suspend key would (raw mode takes
  // that key as a byte): the terminal restored, SIGTSTP; when it continues,
  // raw mode and the alternate screen are back and kSignalResumed is set.
  static void Suspend();

 private:
  bool fActive = false;
};

}  // namespace terminal
