// The secure wipe program: it starts through the suite's shared start-up,
// runs in the terminal it was started from, and takes the paths it is given
// as items dropped on it (each waits for the user's confirmation; the
// program quits once they are done).
//
//   wipe [PATH...]
#include <string>
#include <vector>

#include "platform/events/AESocketTransport.h"
#include "platform/system/CFBundle.h"
#include "platform/system/ProcessManager.h"
#include "platform/toolbox/PlatformRoot.h"
#include "platform/ui/terminal/TerminalFrontEnd.h"
#include "ui/ZAppStartup.h"
#include "wipe/app/YBApplication.h"

namespace {

constexpr SInt32 kMasterPointerBlocks = 3;

LApplication* MakeApplication() { return new YBApplication; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths(argv + 1, argv + argc);
  SuiteStartup startup;
  startup.makeApplication = &MakeApplication;
  startup.masterPointerBlocks = kMasterPointerBlocks;
  startup.unloadPrivateFs = true;
  startup.helpBook = true;
  if (!PlatformRootProblem().empty()) return RunSuiteProgram(startup);
  RegisterMainBundleProcess();
  ClaimTerminal();
  AEStartSocketTransport();
  AEQueueFirstHighLevelEvent(paths);
  terminal::TerminalFrontEnd front;
  front.Start(0, 1);  // without a terminal it runs headless
  return RunSuiteProgram(startup);
}
