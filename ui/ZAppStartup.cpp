/*
 * Takes a program from its first checks to its exit status. RunSuiteProgram verifies the platform
 * root, opens the resource file, checks the installation, installs the hooks the application
 * relies on, then makes, gates and runs the application. Each stage can end the start early, so
 * the order decides what is already set up when an alert has to appear. The support bundle's code
 * is called on the way, once its path has passed the ownership and mode checks.
 */
#include "ui/ZAppStartup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "devices/privileged/HelperClient.h"
#include "devices/privileged/InstallationCheck.h"
#include "devices/privileged/PrivateFsClient.h"
#include "foundation/ZFileUnlocker.h"
#include "foundation/ui/ZBusyCursor.h"
#include "platform/files/CFURL.h"
#include "platform/posix/PosixSeam.h"
#include "platform/resources/ApplicationResources.h"
#include "platform/resources/TextResources.h"
#include "platform/system/CFBundle.h"
#include "platform/text/CFString.h"
#include "platform/toolbox/PlatformRoot.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LGrowZone.h"
#include "platform/ui/core/MLTE.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

// Shared by SetQuitHandler and the missing-components alert; empty until a handler is set.
std::function<void()> gQuit;

constexpr const char* kBundleSystemPath =
    "/Library/Application Support/Halvik Solutions Support/HalvikCDSupport.bundle";

// Passes an entry that exists, is no link, belongs to root or the running user and is not writable
// by group or others: mode 0755 passes, 0775 fails. It takes lstat to see a link itself, as stat
// would report the link's target.
bool TrustedEntry(const std::string& path) {
  struct stat st;
  if (seam::lstat(path.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) return false;  // a link could point anywhere
  if (st.st_uid != 0 && st.st_uid != ::getuid()) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

void ShowMissingComponentsAlertAndQuit() {
  Str255 message, explanation, button;
  GetIndString(message, kMissingComponentsStrings, 1);
  GetIndString(explanation, kMissingComponentsStrings, 2);
  GetIndString(button, kMissingComponentsStrings, 3);
  // The alert text's ^0 and ^1 stand for the first two strings, so the message appears above its
  // explanation.
  ParamText(message, explanation, button, nullptr);
  SetAlertText(kMissingComponentsStrings, "^0\n^1");
  ShowPlatformAlert(kMissingComponentsStrings, AlertKind::kStop);
  // With no handler, or one that returns, _exit ends the process with status 1 and runs no
  // destructors or atexit functions.
  if (gQuit) gQuit();
  ::_exit(1);
}

void SetQuitHandler(std::function<void()> handler) { gQuit = std::move(handler); }

std::string CDSupportBundlePath() { return PlatformPath(kBundleSystemPath); }

// Walks from the path up to top and checks every level, top included: for /Library/A/B under
// /Library it looks at /Library/A/B, /Library/A and /Library. One failing level fails the whole
// path. Give top without a trailing slash.
bool IsTrustedCodePath(const std::string& path, const std::string& top) {
  if (top.empty() || path.size() < top.size() || path.compare(0, top.size(), top) != 0) return false;
  // Keeps a mere name prefix out: /Library2/x begins with /Library but goes on with '2'.
  if (path.size() > top.size() && path[top.size()] != '/') return false;
  std::string at = path;
  for (;;) {
    if (!TrustedEntry(at)) return false;
    if (at.size() <= top.size()) return true;
    const size_t slash = at.rfind('/');
    if (slash == std::string::npos || slash < top.size()) return false;
    at.erase(slash);
  }
}

// The answer tells whether the bundle could be opened, not whether its entry ran. A bundle with no
// executable file still gives true; one whose path fails the check gives false.
Boolean RunCDSupport() {
  CFStringRef path = CFStringCreateWithCString(nullptr, CDSupportBundlePath().c_str(), kCFStringEncodingUTF8);
  if (path == nullptr) return false;
  CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, true);
  CFRelease(path);
  if (url == nullptr) return false;
  CFBundleRef bundle = CFBundleCreate(nullptr, url);
  Boolean created = bundle != nullptr;
  if (bundle != nullptr) {
    CFURLRef executable = CFBundleCopyExecutableURL(bundle);
    const std::string executablePath = executable != nullptr ? CFURLPOSIXPath(executable) : std::string();
    if (executable != nullptr) CFRelease(executable);
    // Mapped by PlatformPath like the bundle's own path, so that the prefix comparison works under
    // another root.
    const std::string top = PlatformPath("/Library");
    struct stat st;
    const bool present = !executablePath.empty() && seam::lstat(executablePath.c_str(), &st) == 0;
    if (!present) {
      // No executable: nothing to call.
    } else if (!IsTrustedCodePath(executablePath, top)) {
      created = false;  // untrusted: as if it were not there
    } else if (CFBundleLoadExecutable(bundle)) {
      CFStringRef name = CFStringCreateWithCString(nullptr, "CDSupportMain", kCFStringEncodingUTF8);
      void* entry = CFBundleGetFunctionPointerForName(bundle, name);
      CFRelease(name);
      // The entry takes no arguments and answers an int, which is ignored.
      if (entry != nullptr) reinterpret_cast<int (*)()>(entry)();
      // Must wait until the entry has returned; its pointer is invalid from here on.
      CFBundleUnloadExecutable(bundle);
    }
    CFRelease(bundle);
  }
  CFRelease(url);
  return created;
}

// The table is static, so the pointer stays valid. Its rows are positional and must keep the field
// order of FileUnlockerHelperCalls.
const FileUnlockerHelperCalls* HelperClientUnlockerCalls() {
  static const FileUnlockerHelperCalls calls = {
      &HelperSetFileFlags,          &HelperDeferSetFileFlags,         &HelperSetOwnerAndMode,
      &HelperDeferSetOwnerAndMode,  &HelperSetModificationDate,       &HelperDeferSetModificationDate,
      &HelperRunDeferred,
  };
  return &calls;
}

namespace {

void RegisterMainBundleHelpBook() {
  CFBundleRef bundle = CFBundleGetMainBundle();
  CFURLRef url = bundle ? CFBundleCopyBundleURL(bundle) : nullptr;
  if (url == nullptr) return;
  FSRef ref{};
  // Failure here is let pass, and the program starts without a registered help book.
  if (CFURLGetFSRef(url, &ref)) (void)AHRegisterHelpBook(&ref);
  CFRelease(url);
}

void ShowRefusal(const std::string& text, std::string* said) {
  CFStringRef message = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
  DialogRef alert = nullptr;
  const OSStatus made = CreateStandardAlert(kAlertStopAlert, message, nullptr, nullptr, &alert);
  if (message) CFRelease(message);
  DialogItemIndex item = 0;
  if (made == noErr) (void)RunStandardAlert(alert, nullptr, &item);
  // Set even if the alert could not be made, so the caller still learns the reason.
  if (said != nullptr) *said = text;
}

}  // namespace

int RunSuiteProgram(const SuiteStartup& startup, std::string* said) {
  // A relative or missing platform root would put the program's system
  // folders wherever it happens to run.
  if (std::string problem = PlatformRootProblem(); !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  if (startup.masterPointerBlocks != 0) AllocateMasterPointers(startup.masterPointerBlocks);
  // Closed on every way out, the quit handler's included.
  struct TextEngine {
    bool on;
    // Set only if the engine was wanted and did start, so the destructor ends only what was begun.
    explicit TextEngine(bool wanted) : on(wanted && TXNInitTextension(nullptr, 0, 0) == noErr) {}
    ~TextEngine() {
      if (on) TXNTerminateTextension();
    }
  } textEngine(startup.textEngine);
  auto check = [&] {
    const bool complete = startup.isInstallationComplete ? startup.isInstallationComplete() : IsInstallationComplete();
    if (!complete) ShowMissingComponentsAlertAndQuit();
  };
  // Heap and toolbox: the resource file (recorded with LMSetCurApRefNum),
  // the arrow cursor and the Appearance client. The resource file comes
  // before an early check too: the missing-components alert's texts are
  // the program's.
  OpenApplicationResourceFile(startup.executablePath);
  // The check runs at one of two places, never both: here, or after the cursor and Appearance
  // setup.
  if (startup.checkInstallationFirst) check();
  InitCursor();
  RegisterAppearanceClient();
  if (!startup.checkInstallationFirst) check();
  if (!startup.refusal.empty()) {
    ShowRefusal(startup.refusal, said);
    return 1;
  }
  // Declared before the application, so the reserve outlives it.
  std::unique_ptr<LGrowZone> growZone;
  if (startup.growZoneReserve > 0) growZone = std::make_unique<LGrowZone>(startup.growZoneReserve);
  if (startup.unloadPrivateFs) (void)PrivateFsUnloadAtHelperExit();
  if (startup.helpBook) RegisterMainBundleHelpBook();
  RunCDSupport();
  // This and the next two calls come before makeApplication, so the application's constructor
  // already finds the hooks in place.
  ZMacFsVolume::InstallPartitionVolumeFactory();
  ZBusyCursor::InstallHost();
  SetFileUnlockerHelperCalls(startup.unlockerCalls ? startup.unlockerCalls : HelperClientUnlockerCalls());
  if (startup.makeApplication == nullptr) return 1;
  std::unique_ptr<LApplication> app(startup.makeApplication());
  if (!app) return 1;
  if (startup.beforeRun != nullptr) startup.beforeRun(app.get());
  int status = 0;
  // Without a gate the application just runs. A gate that answers false skips the run; the status
  // becomes 1 only if gateRefusal is there to give the reason, otherwise it stays 0.
  if (startup.gate == nullptr || startup.gate(app.get())) {
    app->Run();
  } else if (startup.gateRefusal != nullptr) {
    ShowRefusal(startup.gateRefusal(), said);
    status = 1;
  }
  // Destroyed by hand so that the application's destructor has finished before the unload below.
  app.reset();
  if (startup.unloadPrivateFs) (void)PrivateFsUnload();
  return status;
}
