/*
 * Sends progress and error lines to a log sink, by default syslog, and repeats them on standard
 * output when that is a terminal. The log opens itself at the first line, and the mode chosen then
 * holds until CloseLog or ResetSnapshotLog. The error texts are sentence beginnings, to which
 * SnapshotLogLine adds the quoted volume name.
 */
#include "snapshot/SnapshotLog.h"

#include <syslog.h>
#include <unistd.h>

#include <cstdio>

#include "formats/BTreeFormat.h"

// Each text must read on into a name: the last one becomes Finished saving 'Disk'.
const char* const kSnapshotLogMessages[kSnapshotLogMessageCount] = {
    "Volume snapshot disabled for",   "Creating Halvik KW Index on",     "Creating Halvik KW Volume on",
    "Creating Halvik KW Volume 2 on", "Beginning volume snapshot on",    "Saving low level disk info for",
    "Saving HFS information for",     "Saving HFS Plus information for", "Saving wrapper information for",
    "Finished saving",
};

namespace {

class SystemSink : public SnapshotLogSink {
 public:
  // Common openlog implementations keep the pointer and not a copy, so ident must stay valid until
  // the log is closed.
  void Open(const char* ident, int options, int facility) override { openlog(ident, options, facility); }
  // The line is passed as an argument, not as the format, so a percent sign in a volume name is
  // logged as it stands.
  void Send(int priority, const char* line) override { syslog(priority, "%s", line); }
  void Close() override { closelog(); }
};

SystemSink gSystemSink;
SnapshotLogSink* gSink = &gSystemSink;
SnapshotLogMode gMode = kSnapshotLogNotOpened;

}  // namespace

bool IsTerminalOutput() { return isatty(STDOUT_FILENO) == 1; }

SnapshotLogMode GetSnapshotLogMode() { return gMode; }

void SnapshotLogLine(const char* text, const char* volumeName) {
  if (gMode == kSnapshotLogNotOpened) {
    gMode = IsTerminalOutput() ? kSnapshotLogWithEcho : kSnapshotLogSystemOnly;
    gSink->Open(kSnapshotLogIdent, LOG_PID | LOG_CONS, LOG_USER);
  } else if (gMode == kSnapshotLogWithEcho) {
    // The newline goes before each echoed line except the first, so the latest line stays
    // unfinished on the terminal until another follows or CloseLog ends it.
    std::fputc('\n', stdout);
  }
  std::string line = std::string(text) + " '" + volumeName + "'.";
  if (gMode == kSnapshotLogWithEcho) {
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  }
  gSink->Send(LOG_INFO, line.c_str());
}

// For -36 the text is "Error -36 encountered on"; only the fragmentation error has wording of its
// own.
std::string SnapshotLogErrorText(OSErr error) {
  if (error == 18501) return kSnapshotLogFragmented;
  char text[64];
  std::snprintf(text, sizeof text, "Error %ld encountered on", long(error));
  return text;
}

// Names the damage where the code is known and adds the number in either case. It too ends in
// "on", ready for the volume name.
std::string SnapshotLogBrokenCatalogText(OSErr error) {
  const char* what;
  switch (error) {
    case kBTreeErrBadForwardLink: what = "a leaf's forward link leads back or out of the tree"; break;
    case kBTreeErrBadBackwardLink: what = "a leaf's backward link is wrong"; break;
    case kBTreeErrKeyOrder: what = "the leaves' records are out of order"; break;
    case kBTreeErrEqualKeys: what = "two records have the same key"; break;
    case kBTreeErrBadLeafCount: what = "the header's count of leaf records is wrong"; break;
    case kBTreeErrBadFirstLeaf: what = "the header's first leaf is not valid"; break;
    case kBTreeErrBadLastLeaf: what = "the header's last leaf is not the chain's last"; break;
    case kBTreeErrBadHeight:
    case kBTreeErrBadKind: what = "the chain reaches a node that is not a leaf"; break;
    default: what = "its structure is damaged"; break;
  }
  char code[16];
  std::snprintf(code, sizeof code, "%ld", long(error));
  return std::string("Catalog B-tree fails its check (") + what + ", " + code +
         "); the earlier snapshot is kept on";
}

// Does nothing if no line was logged, so a second call is harmless.
void CloseLog() {
  if (gMode == kSnapshotLogNotOpened) return;
  gSink->Close();
  if (gMode == kSnapshotLogWithEcho) {
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  gMode = kSnapshotLogNotOpened;
}

// Null brings back the system sink. The mode is untouched, so a sink set while the log is open
// gets lines without an Open call.
void SetSnapshotLogSink(SnapshotLogSink* sink) { gSink = sink ? sink : &gSystemSink; }

// Unlike CloseLog, this does not call the sink's Close; the next line opens the log afresh.
void ResetSnapshotLog() { gMode = kSnapshotLogNotOpened; }
