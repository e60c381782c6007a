// The snapshot tool's command line and run: options, the start-up checks
// in their fixed order (root, the private file system's extension, another
// copy, the lock file, the feature switch), the optional daemon wait, and
// the snapshot of the chosen volumes. The result is the exit status.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Exit statuses.
enum : int {
  kSnapwardenSuccess = 0,
  kSnapwardenFeatureOff = 1,
  kSnapwardenNoVolume = 2,
  kSnapwardenFailed = 3,
  kSnapwardenNotRoot = 4,
  kSnapwardenAlreadyRunning = 5,
  kSnapwardenNotInstalled = 6,
  kSnapwardenUsage = 64,
};

constexpr const char* kSnapwardenVersion = "1.0";
constexpr const char* kKeepwellPrefsPath = "/Library/Preferences/Halvik Utilities Preferences/KWGlobalPrefs";
constexpr const char* kKeepwellLockPath = "/tmp/com.calverin.kwc";
constexpr const char* kVekfsExecutablePath = "/System/Library/Extensions/vekfs.kext/Contents/MacOS/vekfs";
// The longest wait the -d option asks for, in seconds.
constexpr long kMaxDaemonDelay = 21600;
// A lock file this old (seconds since its last change) is stale.
constexpr long kLockStaleAge = 300;
constexpr long kLockPollLimit = 60;

struct SnapwardenOptions {
  std::string programName;
  long delay = -1;  // -1: no daemon
  std::vector<char*> patterns;
};

// Parses the command line: -1 to go on, else the exit status (usage and
// version texts are printed here).
int ParseOptions(int argc, char** argv, SnapwardenOptions* options);
// 0, or the exit status of the first check that fails (messages to
// standard error).
int StartupChecks(const SnapwardenOptions& options);
bool IsPrivateFsInstalled();
// Another process of the effective user root with this process's command
// name and platform root that started before it, neither being created nor
// a zombie.
bool IsAnotherCopyRunning();
// Waits while the lock file exists; a stale one is removed.
void WaitForLock();
// Whether the feature preferences switch the snapshots off.
bool IsFeatureSwitchedOff();
int SnapwardenMain(int argc, char** argv);

// One process of the process list.
struct ProcessEntry {
  pid_t pid = 0;
  std::string command;  // the kernel's short command name
  char state = '?';
  uid_t effectiveUser = 0;
  unsigned long long startTicks = 0;  // when it started, in clock ticks after boot
  std::string root = "/";  // the platform root it was started under (CanonicalPlatformRoot)
};
// The processes of an effective user, from /proc.
std::vector<ProcessEntry> ListProcessesOfUser(uid_t effectiveUser);
// Whether `list` holds an earlier copy of process `self` (also in `list`):
// the same command and platform root, started first (a smaller process ID
// breaks a tie of start times), and neither being created nor a zombie.
bool HoldsEarlierCopy(const std::vector<ProcessEntry>& list, pid_t self);

// A platform root as copies are compared by: "/" for none, else resolved.
std::string CanonicalPlatformRoot(const std::string& root);

// Time as the tool sees it: the suite's clock, so that tests drive it.
long SnapwardenNow();
void SnapwardenSleep(long seconds);

// Tests: what becoming a daemon does (default: daemon(3)); 0 on success.
void SetSnapwardenDaemonHook(std::function<int()> hook);
// Tests: the effective user the checks see (default: geteuid).
void SetSnapwardenUserHook(std::function<uid_t()> hook);
