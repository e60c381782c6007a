// The recovery program: it starts through the suite's shared start-up (the
// installation check first), runs in the terminal it was started from, and
// takes the paths it is given as an open-documents event: a mounted
// volume's path selects that volume.
//
//   Morrowby [PATH...]
#include "platform/system/CFBundle.h"
#include "recovery/app/MorrowbyApp.h"
#include "ui/ZWindowedMain.h"

namespace {

constexpr SInt32 kMasterPointerBlocks = 4;
constexpr Size kGrowZoneReserve = 20000;

LApplication* MakeApplication() { return new MorrowbyApp; }

void Settings(LApplication*) { (void)RegisterHelpBook(); }

}  // namespace

int main(int argc, char** argv) {
  const WindowedMain door{{"Morrowby",
                           "usage: Morrowby [PATH...]\n"
                           "  PATH   a mounted HFS or HFS Plus volume (or an item on it): its volume is\n"
                           "         selected and scanned\n",
                           GetMainBundleInfo() ? GetMainBundleInfo()->shortVersion : nullptr},
                          PathRule::kOnSuiteVolume};
  SuiteStartup startup;
  startup.checkInstallationFirst = true;
  startup.makeApplication = &MakeApplication;
  startup.masterPointerBlocks = kMasterPointerBlocks;
  startup.textEngine = true;
  startup.growZoneReserve = kGrowZoneReserve;
  startup.unloadPrivateFs = true;
  startup.beforeRun = &Settings;
  const int status = RunWindowedMain(door, startup, argc, argv);
  // The application object noted the request before it went.
  if (gRestartAtExit) RestartMachine(gRestartMode);
  return status;
}
