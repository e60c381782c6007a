#include "platform/system/SystemLog.h"

#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

#include <vector>

namespace {

SystemLogSink* gSink = nullptr;
SystemDaemonHook gDaemonHook = nullptr;

}  // namespace

void SetSystemLogSink(SystemLogSink* sink) { gSink = sink; }
void SetSystemDaemonHook(SystemDaemonHook hook) { gDaemonHook = hook; }

void SystemLogOpen(const char* ident, int options, int facility) {
  if (gSink != nullptr) {
    gSink->Open(ident, options, facility);
    return;
  }
  ::openlog(ident, options, facility);
}

void SystemLogLine(int priority, const std::string& line) {
  if (gSink != nullptr) {
    gSink->Send(priority, line);
    return;
  }
  ::syslog(priority, "%s", line.c_str());
}

void SystemLogFormat(int priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = ::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line;
  if (length > 0) {
    std::vector<char> text(size_t(length) + 1);
    ::vsnprintf(text.data(), text.size(), format, again);
    line.assign(text.data(), size_t(length));
  }
  va_end(again);
  SystemLogLine(priority, line);
}

void SystemLogClose() {
  if (gSink != nullptr) {
    gSink->Close();
    return;
  }
  ::closelog();
}

int SystemDaemon(int noChangeDirectory, int noClose) {
  if (gDaemonHook != nullptr) return gDaemonHook(noChangeDirectory, noClose);
  return ::daemon(noChangeDirectory, noClose);
}
