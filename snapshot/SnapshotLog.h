// The snapshot tool's log: one line per step and volume, sent to the
// system log (identity "Snapwarden", facility user, priority info) and,
// when standard output is a terminal, echoed there too. On the terminal a
// line stays open until the next one begins; CloseLog ends the last.
#pragma once

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

enum SnapshotLogMode : int {
  kSnapshotLogNotOpened = 0,
  kSnapshotLogSystemOnly = 1,
  kSnapshotLogWithEcho = 2,
};

constexpr const char* kSnapshotLogIdent = "Snapwarden";
constexpr int kSnapshotLogMessageCount = 10;
// The fixed texts, by message index.
extern const char* const kSnapshotLogMessages[kSnapshotLogMessageCount];
constexpr const char* kSnapshotLogFragmented = "Halvik KW Volume file too fragmented on";

// One line "<text> '<volume name>'.".
void SnapshotLogLine(const char* text, const char* volumeName);
// The error line's text for an error code.
std::string SnapshotLogErrorText(OSErr error);
// The line of a catalog whose leaf chain fails the check: what failed,
// with the B-tree layer's code.
std::string SnapshotLogBrokenCatalogText(OSErr error);
void CloseLog();
// Standard output is a terminal.
bool IsTerminalOutput();
SnapshotLogMode GetSnapshotLogMode();

// Where the system log lines go; the default is the system's syslog.
class SnapshotLogSink {
 public:
  virtual ~SnapshotLogSink() = default;
  virtual void Open(const char* ident, int options, int facility) = 0;
  virtual void Send(int priority, const char* line) = 0;
  virtual void Close() = 0;
};
// Tests: another sink (null: the system's), and the log back to mode 0.
void SetSnapshotLogSink(SnapshotLogSink* sink);
void ResetSnapshotLog();
