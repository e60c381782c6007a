// halvik-ae: its grammar, and sends from a shell to a running test program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/TestSupport.h"
#include "tools/halvik-ae/SendGrammar.h"

namespace {

// A file that does not exist yet reads as an empty string, so WaitFor can poll before the probe
// has made its report.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Looks 400 times, 50 ms apart, so it gives up after about 20 seconds. The text may be anywhere in
// the report, so wait for words that no earlier event has written.
bool WaitFor(const std::string& report, const std::string& text) {
  for (int i = 0; i < 400; ++i) {
    if (ReadText(report).find(text) != std::string::npos) return true;
    usleep(50000);
  }
  return false;
}

// The samples must be written exactly as DescribeDesc prints: "[1,2]" would parse but come back as
// "[1, 2]" and fail the comparison.
TEST(HalvikAeGrammar, ValuesBuildTheirDescriptorsAndPrintBack) {
  // Each value printed back in the grammar's words is what was written.
  const char* same[] = {
      "\"hello \\\"you\\\"\"",
      "-5",
      "shor:-32768",
      "magn:4294967295",
      "true",
      "enum:Rnd4",
      "type:ID  ",
      "[1, \"a\", [], [false]]",
      "obj:File \"a\" of Fold -1 of Disk id 7",
      "obj:prop pnam of Disk 2",
  };
  for (const char* text : same) {
    SendValue v;
    std::string error;
    ASSERT_TRUE(ParseSendValue(text, &v, &error)) << text << ": " << error;
    AEDesc d;
    ASSERT_EQ(BuildSendValue(v, &d), noErr) << text;
    EXPECT_EQ(DescribeDesc(&d), text);
    AEDisposeDesc(&d);
  }
  // An object's container chain as the resolver sees it.
  SendValue v;
  std::string error;
  ASSERT_TRUE(ParseSendValue("obj:File \"a\" of Disk 1", &v, &error));
  AEDesc d, from;
  ASSERT_EQ(BuildSendValue(v, &d), noErr);
  EXPECT_EQ(d.descriptorType, typeObjectSpecifier);
  ASSERT_EQ(AEGetKeyDesc(&d, keyAEContainer, typeWildCard, &from), noErr);
  OSType want = 0;
  EXPECT_EQ(AEGetKeyPtr(&from, keyAEDesiredClass, typeType, nullptr, &want, 4, nullptr), noErr);
  EXPECT_EQ(want, OSType('Disk'));
  AEDisposeDesc(&from);
  AEDisposeDesc(&d);

  // An alias by path reads back as its path.
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "doc", "x");
  // The path goes in without quotes, which works only while the temporary folder's path has no
  // space, comma or ]; it comes back quoted.
  ASSERT_TRUE(ParseSendValue("alias:" + dir / "doc", &v, &error)) << error;
  ASSERT_EQ(BuildSendValue(v, &d), noErr);
  EXPECT_EQ(DescribeDesc(&d), "alias:\"" + dir / "doc" + "\"");
  AEDisposeDesc(&d);
  // Parsing does not look at the file system, so a missing file parses and is refused only when
  // the alias is built.
  ASSERT_TRUE(ParseSendValue("alias:" + dir / "none", &v, &error));
  EXPECT_EQ(BuildSendValue(v, &d), fnfErr);
}

// Several rows sit close to a limit: pid:0 is just below the lowest process number taken,
// 2147483648 just above the highest long, and 40 brackets go beyond the depth allowed. The valid
// request at the end shows that the same reader takes options, a pid and more than one parameter.
TEST(HalvikAeGrammar, BadArgumentsAreRefused) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"sign:HvkA", "HvkT"},
      {"sign:Hvk", "HvkT", "echo"},
      {"pid:0", "HvkT", "echo"},
      {"pid:12x", "HvkT", "echo"},
      {"HvkA", "HvkT", "echo"},
      {"sign:HvkA", "Hvk", "echo"},
      {"sign:HvkA", "HvkT", "echo", "---=1"},
      {"sign:HvkA", "HvkT", "echo", "----"},
      {"sign:HvkA", "HvkT", "echo", "----=\"open"},
      {"sign:HvkA", "HvkT", "echo", "----=\"bad \\n\""},
      {"sign:HvkA", "HvkT", "echo", "----=[1, 2"},
      {"sign:HvkA", "HvkT", "echo", "----=[1 2]"},
      {"sign:HvkA", "HvkT", "echo", "----=shor:40000"},
      {"sign:HvkA", "HvkT", "echo", "----=magn:-1"},
      {"sign:HvkA", "HvkT", "echo", "----=2147483648"},
      {"sign:HvkA", "HvkT", "echo", "----=enum:ab"},
      {"sign:HvkA", "HvkT", "echo", "----=obj:Disk 0"},
      {"sign:HvkA", "HvkT", "echo", "----=obj:Disk"},
      {"sign:HvkA", "HvkT", "echo", "----=obj:Disk id x"},
      {"sign:HvkA", "HvkT", "echo", "----=1 2"},
      {"sign:HvkA", "HvkT", "echo", "----=" + std::string(40, '[') + std::string(40, ']')},
      {"--timeout", "0", "sign:HvkA", "HvkT", "echo"},
      {"--timeout"},
      {"--loud", "sign:HvkA", "HvkT", "echo"},
  };
  for (const auto& args : bad) {
    SendRequest r;
    std::string error;
    std::string joined;
    for (const auto& a : args) joined += "[" + a + "]";
    EXPECT_FALSE(ParseSendArguments(args, &r, &error)) << joined;
    EXPECT_FALSE(error.empty()) << joined;
  }
  SendRequest r;
  std::string error;
  ASSERT_TRUE(ParseSendArguments({"--no-reply", "--timeout", "none", "pid:42", "core", "getd",
                                  "----=obj:prop pnam of Disk 1", "rtyp=type:TEXT"},
                                 &r, &error))
      << error;
  EXPECT_FALSE(r.wantReply);
  EXPECT_EQ(r.timeout, SInt32(kNoTimeOut));
  EXPECT_FALSE(r.bySignature);
  EXPECT_EQ(r.pid, 42);
  EXPECT_EQ(r.eventClass, OSType('core'));
  ASSERT_EQ(r.parameters.size(), 2u);
  EXPECT_EQ(r.parameters[1].first, OSType('rtyp'));
}

// A running test program to send to, stopped at the end.
class HalvikAeShell : public ::testing::Test {
 protected:
  // The probe runs as a child process and is given its report file in PROBE_REPORT. Waiting for
  // "listening: 0" keeps a test from sending before the probe can receive.
  void SetUp() override {
    fReport = fDir / "probe";
    fProbe = fork();
    if (fProbe == 0) {
      setenv("PROBE_REPORT", fReport.c_str(), 1);
      execl(HALVIK_AE_PROBE, HALVIK_AE_PROBE, static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit ends the child without running the exit handlers
      // copied from the test program.
      _exit(127);
    }
    ASSERT_TRUE(WaitFor(fReport, "listening: 0")) << ReadText(fReport);
  }
  // The quit event goes through the tool itself; if that send fails, SIGTERM ends the probe so
  // that waitpid does not wait for good.
  void TearDown() override {
    auto r = Tool({"--no-reply", Pid(), "aevt", "quit"});
    if (r.exitCode != 0) kill(fProbe, SIGTERM);
    int status = 0;
    waitpid(fProbe, &status, 0);
  }
  std::string Pid() const { return "pid:" + std::to_string(fProbe); }
  // The command comes out as before, the tool, then args, because both inserts go to the front:
  // with asNobody it starts with setpriv. HALVIK_ROOT points the tool at the fixture's own root.
  testsupport::RunResult Tool(std::vector<std::string> args, const std::vector<std::string>& before = {}) {
    args.insert(args.begin(), HALVIK_AE_TOOL);
    args.insert(args.begin(), before.begin(), before.end());
    return testsupport::Run(args, "", {{"HALVIK_ROOT", fRoot.path()}});
  }

  // Members are made before SetUp and destroyed after TearDown, so the folders outlast the probe
  // that uses them.
  testsupport::ScopedPlatformRoot fRoot;
  testsupport::TempDir fDir;
  std::string fReport;
  pid_t fProbe = -1;
};

TEST_F(HalvikAeShell, SendsByPidOrSignatureAndPrintsTheReply) {
  // From a shell, by signature.
  std::string line = std::string("HALVIK_ROOT='") + fRoot.path() + "' '" + HALVIK_AE_TOOL +
                     "' sign:HvkA HvkT echo '----=\"from the shell\"' numb=-1728";
  auto r = testsupport::Run({"sh", "-c", line});
  EXPECT_EQ(r.exitCode, 1);  // 'errn' is not 0
  EXPECT_EQ(r.out, "errn: -1728\nerrs: \"told\"\n----: \"got from the shell\"\n") << r.err;
  EXPECT_NE(ReadText(fReport).find("handled: from the shell numb=-1728"), std::string::npos);

  // 600 ticks are 10 seconds, at 60 ticks a second. With numb=0 the tool prints no "errn" line and
  // its status is 0.
  r = Tool({"--timeout", "600", Pid(), "HvkT", "echo", "----=\"by number\"", "numb=0"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "errs: \"told\"\n----: \"got by number\"\n");

  // No reply is read, so the 5 cannot show in the status. The report is polled because the tool
  // may end before the handler has run.
  r = Tool({"--no-reply", Pid(), "HvkT", "echo", "----=\"no reply\"", "numb=5"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(WaitFor(fReport, "handled: no reply numb=5"));

  // Any event: the probe's catch-all handler answers without 'errn'.
  r = Tool({Pid(), "HvkU", "none"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // Bad usage: 64, and nothing reaches the probe.
  std::string before = ReadText(fReport);
  r = Tool({Pid(), "HvkT", "echo", "----=\"open"});
  EXPECT_EQ(r.exitCode, 64);
  EXPECT_NE(r.err.find("usage:"), std::string::npos);
  usleep(200000);
  EXPECT_EQ(ReadText(fReport), before);

  // Nobody there.
  r = Tool({"sign:Nobd", "HvkT", "echo"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("error -600"), std::string::npos) << r.err;
  r = Tool({"sign:MACS", "FNDR", "srev"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("error -600"), std::string::npos) << r.err;
}

// Another user's sender: refused by the folder's permissions, and by the
// peer check alone when the folders let it through; the probe goes on.
TEST_F(HalvikAeShell, AnotherUsersEventsAreRefused) {
  if (!testsupport::IsRoot() || !testsupport::HaveProgram("setpriv")) {
    GTEST_SKIP() << "needs root and setpriv to send as nobody";
  }
  // --clear-groups drops root's supplementary groups as well, so that access is judged for user
  // and group 65534 alone.
  const std::vector<std::string> asNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  // Every folder down to the runtime folders open to nobody, but root's
  // own runtime folder as it is (0700).
  for (const char* p : {"", "/run", "/run/user"}) chmod((fRoot.path() + p).c_str(), 0755);
  auto r = Tool({"--timeout", "120", Pid(), "HvkT", "echo"}, asNobody);
  if (r.exitCode == 126 || r.exitCode == 127) GTEST_SKIP() << "nobody cannot run " << HALVIK_AE_TOOL;
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("error -10004"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("not open to this user"), std::string::npos) << r.err;

  // The folders opened by mistake: the sender will not use them, and a
  // connection made all the same meets the peer check.
  std::string runtime = fRoot.path() + "/run/user/0";
  std::string socket = runtime + "/halvik-ae/" + std::to_string(fProbe);
  // 0711 lets others pass through a folder without listing it, which is enough to reach a socket
  // whose path is known.
  chmod(runtime.c_str(), 0711);
  chmod((runtime + "/halvik-ae").c_str(), 0711);
  chmod(socket.c_str(), 0777);
  r = Tool({"--timeout", "120", Pid(), "HvkT", "echo", "----=\"sneaky\""}, asNobody);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("error -10004"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("has mode 0711, not 0700"), std::string::npos) << r.err;
  // socat connects to the socket directly, past the tool's own look at the folder modes, so the
  // probe's check is what has to refuse it.
  if (testsupport::HaveProgram("socat")) {
    std::vector<std::string> raw = asNobody;
    raw.insert(raw.end(), {"socat", "-t", "2", "-", "UNIX-CONNECT:" + socket});
    testsupport::Run(raw, "sneaky");
    EXPECT_TRUE(WaitFor(fReport, "refused a connection of user 65534"));
  }
  // Covers the tool's try and the raw connection alike, and comes after the wait so that the probe
  // has already dealt with the latter.
  EXPECT_EQ(ReadText(fReport).find("sneaky"), std::string::npos);
  // The sender insists on 0700, so the modes go back before root's send below and the quit in
  // TearDown.
  chmod(runtime.c_str(), 0700);
  chmod((runtime + "/halvik-ae").c_str(), 0700);

  // Root's events are still answered.
  r = Tool({Pid(), "HvkT", "echo", "----=\"root\""});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "errs: \"told\"\n----: \"got root\"\n");
}

}  // namespace
