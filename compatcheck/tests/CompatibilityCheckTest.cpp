/*
 * Checks the release arithmetic, the emulated kernel sysctl and whole runs of the compatibility
 * check against a scoped platform root. Fixture tests write a release setting, and where needed an
 * accepted-version file, then call RunCompatibilityCheck and judge it by the log lines, alerts and
 * file bytes left behind. The log sink, daemon hook, notification presenter, event loop and
 * Gestalt table are shared by the whole process, so the fixture installs and resets them around
 * each test. The detached runs block until the alert is accepted, so their console log-ins are
 * queued as event loop timers beforehand.
 */
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compatcheck/CompatibilityCheck.h"
#include "compatcheck/ConsoleLoginWait.h"
#include "platform/events/EventLoop.h"
#include "platform/system/AdminPolicy.h"
#include "platform/system/Sysctl.h"
#include "platform/system/SystemLog.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/PlatformRoot.h"
#include "platform/ui/UserNotification.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Stands in for the system log. Only LOG_INFO lines are kept, and Has compares whole lines, so an
// expected text must match to the last character.
class RecordingLog : public SystemLogSink {
 public:
  void Open(const char* ident, int options, int facility) override {
    identity = ident;
    this->options = options;
    this->facility = facility;
  }
  void Send(int priority, const std::string& line) override {
    if (priority == LOG_INFO) lines.push_back(line);
  }
  void Close() override { closed = true; }
  bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

  std::string identity;
  int options = 0, facility = 0;
  bool closed = false;
  std::vector<std::string> lines;
};

// A global because the daemon hook is a plain function with no context argument. SetUp zeroes it,
// which lets a test tell a terminal run (0 calls) from a detached one (1 call).
int gDaemonCalls = 0;
// Reports success without forking, so a detached run carries on inside the test process, where its
// log and alerts can be inspected.
int FakeDaemon(int, int) {
  ++gDaemonCalls;
  return 0;
}

// A platform root with the release setting, the log, daemon and alerts
// caught, and the administrators' group the test user's own.
class CompatibilityCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    root.MakeDir("/etc/halvik");
    root.MakeDir("/Library/Preferences");
    // Naming the test user's own group in the policy makes that user an administrator, and lets an
    // unprivileged process give the accepted-version file to that group.
    struct group* g = getgrgid(getgid());
    ASSERT_NE(g, nullptr);
    testsupport::WriteFile(PlatformPath("/etc/halvik/policy"), std::string("admin-group ") + g->gr_name + "\n");
    chmod(PlatformPath("/etc/halvik/policy").c_str(), 0644);
    SetSystemLogSink(&log);
    SetSystemDaemonHook(FakeDaemon);
    SetUserNotificationPresenter(&alerts);
    gDaemonCalls = 0;
  }
  void TearDown() override {
    // The sink and the presenter are members of the fixture, so the global pointers to them must
    // be dropped before it is destroyed.
    SetSystemLogSink(nullptr);
    SetSystemDaemonHook(nullptr);
    SetUserNotificationPresenter(nullptr);
    AdoptUserNotificationTerminal("", 0, 0);
    EventLoop::Main().Reset();
    DriveClock(false);
    ResetGestaltTable();
  }
  // The Gestalt table is reset after the write so that the next check sees the new release. The
  // table-driven test changes release several times within one fixture and depends on this.
  void SetRelease(const std::string& sysv) {
    testsupport::WriteFile(PlatformPath(kSystemVersionSettingPath), sysv + "\n");
    ResetGestaltTable();
  }
  std::string AcceptedPath() const { return PlatformPath(kAcceptedVersionPath); }

  testsupport::ScopedPlatformRoot root;
  RecordingLog log;
  RecordingUserNotificationPresenter alerts;
};

// The first part of a release gives up to two hex digits, the second and third give one each, and
// missing parts count as zero: "10.2" becomes 0x1020 and "8" becomes 0x800. A fourth part is
// ignored, and so is a character that is not a digit, as in "6.x8.1".
TEST(CompatibilityReleases, DigitsBecomeHexDigits) {
  struct {
    const char* release;
    UInt16 number;
  } cases[] = {{"6.6.2", 0x662}, {"6.7", 0x670},   {"8.0.0", 0x800}, {"8", 0x800},     {"10.2", 0x1020},
               {"7.9.0", 0x790}, {"1.2.3.4", 0x123}, {"", 0},        {"6.x8.1", 0x681}, {"99999.1.1", 0x9911}};
  for (const auto& c : cases)
    EXPECT_EQ(ReleaseNumberFromString(c.release, std::strlen(c.release)), c.number) << c.release;
  // The walk keeps within the length it is given.
  const char full[4] = {'7', '.', '1', '5'};
  // The array has no terminating NUL, and only "7.1" lies within the length of 3. Reading one
  // character further would take in the '5'.
  EXPECT_EQ(ReleaseNumberFromString(full, 3), 0x710);
}

// The kernel's major number is the system's second digit plus four, and its minor number is the
// system's third digit: 0x1039 (10.3.9) gives 3 + 4 = 7 and 9, hence "7.9.0".
TEST(CompatibilityReleases, KernelReleaseFollowsTheSystemRelease) {
  struct {
    long sysv;
    const char* release;
  } cases[] = {{0x1026, "6.6.0"}, {0x1028, "6.8.0"}, {0x1039, "7.9.0"}, {0x1041, "8.1.0"}};
  for (const auto& c : cases) EXPECT_EQ(KernelReleaseForSystemVersion(c.sysv), c.release);

  testsupport::ScopedPlatformRoot root;
  ResetGestaltTable();
  int name[] = {CTL_KERN, KERN_OSRELEASE};
  size_t size = 0;
  ASSERT_EQ(sysctl(name, 2, nullptr, &size, nullptr, 0), 0);
  EXPECT_EQ(size, 6u);  // "7.9.0" and its NUL, the default release
  // Four bytes cannot hold the six of the default release, so the call must fail with ENOMEM.
  char small[4];
  size = sizeof small;
  EXPECT_EQ(sysctl(name, 2, small, &size, nullptr, 0), -1);
  EXPECT_EQ(errno, ENOMEM);
  // Passing a new value asks sysctl to change the release, which must be refused with EPERM
  // because the entry is read-only.
  char value[8] = "x";
  EXPECT_EQ(sysctl(name, 2, nullptr, &size, value, 2), -1);
  EXPECT_EQ(errno, EPERM);
  int other[] = {CTL_KERN, 99};
  EXPECT_EQ(sysctl(other, 2, nullptr, &size, nullptr, 0), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(GetDarwinVersion(), 0x790);
}

// The outcomes of a check on a terminal whose alert is answered without a
// tick: the log says why, and the file is left alone.
TEST_F(CompatibilityCheck, LogLinesForReleasesAndAcceptedFiles) {
  // The first two bytes of the accepted file are a big-endian release: 07 90 means 0x0790. An
  // accepted release at or above the running one silences the alert, and bytes after the second do
  // not matter. A file that is missing, only one byte long or below the built-in 0x0662 leaves
  // 0662 as the wanted version.
  struct {
    const char* sysv;
    std::vector<uint8_t> accepted;  // empty: no file
    const char* line;
    size_t alerts;
  } cases[] = {
      {"10.2.6", {}, "OS version 0660 compatible.", 0},
      {"10.3.9", {0x07, 0x90}, "OS version 0790 accepted as okay.", 0},
      {"10.3.9", {0x08, 0x00, 0x55}, "OS version 0790 accepted as okay.", 0},
      {"10.4.1", {0x07, 0x00}, "Wanted OS version 0700, got version 0810.", 1},
      {"10.4.1", {}, "Wanted OS version 0662, got version 0810.", 1},
      {"10.4.1", {0x05, 0x00}, "Wanted OS version 0662, got version 0810.", 1},
      {"10.4.1", {0x07}, "Wanted OS version 0662, got version 0810.", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sysv) + " " + c.line);
    SetRelease(c.sysv);
    // Each case starts without the file its predecessor may have left, so an empty entry really
    // tests the missing file.
    unlink(AcceptedPath().c_str());
    if (!c.accepted.empty()) testsupport::WriteFile(AcceptedPath(), c.accepted);
    log.lines.clear();
    alerts.shown.clear();
    EXPECT_EQ(RunCompatibilityCheck(true), 0);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.front(), c.line);
    EXPECT_EQ(alerts.shown.size(), c.alerts);
    EXPECT_EQ(log.identity, "QELCompatibilityCheck");
    EXPECT_EQ(log.options, LOG_PID);
    EXPECT_EQ(log.facility, LOG_USER);
    EXPECT_TRUE(log.closed);
    if (c.accepted.empty()) EXPECT_NE(access(AcceptedPath().c_str(), F_OK), 0);
    else EXPECT_EQ(testsupport::ReadFile(AcceptedPath()), c.accepted);
  }
  // These runs were all told they are on a terminal, so none may detach.
  EXPECT_EQ(gDaemonCalls, 0);
}

TEST_F(CompatibilityCheck, AnAdministratorsTickRecordsTheRelease) {
  SetRelease("10.3.9");
  alerts.answers = {CFUserNotificationCheckBoxChecked(0)};
  // The umask is pinned so that the mode check below does not depend on the environment. Under 022
  // a plainly created file could not be group-writable, so 0664 shows that the mode is set
  // explicitly.
  const mode_t old = umask(022);
  EXPECT_EQ(RunCompatibilityCheck(true), 0);
  umask(old);
  ASSERT_EQ(alerts.shown.size(), 1u);
  const UserNotificationContent& shown = alerts.shown[0];
  EXPECT_EQ(shown.level, kCFUserNotificationCautionAlertLevel);
  EXPECT_EQ(shown.header, "Halvik Utilities");
  EXPECT_EQ(shown.checkBoxTitles, std::vector<std::string>{"Don't show this alert again"});
  EXPECT_EQ(shown.message.rfind("Halvik Utilities has detected a new version of Mac OS X.  You may need to update "
                                "your installed Halvik Utilities or Halvik Pellandra components.\n\n",
                                0),
            0u);
  EXPECT_EQ(shown.message.find("System Administrator"), std::string::npos);
  EXPECT_TRUE(log.Has("Accepted OS version 0790."));
  EXPECT_EQ(testsupport::ReadFile(AcceptedPath()), (std::vector<uint8_t>{0x07, 0x90}));
  struct stat st{};
  ASSERT_EQ(stat(AcceptedPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);  // not the umask's 0644
  EXPECT_EQ(st.st_gid, AdminGroupID());

  // The next check finds it accepted and shows nothing; a longer file keeps
  // its bytes after the first two.
  testsupport::WriteFile(AcceptedPath(), std::vector<uint8_t>{0x07, 0x00, 0xAB, 0xCD});
  log.lines.clear();
  alerts.answers = {CFUserNotificationCheckBoxChecked(0)};
  EXPECT_EQ(RunCompatibilityCheck(true), 0);
  EXPECT_EQ(testsupport::ReadFile(AcceptedPath()), (std::vector<uint8_t>{0x07, 0x90, 0xAB, 0xCD}));
  log.lines.clear();
  EXPECT_EQ(RunCompatibilityCheck(true), 0);
  EXPECT_EQ(log.lines, std::vector<std::string>{"OS version 0790 accepted as okay."});
  EXPECT_EQ(alerts.shown.size(), 2u);
}

TEST_F(CompatibilityCheck, OthersGetNoBoxAndTheirTickCountsForNothing) {
  CompatibilityAlert alert;
  alert.release = 0x810;
  alert.admin = false;
  // The presenter claims a tick although no box was offered. The result must still be false, so
  // the decision cannot rest on the response flags alone.
  alerts.answers = {CFUserNotificationCheckBoxChecked(0)};
  EXPECT_FALSE(ShowCompatibilityAlert(alert));
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_TRUE(alerts.shown[0].checkBoxTitles.empty());
  EXPECT_NE(alerts.shown[0].message.find("\n\nPlease consult your System Administrator.\n"), std::string::npos);
}

// The console's state files, replaced by rename as logind does.
class ConsoleFiles {
 public:
  ConsoleFiles() {
    PlatformRootDir("/run/systemd/seats");
    PlatformRootDir("/run/systemd/sessions");
    PlatformRootDir("/var/run");
  }
  // Makes each leading part of the path in turn: /run, /run/systemd, then /run/systemd/seats.
  // Starting at 1 skips the root slash, and the result of mkdir is ignored because the paths share
  // parents that may already exist.
  static void PlatformRootDir(const std::string& path) {
    std::string built;
    for (size_t at = 1; at <= path.size(); ++at) {
      if (at == path.size() || path[at] == '/') mkdir(PlatformPath(path.substr(0, at)).c_str(), 0755);
    }
  }
  // The temporary file sits beside its target, so the rename stays within one file system and a
  // reader finds either the old text or the new, not half of it.
  static void Replace(const std::string& systemPath, const std::string& text) {
    const std::string path = PlatformPath(systemPath);
    testsupport::WriteFile(path + ".new", text);
    rename((path + ".new").c_str(), path.c_str());
  }
  static void Session(const std::string& id, const std::string& text) {
    Replace("/run/systemd/sessions/" + id, text);
  }
  static void Seat(const std::string& text) { Replace("/run/systemd/seats/seat0", text); }
};

// A pseudo-terminal standing in for a session's terminal.
struct PseudoTerminal {
  // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. The slave name
  // stays empty if any step fails, which the test asserts on.
  PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = ptsname(master);
  }
  ~PseudoTerminal() {
    if (master >= 0) close(master);
  }
  std::string Read() const {
    std::string text;
    char buffer[4096];
    // The master is non-blocking, so once the pending output is drained read fails and ends the
    // loop instead of waiting for more.
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    return text;
  }
  int master = -1;
  std::string slave;  // "/dev/pts/N"
};

// Answers like the headless presenter (so the session terminal gets the
// text) and ticks the box from the second showing on.
class TickingLater : public UserNotificationPresenter {
 public:
  CFOptionFlags Present(const UserNotificationContent& content) override {
    shown.push_back(content);
    PresentUserNotificationHeadless(content);
    return shown.size() >= 2 ? CFUserNotificationCheckBoxChecked(0) : kCFUserNotificationDefaultResponse;
  }
  std::vector<UserNotificationContent> shown;
};

TEST_F(CompatibilityCheck, DetachedItAlertsAtEveryConsoleLogInUntilAccepted) {
  SetRelease("10.4.1");
  ConsoleFiles files;
  PseudoTerminal tty;
  ASSERT_FALSE(tty.slave.empty());
  const std::string me = getpwuid(getuid())->pw_name;
  const std::string uid = std::to_string(getuid());
  // substr(5) cuts "/dev/", turning "/dev/pts/3" into the "pts/3" form of a session file. The
  // leader is this test process, so its process ID is that of a live process.
  const std::string user = "USER=" + me + "\nUID=" + uid + "\nCLASS=user\nTTY=" + tty.slave.substr(5) +
                           "\nLEADER=" + std::to_string(getpid()) + "\n";
  TickingLater presenter;
  SetUserNotificationPresenter(&presenter);
  DriveClock(true);
  EventLoop& loop = EventLoop::Main();
  std::vector<UInt32> shownAt;
  // The script in ticks: a greeter at 100, the user at 200, nobody at 2000 and the user again at
  // 3000. The greeter must not be alerted. The empty seat in between makes the last step a fresh
  // log-in.
  loop.AddTimer(100, 0, [] {
    ConsoleFiles::Session("c1", "USER=greeter\nUID=990\nCLASS=greeter\n");
    ConsoleFiles::Seat("ACTIVE=c1\nACTIVE_UID=990\n");
  });
  loop.AddTimer(200, 0, [&] {
    ConsoleFiles::Session("c2", user);
    ConsoleFiles::Seat("ACTIVE=c2\nACTIVE_UID=" + uid + "\n");
  });
  loop.AddTimer(2000, 0, [] { ConsoleFiles::Seat("# nobody\n"); });
  loop.AddTimer(3000, 0, [&] {
    ConsoleFiles::Session("c3", user);
    // ACTIVE_UID is left out here, so the user has to be found through the session file.
    ConsoleFiles::Seat("ACTIVE=c3\n");
  });
  const UInt32 start = TickCount();
  EXPECT_EQ(RunCompatibilityCheck(false), 0);
  EXPECT_EQ(gDaemonCalls, 1);
  ASSERT_EQ(presenter.shown.size(), 2u);  // not for the greeter, once per log-in
  // At 60 ticks a second the 10 seconds are 600 ticks, so the second alert cannot come before tick
  // 3600.
  EXPECT_GE(TickCount() - start, 3000u + 600u);  // after the second log-in and its 10 seconds
  EXPECT_EQ(testsupport::ReadFile(AcceptedPath()), (std::vector<uint8_t>{0x08, 0x10}));
  EXPECT_TRUE(log.Has("Wanted OS version 0662, got version 0810."));
  EXPECT_TRUE(log.Has("Accepted OS version 0810."));
  EXPECT_FALSE(log.Has("Unable to get Window Manager process ID."));
  const std::string written = tty.Read();
  EXPECT_NE(written.find("Halvik Utilities has detected a new version of Mac OS X."), std::string::npos) << written;
  EXPECT_NE(written.find("[ ] Don't show this alert again"), std::string::npos);
}

TEST_F(CompatibilityCheck, WithoutALeaderOrASeatTheAlertStillGoesOut) {
  SetRelease("10.4.1");
  ConsoleFiles files;
  SetUserNotificationPresenter(&alerts);
  alerts.answers = {CFUserNotificationCheckBoxChecked(0)};
  DriveClock(true);
  const std::string me = getpwuid(getuid())->pw_name;
  // No seat file: the utmp record of a user on a console line counts.
  EventLoop::Main().AddTimer(50, 0, [&] {
    struct utmp record{};
    record.ut_type = USER_PROCESS;
    // With no process ID in the record the check logs that it has none, but must still show the
    // alert and accept the tick.
    record.ut_pid = 0;
    std::strncpy(record.ut_line, "tty5", sizeof record.ut_line);
    std::strncpy(record.ut_user, me.c_str(), sizeof record.ut_user);
    std::string bytes(reinterpret_cast<const char*>(&record), sizeof record);
    ConsoleFiles::Replace("/var/run/utmp", bytes + bytes.substr(0, 100));  // and a cut record
  });
  EXPECT_EQ(RunCompatibilityCheck(false), 0);
  EXPECT_EQ(alerts.shown.size(), 1u);
  EXPECT_TRUE(log.Has("Unable to get Window Manager process ID."));
  EXPECT_TRUE(log.Has("Accepted OS version 0810."));
}

}  // namespace
