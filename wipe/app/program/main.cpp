// The secure wipe program: it starts through the suite's shared start-up,
// runs in the terminal it was started from, and takes the paths it is given
// as items dropped on it (each waits for the user's confirmation; the
// program quits once they are done).
//
//   wipe [PATH...]
#include "platform/system/CFBundle.h"
#include "ui/ZWindowedMain.h"
#include "wipe/app/YBApplication.h"

namespace {

constexpr SInt32 kMasterPointerBlocks = 3;

LApplication* MakeApplication() { return new YBApplication; }

}  // namespace

int main(int argc, char** argv) {
  // Only items of the suite's HFS volumes can be wiped.
  const WindowedMain door{{"wipe",
                           "usage: wipe [PATH...]\n"
                           "  PATH   a file, folder or volume of a mounted HFS or HFS Plus volume, to wipe\n"
                           "         (each asks for confirmation)\n",
                           GetMainBundleInfo() ? GetMainBundleInfo()->shortVersion : nullptr},
                          PathRule::kOnSuiteVolume};
  SuiteStartup startup;
  startup.makeApplication = &MakeApplication;
  startup.masterPointerBlocks = kMasterPointerBlocks;
  startup.unloadPrivateFs = true;
  startup.helpBook = true;
  return RunWindowedMain(door, startup, argc, argv);
}
