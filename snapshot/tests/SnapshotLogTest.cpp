// The tool's log: system log lines with the tool's identity, facility and
// priority; the terminal echo only on a terminal, each line left open until
// the next; error lines; and volume names cut to 27 characters.
#include <gtest/gtest.h>
#include <pty.h>
#include <syslog.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "snapshot/SnapshotLog.h"
#include "snapshot/VolumeSnapshot.h"
#include "snapshot/tests/SnapshotTestSupport.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZHFSPlusVolume.h"

namespace {

struct Sent {
  int priority;
  std::string line;
};

// Records what the log would send to the system logger, so that a test can check it without a
// logger, with open and close counts to show when the log is opened.
class RecordingSink : public SnapshotLogSink {
 public:
  void Open(const char* ident, int options, int facility) override {
    ++opens;
    this->ident = ident;
    this->options = options;
    this->facility = facility;
  }
  void Send(int priority, const char* line) override { sent.push_back({priority, line}); }
  void Close() override { ++closes; }

  int opens = 0, closes = 0, options = 0, facility = 0;
  std::string ident;
  std::vector<Sent> sent;
};

// Standard output goes to another descriptor for the life of the object.
class StdoutTo {
 public:
  explicit StdoutTo(int fd) {
    // Text still buffered belongs to the old standard output; flushing first keeps it from ending
    // up in the new descriptor.
    std::fflush(stdout);
    fSaved = ::dup(STDOUT_FILENO);
    ::dup2(fd, STDOUT_FILENO);
  }
  ~StdoutTo() {
    // Flushed while descriptor 1 still points at fd, or text printed during the object's life
    // would come out on the restored output.
    std::fflush(stdout);
    ::dup2(fSaved, STDOUT_FILENO);
    ::close(fSaved);
  }

 private:
  int fSaved;
};

// Reads until end of file or an error. A pipe gives end of file only when its last write end is
// closed, and a pty master fails the read once the slave is closed, so callers close the other
// side first or the read blocks.
std::string Drain(int fd) {
  std::string text;
  char buffer[512];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, size_t(got));
  }
  return text;
}

class SnapshotLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSnapshotLog();
    SetSnapshotLogSink(&sink);
  }
  void TearDown() override {
    ResetSnapshotLog();
    SetSnapshotLogSink(nullptr);
  }
  RecordingSink sink;
};

TEST_F(SnapshotLog, WithoutATerminalLinesGoToTheSystemLogOnly) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  {
    StdoutTo redirect(pipeFds[1]);
    EXPECT_FALSE(IsTerminalOutput());
    SnapshotLogLine(kSnapshotLogMessages[4], "Data");
    SnapshotLogLine(SnapshotLogErrorText(-35).c_str(), "Data");
    EXPECT_EQ(GetSnapshotLogMode(), kSnapshotLogSystemOnly);
    CloseLog();
  }
  ::close(pipeFds[1]);
  // The block above has restored standard output and so dropped the duplicate of the write end;
  // with pipeFds[1] closed too, the read ends. Empty text means no echo.
  EXPECT_EQ(Drain(pipeFds[0]), "");
  ::close(pipeFds[0]);
  // Two lines but one open: the log is opened once and kept until CloseLog.
  EXPECT_EQ(sink.opens, 1);
  EXPECT_EQ(sink.ident, "Snapwarden");
  EXPECT_EQ(sink.options, LOG_PID | LOG_CONS);
  EXPECT_EQ(sink.facility, LOG_USER);
  ASSERT_EQ(sink.sent.size(), 2u);
  EXPECT_EQ(sink.sent[0].priority, LOG_INFO);
  EXPECT_EQ(sink.sent[0].line, "Beginning volume snapshot on 'Data'.");
  EXPECT_EQ(sink.sent[1].line, "Error -35 encountered on 'Data'.");
  EXPECT_EQ(sink.closes, 1);
}

TEST_F(SnapshotLog, OnATerminalEachLineStaysOpenUntilTheNext) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw;
  // Raw mode turns off output processing; otherwise the terminal would send "\r\n" for "\n" and
  // the exact comparison below would fail.
  ASSERT_EQ(::tcgetattr(slave, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
  {
    StdoutTo redirect(slave);
    EXPECT_TRUE(IsTerminalOutput());
    SnapshotLogLine(kSnapshotLogMessages[1], "Data");
    SnapshotLogLine(SnapshotLogErrorText(18501).c_str(), "Data");
    EXPECT_EQ(GetSnapshotLogMode(), kSnapshotLogWithEcho);
    CloseLog();
  }
  ::close(slave);
  // The first newline is written when the second line begins and the last by CloseLog, so the text
  // ends in exactly one.
  EXPECT_EQ(Drain(master),
            "Creating Halvik KW Index on 'Data'.\nHalvik KW Volume file too fragmented on 'Data'.\n");
  ::close(master);
  ASSERT_EQ(sink.sent.size(), 2u);
  EXPECT_EQ(sink.sent[1].line, "Halvik KW Volume file too fragmented on 'Data'.");
}

TEST_F(SnapshotLog, ARunThatLogsNothingOpensNothing) {
  CloseLog();
  EXPECT_EQ(sink.opens, 0);
  EXPECT_EQ(sink.closes, 0);
  EXPECT_EQ(GetSnapshotLogMode(), kSnapshotLogNotOpened);
}

TEST_F(SnapshotLog, VolumeNamesAreCutToTwentySevenCharacters) {
  const std::string name = "A volume name of forty characters, long!";
  ASSERT_EQ(name.size(), 40u);
  ZIORef store(snaptest::MemoryStore(std::vector<UInt8>(8 << 20, 0)), false);
  HFSFormatOptions options;
  options.name = name;
  HFSFormatter formatter(options);
  ASSERT_EQ(formatter.Format(store.Get(), 0, 8 << 20), noErr) << formatter.GetProblem();
  ZHFSPlusVolume* raw = nullptr;
  ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&raw, store.Get()), noErr);
  ZHFSPlusVolumeRef volume(raw);
  {
    VolumeSnapshot snapshot(volume, nullptr);
    EXPECT_EQ(std::string(snapshot.GetVolumeName()), name.substr(0, 27));
    snapshot.LogMessage(9);
  }
  {
    VolumeSnapshot snapshot(nullptr, nullptr);
    EXPECT_EQ(std::string(snapshot.GetVolumeName()), "<unknown>");
  }
  // Only LogMessage(9) logs; making the two snapshots and asking for their names sends nothing.
  ASSERT_EQ(sink.sent.size(), 1u);
  EXPECT_EQ(sink.sent[0].line, "Finished saving '" + name.substr(0, 27) + "'.");
}

}  // namespace
