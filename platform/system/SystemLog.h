// The system log and detaching from the terminal, as a program of the suite
// calls them (openlog, syslog, closelog, daemon), behind a seam that tests
// replace, so that a program's detached path runs inside a test.
#pragma once

#include <syslog.h>

#include <string>

class SystemLogSink {
 public:
  virtual ~SystemLogSink() = default;
  virtual void Open(const char* ident, int options, int facility) = 0;
  virtual void Send(int priority, const std::string& line) = 0;
  virtual void Close() = 0;
};

void SystemLogOpen(const char* ident, int options, int facility);
// printf-style; one line to the log at `priority`.
void SystemLogFormat(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SystemLogLine(int priority, const std::string& line);
void SystemLogClose();

// daemon(3): answers 0 in the detached process (the parent exits), -1 with
// errno on failure.
int SystemDaemon(int noChangeDirectory, int noClose);

// Tests: where the lines go (null: the system's syslog), and what daemon
// does (null: the real call; a hook answers in place of it, nothing forks).
void SetSystemLogSink(SystemLogSink* sink);
typedef int (*SystemDaemonHook)(int noChangeDirectory, int noClose);
void SetSystemDaemonHook(SystemDaemonHook hook);
