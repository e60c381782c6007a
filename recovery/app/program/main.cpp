// The recovery program: it starts through the suite's shared start-up (the
// installation check first), runs in the terminal it was started from, and
// takes the paths it is given as an open-documents event: a mounted
// volume's path selects that volume.
//
//   Morrowby [PATH...]
#include <string>
#include <vector>

#include "platform/events/AESocketTransport.h"
#include "platform/system/CFBundle.h"
#include "platform/system/ProcessManager.h"
#include "platform/toolbox/PlatformRoot.h"
#include "platform/ui/terminal/TerminalFrontEnd.h"
#include "recovery/app/MorrowbyApp.h"
#include "ui/ZAppStartup.h"

namespace {

constexpr SInt32 kMasterPointerBlocks = 4;
constexpr Size kGrowZoneReserve = 20000;

LApplication* MakeApplication() { return new MorrowbyApp; }

void Settings(LApplication*) { (void)RegisterHelpBook(); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) paths.emplace_back(argv[i]);
  SuiteStartup startup;
  startup.checkInstallationFirst = true;
  startup.makeApplication = &MakeApplication;
  startup.masterPointerBlocks = kMasterPointerBlocks;
  startup.textEngine = true;
  startup.growZoneReserve = kGrowZoneReserve;
  startup.unloadPrivateFs = true;
  startup.beforeRun = &Settings;
  if (!PlatformRootProblem().empty()) return RunSuiteProgram(startup);
  RegisterMainBundleProcess();
  ClaimTerminal();
  AEStartSocketTransport();
  AEQueueFirstHighLevelEvent(paths);
  terminal::TerminalFrontEnd front;
  front.Start(0, 1);  // without a terminal it runs headless
  const int status = RunSuiteProgram(startup);
  front.Stop();
  // The application object noted the request before it went.
  if (gRestartAtExit) RestartMachine(gRestartMode);
  return status;
}
