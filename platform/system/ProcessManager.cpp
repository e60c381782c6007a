#include "platform/system/ProcessManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/system/ProcessTable.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/PlatformRoot.h"

// A registration is the file "<pid>" in the table folder:
//   line 1: "<signature> <type> <start time> <name>"
//   line 2: "<launcher pid> <launcher start time> <terminal>"
//   line 3: the program's file
// the codes as eight hexadecimal digits and start times as /proc/<pid>/stat
// gives them (clock ticks after boot), so that a later process with a reused
// pid is not taken for one that ended. Lines 2 and 3 may be missing. The
// folder is shared by every user (sticky, like /tmp); an entry counts only
// when its file belongs to the user that runs the process it names.
//
// A terminal's owner is named in "front-<terminal>-<uid>" ("<pid> <start
// time>"), one file per user, so that nobody can block another user's claim;
// the newest valid one wins.

using namespace processtable;

namespace {

struct Entry {
  pid_t pid = 0;
  OSType signature = 0;
  OSType type = 0;
  unsigned long long startTime = 0;
  std::string name;
  pid_t launcher = 0;
  unsigned long long launcherStart = 0;
  int tty = 0;
  std::string file;
};

ProcessLogSink gLogSink = nullptr;

bool ReadSmallFile(const std::string& path, std::string* text, size_t limit = 16384) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  text->clear();
  char buf[1024];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0 && text->size() < limit) text->append(buf, size_t(n));
  close(fd);
  return n >= 0;
}

bool ParseHex8(const std::string& s, OSType* out) {
  if (s.size() != 8) return false;
  OSType v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return false;
    v = (v << 4) | OSType(d);
  }
  *out = v;
  return true;
}

bool ParseNumber(const std::string& s, unsigned long long* value) {
  if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  *value = std::strtoull(s.c_str(), nullptr, 10);
  return errno == 0;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

bool ParseEntry(const std::string& text, Entry* e) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size() && lines.size() < 3;) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  if (lines.empty()) return false;
  const std::string& line = lines[0];
  size_t a = line.find(' ');
  if (a == std::string::npos) return false;
  size_t b = line.find(' ', a + 1);
  if (b == std::string::npos) return false;
  size_t c = line.find(' ', b + 1);
  if (c == std::string::npos) return false;
  if (!ParseHex8(line.substr(0, a), &e->signature) || !ParseHex8(line.substr(a + 1, b - a - 1), &e->type))
    return false;
  if (!ParseNumber(line.substr(b + 1, c - b - 1), &e->startTime)) return false;
  e->name = line.substr(c + 1, 255);
  if (lines.size() > 1) {
    std::vector<std::string> w = Words(lines[1]);
    unsigned long long launcher = 0, tty = 0;
    if (w.size() == 3 && ParseNumber(w[0], &launcher) && ParseNumber(w[1], &e->launcherStart) &&
        ParseNumber(w[2], &tty) && launcher <= INT_MAX && tty <= INT_MAX) {
      e->launcher = pid_t(launcher);
      e->tty = int(tty);
    }
  }
  if (lines.size() > 2 && !lines[2].empty() && lines[2][0] == '/') e->file = lines[2];
  return true;
}

bool ParsePid(const char* s, pid_t* pid) {
  if (*s == 0 || std::strlen(s) > 9) return false;
  long v = 0;
  for (const char* p = s; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
  }
  if (v <= 0) return false;
  *pid = pid_t(v);
  return true;
}

// The registrations of running processes in start order. Entries of processes
// that ended are removed when we may.
std::vector<Entry> RunningEntries() {
  std::vector<Entry> entries;
  std::string folder = TableFolder();
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return entries;
  while (dirent* d = readdir(dir)) {
    Entry e;
    if (!ParsePid(d->d_name, &e.pid)) continue;
    std::string path = folder + "/" + d->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::string text;
    if (!ReadSmallFile(path, &text) || !ParseEntry(text, &e)) continue;
    ProcessFacts facts;
    if (!ReadProcess(e.pid, &facts) || facts.startTime != e.startTime) {
      unlink(path.c_str());  // stale: the process ended
      continue;
    }
    if (facts.uid != st.st_uid) continue;  // someone else's claim on this process
    e.tty = facts.tty;                     // what the kernel says, not what was written
    entries.push_back(std::move(e));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    return x.startTime != y.startTime ? x.startTime < y.startTime : x.pid < y.pid;
  });
  return entries;
}

bool IsCurrent(const ProcessSerialNumber& psn) {
  return (psn.highLongOfPSN == 0 && psn.lowLongOfPSN == kCurrentProcess) ||
         (psn.highLongOfPSN == kRegisteredProcessHigh && psn.lowLongOfPSN == UInt32(getpid()));
}

OSErr MakeFolder(const std::string& path, mode_t mode) {
  if (mkdir(path.c_str(), mode) == 0) {
    chmod(path.c_str(), mode);  // past the umask
    return noErr;
  }
  if (errno == EEXIST) return noErr;
  return ErrnoToResult(errno);
}

OSErr MakeTableFolder() {
  // The folders normally exist; a fresh platform root gets them here.
  for (const char* systemPath : {"/var", "/var/run", "/var/run/halvik"})
    if (OSErr err = MakeFolder(PlatformPath(systemPath), 0755)) return err;
  return MakeFolder(TableFolder(), 01777);
}

// Writes a file of the table through a temporary name, so that readers see
// the old or the new contents, never a part.
OSErr ReplaceTableFile(const std::string& name, const std::string& text) {
  if (OSErr err = MakeTableFolder()) return err;
  std::string folder = TableFolder();
  std::string temp = folder + "/.new-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return ErrnoToResult(errno);
  fchmod(fd, 0644);
  bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  int writeErr = errno;
  close(fd);
  if (!ok) {
    unlink(temp.c_str());
    return ErrnoToResult(writeErr);
  }
  std::string path = folder + "/" + name;
  if (rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(temp.c_str());
    return ErrnoToResult(err);
  }
  return noErr;
}

void CopyName(const std::string& name, StringPtr target) {
  size_t n = std::min<size_t>(name.size(), 31);
  target[0] = UInt8(n);
  std::memcpy(target + 1, name.data(), n);
}

// What is known of a running process: its entry, or for the current
// process, what it can tell of itself.
bool Lookup(const ProcessSerialNumber& psn, Entry* found) {
  ProcessSerialNumber at = psn;
  bool current = IsCurrent(at);
  if (current) GetCurrentProcess(&at);
  if (at.highLongOfPSN != kRegisteredProcessHigh) return false;
  std::vector<Entry> entries = RunningEntries();
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const Entry& e) { return UInt32(e.pid) == at.lowLongOfPSN; });
  if (it != entries.end()) {
    *found = *it;
    return true;
  }
  if (!current) return false;
  Entry self;
  self.pid = getpid();
  std::string comm;
  if (ReadSmallFile("/proc/self/comm", &comm)) self.name = comm.substr(0, comm.find('\n'));
  ProcessFacts facts;
  if (ReadProcess(self.pid, &facts)) {
    self.startTime = facts.startTime;
    self.tty = facts.tty;
  }
  LaunchContext& context = TakeLaunchContext();
  self.launcher = context.launcher;
  self.launcherStart = context.launcherStart;
  self.file = ProgramFile();
  *found = self;
  return true;
}

// The launch date in this process's ticks, from the start time after boot.
UInt32 LaunchTicks(unsigned long long startTime) {
  long hz = sysconf(_SC_CLK_TCK);
  timespec now;
  if (hz <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return 0;
  long double nowSeconds = (long double)now.tv_sec + now.tv_nsec / 1e9L;
  long double ago = nowSeconds - (long double)startTime / hz;
  if (ago < 0) ago = 0;
  return TickCount() - UInt32((unsigned long long)(ago * 60));
}

OSErr FileRef(const std::string& file, FSRef* ref) {
  if (file.empty()) return fnfErr;
  return OSErr(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), ref, nullptr));
}

void RemoveRegistrationHook(void*) { UnregisterCurrentProcess(); }

}  // namespace

namespace processtable {

std::string TableFolder() { return PlatformPath(kProcessTablePath); }

OSErr ErrnoToResult(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
      return permErr;
    case ENOSPC:
    case EDQUOT:
      return dskFulErr;
    default:
      return ioErr;
  }
}

void Log(const std::string& line) {
  if (gLogSink) {
    gLogSink(line);
    return;
  }
  syslog(LOG_WARNING, "%s", line.c_str());
}

bool ReadProcess(pid_t pid, ProcessFacts* facts) {
  std::string proc = "/proc/" + std::to_string(pid);
  struct stat st;
  if (stat(proc.c_str(), &st) != 0) return false;
  std::string stat;
  if (!ReadSmallFile(proc + "/stat", &stat)) return false;
  // The command name in parentheses may hold spaces and parentheses itself.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  std::vector<std::string> fields = Words(stat.substr(std::min(close + 2, stat.size())));
  // fields[0] is field 3 (the state); field 7 the terminal, field 22 the start time.
  if (fields.size() < 20) return false;
  if (fields[0] == "Z" || fields[0] == "X") return false;  // ended, not yet reaped
  unsigned long long start = 0;
  if (!ParseNumber(fields[19], &start)) return false;
  char* end = nullptr;
  long tty = std::strtol(fields[4].c_str(), &end, 10);
  facts->startTime = start;
  facts->uid = st.st_uid;
  facts->tty = end != fields[4].c_str() && tty > 0 && tty <= INT_MAX ? int(tty) : 0;
  return true;
}

bool TerminalOwner(int tty, pid_t* pid) {
  if (tty == 0) return false;
  std::string folder = TableFolder();
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  std::string prefix = "front-" + std::to_string(tty) + "-";
  bool found = false;
  timespec newest = {0, 0};
  while (dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string path = folder + "/" + name;
    struct stat st;
    unsigned long long uid = 0;
    if (!ParseNumber(name.substr(prefix.size()), &uid) || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != uid)
      continue;
    std::string text;
    if (!ReadSmallFile(path, &text, 64)) continue;
    std::vector<std::string> w = Words(text.substr(0, text.find('\n')));
    unsigned long long claimed = 0, start = 0;
    ProcessFacts facts;
    if (w.size() != 2 || !ParseNumber(w[0], &claimed) || !ParseNumber(w[1], &start) || claimed == 0 ||
        claimed > INT_MAX || !ReadProcess(pid_t(claimed), &facts) || facts.startTime != start ||
        facts.uid != st.st_uid || facts.tty != tty)
      continue;
    if (!found || st.st_mtim.tv_sec > newest.tv_sec ||
        (st.st_mtim.tv_sec == newest.tv_sec && st.st_mtim.tv_nsec > newest.tv_nsec)) {
      newest = st.st_mtim;
      *pid = pid_t(claimed);
      found = true;
    }
  }
  closedir(dir);
  return found;
}

OSErr WriteClaim(int tty, pid_t pid, unsigned long long startTime) {
  if (tty == 0) return noErr;
  return ReplaceTableFile("front-" + std::to_string(tty) + "-" + std::to_string(geteuid()),
                          std::to_string(pid) + " " + std::to_string(startTime) + "\n");
}

void RemoveClaim(int tty, pid_t pid) {
  if (tty == 0) return;
  std::string path = TableFolder() + "/front-" + std::to_string(tty) + "-" + std::to_string(geteuid());
  std::string text;
  if (!ReadSmallFile(path, &text, 64)) return;
  std::vector<std::string> w = Words(text.substr(0, text.find('\n')));
  if (!w.empty() && w[0] == std::to_string(pid)) unlink(path.c_str());
}

std::string ProgramFile() {
  char buf[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0) return "";
  std::string path(buf, size_t(n));
  const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
    path.resize(path.size() - deleted.size());
  return path;
}

}  // namespace processtable

void SetProcessLogSink(ProcessLogSink sink) { gLogSink = sink; }

OSErr GetCurrentProcess(ProcessSerialNumber* psn) {
  if (psn == nullptr) return paramErr;
  psn->highLongOfPSN = kRegisteredProcessHigh;
  psn->lowLongOfPSN = UInt32(getpid());
  return noErr;
}

OSErr GetNextProcess(ProcessSerialNumber* psn) {
  if (psn == nullptr) return paramErr;
  std::vector<Entry> entries = RunningEntries();
  size_t next = 0;
  if (psn->highLongOfPSN != 0 || psn->lowLongOfPSN != kNoProcess) {
    ProcessSerialNumber at = *psn;
    if (IsCurrent(at)) GetCurrentProcess(&at);
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
      return at.highLongOfPSN == kRegisteredProcessHigh && UInt32(e.pid) == at.lowLongOfPSN;
    });
    if (it == entries.end()) return procNotFound;
    next = size_t(it - entries.begin()) + 1;
  }
  if (next >= entries.size()) return procNotFound;
  psn->highLongOfPSN = kRegisteredProcessHigh;
  psn->lowLongOfPSN = UInt32(entries[next].pid);
  return noErr;
}

OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info) {
  if (psn == nullptr || info == nullptr) return paramErr;
  Entry found;
  if (!Lookup(*psn, &found)) return procNotFound;
  StringPtr name = info->processName;
  UInt32 length = info->processInfoLength;
  FSSpecPtr appSpec = length >= kProcessInfoLengthWithAppSpec ? info->processAppSpec : nullptr;
  std::memset(info, 0, sizeof *info);
  info->processInfoLength = length;
  info->processName = name;
  info->processAppSpec = appSpec;
  info->processNumber = {kRegisteredProcessHigh, UInt32(found.pid)};
  info->processType = found.type;
  info->processSignature = found.signature;
  info->processLaunchDate = LaunchTicks(found.startTime);
  ProcessFacts launcher;
  if (found.launcher > 0 && ReadProcess(found.launcher, &launcher) && launcher.startTime == found.launcherStart)
    info->processLauncher = {kRegisteredProcessHigh, UInt32(found.launcher)};
  if (name) CopyName(found.name, name);
  if (appSpec) {
    FSRef ref;
    if (FileRef(found.file, &ref) != noErr ||
        FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, appSpec, nullptr) != noErr)
      std::memset(appSpec, 0, sizeof *appSpec);
  }
  return noErr;
}

namespace {

// What looks by signature found (pid 0: none runs), kept while nothing in
// the registry's folder changes.
struct Found {
  pid_t pid = 0;  // 0: none runs
  unsigned long long startTime = 0;
  int pidfd = -1;  // the process itself, readable once it has ended; -1 without
};

struct SignatureCache {
  pid_t owner = 0;  // the process the cache is of (a forked child starts its own)
  int notify = -1;  // inotify on the folder
  int watch = -1;   // -1: the folder is not watched, nothing is kept
  std::string folder;
  std::map<OSType, Found> found;
  bool selfKnown = false;
  OSType self = 0;

  void Forget() {
    for (auto& [signature, f] : found)
      if (f.pidfd >= 0) close(f.pidfd);
    found.clear();
    selfKnown = false;
  }
};

// Whether a kept process still runs: through its pidfd when there is one
// (no pid reuse can fool it), else by its start time.
bool StillRuns(const Found& f) {
  if (f.pidfd >= 0) {
    pollfd p = {f.pidfd, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
  }
  ProcessFacts facts;
  return ReadProcess(f.pid, &facts) && facts.startTime == f.startTime;
}

// The found process, with a pidfd taken while it is still the one found.
Found Keep(const Entry& e) {
  Found f;
  f.pid = e.pid;
  f.startTime = e.startTime;
  if (e.pid == 0) return f;
  int fd = int(syscall(SYS_pidfd_open, e.pid, 0));
  ProcessFacts facts;
  if (fd >= 0 && (!ReadProcess(e.pid, &facts) || facts.startTime != e.startTime)) {
    close(fd);  // another process has the number by now
    fd = -1;
    f.startTime = ~0ull;
  }
  if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
  f.pidfd = fd;
  return f;
}

SignatureCache& Cache() {
  static SignatureCache* cache = new SignatureCache;  // used by exit hooks' sends too
  return *cache;
}

// Whether what the cache keeps still holds; when not, it is emptied and the
// folder watched afresh from now on.
bool CacheHolds() {
  SignatureCache& c = Cache();
  if (c.owner != getpid()) {
    // Inherited through fork: the parent's notes are not to be read here.
    if (c.notify >= 0) close(c.notify);
    c.Forget();
    c = SignatureCache();
    c.owner = getpid();
  }
  if (c.notify < 0) c.notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (c.notify < 0) return false;
  const std::string folder = TableFolder();
  bool changed = c.watch < 0 || c.folder != folder;
  alignas(inotify_event) char buffer[4096];
  ssize_t n;
  while ((n = read(c.notify, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      if (e->wd == c.watch) changed = true;  // not the notes of a watch given up
      at += ssize_t(sizeof(inotify_event) + e->len);
    }
  }
  if (!changed) return true;
  c.Forget();
  if (c.watch >= 0) inotify_rm_watch(c.notify, c.watch);
  c.watch = inotify_add_watch(c.notify, folder.c_str(),
                              IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  c.folder = folder;
  return false;
}

}  // namespace

OSErr FindProcessWithSignature(OSType signature, ProcessSerialNumber* psn) {
  if (psn == nullptr) return paramErr;
  SignatureCache& c = Cache();
  if (CacheHolds()) {
    auto it = c.found.find(signature);
    if (it != c.found.end() && it->second.pid == 0) return procNotFound;
    if (it != c.found.end() && StillRuns(it->second)) {
      *psn = {kRegisteredProcessHigh, UInt32(it->second.pid)};
      return noErr;
    }
    // Ended without leaving the registry: look again.
    if (it != c.found.end() && it->second.pidfd >= 0) close(it->second.pidfd);
    if (it != c.found.end()) c.found.erase(it);
  }
  std::vector<Entry> entries = RunningEntries();
  auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.signature == signature; });
  Entry found = it != entries.end() ? *it : Entry();
  if (c.watch >= 0) c.found[signature] = Keep(found);
  if (found.pid == 0) return procNotFound;
  *psn = {kRegisteredProcessHigh, UInt32(found.pid)};
  return noErr;
}

OSType CurrentProcessSignature() {
  SignatureCache& c = Cache();
  if (CacheHolds() && c.selfKnown) return c.self;
  std::vector<Entry> entries = RunningEntries();
  auto it = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.pid == getpid(); });
  OSType signature = it != entries.end() ? it->signature : 0;
  if (c.watch >= 0) {
    c.selfKnown = true;
    c.self = signature;
  }
  return signature;
}

OSErr GetProcessBundleLocation(const ProcessSerialNumber* psn, FSRef* location) {
  if (psn == nullptr || location == nullptr) return paramErr;
  Entry found;
  if (!Lookup(*psn, &found)) return procNotFound;
  return FileRef(found.file, location);
}

OSErr SameProcess(const ProcessSerialNumber* psn1, const ProcessSerialNumber* psn2, Boolean* result) {
  if (psn1 == nullptr || psn2 == nullptr || result == nullptr) return paramErr;
  ProcessSerialNumber a = *psn1, b = *psn2;
  for (ProcessSerialNumber* p : {&a, &b}) {
    if (IsCurrent(*p)) GetCurrentProcess(p);
    bool system = p->highLongOfPSN == 0 && p->lowLongOfPSN == kSystemProcess;
    if (!system && (p->highLongOfPSN != kRegisteredProcessHigh || p->lowLongOfPSN == 0)) return paramErr;
  }
  *result = a.highLongOfPSN == b.highLongOfPSN && a.lowLongOfPSN == b.lowLongOfPSN;
  return noErr;
}

OSErr GetFrontProcess(ProcessSerialNumber* psn) {
  if (psn == nullptr) return paramErr;
  ProcessFacts self;
  pid_t owner = 0;
  if (ReadProcess(getpid(), &self) && TerminalOwner(self.tty, &owner)) {
    Entry entry;
    // The owner counts when it is a registered program (or this one).
    if (owner == getpid() || Lookup({kRegisteredProcessHigh, UInt32(owner)}, &entry)) {
      *psn = {kRegisteredProcessHigh, UInt32(owner)};
      return noErr;
    }
  }
  return GetCurrentProcess(psn);
}

// In ProcessLaunch.cpp: a launched program still waiting gets the terminal.
void HandOverToLaunched(pid_t pid);

OSErr SetFrontProcess(const ProcessSerialNumber* psn) {
  if (psn == nullptr) return paramErr;
  Entry target;
  if (!Lookup(*psn, &target)) return procNotFound;
  ProcessFacts self, facts;
  if (!ReadProcess(getpid(), &self) || !ReadProcess(target.pid, &facts)) return procNotFound;
  if (self.tty == 0 || facts.tty != self.tty) return noErr;  // another terminal: nothing to switch
  if (OSErr err = WriteClaim(self.tty, target.pid, facts.startTime)) return err;
  if (target.pid != getpid()) HandOverToLaunched(target.pid);
  return noErr;
}

bool RunsOnOtherTerminal(const ProcessSerialNumber* psn) {
  Entry target;
  ProcessFacts self, facts;
  if (psn == nullptr || !Lookup(*psn, &target) || target.pid == getpid()) return false;
  if (!ReadProcess(getpid(), &self) || !ReadProcess(target.pid, &facts)) return false;
  return self.tty != 0 && facts.tty != self.tty;
}

OSErr RegisterCurrentProcess(OSType signature, OSType type, const std::string& name) {
  ProcessFacts facts;
  if (!ReadProcess(getpid(), &facts)) return ioErr;
  LaunchContext& context = TakeLaunchContext();
  std::string clean = name.substr(0, 255);
  std::replace(clean.begin(), clean.end(), '\n', ' ');
  std::string file = ProgramFile();
  if (file.find('\n') != std::string::npos) file.clear();
  char head[64];
  std::snprintf(head, sizeof head, "%08x %08x %llu ", unsigned(signature), unsigned(type), facts.startTime);
  std::string text = head + clean + "\n" + std::to_string(context.launcher) + " " +
                     std::to_string(context.launcherStart) + " " + std::to_string(facts.tty) + "\n" + file + "\n";
  if (OSErr err = ReplaceTableFile(std::to_string(getpid()), text)) return err;
  InstallExitHook(RemoveRegistrationHook, nullptr);
  return noErr;
}

void UnregisterCurrentProcess() {
  std::string path = TableFolder() + "/" + std::to_string(getpid());
  unlink(path.c_str());
}
