#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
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
