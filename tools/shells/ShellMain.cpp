// A stand-in for the block editor until the program itself is built: it
// starts in the suite's shared order, opens its preferences, shows its menu
// bar (About, Quit, the Window menu) and one window whose button changes its
// title while Option is held. It also opens the information windows: Get
// Info on a chosen item, Device Info on the first HFS Plus volume the suite
// mounted.
#include <algorithm>
#include <cstring>

#include "appframework/QelPreferences.h"
#include "appframework/ZApplication.h"
#include "devices/MountedVolumeIterator.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZPartitionDriver.h"
#include "devices/bus/ZDiskImageBasicDevice.h"
#include "devices/privileged/InstallationCheck.h"
#include "infowindows/InfoClasses.h"
#include "infowindows/InfoWindows.h"
#include "infowindows/ZDiskInfo.h"
#include "platform/events/AESocketTransport.h"
#include "platform/posix/PosixSeam.h"
#include "platform/system/CFBundle.h"
#include "platform/system/ProcessManager.h"
#include "platform/toolbox/PlatformRoot.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/LMenuBar.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/terminal/TerminalFrontEnd.h"
#include "ui/CQELAboutBox.h"
#include "ui/ZAppClasses.h"
#include "ui/ZAppStartup.h"
#include "ui/ZSuiteAbout.h"
#include "ui/ZWindowMenu.h"
#include "volumes/hfs/ZMacFsVolume.h"

#if !defined(SHELL_PROGRAM_INDEX) || !defined(SHELL_PROGRAM) || !defined(SHELL_NAME)
#error "built by tools/shells/CMakeLists.txt with its program's numbers"
#endif

namespace {

constexpr UInt8 kProgramIndex = SHELL_PROGRAM_INDEX;
constexpr SuiteProgram kProgram = SuiteProgram::SHELL_PROGRAM;

enum : CommandT { cmd_ShellAbout = 1, cmd_ShellGetInfo = 1100, cmd_ShellDeviceInfo = 1101 };
constexpr MenuID kWindowMenuID = 136;
constexpr ResIDT kWindowLayout = 128;

void PString(const char* text, Str255 out) {
  const size_t length = std::min<size_t>(std::strlen(text), 255);
  out[0] = UInt8(length);
  std::memcpy(out + 1, text, length);
}

// The first mounted HFS Plus volume that lies on an attached disk image,
// with that image's device (both retained); false when there is none.
bool FindSampleVolume(ZMacFsVolume** outVolume, ZBasicDevice** outDevice) {
  *outVolume = nullptr;
  *outDevice = nullptr;
  ZBasicDeviceList* devices = nullptr;
  if (ZBasicDeviceList::Create(&devices) != noErr) return false;
  (void)ZDiskImageBasicDevice::AddAllToList(devices, nullptr);
  MountedVolumeIterator iterator;
  ZPartitionDriver* driver = nullptr;
  while (*outVolume == nullptr && iterator.Next(&driver)) {
    if (ZMacFsVolume* volume = ZMacFsVolume::CreateForDevice(driver, true)) {
      if (volume->IsHFSPlus() && volume->IsMounted()) {
        if (ZBasicDevice* device = FindDeviceOfVolume(volume, devices)) {
          *outVolume = volume;
          *outDevice = device;
        }
      }
      if (*outVolume == nullptr) volume->Release();
    }
    driver->Close();
    driver->Release();
  }
  for (UInt32 i = 0; i < devices->GetCount(); ++i)
    if (ZBasicDevice* listed = devices->ValueAt(i)) listed->CloseAllFiles();
  delete devices;
  return *outVolume != nullptr;
}

// The suite's preferences folder, but a file of the stand-in's own: the
// program it stands for keeps its file untouched.
class ShellPreferences : public QelPreferences {
 public:
  ShellPreferences() { SetProgramIndex(kProgramIndex); }
  void Save() override {}
  void GetFileName(Str63 fileName, Str63 folderName) override {
    QelPreferences::GetFileName(fileName, folderName);
    Str255 name, suffix;
    PString(SHELL_NAME, name);
    PString(" Prefs", suffix);
    MakeProgramPrefsName(name, suffix, fileName);
  }
};

class ShellApplication : public ZApplication {
 public:
  ShellApplication() {
    RegisterAppClasses();
    RegisterProgramClasses(kProgram);
    CQELAboutBox::RegisterClasses();
    RegisterInfoWindowClasses();
    ZMacFsVolume::InstallPartitionVolumeFactory();
    fPreferences.Open();  // without a file the stand-in runs on without settings
  }
  ~ShellApplication() override { fPreferences.Close(); }

  void OnInitialize() override {
    ZApplication::OnInitialize();
    MakeMenuBar();
    // The Window menu's handler first: the window announces itself to it.
    new ZWindowMenuHandler(kWindowMenuID);
    LWindow::CreateWindow(kWindowLayout, this);
  }

  Boolean ObeyCommand(CommandT command, void* ioParam) override {
    if (command == cmd_ShellAbout) {
      ShowSuiteAboutBox();
      return true;
    }
    if (command == cmd_ShellGetInfo) {
      FSSpec spec;
      if (ChooseInfoItem(spec) == noErr) (void)OpenFileInfoWindow(spec, this);
      return true;
    }
    if (command == cmd_ShellDeviceInfo) {
      ShowDeviceInfo();
      return true;
    }
    return ZApplication::ObeyCommand(command, ioParam);
  }

  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override {
    if (command == cmd_ShellAbout || command == cmd_ShellGetInfo || command == cmd_ShellDeviceInfo) {
      outEnabled = true;
      return;
    }
    ZApplication::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
  }

 private:
  void ShowDeviceInfo() {
    ZMacFsVolume* volume = nullptr;
    ZBasicDevice* device = nullptr;
    if (!FindSampleVolume(&volume, &device)) {
      SysBeep(10);
      return;
    }
    // The window keeps its own reference to the volume.
    (void)OpenDeviceInfoWindow(volume, device, nullptr, this, true);
    device->CloseAllFiles();
    device->Release();
    volume->Release();
  }

  ShellPreferences fPreferences;
};

// The stand-in uses nothing privileged: the installation the tests lay out
// (scripts/install-suite.sh) is enough, whoever owns it.
bool ExtensionLaidOut() {
  struct stat st;
  return seam::stat(PlatformPath(kPrivateFsExtensionExecutable).c_str(), &st) == 0;
}

LApplication* MakeShell() { return new ShellApplication; }

}  // namespace

int main() {
  SuiteStartup startup;
  startup.isInstallationComplete = &ExtensionLaidOut;
  startup.makeApplication = &MakeShell;
  // The process table and the terminal's claim lie under the platform root:
  // with a root that cannot be used the start-up only reports it.
  if (!PlatformRootProblem().empty()) return RunSuiteProgram(startup);
  RegisterMainBundleProcess();
  ClaimTerminal();  // a stand-in launched by another waits for the terminal
  AEStartSocketTransport();
  terminal::TerminalFrontEnd front;
  front.Start(0, 1);  // without a terminal it runs headless
  return RunSuiteProgram(startup);
}
