// The start-up every program of the suite shares, in one place:
//   1. heap and toolbox set-up (the program's resource file opened and
//      recorded as the application's, the cursor, the Appearance client);
//   2. the installation check of the privileged components, which ends the
//      program with its alert when they are missing (the recovery program
//      runs it before step 1 but for its resource file, which holds the
//      alert's texts);
//   3. RunCDSupport;
//   4. the volume factory the device layer opens mounted volumes with, the
//      busy cursor the disk libraries turn (ZBusyCursor::InstallHost), and
//      the privileged helper's calls for the file unlocker;
//   5. the application object (its constructor registers classes and opens
//      the preferences), program settings, the event loop;
//   6. the application object deleted, and exit.
// Programs that ask for them get more steps, in this order: master
// pointers and the text engine (MLTE) before step 1, the class library's
// memory reserve after the installation check, the private file system's
// unloading arranged with the helper and the help book before step 3, a gate that may skip
// the event loop without a word, the private file system unloaded after
// step 6, and the text engine closed last.
#pragma once

#include <functional>
#include <string>

#include "platform/toolbox/ToolboxTypes.h"

class LApplication;
struct FileUnlockerHelperCalls;

// The support bundle: "Library/Application Support/Halvik Solutions
// Support/HalvikCDSupport.bundle" under the platform root.
std::string CDSupportBundlePath();

// Loads the support bundle's executable, calls its "CDSupportMain" once
// with no arguments (its result ignored), and unloads it again. Answers
// whether the bundle could be created. A missing bundle, executable or
// entry point skips the rest. The executable is loaded only when it, its
// bundle and every folder up to the platform root's Library are owned by
// root or by the real user and writable by neither group nor others;
// otherwise the bundle counts as missing (false).
Boolean RunCDSupport();
// The same check on any path (tests): whether `path` and each folder above
// it up to `top` (inclusive) pass; `top` must contain `path`.
bool IsTrustedCodePath(const std::string& path, const std::string& top);

// The string list of the missing-components alert: message, explanation,
// button.
constexpr SInt16 kMissingComponentsStrings = 19500;
// Shows the stop alert of string list 19500 and leaves the program (step 2
// when IsInstallationComplete answers false).
[[noreturn]] void ShowMissingComponentsAlertAndQuit();
// What leaving the program does (default: _exit(1)); a test's handler
// must not return normally (it may throw).
void SetQuitHandler(std::function<void()> handler);

struct SuiteStartup {
  bool checkInstallationFirst = false;  // the recovery program's order
  // Null: the shared check (IsInstallationComplete, else its alert).
  bool (*isInstallationComplete)() = nullptr;
  // Builds the program's application object (the program owns nothing of it).
  LApplication* (*makeApplication)() = nullptr;
  // Program settings made between construction and the event loop.
  void (*beforeRun)(LApplication* app) = nullptr;
  // Null: the privileged helper client's requests.
  const FileUnlockerHelperCalls* unlockerCalls = nullptr;
  const char* executablePath = nullptr;  // null: the running program's
  // The extra steps (none by default).
  SInt32 masterPointerBlocks = 0;  // AllocateMasterPointers, when not 0
  bool textEngine = false;         // TXNInitTextension first, TXNTerminateTextension last
  Size growZoneReserve = 0;        // the class library's reserve, when not 0
  // PrivateFsUnloadAtHelperExit before RunCDSupport, PrivateFsUnload after
  // the application object is deleted.
  bool unloadPrivateFs = false;
  // The main bundle registered as the program's help book before
  // RunCDSupport (skipped when the bundle has no URL or file reference).
  bool helpBook = false;
  // Whether the event loop may run (null: it may); asked after beforeRun.
  bool (*gate)(LApplication* app) = nullptr;
  // What a user the gate refused is told (in a stop alert), after which
  // the program ends with status 1; null: the gate ends it without a word.
  std::string (*gateRefusal)() = nullptr;
  // A reason the program cannot go on (a path on its command line it
  // cannot use): shown in a stop alert after the installation check, in
  // place of the first window, and the program ends with status 1.
  std::string refusal;
};

// Runs steps 1 to 6; answers the exit status (0 after a normal quit). A
// platform root that cannot be used (PlatformRootProblem) ends it at once
// with 1, as does a missing application object. `said`, when given, gets
// the text of a refusal shown, for standard error once the screen is
// restored.
int RunSuiteProgram(const SuiteStartup& startup, std::string* said = nullptr);

// The helper client's requests, as the file unlocker takes them.
const FileUnlockerHelperCalls* HelperClientUnlockerCalls();
