// The block editor: it starts through the suite's shared start-up, runs in
// the terminal it was started from, and opens the paths it is given as
// documents.
//
//   blockeditor [--swap-start] [PATH...]
//
// --swap-start opens the other first window (device picker or volume
// browser) than the preferences name, as holding N at launch does where a
// keyboard can be read.
#include <string>

#include "appframework/AlertsAndErrors.h"
#include "blockeditor/app/QXApp.h"
#include "blockeditor/browser/QXDiskWindow.h"
#include "blockeditor/fork/QXFSFileWindow.h"
#include "blockeditor/sector/QXEditorOpeners.h"
#include "platform/system/CFBundle.h"
#include "ui/ZWindowedMain.h"

namespace {

constexpr SInt32 kMasterPointerBlocks = 4;
constexpr Size kGrowZoneReserve = 20000;

LApplication* MakeApplication() { return new QXApp; }

void Settings(LApplication*) { SetAlertsMovable(false); }

bool Gate(LApplication*) { return QXPassesUseGate(); }

std::string GateRefusal() { return "blockeditor: " + RightRefusalText("the block editor", kQXUseRight); }

bool TakeOption(const std::string& option) {
  if (option != "--swap-start") return false;
  QXApp::SetSwapStartKeyHeld(true);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  WindowedMain door{{"blockeditor",
                     "usage: blockeditor [--swap-start] [PATH...]\n"
                     "  PATH           a file to open, or a folder to browse\n"
                     "  --swap-start   open the other first window than the preferences name\n",
                     GetMainBundleInfo() ? GetMainBundleInfo()->shortVersion : nullptr},
                    PathRule::kFileOrFolder,
                    &TakeOption};
  QXWindowOpeners openers;
  openers.newEditor = &NewEditorForApplication;
  openers.volumeBrowser = &OpenVolumeBrowser;
  openers.fileWindow = &OpenFileWindowForApplication;
  QXApp::InstallWindowOpeners(openers);
  SuiteStartup startup;
  startup.makeApplication = &MakeApplication;
  startup.beforeRun = &Settings;
  startup.gate = &Gate;
  startup.gateRefusal = &GateRefusal;
  startup.masterPointerBlocks = kMasterPointerBlocks;
  startup.textEngine = true;
  startup.growZoneReserve = kGrowZoneReserve;
  startup.unloadPrivateFs = true;
  return RunWindowedMain(door, startup, argc, argv);
}
