/*
 * Waits on a run loop for the console user to change, then points notifications at that user's
 * terminal. A change travels from the dynamic store through the static StoreChanged to the virtual
 * Changed, where PJSleeper sets a flag that AwaitLogin tests after each run of the loop. Once
 * somebody is logged in, AwaitLogin pauses, has the session checked and its terminal adopted, and
 * reports whether the user is an administrator. A failed adoption is only logged and does not
 * alter that answer.
 */
#include "compatcheck/ConsoleLoginWait.h"

#include <sys/stat.h>

#include <string>

#include "platform/posix/DarwinErrno.h"
#include "platform/posix/PosixSeam.h"
#include "platform/system/AdminPolicy.h"
#include "platform/system/ConsoleUser.h"
#include "platform/system/SystemLog.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/UserNotification.h"

namespace {

// The length of one run of the loop, not a limit on the wait: when a day passes without a change,
// AwaitLogin simply starts another run.
constexpr double kRunSeconds = 86400;
// Delay counts 60 ticks to the second, so 600 ticks are 10 seconds.
constexpr unsigned long kSettleTicks = 10 * 60;

}  // namespace

ZDynamicStore::ZDynamicStore(CFStringRef name, CFAllocatorRef allocator) : fAllocator(allocator) {
  if (fAllocator != nullptr) CFRetain(fAllocator);
  Create(name);
}

ZDynamicStore::ZDynamicStore(const char* name, CFAllocatorRef allocator) : fAllocator(allocator) {
  if (fAllocator != nullptr) CFRetain(fAllocator);
  CFStringRef converted = CFStringCreateWithCString(fAllocator, name, kCFStringEncodingMacRoman);
  Create(converted);
  if (converted != nullptr) CFRelease(converted);
}

void ZDynamicStore::Create(CFStringRef name) {
  // The context carries this object's address to StoreChanged, so the object must stay where it is
  // while the store lives; copying is deleted for the same reason.
  fContext = new SCDynamicStoreContext{0, this, nullptr, nullptr, nullptr};
  fStore = SCDynamicStoreCreate(fAllocator, name, StoreChanged, fContext);
}

ZDynamicStore::~ZDynamicStore() {
  // The source goes before the store it was made from, and the allocator goes last because the
  // other objects were made with it.
  InvalidateRunLoopSource();
  if (fStore != nullptr) CFRelease(fStore);
  delete fContext;
  if (fAllocator != nullptr) CFRelease(fAllocator);
}

CFRunLoopSourceRef ZDynamicStore::GetRunLoopSource(CFIndex order) {
  // The source is cached, so the order passed counts only on the call that creates it. The result
  // is null when there is no store or no source can be made.
  if (fSource == nullptr && fStore != nullptr) fSource = SCDynamicStoreCreateRunLoopSource(fAllocator, fStore, order);
  if (fSource != nullptr) CFRetain(fSource);
  return fSource;
}

void ZDynamicStore::InvalidateRunLoopSource() {
  if (fSource == nullptr) return;
  CFRunLoopSourceInvalidate(fSource);
  CFRelease(fSource);
  fSource = nullptr;
}

Boolean ZDynamicStore::SetNotificationKeys(CFArrayRef keys, CFArrayRef patterns) {
  return SCDynamicStoreSetNotificationKeys(fStore, keys, patterns);
}

Boolean ZDynamicStore::Changed(CFArrayRef) { return false; }

void ZDynamicStore::StoreChanged(SCDynamicStoreRef, CFArrayRef changedKeys, void* info) {
  static_cast<ZDynamicStore*>(info)->Changed(changedKeys);
}

PJSleeper::PJSleeper() : ZDynamicStore("QELCompatibilityCheck", kCFAllocatorDefault) {
  // A private mode keeps sources registered in other modes from being served while AwaitLogin runs
  // the loop.
  fMode = CFStringCreateWithCString(nullptr, "AwaitLogin", kCFStringEncodingMacRoman);
  fConsoleUserKey = SCDynamicStoreKeyCreateConsoleUser(nullptr);
  const void* keys[] = {fConsoleUserKey};
  CFArrayRef keyList = CFArrayCreate(nullptr, keys, 1, &kCFTypeArrayCallBacks);
  SetNotificationKeys(keyList, nullptr);
  CFRelease(keyList);
}

PJSleeper::~PJSleeper() {
  if (fConsoleUserKey != nullptr) CFRelease(fConsoleUserKey);
  if (fMode != nullptr) CFRelease(fMode);
}

Boolean PJSleeper::Changed(CFArrayRef changedKeys) {
  const CFIndex count = changedKeys != nullptr ? CFArrayGetCount(changedKeys) : 0;
  for (CFIndex i = 0; i < count; ++i) {
    if (CFEqual(CFArrayGetValueAtIndex(changedKeys, i), fConsoleUserKey)) {
      // AwaitLogin reads this flag; StoreChanged ignores the returned value.
      fChanged = 1;
      return true;
    }
  }
  return false;
}

bool PJSleeper::AwaitLogin() {
  CFRunLoopSourceRef source = GetRunLoopSource(0);
  CFRunLoopAddSource(CFRunLoopGetCurrent(), source, fMode);
  uid_t uid = uid_t(-1);
  for (;;) {
    // Cleared before the run because the callback sets it during the run; clearing it afterwards
    // would lose the change.
    fChanged = 0;
    if (source != nullptr) {
      // The true argument makes the run return after one source is handled, so the flag is tested
      // promptly.
      CFRunLoopRunInMode(fMode, kRunSeconds, true);
    } else {
      // Without a watch (no inotify descriptor left) the console is looked
      // at once a second instead.
      Delay(60, nullptr);
      fChanged = 1;
    }
    if (!fChanged) continue;
    gid_t gid = gid_t(-1);
    CFStringRef name = SCDynamicStoreCopyConsoleUser(fStore, &uid, &gid);
    if (name == nullptr) continue;
    // A log-out also changes the key, but leaves no name or no valid uid, and the wait goes on.
    const bool someone = CFStringGetLength(name) > 0 && uid != uid_t(-1);
    CFRelease(name);
    if (someone) break;
  }
  // Only this call's reference is dropped. The base keeps the cached source, which the next call
  // adds again.
  CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, fMode);
  if (source != nullptr) CFRelease(source);
  fUserID = uid;
  Delay(kSettleTicks, nullptr);
  AdoptWindowManagerBootstrap(uid);
  return uid == 0 || IsUserInAdminGroup(uid);
}

pid_t FindWindowManagerPid(uid_t uid) {
  const ConsoleSession console = ReadConsoleSession();
  if (console.kind != ConsoleSession::Kind::kUser || console.uid != uid || console.leader <= 0) return 0;
  struct stat st{};
  const std::string process = "/proc/" + std::to_string(console.leader);
  // The /proc entry's owner shows whom the process runs as, so a leader that has exited or runs as
  // another user gives 0.
  if (seam::stat(process.c_str(), &st) != 0 || st.st_uid != uid) return 0;
  return console.leader;
}

void AdoptWindowManagerBootstrap(uid_t uid) {
  const pid_t pid = FindWindowManagerPid(uid);
  if (pid == 0) {
    SystemLogLine(LOG_INFO, "Unable to get Window Manager process ID.");
    return;
  }
  // The leader process: still there, and still the user's.
  const std::string process = "/proc/" + std::to_string(pid);
  const int fd = seam::open(process.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    SystemLogFormat(LOG_INFO, "task_for_pid error %d.", errno);
    return;
  }
  struct stat st{};
  const bool owned = seam::fstat(fd, &st) == 0 && st.st_uid == uid;
  seam::close(fd);
  if (!owned) {
    SystemLogFormat(LOG_INFO, "task_for_pid error %d.", darwin::kEPERM);
    return;
  }
  // Its terminal, as the session names it.
  const ConsoleSession console = ReadConsoleSession();
  // The session is read again because it may have changed since the pid was found; a different
  // leader or user, or a session without a terminal, ends the adoption.
  if (console.uid != uid || console.leader != pid || console.tty.empty()) {
    SystemLogFormat(LOG_INFO, "task_get_special_port error %d.", darwin::kENOTTY);
    return;
  }
  // A session tty of "tty1" becomes "/dev/tty1".
  const int error = AdoptUserNotificationTerminal("/dev/" + console.tty, uid, console.gid);
  if (error != 0) SystemLogFormat(LOG_INFO, "task_set_special_port error %d.", DarwinErrnoFromLinux(error));
}

bool IsUserInAdminGroup(uid_t uid) { return IsAdminUser(uid); }
