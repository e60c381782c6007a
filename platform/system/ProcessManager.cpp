#include "platform/system/ProcessManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "platform/toolbox/PlatformRoot.h"

// A registration is the file "<pid>" in the table folder holding one line:
// "<signature> <type> <start time> <name>", the codes as eight hexadecimal
// digits and the start time as /proc/<pid>/stat gives it (clock ticks after
// boot), so that a later process with a reused pid is not taken for it. The
// folder is shared by every user (sticky, like /tmp); an entry counts only
// when its file belongs to the user that runs the process it names.

namespace {

struct Entry {
  pid_t pid = 0;
  OSType signature = 0;
  OSType type = 0;
  unsigned long long startTime = 0;
  std::string name;
};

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

std::string TableFolder() { return PlatformPath(kProcessTablePath); }

bool ReadSmallFile(const std::string& path, std::string* text) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  text->clear();
  char buf[1024];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0 && text->size() < 4096) text->append(buf, size_t(n));
  close(fd);
  return n >= 0;
}

// Start time of a running process, and the user that runs it; false when
// it does not run.
bool ProcessStart(pid_t pid, unsigned long long* startTime, uid_t* uid) {
  std::string proc = "/proc/" + std::to_string(pid);
  struct stat st;
  if (stat(proc.c_str(), &st) != 0) return false;
  std::string stat;
  if (!ReadSmallFile(proc + "/stat", &stat)) return false;
  // The command name in parentheses may hold spaces and parentheses itself.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  const char* p = stat.c_str() + close + 1;
  while (*p == ' ') ++p;
  if (*p == 'Z' || *p == 'X') return false;  // ended, not yet reaped
  // Field 22 is the start time; the text after ')' begins with field 3.
  for (int field = 3; field < 22; ++field) {
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;
  }
  char* end = nullptr;
  unsigned long long value = std::strtoull(p, &end, 10);
  if (end == p) return false;
  *startTime = value;
  *uid = st.st_uid;
  return true;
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

bool ParseEntry(const std::string& text, Entry* e) {
  size_t nl = text.find('\n');
  std::string line = text.substr(0, nl);
  size_t a = line.find(' ');
  if (a == std::string::npos) return false;
  size_t b = line.find(' ', a + 1);
  if (b == std::string::npos) return false;
  size_t c = line.find(' ', b + 1);
  if (c == std::string::npos) return false;
  if (!ParseHex8(line.substr(0, a), &e->signature) || !ParseHex8(line.substr(a + 1, b - a - 1), &e->type))
    return false;
  std::string start = line.substr(b + 1, c - b - 1);
  if (start.empty() || start.find_first_not_of("0123456789") != std::string::npos || start.size() > 20)
    return false;
  e->startTime = std::strtoull(start.c_str(), nullptr, 10);
  e->name = line.substr(c + 1, 255);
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
    unsigned long long startTime = 0;
    uid_t uid = 0;
    if (!ProcessStart(e.pid, &startTime, &uid) || startTime != e.startTime) {
      unlink(path.c_str());  // stale: the process ended
      continue;
    }
    if (uid != st.st_uid) continue;  // someone else's claim on this process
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

void CopyName(const std::string& name, StringPtr target) {
  size_t n = std::min<size_t>(name.size(), 31);
  target[0] = UInt8(n);
  std::memcpy(target + 1, name.data(), n);
}

}  // namespace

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
  ProcessSerialNumber at = *psn;
  bool current = IsCurrent(at);
  if (current) GetCurrentProcess(&at);
  if (at.highLongOfPSN != kRegisteredProcessHigh) return procNotFound;
  std::vector<Entry> entries = RunningEntries();
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const Entry& e) { return UInt32(e.pid) == at.lowLongOfPSN; });
  Entry found;
  if (it != entries.end()) {
    found = *it;
  } else if (current) {
    std::string comm;
    if (ReadSmallFile("/proc/self/comm", &comm)) found.name = comm.substr(0, comm.find('\n'));
  } else {
    return procNotFound;
  }
  StringPtr name = info->processName;
  UInt32 length = info->processInfoLength;
  std::memset(info, 0, sizeof *info);
  info->processInfoLength = length;
  info->processName = name;
  info->processNumber = at;
  info->processType = found.type;
  info->processSignature = found.signature;
  if (name) CopyName(found.name, name);
  return noErr;
}

OSErr RegisterCurrentProcess(OSType signature, OSType type, const std::string& name) {
  // The folders normally exist; a fresh platform root gets them here.
  for (const char* systemPath : {"/var", "/var/run", "/var/run/halvik"})
    if (OSErr err = MakeFolder(PlatformPath(systemPath), 0755)) return err;
  std::string folder = TableFolder();
  if (OSErr err = MakeFolder(folder, 01777)) return err;

  unsigned long long startTime = 0;
  uid_t uid = 0;
  if (!ProcessStart(getpid(), &startTime, &uid)) return ioErr;
  std::string clean = name.substr(0, 255);
  std::replace(clean.begin(), clean.end(), '\n', ' ');
  char head[64];
  std::snprintf(head, sizeof head, "%08x %08x %llu ", unsigned(signature), unsigned(type), startTime);
  std::string line = head + clean + "\n";

  std::string temp = folder + "/.new-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return ErrnoToResult(errno);
  fchmod(fd, 0644);
  bool ok = write(fd, line.data(), line.size()) == ssize_t(line.size());
  int writeErr = errno;
  close(fd);
  if (!ok) {
    unlink(temp.c_str());
    return ErrnoToResult(writeErr);
  }
  std::string path = folder + "/" + std::to_string(getpid());
  if (rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(temp.c_str());
    return ErrnoToResult(err);
  }
  return noErr;
}

void UnregisterCurrentProcess() {
  std::string path = TableFolder() + "/" + std::to_string(getpid());
  unlink(path.c_str());
}
