// Launching programs, the launch parameters, the terminal hand-over and
// ExitToShell.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/Files.h"
#include "platform/system/InfoPlist.h"
#include "platform/system/ProcessManager.h"
#include "platform/system/ProcessTable.h"
#include "platform/toolbox/BigEndian.h"

// Starts programs and passes the terminal between launcher and launched. LaunchApplication forks
// and hands the child its launcher's identity, the parameters and a pipe to wait on through
// environment variables, which TakeLaunchContext in the child collects and removes at start. A
// child launched while this program owns the terminal blocks in ClaimTerminal until a byte or the
// pipe's end arrives. The launcher sends that byte from SetFrontProcess or on its way out, where
// exit hooks run first and the launched programs then get their turns in launch order.
extern char** environ;

using namespace processtable;

// The launch parameters travel in an unnamed memory file: "HvLP", the event
// record (what 2, message 4, when 4, where v 2 and h 2, modifiers 2), the
// reference constant 4, the message length 4, then the message. Big-endian.

namespace {

constexpr char kParametersMagic[4] = {'H', 'v', 'L', 'P'};
// 4 magic + 2 + 4 + 4 + 2 + 2 + 2 for the event + 4 + 4 = 28 bytes before the message.
constexpr size_t kParametersHeader = 28;

struct Launched {
  pid_t pid = 0;
  unsigned long long startTime = 0;
  bool onTerminal = false;  // launched while we owned the terminal: it waits for it
  int handOverFd = -1;      // write end; closed once the terminal is handed over
};

// Both lists are read by the exit handler, which may have been registered
// before either list was first used: a list destroyed at exit would then be
// gone before the handler reads it. They live for the whole process.
std::vector<Launched>& LaunchedPrograms() {
  static auto* launched = new std::vector<Launched>;
  return *launched;
}

std::vector<std::pair<ExitHook, void*>>& ExitHooks() {
  static auto* hooks = new std::vector<std::pair<ExitHook, void*>>;
  return *hooks;
}

// Newest first. Each hook is taken off the list before it is called, so one that calls ExitToShell
// does not run again, and one installed by a hook still gets its turn.
void RunExitHooks() {
  auto& hooks = ExitHooks();
  while (!hooks.empty()) {
    auto [hook, refCon] = hooks.back();
    hooks.pop_back();
    hook(refCon);
  }
}

// Nine digits at most keep the value below 1,000,000,000, so it cannot overflow an int. The fcntl
// call refuses numbers that are not open descriptors here.
bool ParseFd(const char* text, int* fd) {
  if (text == nullptr || *text == 0 || std::strlen(text) > 9) return false;
  long v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
  }
  if (v < 3 || v > INT_MAX || fcntl(int(v), F_GETFD) < 0) return false;  // never stdin, stdout or stderr
  *fd = int(v);
  return true;
}

// Taken at start, before anything else of the program runs, so that nothing
// it starts inherits them.
const bool gContextTaken = (TakeLaunchContext(), true);

// Serves stat and fork failures here and the exec error the child reports. EAGAIN, which fork
// gives at a process limit, counts as lack of memory.
OSErr ErrnoToLaunchResult(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return fnfErr;
    case EACCES:
    case EPERM:
    case ENOEXEC:
    case ETXTBSY:
      return permErr;
    case ENOMEM:
    case EAGAIN:
      return memFullErr;
    default:
      return ioErr;
  }
}

// Reaps the child if it has ended, after which its pid may be reused; callers then drop the entry
// or skip it. If it was reaped elsewhere, the start time tells the child from a later process with
// the same pid.
bool ChildStillRuns(const Launched& child) {
  int status;
  pid_t r = waitpid(child.pid, &status, WNOHANG);
  if (r == child.pid) return false;
  if (r < 0 && errno == ECHILD) {  // someone else reaped it
    ProcessFacts facts;
    return ReadProcess(child.pid, &facts) && facts.startTime == child.startTime;
  }
  return true;
}

void ReapLaunched() {
  auto& launched = LaunchedPrograms();
  for (size_t i = 0; i < launched.size();) {
    if (ChildStillRuns(launched[i])) {
      ++i;
      continue;
    }
    if (launched[i].handOverFd >= 0) close(launched[i].handOverFd);
    launched.erase(launched.begin() + long(i));
  }
}

void WaitFor(pid_t pid) {
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Works once per child: the descriptor becomes -1, so SetFrontProcess and the exit path can both
// call it. The reader ignores the byte's value.
void SignalHandOver(Launched& child) {
  if (child.handOverFd < 0) return;
  char go = 'T';
  ssize_t n;
  do {
    n = write(child.handOverFd, &go, 1);
  } while (n < 0 && errno == EINTR);
  close(child.handOverFd);
  child.handOverFd = -1;
}

// Hands the terminal to each program launched on it in turn, waiting for each
// to end; then gives up this program's claim.
void FinishLaunched() {
  ProcessFacts self;
  bool haveSelf = ReadProcess(getpid(), &self);
  auto& launched = LaunchedPrograms();
  for (Launched& child : launched) {
    if (!child.onTerminal || !ChildStillRuns(child)) {
      if (child.handOverFd >= 0) close(child.handOverFd);
      child.handOverFd = -1;
      continue;
    }
    // The claim is written before the child is woken, so the child is already the owner when it
    // goes on.
    if (haveSelf) WriteClaim(self.tty, child.pid, child.startTime);
    SignalHandOver(child);
    // Waiting before the next turn keeps two launched programs from using the terminal at once.
    WaitFor(child.pid);
  }
  launched.clear();
  // Removes the claim only if it still names this process; one written for a child stays.
  if (haveSelf) RemoveClaim(self.tty, getpid());
}

// Out of the process table before it waits on what it launched: a program
// that hands over to this one again starts it anew, instead of finding this
// one on its way out.
void FinishAtExit() {
  RunExitHooks();
  FinishLaunched();
}

bool ExecutableOfBundle(const std::string& folder, std::string* executable) {
  std::string name;
  CFDictionaryRef info = CopyBundleInfoDictionary(folder);
  bool named = GetInfoString(info, "CFBundleExecutable", &name);
  CFRelease(info);
  // A slash or a dot name would lead out of Contents/MacOS, so the folder's own name is used
  // instead, less its extension: "Foo.app" gives "Foo". A leading dot does not start an extension.
  if (!named || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    std::string base = folder.substr(folder.find_last_of('/') + 1);
    size_t dot = base.rfind('.');
    name = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
  }
  *executable = folder + "/Contents/MacOS/" + name;
  return true;
}

// messageBuffer must hold messageLength bytes; LaunchApplication has checked the length against
// the limit. Coordinates keep their sign through the unsigned cast: -5 is stored as 0xFFFB and
// read back as -5.
std::vector<UInt8> EncodeParameters(const AppParameters& p) {
  std::vector<UInt8> bytes(kParametersHeader + p.messageLength);
  UInt8* b = bytes.data();
  std::memcpy(b, kParametersMagic, 4);
  PutBE16(b + 4, p.theMsgEvent.what);
  PutBE32(b + 6, p.theMsgEvent.message);
  PutBE32(b + 10, p.theMsgEvent.when);
  PutBE16(b + 14, UInt16(p.theMsgEvent.where.v));
  PutBE16(b + 16, UInt16(p.theMsgEvent.where.h));
  PutBE16(b + 18, p.theMsgEvent.modifiers);
  PutBE32(b + 20, p.eventRefCon);
  PutBE32(b + 24, p.messageLength);
  if (p.messageLength) std::memcpy(b + kParametersHeader, p.messageBuffer, p.messageLength);
  return bytes;
}

// Returns a descriptor the caller closes, or -1. Its offset is left at the end, which is why the
// reader uses pread from offset 0.
int ParametersFile(const std::vector<UInt8>& bytes) {
  int fd = memfd_create("halvik-launch-parameters", MFD_CLOEXEC);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    done += size_t(n);
  }
  return fd;
}

}  // namespace

namespace processtable {

LaunchContext& TakeLaunchContext() {
  static LaunchContext context;
  static bool taken = false;
  // Only the first call reads the environment; later calls share the same context, whose
  // descriptors are set to -1 as they are used up.
  if (taken) return context;
  taken = true;
  if (const char* launcher = getenv(kLauncherVariable)) {
    std::string text = launcher;
    size_t colon = text.find(':');
    char* end = nullptr;
    long pid = std::strtol(text.c_str(), &end, 10);
    // The launcher must be this process's parent. With "4711:98765" and another parent, the
    // variable was inherited through a program in between and is ignored.
    if (colon != std::string::npos && end == text.c_str() + colon && pid > 0 && pid == long(getppid())) {
      context.launcher = pid_t(pid);
      context.launcherStart = std::strtoull(text.c_str() + colon + 1, nullptr, 10);
    }
  }
  int fd;
  if (ParseFd(getenv(kParametersVariable), &fd)) {
    // The launcher cleared this flag so the descriptor would survive exec; it is set again to keep
    // it from this program's own children.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    context.parametersFd = fd;
  }
  if (ParseFd(getenv(kTerminalWaitVariable), &fd)) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    context.terminalWaitFd = fd;
  }
  unsetenv(kLauncherVariable);
  unsetenv(kParametersVariable);
  unsetenv(kTerminalWaitVariable);
  return context;
}

}  // namespace processtable

// Called by SetFrontProcess.
void HandOverToLaunched(pid_t pid) {
  for (Launched& child : LaunchedPrograms())
    if (child.pid == pid) SignalHandOver(child);
}

bool TakeLaunchParameters(LaunchParameters* parameters) {
  LaunchContext& context = TakeLaunchContext();
  int fd = context.parametersFd;
  if (fd < 0 || parameters == nullptr) return false;
  // Given up before it is read, so damaged parameters are reported once and not tried again.
  context.parametersFd = -1;
  const char* problem = nullptr;
  std::vector<UInt8> bytes;
  struct stat st;
  // The descriptor number came from the environment, so what it refers to is checked before
  // anything is read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = "not a file";
  } else if (st.st_size < off_t(kParametersHeader) || st.st_size > off_t(kParametersHeader + kMaxLaunchMessageLength)) {
    problem = "bad size";
  } else {
    bytes.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
    if (done != bytes.size())
      problem = "cut short";
    else if (std::memcmp(bytes.data(), kParametersMagic, 4) != 0)
      problem = "not launch parameters";
    else if (GetBE32(bytes.data() + 24) != bytes.size() - kParametersHeader)
      problem = "length does not match";
  }
  close(fd);
  if (problem) {
    Log(std::string("launch parameters damaged (") + problem + "): ignored");
    return false;
  }
  const UInt8* b = bytes.data();
  parameters->what = GetBE16(b + 4);
  parameters->message = GetBE32(b + 6);
  parameters->when = GetBE32(b + 10);
  parameters->where = {SInt16(GetBE16(b + 14)), SInt16(GetBE16(b + 16))};
  parameters->modifiers = GetBE16(b + 18);
  parameters->eventRefCon = GetBE32(b + 20);
  parameters->messageBuffer.assign(b + kParametersHeader, b + bytes.size());
  return true;
}

int TerminalWaitDescriptor() { return TakeLaunchContext().terminalWaitFd; }

// Blocks while the launcher holds the terminal back. Later calls find no descriptor and just write
// the claim again, which makes it the newest.
OSErr ClaimTerminal() {
  LaunchContext& context = TakeLaunchContext();
  if (context.terminalWaitFd >= 0) {
    // A byte, or the end when the launcher died: either way the terminal is ours.
    char go;
    while (read(context.terminalWaitFd, &go, 1) < 0 && errno == EINTR) {
    }
    close(context.terminalWaitFd);
    context.terminalWaitFd = -1;
  }
  ProcessFacts self;
  if (!ReadProcess(getpid(), &self)) return ioErr;
  return WriteClaim(self.tty, getpid(), self.startTime);
}

// A pair already listed keeps its place, so registering twice runs the hook once. The same
// function with another refCon is a separate hook.
void InstallExitHook(ExitHook hook, void* refCon) {
  if (hook == nullptr) return;
  auto& hooks = ExitHooks();
  for (auto& h : hooks)
    if (h.first == hook && h.second == refCon) return;
  hooks.emplace_back(hook, refCon);
}

void RemoveExitHook(ExitHook hook, void* refCon) {
  auto& hooks = ExitHooks();
  for (size_t i = 0; i < hooks.size(); ++i)
    if (hooks[i].first == hook && hooks[i].second == refCon) {
      hooks.erase(hooks.begin() + long(i));
      return;
    }
}

void ExitToShell() {
  // Run here as well as at exit, because the exit handler is installed only by a successful
  // launch. If it is installed, it finds both lists empty.
  RunExitHooks();
  FinishLaunched();
  std::exit(0);
}

OSErr LaunchApplication(LaunchPBPtr pb) {
  if (pb == nullptr || pb->launchBlockID != extendedBlock || pb->launchEPBLength < extendedBlockLen ||
      pb->launchAppSpec == nullptr)
    return paramErr;
  const AppParameters* parameters = pb->launchAppParameters;
  if (parameters && parameters->messageLength > kMaxLaunchMessageLength) return paramErr;
  // Clears launched programs that have ended, so their zombies and pipe ends do not pile up.
  ReapLaunched();

  FSRef ref;
  if (OSErr err = FSpMakeFSRef(pb->launchAppSpec, &ref)) return err;
  std::vector<UInt8> pathBuffer(PATH_MAX + 1);
  if (FSRefMakePath(&ref, pathBuffer.data(), UInt32(pathBuffer.size())) != noErr) return fnfErr;
  std::string path(reinterpret_cast<const char*>(pathBuffer.data()));
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return ErrnoToLaunchResult(errno);
  if (S_ISDIR(st.st_mode)) {
    // Input and output are the same string; this works because the new path is complete before it
    // is assigned.
    ExecutableOfBundle(path, &path);
    if (stat(path.c_str(), &st) != 0) return ErrnoToLaunchResult(errno);
  }
  if (!S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) return permErr;

  // Everything the child needs is made before the fork: after it, only calls
  // that are safe in a forked child.
  int paramsFd = -1;
  if (parameters) {
    paramsFd = ParametersFile(EncodeParameters(*parameters));
    if (paramsFd < 0) return memFullErr;
  }
  ProcessFacts self;
  bool haveSelf = ReadProcess(getpid(), &self);
  pid_t owner = 0;
  // Only the terminal's owner can hand it over, so otherwise the child gets no pipe and does not
  // wait.
  bool onTerminal = haveSelf && TerminalOwner(self.tty, &owner) && owner == getpid();
  int handOver[2] = {-1, -1};
  int status[2] = {-1, -1};
  auto closeAll = [&] {
    for (int fd : {paramsFd, handOver[0], handOver[1], status[0], status[1]})
      if (fd >= 0) close(fd);
  };
  // The status pipe reports the exec: success closes the child's write end and the parent reads 0
  // bytes, while failure sends an errno.
  if ((onTerminal && pipe2(handOver, O_CLOEXEC) != 0) || pipe2(status, O_CLOEXEC) != 0) {
    closeAll();
    return memFullErr;
  }

  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    // Drops this program's own entries, so the child does not find two values for one name.
    if (name != kLauncherVariable && name != kParametersVariable && name != kTerminalWaitVariable)
      env.push_back(entry);
  }
  env.push_back(std::string(kLauncherVariable) + "=" + std::to_string(getpid()) + ":" +
                std::to_string(haveSelf ? self.startTime : 0));
  if (paramsFd >= 0) env.push_back(std::string(kParametersVariable) + "=" + std::to_string(paramsFd));
  if (onTerminal) env.push_back(std::string(kTerminalWaitVariable) + "=" + std::to_string(handOver[0]));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string argv0 = path;
  char* argv[] = {argv0.data(), nullptr};

  pid_t pid = fork();
  if (pid < 0) {
    int err = errno;
    closeAll();
    return ErrnoToLaunchResult(err);
  }
  if (pid == 0) {
    // A blocked mask and ignored signals survive exec, so the child would otherwise start with the
    // launcher's.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGCHLD, SIG_DFL);
    // Cleared in the child alone; the parent's copies stay closed to anything else it starts.
    if (paramsFd >= 0) fcntl(paramsFd, F_SETFD, 0);
    if (handOver[0] >= 0) fcntl(handOver[0], F_SETFD, 0);
    execve(path.c_str(), argv, envp.data());
    int err = errno;
    ssize_t ignored = write(status[1], &err, sizeof err);
    (void)ignored;
    // Not exit, which would run the launcher's exit hooks and hand-over in the child.
    _exit(127);
  }
  // While the parent held this end open, the read below would not see the end of the pipe after a
  // successful exec.
  close(status[1]);
  status[1] = -1;
  int childErr = 0;
  ssize_t n;
  do {
    n = read(status[0], &childErr, sizeof childErr);
  } while (n < 0 && errno == EINTR);
  if (n == ssize_t(sizeof childErr)) {  // the exec failed
    WaitFor(pid);
    closeAll();
    return ErrnoToLaunchResult(childErr);
  }
  close(status[0]);
  status[0] = -1;
  if (paramsFd >= 0) close(paramsFd);
  // The parent keeps just the write end, so its death also ends the child's wait.
  if (handOver[0] >= 0) close(handOver[0]);

  Launched child;
  child.pid = pid;
  ProcessFacts facts;
  // Stays 0 if the child has already ended.
  if (ReadProcess(pid, &facts)) child.startTime = facts.startTime;
  child.onTerminal = onTerminal;
  child.handOverFd = handOver[1];
  LaunchedPrograms().push_back(child);
  static bool atExitInstalled = false;
  if (!atExitInstalled) {
    atExitInstalled = true;
    std::atexit(FinishAtExit);  // a program that returns from main hands over too
  }

  pb->launchProcessSN = {kRegisteredProcessHigh, UInt32(pid)};
  pb->launchPreferredSize = pb->launchMinimumSize = pb->launchAvailableSize = 0;
  // Without launchContinue a successful launch does not return: this program exits, and its
  // launched programs get the terminal.
  if ((pb->launchControlFlags & launchContinue) == 0) ExitToShell();
  return noErr;
}
