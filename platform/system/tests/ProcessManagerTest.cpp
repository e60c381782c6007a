#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/ProcessManager.h"
#include "platform/toolbox/PlatformRoot.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// A child process that registers itself and runs until told to end.
class RegisteredChild {
 public:
  RegisteredChild(OSType signature, OSType type, const char* name) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe");
    fPid = fork();
    if (fPid == 0) {
      close(ready[0]);
      char ok = RegisterCurrentProcess(signature, type, name) == noErr ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    fRegistered = read(ready[0], &ok, 1) == 1 && ok == 'y';
    close(ready[0]);
  }
  ~RegisteredChild() { End(); }
  // Ends the child, which cannot unregister, and reaps it.
  void End() {
    if (fPid <= 0) return;
    kill(fPid, SIGKILL);
    waitpid(fPid, nullptr, 0);
    fPid = -1;
  }
  pid_t pid() const { return fPid; }
  bool registered() const { return fRegistered; }

 private:
  pid_t fPid = -1;
  bool fRegistered = false;
};

std::vector<ProcessSerialNumber> AllProcesses() {
  std::vector<ProcessSerialNumber> all;
  ProcessSerialNumber psn = {0, kNoProcess};
  while (GetNextProcess(&psn) == noErr) all.push_back(psn);
  return all;
}

ProcessInfoRec InfoOf(const ProcessSerialNumber& psn, Str31 name, OSErr* err) {
  ProcessInfoRec info;
  std::memset(&info, 0, sizeof info);
  info.processInfoLength = sizeof info;
  info.processName = name;
  *err = GetProcessInformation(&psn, &info);
  return info;
}

}  // namespace

TEST(ProcessManager, RegisteredProcessesAreListedWhileTheyRun) {
  testsupport::ScopedPlatformRoot root;
  EXPECT_TRUE(AllProcesses().empty());

  ASSERT_EQ(RegisterCurrentProcess('HvkA', 'APPL', "Block Editor"), noErr);
  RegisteredChild child('HvkB', 'APPL', "Wipe");
  ASSERT_TRUE(child.registered());

  auto all = AllProcesses();
  ASSERT_EQ(all.size(), 2u);
  // Start order: this process started first.
  EXPECT_EQ(all[0].lowLongOfPSN, UInt32(getpid()));
  EXPECT_EQ(all[1].lowLongOfPSN, UInt32(child.pid()));

  Str31 name;
  OSErr err;
  ProcessInfoRec info = InfoOf(all[1], name, &err);
  ASSERT_EQ(err, noErr);
  EXPECT_EQ(info.processSignature, OSType('HvkB'));
  EXPECT_EQ(info.processType, OSType('APPL'));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Wipe");

  ProcessSerialNumber current = {0, kCurrentProcess};
  info = InfoOf(current, name, &err);
  ASSERT_EQ(err, noErr);
  EXPECT_EQ(info.processSignature, OSType('HvkA'));
  EXPECT_EQ(info.processNumber.lowLongOfPSN, UInt32(getpid()));

  // The child ends without unregistering: it is gone from the list, and its
  // stale entry is removed.
  ProcessSerialNumber childPSN = all[1];
  child.End();
  all = AllProcesses();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(InfoOf(childPSN, name, &err).processSignature, 0u);
  EXPECT_EQ(err, procNotFound);
  EXPECT_NE(access((root.path() + kProcessTablePath + "/" + std::to_string(childPSN.lowLongOfPSN)).c_str(), F_OK),
            0);
  // Past the last process, and from a process that does not run.
  ProcessSerialNumber psn = all[0];
  EXPECT_EQ(GetNextProcess(&psn), procNotFound);
  EXPECT_EQ(GetNextProcess(&childPSN), procNotFound);

  UnregisterCurrentProcess();
  EXPECT_TRUE(AllProcesses().empty());
}

TEST(ProcessManager, ForgedEntriesAreIgnored) {
  testsupport::ScopedPlatformRoot root;
  ASSERT_EQ(RegisterCurrentProcess('HvkA', 'APPL', "Editor"), noErr);
  std::string folder = root.path() + kProcessTablePath;
  // Our own pid with another start time: a process that used the pid before.
  std::string own = folder + "/" + std::to_string(getpid());
  testsupport::WriteFile(own, std::string("48766b41 4150504c 1 Editor\n"));
  EXPECT_TRUE(AllProcesses().empty());
  // Malformed entries and names that are not pids.
  testsupport::WriteFile(folder + "/1", std::string("garbage"));
  testsupport::WriteFile(folder + "/x12", std::string("48766b41 4150504c 1 X\n"));
  EXPECT_TRUE(AllProcesses().empty());

  if (testsupport::IsRoot()) {
    // A true entry for a process that another user's file claims.
    ASSERT_EQ(RegisterCurrentProcess('HvkA', 'APPL', "Editor"), noErr);
    ASSERT_EQ(AllProcesses().size(), 1u);
    ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(AllProcesses().empty());
  }
  UnregisterCurrentProcess();
}

namespace {

// Read calls this process has made so far.
unsigned long long ReadCalls() {
  std::string io;
  FILE* f = std::fopen("/proc/self/io", "r");
  if (f == nullptr) return 0;
  char line[128];
  unsigned long long calls = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "syscr: %llu", &calls) == 1) break;
  std::fclose(f);
  return calls;
}

}  // namespace

// A look by signature answers what walking the registry would, however the
// registry changes, and reads the registry only when it has changed.
TEST(ProcessManager, LooksBySignatureFollowTheRegistryAndReadItOnlyAfterChanges) {
  testsupport::ScopedPlatformRoot root;
  ProcessSerialNumber psn;
  EXPECT_EQ(FindProcessWithSignature('HvkB', &psn), procNotFound);

  // Twenty programs; the first two share a signature, the older one wins.
  std::vector<std::unique_ptr<RegisteredChild>> children;
  for (int i = 0; i < 20; ++i) {
    children.push_back(std::make_unique<RegisteredChild>(i < 2 ? 'HvkB' : OSType('Hv00' + i), 'APPL', "P"));
    ASSERT_TRUE(children.back()->registered());
  }
  ASSERT_EQ(FindProcessWithSignature('HvkB', &psn), noErr);
  EXPECT_EQ(psn.lowLongOfPSN, UInt32(children[0]->pid()));
  EXPECT_EQ(psn.highLongOfPSN, kRegisteredProcessHigh);
  EXPECT_EQ(FindProcessWithSignature('None', &psn), procNotFound);

  // Looks while nothing changes read neither the twenty entries nor their
  // processes again.
  unsigned long long before = ReadCalls();
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(FindProcessWithSignature('Hv00' + 19, &psn), noErr);
    ASSERT_EQ(FindProcessWithSignature('None', &psn), procNotFound);
  }
  EXPECT_LT(ReadCalls() - before, 50u * 10) << "read calls for 100 looks";
  EXPECT_EQ(psn.lowLongOfPSN, UInt32(children[19]->pid()));

  // The older one ends without unregistering: the other is found.
  children[0]->End();
  ASSERT_EQ(FindProcessWithSignature('HvkB', &psn), noErr);
  EXPECT_EQ(psn.lowLongOfPSN, UInt32(children[1]->pid()));
  // A new registration of a signature no one had.
  RegisteredChild late('None', 'APPL', "Late");
  ASSERT_EQ(FindProcessWithSignature('None', &psn), noErr);
  EXPECT_EQ(psn.lowLongOfPSN, UInt32(late.pid()));
  // The registry's folder gone: no one runs.
  testsupport::Run({"rm", "-rf", root.path() + kProcessTablePath});
  EXPECT_EQ(FindProcessWithSignature('HvkB', &psn), procNotFound);
  EXPECT_EQ(FindProcessWithSignature('None', &psn), procNotFound);
}
