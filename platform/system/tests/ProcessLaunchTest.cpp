/*
 * Checks launching, the process registry, terminal ownership and exit hooks with real processes
 * under a scoped platform root. A probe program is launched, or forked and executed, and writes
 * what it received to a report file; some tests poll that file and hold the probe back until they
 * create its release file. Paths reach the probe through environment variables, so these must be
 * set before it starts. A release file must be written before the blocking wait for its probe, or
 * the test hangs. Checks made in forked children come back through an exit status, a pipe or a
 * file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/Files.h"
#include "platform/system/ProcessManager.h"
#include "platform/system/ProcessTable.h"
#include "platform/toolbox/Clock.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// A file that can't be opened reads as empty, which lets callers poll for a report that does not
// exist yet.
std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Waits (up to 30 s) until the file holds `part`.
bool WaitForText(const std::string& path, const std::string& part) {
  for (int i = 0; i < 600; ++i) {
    if (Contains(Slurp(path), part)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void CopyFile(const std::string& from, const std::string& to) {
  testsupport::WriteFile(to, testsupport::ReadFile(from));
  // Only the bytes are copied, so the execute bits are set here; LaunchApplication answers permErr
  // for a file without them.
  chmod(to.c_str(), 0755);
}

// The probe as a program of the suite under the platform root: its file in a
// folder of its own, with the AppleDouble companion the build wrote.
std::string InstallProbe(const testsupport::ScopedPlatformRoot& root) {
  std::string folder = root.MakeDir("/Applications/Launch Probe");
  std::string built = HALVIK_LAUNCH_PROBE;
  // The part up to and including the last slash is kept. Without a slash rfind gives npos, which
  // plus 1 wraps to 0, and the companion is sought in the current folder.
  std::string companion = built.substr(0, built.rfind('/') + 1) + "._LaunchProbe";
  CopyFile(built, folder + "/LaunchProbe");
  CopyFile(companion, folder + "/._LaunchProbe");
  char real[PATH_MAX];
  // Links are resolved because the tests compare this path as text with the one that the probe and
  // the registry report.
  return realpath((folder + "/LaunchProbe").c_str(), real) ? real : folder + "/LaunchProbe";
}

// The file must exist: if no FSRef can be made, the spec comes back all zero and no error is
// reported.
FSSpec SpecOf(const std::string& path) {
  FSRef ref;
  FSSpec spec;
  std::memset(&spec, 0, sizeof spec);
  if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) == noErr)
    FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr);
  return spec;
}

// Gives a block that LaunchApplication accepts: zeroed, then marked with the extended ID and
// length, both of which it checks. Only pointers are stored, so the spec and the parameters must
// outlive the block.
LaunchParamBlockRec Block(FSSpec* spec, AppParameters* parameters = nullptr) {
  LaunchParamBlockRec pb;
  std::memset(&pb, 0, sizeof pb);
  pb.launchBlockID = extendedBlock;
  pb.launchEPBLength = extendedBlockLen;
  pb.launchControlFlags = launchContinue | launchNoFileFlags;
  pb.launchAppSpec = spec;
  pb.launchAppParameters = parameters;
  return pb;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : fName(name) { setenv(name, value.c_str(), 1); }
  ~ScopedEnv() { unsetenv(fName); }

 private:
  const char* fName;
};

// Blocks until the child ends. A death by signal becomes 128 plus its number, so SIGKILL (9) gives
// 137 and can't pass for exit status 0; -1 means that waitpid failed.
int WaitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string PathOfSpec(const FSSpec& spec) {
  FSRef ref;
  UInt8 path[PATH_MAX];
  if (FSpMakeFSRef(&spec, &ref) != noErr || FSRefMakePath(&ref, path, sizeof path) != noErr) return "";
  return reinterpret_cast<char*>(path);
}

}  // namespace

TEST(LaunchApplication, LaunchedProgramGetsItsParametersArgumentsAndLauncher) {
  testsupport::ScopedPlatformRoot root;
  std::string probe = InstallProbe(root);
  ASSERT_TRUE(testsupport::ReadFile(probe.substr(0, probe.rfind('/')) + "/._LaunchProbe").size() > 0);
  FInfo finfo;
  FSSpec spec = SpecOf(probe);
  ASSERT_EQ(FSpGetFInfo(&spec, &finfo), noErr);
  EXPECT_EQ(finfo.fdType, OSType('APPL'));
  EXPECT_EQ(finfo.fdCreator, OSType('HvkP'));

  std::string report = root.path() + "/report";
  std::string release = root.path() + "/release";
  ScopedEnv reportVar("PROBE_REPORT", report);
  ScopedEnv waitVar("PROBE_WAIT_FILE", release);

  // The message may run on past the end of the struct, so the storage has 8 bytes more, enough for
  // the 4 used here. The vector zeroes the fields that aren't set below.
  std::vector<UInt8> storage(sizeof(AppParameters) + 8);
  auto* parameters = reinterpret_cast<AppParameters*>(storage.data());
  parameters->theMsgEvent.what = 23;
  // As a number these characters are 0x52576165, the form in which the report prints them below.
  parameters->theMsgEvent.message = 'RWae';
  parameters->theMsgEvent.where = {SInt16(0x524C), SInt16(0x6D6C)};
  parameters->eventRefCon = 7;
  parameters->messageLength = 4;
  const UInt8 message[] = {0x01, 0x02, 0x03, 0xFF};
  std::memcpy(parameters->messageBuffer, message, 4);
  LaunchParamBlockRec pb = Block(&spec, parameters);
  ASSERT_EQ(LaunchApplication(&pb), noErr);
  pid_t child = pid_t(pb.launchProcessSN.lowLongOfPSN);
  EXPECT_EQ(pb.launchProcessSN.highLongOfPSN, kRegisteredProcessHigh);
  // Once this line is in the report the probe is registered and waits for its release file, so the
  // registry can be asked without a race.
  ASSERT_TRUE(WaitForText(report, "B has the terminal"));

  // While it runs, the registry knows its signature, file and launcher.
  Str31 name;
  FSSpec appSpec;
  ProcessInfoRec info;
  std::memset(&info, 0, sizeof info);
  info.processInfoLength = kProcessInfoLengthWithAppSpec;
  info.processName = name;
  info.processAppSpec = &appSpec;
  ASSERT_EQ(GetProcessInformation(&pb.launchProcessSN, &info), noErr);
  EXPECT_EQ(info.processSignature, OSType('HvkP'));
  EXPECT_EQ(info.processType, OSType('APPL'));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Launch Probe");
  EXPECT_EQ(info.processLauncher.lowLongOfPSN, UInt32(getpid()));
  EXPECT_EQ(PathOfSpec(appSpec), probe);
  // The signed difference stays right when the tick counter wraps: a launch at 0xFFFFFFF0 and a
  // count of 0x10 now give 0x20, which is 32 ticks.
  EXPECT_EQ(SInt32(TickCount() - info.processLaunchDate) >= 0, true);
  FSRef location;
  ASSERT_EQ(GetProcessBundleLocation(&pb.launchProcessSN, &location), noErr);
  FSRef probeRef;
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(probe.c_str()), &probeRef, nullptr), noErr);
  EXPECT_EQ(FSCompareFSRefs(&location, &probeRef), noErr);

  testsupport::WriteFile(release, std::string());
  EXPECT_EQ(WaitExit(child), 0);
  std::string text = Slurp(report);
  EXPECT_TRUE(Contains(text, "argv: [" + probe + "]\n")) << text;
  EXPECT_TRUE(Contains(text, "parameters: what=23 message=52576165 refcon=7 length=4 bytes=010203ff")) << text;
  EXPECT_TRUE(Contains(text, "launcher: " + std::to_string(getpid()))) << text;
  EXPECT_TRUE(Contains(text, "registered: 0")) << text;
  // ExitToShell removed the registration.
  ProcessSerialNumber psn = {0, kNoProcess};
  EXPECT_EQ(GetNextProcess(&psn), procNotFound);

  // Without parameters.
  unlink(report.c_str());
  // With the old report deleted, its text can't pass for this run's. The release file is still
  // there, so the probe isn't held this time.
  pb = Block(&spec);
  ASSERT_EQ(LaunchApplication(&pb), noErr);
  EXPECT_EQ(WaitExit(pid_t(pb.launchProcessSN.lowLongOfPSN)), 0);
  EXPECT_TRUE(Contains(Slurp(report), "parameters: none")) << Slurp(report);
}

TEST(LaunchApplication, BundleFoldersRunTheirExecutable) {
  testsupport::ScopedPlatformRoot root;
  std::string contents = root.MakeDir("/Applications/Tool.app/Contents");
  testsupport::MakeDirs(contents + "/MacOS");
  CopyFile(HALVIK_LAUNCH_PROBE, contents + "/MacOS/Probe");
  // The executable is called Probe while the folder is Tool.app, so its name has to come from
  // CFBundleExecutable and not from the folder.
  testsupport::WriteFile(contents + "/Info.plist",
                         "<plist><dict><key>CFBundleExecutable</key><string>Probe</string></dict></plist>");
  std::string report = root.path() + "/report";
  ScopedEnv reportVar("PROBE_REPORT", report);
  FSSpec spec = SpecOf(root.path() + "/Applications/Tool.app");
  LaunchParamBlockRec pb = Block(&spec);
  ASSERT_EQ(LaunchApplication(&pb), noErr);
  EXPECT_EQ(WaitExit(pid_t(pb.launchProcessSN.lowLongOfPSN)), 0);
  EXPECT_TRUE(Contains(Slurp(report), "/Tool.app/Contents/MacOS/Probe]")) << Slurp(report);
}

TEST(LaunchApplication, BadBlocksAndFilesAreRefused) {
  testsupport::ScopedPlatformRoot root;
  std::string folder = root.MakeDir("/Applications");
  testsupport::WriteFile(folder + "/plain", std::string("not a program"));
  FSSpec plain = SpecOf(folder + "/plain");
  FSSpec missing;
  // The name is a Pascal string, 7 being the length of "missing". With fnfErr the spec is still
  // filled in, so it can be launched below as a missing file.
  ASSERT_EQ(FSMakeFSSpec(plain.vRefNum, plain.parID, reinterpret_cast<const UInt8*>("\x07missing"), &missing),
            fnfErr);

  LaunchParamBlockRec pb = Block(&plain);
  EXPECT_EQ(LaunchApplication(&pb), permErr);  // not executable
  pb = Block(&missing);
  EXPECT_EQ(LaunchApplication(&pb), fnfErr);
  pb = Block(nullptr);
  EXPECT_EQ(LaunchApplication(&pb), paramErr);
  pb = Block(&plain);
  pb.launchBlockID = 0;
  EXPECT_EQ(LaunchApplication(&pb), paramErr);
  pb = Block(&plain);
  pb.launchEPBLength = 28;
  EXPECT_EQ(LaunchApplication(&pb), paramErr);
  AppParameters huge;
  std::memset(&huge, 0, sizeof huge);
  huge.messageLength = kMaxLaunchMessageLength + 1;
  // Made executable, so that its mode can't be the reason for the refusal. The struct has no such
  // number of message bytes behind it, so the length has to be checked before the buffer is read.
  chmod((folder + "/plain").c_str(), 0755);
  pb = Block(&plain, &huge);
  EXPECT_EQ(LaunchApplication(&pb), paramErr);
  EXPECT_EQ(LaunchApplication(nullptr), paramErr);
}

// Launch parameters that were not written by LaunchApplication: the receiver
// logs them and starts without.
TEST(LaunchApplication, DamagedLaunchParametersAreLoggedAndIgnored) {
  testsupport::ScopedPlatformRoot root;
  std::string probe = InstallProbe(root);
  // Builds a 28-byte header: 4 bytes of magic, 20 zero bytes and the message length with the high
  // byte first. header(10) followed by abcd promises 10 bytes but has 4; HvLP alone is shorter
  // than a header.
  auto header = [](UInt32 length) {
    std::string h = "HvLP";
    h += std::string(20, '\0');
    h += char(length >> 24);
    h += char(length >> 16);
    h += char(length >> 8);
    h += char(length);
    return h;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"cut short", header(10) + "abcd", "length does not match"},
      {"too long", header(0xFFFFFFFF), "length does not match"},
      {"wrong magic", "XXXX" + header(0).substr(4), "not launch parameters"},
      {"tiny", "HvLP", "bad size"},
  };
  for (const Case& c : cases) {
    std::string report = root.path() + "/report-" + c.what;
    std::string data = root.path() + "/params";
    testsupport::WriteFile(data, c.bytes);
    pid_t pid = fork();
    if (pid == 0) {
      // Opened without O_CLOEXEC so that it stays open across execl; the probe learns its number
      // from the variable set next.
      int fd = open(data.c_str(), O_RDONLY);  // inherited
      std::string fdText = std::to_string(fd);
      setenv(processtable::kParametersVariable, fdText.c_str(), 1);
      setenv("PROBE_REPORT", report.c_str(), 1);
      execl(probe.c_str(), probe.c_str(), nullptr);
      _exit(127);
    }
    ASSERT_EQ(WaitExit(pid), 0) << c.what;
    std::string text = Slurp(report);
    EXPECT_TRUE(Contains(text, "parameters: none")) << c.what << "\n" << text;
    EXPECT_TRUE(Contains(text, std::string("log: launch parameters damaged (") + c.reason)) << c.what << "\n"
                                                                                           << text;
  }
}

// The front process is the owner of a terminal. On a terminal of its own, A
// launches B: B waits for the terminal while A runs; a program elsewhere
// cannot move it; when A quits, B gets it and A waits for B to end.
TEST(FrontProcess, LaunchedProgramWaitsForTheTerminalAndTheLauncherWaitsForIt) {
  testsupport::ScopedPlatformRoot root;
  std::string probe = InstallProbe(root);
  std::string report = root.path() + "/report";
  std::string releaseA = root.path() + "/release-a";
  std::string releaseB = root.path() + "/release-b";
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  pid_t a = fork();
  if (a == 0) {
    // TIOCSCTTY needs a session leader without a controlling terminal, so setsid must come first.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    setenv("PROBE_REPORT", report.c_str(), 1);
    setenv("PROBE_A_WAIT_FILE", releaseA.c_str(), 1);
    setenv("PROBE_WAIT_FILE", releaseB.c_str(), 1);
    execl(probe.c_str(), probe.c_str(), "launch", probe.c_str(), "continue", nullptr);
    _exit(127);
  }
  // While this process held the slave open, reads from the master would not end; without it they
  // fail once the last program on the terminal is gone, and the drain thread finishes.
  close(slave);
  // Drain the terminal so that nothing blocks on a full buffer.
  std::thread drain([master] {
    char buf[256];
    while (read(master, buf, sizeof buf) > 0) {
    }
  });

  ASSERT_TRUE(WaitForText(report, "A: launched 0"));
  // B registered, and waits.
  pid_t b = 0;
  // The test has no process ID for B, so it searches the registry for an entry that isn't A, for
  // up to 600 times 50 ms, which is 30 s.
  for (int i = 0; i < 600 && b == 0; ++i) {
    ProcessSerialNumber psn = {0, kNoProcess};
    while (GetNextProcess(&psn) == noErr)
      if (psn.lowLongOfPSN != UInt32(a)) b = pid_t(psn.lowLongOfPSN);
    if (b == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(b, 0);
  processtable::ProcessFacts factsA, factsB;
  ASSERT_TRUE(processtable::ReadProcess(a, &factsA));
  ASSERT_TRUE(processtable::ReadProcess(b, &factsB));
  EXPECT_NE(factsA.tty, 0);
  EXPECT_EQ(factsA.tty, factsB.tty);
  pid_t owner = 0;
  ASSERT_TRUE(processtable::TerminalOwner(factsA.tty, &owner));
  EXPECT_EQ(owner, a);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(Contains(Slurp(report), "B has the terminal"));

  // From another terminal (or none) SetFrontProcess succeeds and changes nothing.
  ProcessSerialNumber psnB = {kRegisteredProcessHigh, UInt32(b)};
  EXPECT_EQ(SetFrontProcess(&psnB), noErr);
  ASSERT_TRUE(processtable::TerminalOwner(factsA.tty, &owner));
  EXPECT_EQ(owner, a);

  // A quits: B gets the terminal, A waits for it.
  testsupport::WriteFile(releaseA, std::string());
  ASSERT_TRUE(WaitForText(report, "B has the terminal"));
  ASSERT_TRUE(processtable::TerminalOwner(factsA.tty, &owner));
  EXPECT_EQ(owner, b);
  std::string text = Slurp(report);
  EXPECT_LT(text.find("A quits"), text.find("B has the terminal"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int status = 0;
  // WNOHANG returns 0 while the child runs. A plain wait would not return here, as B is still held
  // and A waits for it.
  EXPECT_EQ(waitpid(a, &status, WNOHANG), 0);  // A still runs while B does
  testsupport::WriteFile(releaseB, std::string());
  EXPECT_EQ(WaitExit(a), 0);
  EXPECT_TRUE(Contains(Slurp(report), "B done"));
  EXPECT_FALSE(processtable::TerminalOwner(factsA.tty, &owner));  // B gave it up
  close(master);
  drain.join();
}

TEST(FrontProcess, WithoutATerminalEachProgramIsItsOwnFront) {
  testsupport::ScopedPlatformRoot root;
  // A failed expectation in the forked child would not reach this process, so the child gathers
  // its failures as text and sends them through the pipe; empty text means that all checks held.
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal
    close(result[0]);
    std::string failures;
    auto check = [&](bool ok, const char* what) {
      if (!ok) failures += std::string(what) + "; ";
    };
    check(RegisterCurrentProcess('HvkA', 'APPL', "A") == noErr, "register");
    check(ClaimTerminal() == noErr, "claim");
    ProcessSerialNumber front, self, current = {0, kCurrentProcess};
    GetCurrentProcess(&self);
    check(GetFrontProcess(&front) == noErr && front.lowLongOfPSN == self.lowLongOfPSN, "front is self");
    Boolean same = false;
    check(SameProcess(&front, &current, &same) == noErr && same, "same as current");
    ProcessSerialNumber system = {0, kSystemProcess}, none = {0, kNoProcess};
    check(SameProcess(&front, &system, &same) == noErr && !same, "not the system");
    check(SameProcess(&front, &none, &same) == paramErr, "no process");
    // Linux process IDs stay far below this number, so no running process can have it.
    ProcessSerialNumber gone = {kRegisteredProcessHigh, 0x7FFFFFF0};
    check(SetFrontProcess(&gone) == procNotFound, "not running");
    check(SetFrontProcess(&current) == noErr, "self");
    // No program of the suite has the Finder's signature.
    ProcessSerialNumber psn = {0, kNoProcess};
    while (GetNextProcess(&psn) == noErr) {
      ProcessInfoRec info;
      std::memset(&info, 0, sizeof info);
      info.processInfoLength = sizeof info;
      GetProcessInformation(&psn, &info);
      check(info.processSignature != 'MACS', "no Finder");
    }
    ssize_t ignored = write(result[1], failures.data(), failures.size());
    (void)ignored;
    _exit(0);
  }
  // The read loop ends only when no write end is open, so this copy must be closed first.
  close(result[1]);
  std::string failures;
  char buf[256];
  ssize_t n;
  while ((n = read(result[0], buf, sizeof buf)) > 0) failures.append(buf, size_t(n));
  close(result[0]);
  EXPECT_EQ(WaitExit(pid), 0);
  EXPECT_EQ(failures, "");
}

TEST(ExitToShell, RunsTheHooksLastFirstAndRemovesTheRegistration) {
  testsupport::ScopedPlatformRoot root;
  std::string log = root.path() + "/hooks";
  pid_t pid = fork();
  if (pid == 0) {
    // Static, because the hook must be a plain function: a lambda that captures nothing can still
    // use it.
    static std::string path = log;
    RegisterCurrentProcess('HvkA', 'APPL', "A");
    auto first = [](void* text) { testsupport::WriteFile(path, Slurp(path) + static_cast<const char*>(text)); };
    // The same function with another argument is another hook, so 1 and 2 both run. The second 2
    // is not added and 3 is removed again, which leaves 1 and 2 to run last first as "21".
    InstallExitHook(first, const_cast<char*>("1"));
    InstallExitHook(first, const_cast<char*>("2"));
    InstallExitHook(first, const_cast<char*>("2"));  // once only
    InstallExitHook(first, const_cast<char*>("3"));
    RemoveExitHook(first, const_cast<char*>("3"));
    ExitToShell();
  }
  EXPECT_EQ(WaitExit(pid), 0);
  EXPECT_EQ(Slurp(log), "21");
  ProcessSerialNumber psn = {0, kNoProcess};
  EXPECT_EQ(GetNextProcess(&psn), procNotFound);
  EXPECT_NE(access((root.path() + kProcessTablePath + "/" + std::to_string(pid)).c_str(), F_OK), 0);
}
