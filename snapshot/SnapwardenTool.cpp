#include "snapshot/SnapwardenTool.h"

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "devices/privileged/PrivateFsClient.h"
#include "platform/posix/PosixSeam.h"
#include "platform/system/ProgramFrontDoor.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/PlatformRoot.h"
#include "snapshot/SnapshotLists.h"
#include "snapshot/SnapshotLog.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

std::function<int()> gDaemonHook;
std::function<uid_t()> gUserHook;

uid_t EffectiveUser() { return gUserHook ? gUserHook() : geteuid(); }

std::string UsageText(const std::string& name) {
  const char* n = name.c_str();
  char text[1024];
  std::snprintf(
      text, sizeof text,
      "Usage:\n %s -h : show usage only\n\n %s -V : show version only\n\n %s [-d delay] [volume] [volume] ...\n"
      "   -d delay : become a daemon and wait for <delay> seconds before continuing\n"
      "   volume   : disk to snapshot [default is all disks enabled in Keepwell]\n",
      n, n, n);
  return text;
}

// The whole text of a small file, or "" when it cannot be read.
std::string ReadSmallFile(const std::string& path) {
  int fd = seam::open(path.c_str(), O_RDONLY);
  if (fd < 0) return "";
  std::string text;
  char buffer[1024];
  for (;;) {
    ssize_t got = seam::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, size_t(got));
    if (text.size() > 65536) break;
  }
  seam::close(fd);
  return text;
}

// "pid (command) S ...": the command may hold spaces and parentheses, so
// it ends at the last ")".
bool ParseStat(const std::string& stat, ProcessEntry* entry) {
  const size_t open = stat.find('(');
  const size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= stat.size())
    return false;
  entry->command = stat.substr(open + 1, close - open - 1);
  entry->state = stat[close + 2];
  // The start time is the 22nd field; the state was the 3rd.
  const char* p = stat.c_str() + close + 2;
  for (int field = 3; field < 22; ++field) {
    p = std::strchr(p, ' ');
    if (p == nullptr) return false;
    ++p;
  }
  char* end = nullptr;
  entry->startTicks = std::strtoull(p, &end, 10);
  return end != p;
}

// The effective user of "Uid:\treal\teffective\tsaved\tfs".
bool ParseEffectiveUser(const std::string& status, uid_t* user) {
  const size_t at = status.find("\nUid:");
  if (at == std::string::npos) return false;
  const char* p = status.c_str() + at + 5;
  char* end = nullptr;
  std::strtoul(p, &end, 10);
  if (end == p) return false;
  const char* q = end;
  unsigned long effective = std::strtoul(q, &end, 10);
  if (end == q) return false;
  *user = uid_t(effective);
  return true;
}

// The platform root a process was started under, from its environment
// ("HALVIK_ROOT=..." among NUL-separated entries).
std::string StartedUnderRoot(const std::string& environ) {
  const std::string key = "HALVIK_ROOT=";
  for (size_t at = 0; at < environ.size();) {
    const size_t end = std::min(environ.find('\0', at), environ.size());
    if (environ.compare(at, key.size(), key) == 0) return environ.substr(at + key.size(), end - at - key.size());
    at = end + 1;
  }
  return std::string();
}

}  // namespace

std::string CanonicalPlatformRoot(const std::string& root) {
  if (root.empty()) return "/";
  if (char* real = ::realpath(root.c_str(), nullptr)) {
    std::string resolved = real;
    std::free(real);
    return resolved;
  }
  std::string lexical;
  for (char c : root)
    if (c != '/' || lexical.empty() || lexical.back() != '/') lexical += c;
  while (lexical.size() > 1 && lexical.back() == '/') lexical.pop_back();
  return lexical;
}

long SnapwardenNow() {
  if (IsClockDriven()) return long(MacLocalTimeToUnix(CurrentDateTime1904()));
  return long(time(nullptr));
}

void SnapwardenSleep(long seconds) {
  if (seconds <= 0) return;
  if (IsClockDriven()) {
    Delay((unsigned long)seconds * 60, nullptr);
    return;
  }
  unsigned left = unsigned(seconds);
  while (left > 0) left = ::sleep(left);
}

void SetSnapwardenDaemonHook(std::function<int()> hook) { gDaemonHook = std::move(hook); }
void SetSnapwardenUserHook(std::function<uid_t()> hook) { gUserHook = std::move(hook); }

int ParseOptions(int argc, char** argv, SnapwardenOptions* options) {
  const char* first = argc > 0 && argv[0] ? argv[0] : "Snapwarden";
  const char* slash = std::strrchr(first, '/');
  options->programName = slash ? slash + 1 : first;
  options->delay = -1;
  options->patterns.clear();
  const std::string usage = UsageText(options->programName);
  const std::string version = kSnapwardenVersion;
  const ProgramFrontDoor door{options->programName.c_str(), usage.c_str(), version.c_str()};
  if (int answered = door.AnswerHelpOrVersion(argc, argv); answered >= 0) return answered;

  // Options end at the first operand, as the tool's own platform's getopt
  // does. Long options are none of its own.
  for (int i = 1; i < argc && LooksLikeOption(argv[i]); ++i) {
    const std::string argument = argv[i];
    if (argument == "--") break;
    if (argument.compare(0, 2, "--") == 0) return door.UsageError("unknown option " + argument);
    if (argument == "-d") ++i;
  }
  optind = 0;
  opterr = 0;  // said here, with the program's name
  int c;
  while ((c = getopt(argc, argv, "+:hVd:")) != -1) {
    switch (c) {
      case 'h':
        std::fputs(usage.c_str(), stdout);
        return kSnapwardenSuccess;
      case 'V':
        std::printf("%s version %s\n", options->programName.c_str(), kSnapwardenVersion);
        return kSnapwardenSuccess;
      case 'd': {
        char* end = nullptr;
        errno = 0;
        long value = std::strtol(optarg, &end, 0);
        // Too large for a long is still just a long delay; too small is negative.
        if (end == optarg || *end != '\0' || value < 0) return door.UsageError("bad delay " + std::string(optarg));
        options->delay = value > kMaxDaemonDelay || errno == ERANGE ? kMaxDaemonDelay : value;
        break;
      }
      case ':':
        return door.UsageError(std::string("option -") + char(optopt) + " needs a value");
      default:
        return door.UsageError(std::string("unknown option -") + char(optopt));
    }
  }
  for (int i = optind; i < argc; ++i) options->patterns.push_back(argv[i]);
  return -1;
}

bool IsPrivateFsInstalled() {
  struct stat st;
  if (seam::stat(PlatformPath(kVekfsExecutablePath).c_str(), &st) != 0) return false;
  return st.st_uid == 0 && (st.st_mode & 07422) == 0400;
}

std::vector<ProcessEntry> ListProcessesOfUser(uid_t effectiveUser) {
  std::vector<ProcessEntry> list;
  DIR* dir = seam::opendir("/proc");
  if (dir == nullptr) return list;
  while (struct dirent* item = seam::readdir(dir)) {
    char* end = nullptr;
    const long pid = std::strtol(item->d_name, &end, 10);
    if (end == item->d_name || *end != '\0' || pid <= 0) continue;
    const std::string base = "/proc/" + std::string(item->d_name);
    ProcessEntry entry;
    entry.pid = pid_t(pid);
    // A process may end while it is looked at: it is then left out.
    if (!ParseEffectiveUser(ReadSmallFile(base + "/status"), &entry.effectiveUser)) continue;
    if (entry.effectiveUser != effectiveUser) continue;
    if (!ParseStat(ReadSmallFile(base + "/stat"), &entry)) continue;
    entry.root = CanonicalPlatformRoot(StartedUnderRoot(ReadSmallFile(base + "/environ")));
    list.push_back(entry);
  }
  seam::closedir(dir);
  return list;
}

bool IsAnotherCopyRunning() {
  std::vector<ProcessEntry> list = ListProcessesOfUser(0);
  // This process's root is the one it uses, whatever it was started with.
  for (ProcessEntry& entry : list)
    if (entry.pid == getpid()) entry.root = CanonicalPlatformRoot(PlatformRoot());
  return HoldsEarlierCopy(list, getpid());
}

bool HoldsEarlierCopy(const std::vector<ProcessEntry>& list, pid_t self) {
  const ProcessEntry* mine = nullptr;
  for (const ProcessEntry& entry : list)
    if (entry.pid == self) mine = &entry;
  if (mine == nullptr) return false;
  for (const ProcessEntry& entry : list) {
    // Zombies and processes that are already going do not count.
    if (entry.pid == self || entry.state == 'Z' || entry.state == 'X' || entry.state == 'x') continue;
    // An earlier copy is one that started first: process IDs wrap (at 32768
    // on many systems), so a later copy can have the smaller one.
    const bool earlier = entry.startTicks < mine->startTicks ||
                         (entry.startTicks == mine->startTicks && entry.pid < self);
    // Copies under other platform roots (other suites, side by side) work
    // on other disks and files.
    if (earlier && entry.command == mine->command && entry.root == mine->root) return true;
  }
  return false;
}

void WaitForLock() {
  const std::string path = PlatformPath(kKeepwellLockPath);
  struct stat st;
  while (seam::stat(path.c_str(), &st) == 0) {
    const long age = SnapwardenNow() - long(st.st_mtime);
    if (age >= kLockStaleAge) {
      (void)seam::unlink(path.c_str());
      return;
    }
    const long left = kLockStaleAge - age;
    SnapwardenSleep(left < kLockPollLimit ? left : kLockPollLimit);
  }
}

bool IsFeatureSwitchedOff() {
  const std::string path = PlatformPath(kKeepwellPrefsPath);
  int fd = seam::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool off = false;
  UInt8 word[4];
  if (seam::lseek(fd, 12, SEEK_SET) == 12 && seam::read(fd, word, sizeof word) == ssize_t(sizeof word))
    off = GetBE32(word) == 0;
  seam::close(fd);
  return off;
}

int StartupChecks(const SnapwardenOptions& options) {
  if (EffectiveUser() != 0) {
    std::fprintf(stderr,
                 "%s: %s: only root may run it (it reads and writes the raw blocks of volumes); an administrator "
                 "runs it as root, with sudo\n",
                 options.programName.c_str(), std::strerror(EPERM));
    return kSnapwardenNotRoot;
  }
  if (!IsPrivateFsInstalled()) {
    std::fprintf(stderr,
                 "Vital Halvik Utilities resources are missing.\n"
                 "Please install Halvik Utilities or Halvik Pellandra on the current startup disk.\n");
    return kSnapwardenNotInstalled;
  }
  if (IsAnotherCopyRunning()) {
    std::fprintf(stderr, "Another copy of '%s' is running.\n", options.programName.c_str());
    return kSnapwardenAlreadyRunning;
  }
  WaitForLock();
  if (IsFeatureSwitchedOff()) {
    std::fprintf(stderr, "%s: Halvik Keepwell is turned off.\n", options.programName.c_str());
    return kSnapwardenFeatureOff;
  }
  return 0;
}

int SnapwardenMain(int argc, char** argv) {
  SnapwardenOptions options;
  const int parsed = ParseOptions(argc, argv, &options);
  if (parsed >= 0) return parsed;
  // A relative or missing platform root would be read and written wherever
  // the tool runs.
  if (std::string problem = PlatformRootProblem(); !problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", options.programName.c_str(), problem.c_str());
    return kSnapwardenNotInstalled;
  }
  if (int failed = StartupChecks(options)) return failed;
  // A path that names nothing would only show up as every volume left out.
  for (const char* pattern : options.patterns) {
    // Patterns ("/Volumes/Backup*") are matched against the mounted volumes.
    if (pattern[0] != '/' || std::strpbrk(pattern, "*?[") != nullptr) continue;
    if (std::string problem = PathProblem(pattern, true); !problem.empty()) {
      std::fprintf(stderr, "%s: %s: %s\n", options.programName.c_str(), pattern, problem.c_str());
      return kSnapwardenNoVolume;
    }
  }

  if (options.delay >= 0) {
    const int daemonized = gDaemonHook ? gDaemonHook() : daemon(0, 0);
    (void)daemonized;
    if (options.delay > 0) SnapwardenSleep(options.delay);
  }

  ZMacFsVolume::InstallPartitionVolumeFactory();
  int status;
  {
    SnapshotLists lists;
    WaitForLock();
    if (lists.BuildVolumeList() != noErr || lists.BuildDeviceList() != noErr) {
      status = kSnapwardenFailed;
    } else {
      status = lists.SnapshotVolumes(int(options.patterns.size()), options.patterns.data());
      CloseLog();
      if (status == kSnapwardenNoVolume)
        std::fprintf(stderr, "%s: no volume to snapshot: %s.\n", options.programName.c_str(),
                     lists.NoVolumeReason().c_str());
    }
  }
  // Unloaded only when this process loaded it.
  if (PrivateFsInUseDescriptor() >= 0) (void)PrivateFsUnload();
  return status;
}
