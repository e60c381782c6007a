// Apple events between real programs: the test program AEProbe serves,
// another AEProbe sends to it by signature, and launched probes report
// their first high-level event.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/events/AESocketTransport.h"
#include "platform/events/AppleEvents.h"
#include "platform/files/Aliases.h"
#include "platform/files/Files.h"
#include "platform/system/ProcessManager.h"
#include "platform/toolbox/MemoryManager.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// A report that does not exist yet reads as an empty string, because the stream fails to open and
// nothing is copied. WaitFor relies on this, as it starts polling before the probe has written a
// line.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits (up to about 20 s) for a text to appear in a report.
bool WaitFor(const std::string& report, const std::string& text) {
  // Each round reads the whole report afresh, since another process is adding to it; 400 rounds of
  // 50 ms give the 20 s.
  for (int i = 0; i < 400; ++i) {
    if (ReadText(report).find(text) != std::string::npos) return true;
    usleep(50000);
  }
  return false;
}

// Forks and replaces the child with the probe, without waiting for it. argv[0] must be a path, as
// execv does not search PATH. The pid returned is to be handed to Quit, which reaps the child.
pid_t Start(const std::vector<std::string>& argv, const std::string& report) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("PROBE_REPORT", report.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached when execv fails. _exit leaves without running the exit handlers or flushing the
    // buffers copied from the test program, which could otherwise print its output twice.
    _exit(127);
  }
  return pid;
}

// Asks a probe to quit ('aevt' 'quit', no reply) and reaps it.
void Quit(pid_t pid) {
  AEUseSocketTransport();
  AEAddressDesc target;
  SInt32 p = pid;
  AECreateDesc(typeKernelProcessID, &p, 4, &target);
  AppleEvent quit;
  AECreateAppleEvent(kCoreEventClass, kAEQuitApplication, &target, kAutoGenerateReturnID, kAnyTransactionID, &quit);
  OSErr err = AESend(&quit, nullptr, kAENoReply, kAENormalPriority, 600, nullptr, nullptr);
  AEDisposeDesc(&quit);
  AEDisposeDesc(&target);
  // A probe that did not get the event would run on and the waitpid below would block for good, so
  // the signal ends it instead.
  if (err != noErr) kill(pid, SIGTERM);
  int status = 0;
  // Blocks until the child has ended; after Quit the report is therefore complete, and tests may
  // look for its last lines without WaitFor.
  waitpid(pid, &status, 0);
}

class AEBetweenPrograms : public ::testing::Test {
 protected:
  void TearDown() override { AEStopSocketTransport(); }  // the transport set for sending
  testsupport::ScopedPlatformRoot fRoot;
  testsupport::TempDir fDir;
  std::string fProbe = HALVIK_AE_PROBE;
};

TEST_F(AEBetweenPrograms, ChildSendsBySignatureAndGetsTheReply) {
  std::string serverReport = fDir / "server", senderReport = fDir / "sender";
  pid_t server = Start({fProbe}, serverReport);
  // The sender looks the server up by signature, so it must not start before the server reports
  // that it listens.
  ASSERT_TRUE(WaitFor(serverReport, "listening: 0")) << ReadText(serverReport);
  auto sent = testsupport::Run({fProbe, "send", "HvkA", "hello there", "-1728"}, "",
                               {{"PROBE_REPORT", senderReport}, {"HALVIK_ROOT", fRoot.path()}});
  EXPECT_EQ(sent.exitCode, 0);
  // AESend itself gives 0 while the reply carries errn -1728: the handler's error travels in the
  // reply and is not the result of the send.
  EXPECT_NE(ReadText(senderReport).find("sent: 0 errn=-1728 errs=told direct=got hello there"), std::string::npos)
      << ReadText(senderReport);
  EXPECT_NE(ReadText(serverReport).find("handled: hello there numb=-1728"), std::string::npos);
  Quit(server);
  EXPECT_NE(ReadText(serverReport).find("quits"), std::string::npos);

  // Nobody answers to that signature any more.
  auto none = testsupport::Run({fProbe, "send", "HvkA", "x"}, "",
                               {{"PROBE_REPORT", senderReport}, {"HALVIK_ROOT", fRoot.path()}});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(ReadText(senderReport).find("sent: -600"), std::string::npos);
}

TEST_F(AEBetweenPrograms, FirstHighLevelEventIsOappOrOdocWithAliases) {
  std::string report = fDir / "plain";
  pid_t plain = Start({fProbe}, report);
  ASSERT_TRUE(WaitFor(report, "first: ")) << ReadText(report);
  EXPECT_NE(ReadText(report).find("first: aevt oapp"), std::string::npos) << ReadText(report);
  Quit(plain);

  std::string a = fDir / "a doc", b = fDir / "b";
  testsupport::WriteFile(a, "A");
  testsupport::WriteFile(b, "B");
  report = fDir / "docs";
  // The missing file stands between two that exist: the expected a|b shows that it is left out
  // without cutting the list short.
  pid_t docs = Start({fProbe, a, fDir / "missing", b}, report);
  ASSERT_TRUE(WaitFor(report, "first: ")) << ReadText(report);
  std::string text = ReadText(report);
  EXPECT_NE(text.find("first: aevt odoc " + a + "|" + b), std::string::npos) << text;
  EXPECT_NE(text.find("nothing to open at " + fDir / "missing"), std::string::npos) << text;
  Quit(docs);
}

// Launches the probe with launch parameters (or damaged ones); answers its
// report once it told its first event.
std::string LaunchProbe(const std::string& probe, const std::string& report, const std::vector<UInt8>& parameters) {
  // LaunchApplication is given an FSSpec, so the path goes through an FSRef first. A failure on
  // the way is answered as text, which then shows in the caller's message.
  FSRef ref;
  FSSpec spec;
  if (FSPathMakeRef(reinterpret_cast<const UInt8*>(probe.c_str()), &ref, nullptr) != noErr ||
      FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr) != noErr)
    return "no probe";
  LaunchParamBlockRec pb;
  std::memset(&pb, 0, sizeof pb);
  pb.launchBlockID = extendedBlock;
  pb.launchEPBLength = extendedBlockLen;
  pb.launchControlFlags = LaunchFlags(launchContinue | launchNoFileFlags);
  pb.launchAppSpec = &spec;
  pb.launchAppParameters =
      parameters.empty() ? nullptr : reinterpret_cast<AppParametersPtr>(const_cast<UInt8*>(parameters.data()));
  // The launch block is given no environment, so the report's path goes through this process's own
  // and is removed straight after, before another child can inherit it.
  setenv("PROBE_REPORT", report.c_str(), 1);
  OSErr err = LaunchApplication(&pb);
  unsetenv("PROBE_REPORT");
  if (err != noErr) return "launch failed " + std::to_string(err);
  WaitFor(report, "first: ");
  std::string text = ReadText(report);
  // The low half of the new process's serial number serves as its pid here, which lets Quit
  // address and reap it.
  Quit(pid_t(pb.launchProcessSN.lowLongOfPSN));
  return text;
}

TEST_F(AEBetweenPrograms, LaunchedProgramGetsItsLaunchEventFirst) {
  // The private launch event: a signature and a one-alias 'RWsl' list.
  std::string doc = fDir / "chosen";
  testsupport::WriteFile(doc, "x");
  FSRef ref;
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(doc.c_str()), &ref, nullptr), noErr);
  AliasHandle alias = nullptr;
  ASSERT_EQ(FSNewAlias(nullptr, &ref, &alias), noErr);
  AEAddressDesc target;
  OSType sig = 'HvkA', who = 'HvkZ';
  ASSERT_EQ(AECreateDesc(typeApplSignature, &sig, 4, &target), noErr);
  AppleEvent launch;
  ASSERT_EQ(AECreateAppleEvent('RWae', 'RWlm', &target, kAutoGenerateReturnID, kAnyTransactionID, &launch), noErr);
  AEPutParamPtr(&launch, keyDirectObject, typeApplSignature, &who, 4);
  AEDescList list;
  AECreateList(nullptr, 0, false, &list);
  Handle h = reinterpret_cast<Handle>(alias);
  // AEPutPtr copies the record out of the handle, which is why the handle can go on the next line.
  AEPutPtr(&list, 0, typeAlias, *h, GetHandleSize(h));
  DisposeHandle(h);
  AEPutParamDesc(&launch, 'RWsl', &list);
  AEDesc appa;
  AEUseSocketTransport();  // the flattener turns an event into launch parameters
  ASSERT_EQ(AECoerceDesc(&launch, typeAppParameters, &appa), noErr);
  std::vector<UInt8> parameters(size_t(AEGetDescDataSize(&appa)));
  AEGetDescData(&appa, parameters.data(), Size(parameters.size()));
  AEDisposeDesc(&appa);
  AEDisposeDesc(&list);
  AEDisposeDesc(&launch);
  AEDisposeDesc(&target);

  std::string text = LaunchProbe(fProbe, fDir / "launched", parameters);
  EXPECT_NE(text.find("first: RWae RWlm sign=HvkZ RWsl=" + doc), std::string::npos) << text;

  // An empty vector becomes a null launchAppParameters, an ordinary launch without an event of its
  // own.
  text = LaunchProbe(fProbe, fDir / "bare", {});
  EXPECT_NE(text.find("first: aevt oapp"), std::string::npos) << text;

  // Parameters whose event is damaged: logged, and 'oapp'.
  // The header (what, message, when, where, modifiers, refcon, length) is
  // 28 bytes; the flattened event's form byte follows its 4-byte type.
  std::vector<UInt8> damaged = parameters;
  // The byte changed below is at 28 + 4 = 32, so the block must reach past it.
  ASSERT_GT(damaged.size(), 33u);
  damaged[28 + 4] = 9;  // no such form
  text = LaunchProbe(fProbe, fDir / "damaged", damaged);
  EXPECT_NE(text.find("first: aevt oapp"), std::string::npos) << text;
  EXPECT_NE(text.find("launch parameters are damaged"), std::string::npos) << text;
}

}  // namespace
