/*
 * Collects drawing calls in one process-wide list while a flag is on. Starting empties the list;
 * stopping keeps the entries, so they can be read afterwards, as a live reference or as filtered
 * copies.
 */
#include "platform/ui/canvas/DrawLog.h"

namespace {
bool gOn = false;
std::vector<DrawLogEntry>& Log() {
  static std::vector<DrawLogEntry> log;
  return log;
}
}  // namespace

void StartDrawLog() {
  Log().clear();
  gOn = true;
}
void StopDrawLog() { gOn = false; }
bool IsDrawLogOn() { return gOn; }
const std::vector<DrawLogEntry>& DrawLogEntries() { return Log(); }
void ClearDrawLog() { Log().clear(); }

void LogDraw(DrawLogEntry entry) {
  if (gOn) Log().push_back(std::move(entry));
}

std::vector<DrawLogEntry> DrawLogEntriesOf(DrawLogKind kind) {
  std::vector<DrawLogEntry> out;
  for (const DrawLogEntry& e : Log()) {
    if (e.kind == kind) out.push_back(e);
  }
  return out;
}
