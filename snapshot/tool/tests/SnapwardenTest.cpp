// The tool's command line and start-up checks: every exit status, the
// checks in their order, the lock file's ageing and the daemon delay on
// the driven clock (no real waiting), and nothing logged or loaded when a
// check fails.
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "devices/privileged/PrivateFsClient.h"
#include "platform/system/SystemActions.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/PlatformRoot.h"
#include "snapshot/SnapwardenTool.h"
#include "snapshot/tests/SnapshotTestSupport.h"
#include "snapshot/tool/tests/SnapwardenTestSupport.h"

namespace {

using namespace toolltest;

// Compared with the tool's output character for character, so a change to the tool's usage text
// has to be made here as well.
const std::string kUsage =
    "Usage:\n Snapwarden -h : show usage only\n\n Snapwarden -V : show version only\n\n Snapwarden [-d delay] "
    "[volume] [volume] ...\n   -d delay : become a daemon and wait for <delay> seconds before continuing\n"
    "   volume   : disk to snapshot [default is all disks enabled in Keepwell]\n";
// The whole of standard error for exit status 4; the tests compare for equality, so any extra line
// fails them.
const std::string kNotRoot =
    "Snapwarden: Operation not permitted: only root may run it (it reads and writes the raw blocks of volumes); an "
    "administrator runs it as root, with sudo\n";

// Gives each test its own platform root, a recording log sink and a counter in place of real
// daemonizing. The hooks and the sink act on runs made inside this process with RunTool; a run of
// kSnapwarden as a program does not see them and is judged by its exit status and output.
class Snapwarden : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSnapshotLog();
    SetSnapshotLogSink(&sink);
    // Returning 0 without forking keeps the run in the test process, where its result and clock
    // can be checked.
    SetSnapwardenDaemonHook([this] {
      ++daemonized;
      return 0;
    });
  }
  // The hook captures this and the sink is a member, so both must be unhooked before the fixture
  // is destroyed. The user hook is cleared here as well, so a test that sets it need not.
  void TearDown() override {
    SetSnapwardenDaemonHook(nullptr);
    SetSnapwardenUserHook(nullptr);
    SetSnapshotLogSink(nullptr);
    ResetSnapshotLog();
  }
  bool Install() { return InstallSuite(root.path()); }
  std::string Path(const char* systemPath) { return PlatformPath(systemPath); }
  void SetPrefs(const std::vector<UInt8>& bytes) { testsupport::WriteFile(Path(kKeepwellPrefsPath), bytes); }
  // Creates the lock file and then dates it, because writing would set the present time. The
  // argument is in Unix seconds, and access and modification times both get it.
  void TouchLock(long unixTime) {
    testsupport::WriteFile(Path(kKeepwellLockPath), std::string());
    timeval times[2] = {{unixTime, 0}, {unixTime, 0}};
    ASSERT_EQ(::utimes(Path(kKeepwellLockPath).c_str(), times), 0);
  }
  bool LockExists() {
    struct stat st;
    return ::stat(Path(kKeepwellLockPath).c_str(), &st) == 0;
  }
  // Nothing of a run happened: no log, no extension loaded.
  void ExpectUntouched() {
    EXPECT_EQ(sink.opens, 0);
    EXPECT_TRUE(sink.lines.empty());
    // A negative descriptor means the extension is not in use.
    EXPECT_LT(PrivateFsInUseDescriptor(), 0);
    EXPECT_TRUE(ReadSystemActionLog().empty());
  }

  testsupport::ScopedPlatformRoot root;
  RecordingSink sink;
  int daemonized = 0;
};

TEST_F(Snapwarden, OptionsAndTheirValues) {
  struct Case {
    std::vector<std::string> args;
    // -1 means the run goes on; any other value is the exit status, here 64 for a bad command
    // line.
    int result;
    // -1 when no -d was given. Larger values are cut to 21600 seconds (six hours), and numbers
    // follow C prefixes: 0x10 is 16 and 010 is 8.
    long delay;
    // Once the first volume is met, everything from there on counts as a volume, so "Data -d 5"
    // gives 3 patterns and no delay.
    size_t patterns;
  } cases[] = {
      {{"/usr/sbin/Snapwarden"}, -1, -1, 0},
      {{"Snapwarden", "-d", "0"}, -1, 0, 0},
      {{"Snapwarden", "-d", "99999"}, -1, 21600, 0},
      {{"Snapwarden", "-d", "21600"}, -1, 21600, 0},
      // Beyond a long: still the longest delay; below one: negative.
      {{"Snapwarden", "-d", "99999999999999999999999"}, -1, 21600, 0},
      {{"Snapwarden", "-d", "0xFFFFFFFFFFFFFFFFFF"}, -1, 21600, 0},
      {{"Snapwarden", "-d", "-99999999999999999999999"}, 64, -1, 0},
      {{"Snapwarden", "-d", "0x10"}, -1, 16, 0},
      {{"Snapwarden", "-d", "010"}, -1, 8, 0},
      {{"Snapwarden", "-d", "10x"}, 64, -1, 0},
      {{"Snapwarden", "-d", "-5"}, 64, -1, 0},
      {{"Snapwarden", "-d", ""}, 64, -1, 0},
      {{"Snapwarden", "-q"}, 64, -1, 0},
      {{"Snapwarden", "-d"}, 64, -1, 0},
      {{"Snapwarden", "Data", "/Volumes/Backup*"}, -1, -1, 2},
      // Options end at the first volume.
      {{"Snapwarden", "Data", "-d", "5"}, -1, -1, 3},
  };
  for (const Case& c : cases) {
    // ParseOptions takes char* arguments as main does, so it gets pointers into a writable copy
    // that lives as long as argv.
    std::vector<std::string> copy = c.args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    // The null pointer ends the array as in a real argv; it is not part of the count passed in.
    argv.push_back(nullptr);
    SnapwardenOptions options;
    Capture out(1), err(2);
    EXPECT_EQ(ParseOptions(int(copy.size()), argv.data(), &options), c.result) << c.args.back();
    EXPECT_EQ(options.programName, "Snapwarden");
    if (c.result < 0) {
      EXPECT_EQ(options.delay, c.delay) << c.args.back();
      EXPECT_EQ(options.patterns.size(), c.patterns) << c.args.back();
    } else {
      // The usage goes to standard error, after the line saying what was wrong.
      const std::string said = err.Text();
      EXPECT_TRUE(out.Text().empty()) << c.args.back();
      EXPECT_GT(said.size(), std::string(kUsage).size()) << c.args.back();
      // Compares only the tail, since the line before the usage differs from case to case. The min
      // keeps substr in range when the text is too short, so the test reports a mismatch instead
      // of throwing.
      EXPECT_EQ(said.substr(said.size() - std::min(said.size(), std::string(kUsage).size())), kUsage) << c.args.back();
    }
  }
}

// Nothing is installed and root is not required, so both options have to be answered before the
// start-up checks are made.
TEST_F(Snapwarden, HelpAndVersionExitZero) {
  for (const char* option : {"-h", "--help"}) {
    testsupport::RunResult help = testsupport::Run({kSnapwarden, option});
    EXPECT_EQ(help.exitCode, 0) << option;
    EXPECT_EQ(help.out, kUsage) << option;
  }
  for (const char* option : {"-V", "--version"}) {
    testsupport::RunResult version = testsupport::Run({kSnapwarden, option});
    EXPECT_EQ(version.exitCode, 0) << option;
    EXPECT_EQ(version.out, std::string("Snapwarden version ") + kSnapwardenVersion + "\n") << option;
  }
}

TEST_F(Snapwarden, BadCommandLineExits64) {
  testsupport::RunResult r = testsupport::Run({kSnapwarden, "-d", "10x"});
  EXPECT_EQ(r.exitCode, 64);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("Snapwarden: bad delay 10x\n") + kUsage);
}

TEST_F(Snapwarden, NotRootExits4BeforeAnyOtherCheck) {
  // Nothing is installed: the root check must come first all the same.
  SetSnapwardenUserHook([] { return uid_t(501); });
  Capture err(2);
  // The bare root would give 6 for the missing extension, so 4 shows that the user was checked
  // first.
  EXPECT_EQ(RunTool({"Snapwarden"}), 4);
  EXPECT_EQ(err.Text(), kNotRoot);
  ExpectUntouched();
}

TEST_F(Snapwarden, NotRootExits4AsAProgram) {
  if (!testsupport::IsRoot() || !testsupport::HaveProgram("setpriv")) GTEST_SKIP() << "needs root and setpriv";
  ASSERT_TRUE(Install());
  // The child really gives up root through setpriv, as the user hook cannot reach another process.
  // The suite is installed, so the user is the reason left for refusing.
  testsupport::RunResult r = testsupport::Run(
      {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", kSnapwarden, "Data"}, "",
      {{"HALVIK_ROOT", root.path()}});
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_EQ(r.err, kNotRoot);
}

TEST_F(Snapwarden, MissingOrUnsafeExtensionExits6) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "the checks after the first need root";
  {
    // The capture has a block of its own, so standard error is given back before the cases below
    // capture it again.
    Capture err(2);
    EXPECT_EQ(RunTool({"Snapwarden"}), 6);
    EXPECT_EQ(err.Text(),
              "Vital Halvik Utilities resources are missing.\n"
              "Please install Halvik Utilities or Halvik Pellandra on the current startup disk.\n");
  }
  ASSERT_TRUE(Install());
  const std::string vekfs = Path(kVekfsExecutablePath);
  struct Case {
    mode_t mode;
    uid_t owner;
    // 2 means the extension was accepted and the run went on to find no volume; 6 means it was
    // refused. Refused are group or world write, the set-user-ID and sticky bits, no read
    // permission for the owner, and an owner other than root.
    int result;
  } cases[] = {{0644, 0, 2}, {0400, 0, 2}, {0600, 0, 2}, {0664, 0, 6}, {0646, 0, 6},
               {04644, 0, 6}, {01644, 0, 6}, {0244, 0, 6}, {0644, 1, 6}};
  for (const Case& c : cases) {
    // The owner is set before the mode because chown can clear the set-user-ID bit, which would
    // turn the 04644 case into plain 0644.
    ASSERT_EQ(::chown(vekfs.c_str(), c.owner, 0), 0);
    ASSERT_EQ(::chmod(vekfs.c_str(), c.mode), 0);
    Capture err(2);
    EXPECT_EQ(RunTool({"Snapwarden"}), c.result) << std::oct << c.mode << " owner " << c.owner;
  }
}

// An earlier copy under the same platform root makes the tool exit 5; suites
// side by side under other roots run their own copies and never hold it back.
TEST_F(Snapwarden, AnotherCopyUnderTheSameRootExits5) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "the check sees root's processes";
  ASSERT_TRUE(Install());
  testsupport::TempDir other;
  ASSERT_TRUE(InstallSuite(other.path()));
  // A fresh lock file keeps the first copy waiting (minutes) after its checks.
  TouchLock(long(::time(nullptr)));
  std::fflush(nullptr);
  const pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(kSnapwarden.c_str(), "Snapwarden", static_cast<char*>(nullptr));  // under this test's root
    ::_exit(127);
  }
  // Kills and reaps the first copy on every way out of the test, including a failed ASSERT, which
  // returns at once. Otherwise it would wait on under a root that is being removed.
  struct Stop {
    pid_t pid;
    ~Stop() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } stop{first};
  // The process ID alone is not enough: between fork and exec the child still bears this test
  // program's name.
  auto running = [first] {
    for (const ProcessEntry& e : ListProcessesOfUser(0))
      if (e.pid == first && e.command == "Snapwarden") return true;
    return false;
  };
  // Polls every 50 ms, at most 200 times, so a copy that never starts fails the test after about
  // ten seconds.
  for (int i = 0; i < 200 && !running(); ++i) ::usleep(50000);
  ASSERT_TRUE(running());

  testsupport::RunResult same = testsupport::Run({kSnapwarden}, "", {{"HALVIK_ROOT", root.path()}});
  EXPECT_EQ(same.exitCode, 5) << same.err;
  EXPECT_EQ(same.err, "Another copy of 'Snapwarden' is running.\n");
  // The trailing slash spells the root differently, and the run must still work there. It finds no
  // other copy under that root and ends with 2.
  testsupport::RunResult beside = testsupport::Run({kSnapwarden}, "", {{"HALVIK_ROOT", other.path() + "/"}});
  EXPECT_EQ(beside.exitCode, 2) << beside.err;  // on to its own work: no volume there
  EXPECT_EQ(beside.err.find("Another copy"), std::string::npos) << beside.err;
  // The first copy still waits: it was never a copy of the later ones.
  EXPECT_TRUE(running());
}

TEST_F(Snapwarden, FeatureSwitchedOffExits1) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "the checks after the first need root";
  ASSERT_TRUE(Install());
  struct Case {
    const char* what;
    // The cases turn on the four bytes at offset 12. All zero means off (1); any bit set means on
    // (2), even in a single byte. A file too short to hold them counts as on, and extra bytes
    // after them change nothing.
    std::vector<UInt8> prefs;
    int result;
  } cases[] = {
      {"word 0", std::vector<UInt8>(16, 0), 1},
      {"word 0 in a longer file", std::vector<UInt8>(64, 0), 1},
      {"word 1", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 2},
      {"word with only its high byte", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, 2},
      {"14 bytes", std::vector<UInt8>(14, 0), 2},
      {"empty", {}, 2},
  };
  for (const Case& c : cases) {
    SetPrefs(c.prefs);
    // A new sink for each case, so what an earlier run logged cannot count against this one.
    sink = RecordingSink();
    Capture err(2);
    EXPECT_EQ(RunTool({"Snapwarden"}), c.result) << c.what;
    if (c.result == 1) {
      EXPECT_EQ(err.Text(), "Snapwarden: Halvik Keepwell is turned off.\n");
      ExpectUntouched();
    }
  }
  ::unlink(Path(kKeepwellPrefsPath).c_str());
  EXPECT_EQ(RunTool({"Snapwarden"}), 2) << "a missing file leaves the feature on";
}

TEST_F(Snapwarden, NoVolumeExits2AndLogsNothing) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "the checks after the first need root";
  ASSERT_TRUE(Install());
  EXPECT_EQ(RunTool({"Snapwarden"}), 2);
  // Naming volumes does not change the result when none is mounted: a plain name and a wildcard
  // both end with 2.
  EXPECT_EQ(RunTool({"Snapwarden", "Data", "/Volumes/*"}), 2);
  EXPECT_EQ(sink.opens, 0);
  EXPECT_EQ(sink.closes, 0);
  // Run once more as a program to check the exact message and that standard output stays empty.
  testsupport::RunResult r = testsupport::Run({kSnapwarden}, "", {{"HALVIK_ROOT", root.path()}});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Snapwarden: no volume to snapshot: no HFS or HFS Plus volume is mounted.\n");
}

// There is no skip for other users here: the refusal must give 6 even without root, so it comes
// ahead of the root check, which would give 4. The message has to name both the variable and the
// bad value.
TEST_F(Snapwarden, ARelativeOrMissingPlatformRootIsRefusedAtStartUp) {
  for (const std::string& bad : {std::string("relative/root"), root.path() + "/missing"}) {
    testsupport::RunResult r = testsupport::Run({kSnapwarden}, "", {{"HALVIK_ROOT", bad}});
    EXPECT_EQ(r.exitCode, 6) << bad;
    EXPECT_NE(r.err.find("Snapwarden: HALVIK_ROOT "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
  }
}

TEST_F(Snapwarden, LockFileAgeing) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "the checks after the first need root";
  ASSERT_TRUE(Install());
  DrivenClock clock;
  struct Case {
    long age;
    // The run waits for whatever is left of 300 seconds: an age of 250 leaves 50, while 300 and
    // 3000 leave nothing.
    UInt32 sleptSeconds;
  } cases[] = {{299, 1}, {300, 0}, {3000, 0}, {0, 300}, {250, 50}};
  for (const Case& c : cases) {
    TouchLock(clock.Now() - c.age);
    const UInt32 before = TickCount();
    EXPECT_EQ(RunTool({"Snapwarden"}), 2) << c.age;
    // TickCount runs at 60 ticks a second, so the 50-second wait shows as 3000 ticks on the driven
    // clock.
    EXPECT_EQ(TickCount() - before, c.sleptSeconds * 60) << c.age;
    // The run removes the lock itself, whether it had to wait or found it old enough; each case
    // then makes a new one.
    EXPECT_FALSE(LockExists()) << c.age;
  }
}

TEST_F(Snapwarden, DelayMakesADaemonAndSleeps) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "the checks after the first need root";
  ASSERT_TRUE(Install());
  DrivenClock clock;
  struct Case {
    const char* delay;
    UInt32 slept;
  } cases[] = {{"0", 0}, {"5", 5}, {"99999", 21600}};
  for (const Case& c : cases) {
    daemonized = 0;
    const UInt32 before = TickCount();
    EXPECT_EQ(RunTool({"Snapwarden", "-d", c.delay}), 2);
    // A delay of 0 still makes a daemon, once a run; it is the option that counts, not its value.
    EXPECT_EQ(daemonized, 1) << c.delay;
    // 99999 is cut to 21600 seconds, so the clock must move by 1296000 ticks.
    EXPECT_EQ(TickCount() - before, c.slept * 60) << c.delay;
  }
  // Without -d the hook must not be called at all.
  daemonized = 0;
  EXPECT_EQ(RunTool({"Snapwarden"}), 2);
  EXPECT_EQ(daemonized, 0);
}

TEST_F(Snapwarden, FailedChecksDoNotWaitForTheLock) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "the checks after the first need root";
  DrivenClock clock;
  // Install is left out on purpose so that the run fails with 6; the folder it might have supplied
  // is made by hand before the lock is written.
  root.MakeDir("/tmp");
  TouchLock(clock.Now());
  const UInt32 before = TickCount();
  Capture err(2);
  EXPECT_EQ(RunTool({"Snapwarden"}), 6);
  // A lock of age 0 would cost 300 seconds if it were waited for, so an unmoved clock shows that
  // the checks come first. The lock must also be left in place.
  EXPECT_EQ(TickCount(), before);
  EXPECT_TRUE(LockExists());
}

TEST(SnapwardenProcesses, TheListHoldsThisProcessByItsShortName) {
  const std::vector<ProcessEntry> list = ListProcessesOfUser(geteuid());
  const ProcessEntry* self = nullptr;
  for (const ProcessEntry& e : list)
    if (e.pid == getpid()) self = &e;
  ASSERT_NE(self, nullptr);
  // The kernel's own short name for this process, at most 15 characters, is the measure for the
  // command field.
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  EXPECT_EQ(self->command, name);
  // Renamed at start-up, so that runs from other build folders are not copies.
  EXPECT_EQ(name, snaptest::TestProgramName());
  EXPECT_EQ(self->effectiveUser, geteuid());
  EXPECT_GT(self->startTicks, 0u);
  // Asking for another user ID must leave this process out, which shows that the list is filtered
  // by user.
  for (const ProcessEntry& e : ListProcessesOfUser(geteuid() + 12345)) EXPECT_NE(e.pid, getpid());
}

// Process IDs wrap (at 32768 on many systems): the earlier copy is the one
// that started first, whatever its ID.
TEST(SnapwardenProcesses, AnEarlierCopyIsTheOneThatStartedFirst) {
  const struct {
    ProcessEntry other;
    bool earlier;
  } cases[] = {
      {{30000, "Snapwarden", 'S', 0, 100}, true},   // started first, larger ID after a wrap
      {{100, "Snapwarden", 'S', 0, 900}, false},    // smaller ID, started later
      {{100, "Snapwarden", 'R', 0, 500}, true},     // the same tick: the smaller ID
      {{900, "Snapwarden", 'S', 0, 500}, false},
      {{100, "Snapwarden", 'Z', 0, 100}, false},    // a zombie
      {{100, "Snapwarden", 'X', 0, 100}, false},    // going
      {{100, "Snapshot", 'S', 0, 100}, false},      // another program
      {{100, "Snapwarden", 'S', 0, 100, "/other/root"}, false},  // under another platform root
  };
  // Each case is set against ID 500, started at tick 500. The start tick decides, and the ID
  // settles a tie: at tick 500, ID 100 is earlier and ID 900 is not.
  const ProcessEntry self{500, "Snapwarden", 'R', 0, 500};
  for (const auto& c : cases)
    EXPECT_EQ(HoldsEarlierCopy({self, c.other}, self.pid), c.earlier) << c.other.pid << " " << c.other.startTicks;
  // A process must not take itself for another copy, or no run could ever start.
  EXPECT_FALSE(HoldsEarlierCopy({self}, self.pid));
  EXPECT_FALSE(HoldsEarlierCopy({cases[0].other}, self.pid));  // this process not listed
}

}  // namespace
