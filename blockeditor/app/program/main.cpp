// The block editor: it starts through the suite's shared start-up, runs in
// the terminal it was started from, and opens the paths it is given as
// documents.
//
//   blockeditor [--swap-start] [PATH...]
//
// --swap-start opens the other first window (device picker or volume
// browser) than the preferences name, as holding N at launch does where a
// keyboard can be read.
#include <cstring>
#include <string>
#include <vector>

#include "appframework/AlertsAndErrors.h"
#include "blockeditor/app/QXApp.h"
#include "blockeditor/browser/QXDiskWindow.h"
#include "blockeditor/fork/QXFSFileWindow.h"
#include "blockeditor/sector/QXEditorOpeners.h"
#include "platform/events/AESocketTransport.h"
#include "platform/system/CFBundle.h"
#include "platform/system/ProcessManager.h"
#include "platform/toolbox/PlatformRoot.h"
#include "platform/ui/terminal/TerminalFrontEnd.h"
#include "ui/ZAppStartup.h"

namespace {

constexpr SInt32 kMasterPointerBlocks = 4;
constexpr Size kGrowZoneReserve = 20000;

LApplication* MakeApplication() { return new QXApp; }

void Settings(LApplication*) { SetAlertsMovable(false); }

bool Gate(LApplication*) { return QXPassesUseGate(); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--swap-start") == 0)
      QXApp::SetSwapStartKeyHeld(true);
    else
      paths.emplace_back(argv[i]);
  }
  QXWindowOpeners openers;
  openers.newEditor = &NewEditorForApplication;
  openers.volumeBrowser = &OpenVolumeBrowser;
  openers.fileWindow = &OpenFileWindowForApplication;
  QXApp::InstallWindowOpeners(openers);
  SuiteStartup startup;
  startup.makeApplication = &MakeApplication;
  startup.beforeRun = &Settings;
  startup.gate = &Gate;
  startup.masterPointerBlocks = kMasterPointerBlocks;
  startup.textEngine = true;
  startup.growZoneReserve = kGrowZoneReserve;
  startup.unloadPrivateFs = true;
  // The process table and the terminal's claim lie under the platform root:
  // with a root that cannot be used the start-up only reports it.
  if (!PlatformRootProblem().empty()) return RunSuiteProgram(startup);
  RegisterMainBundleProcess();
  ClaimTerminal();
  AEStartSocketTransport();
  AEQueueFirstHighLevelEvent(paths);
  terminal::TerminalFrontEnd front;
  front.Start(0, 1);  // without a terminal it runs headless
  return RunSuiteProgram(startup);
}
