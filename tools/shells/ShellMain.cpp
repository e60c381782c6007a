// A stand-in for one of the suite's programs until the program itself is
// built: it starts in the suite's shared order, opens its preferences, shows
// its menu bar (About, Quit, the Window menu and, for a utility, the
// utilities menu) and one window whose button changes its title while
// Option is held. CMakeLists.txt builds this file three times, each with its
// program index and utility number.
#include <algorithm>
#include <cstring>

#include "appframework/QelPreferences.h"
#include "appframework/ZApplication.h"
#include "appframework/ZPPUtilityMenu.h"
#include "devices/privileged/InstallationCheck.h"
#include "platform/events/AESocketTransport.h"
#include "platform/posix/PosixSeam.h"
#include "platform/system/CFBundle.h"
#include "platform/system/ProcessManager.h"
#include "platform/toolbox/PlatformRoot.h"
#include "platform/ui/core/LMenuBar.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/terminal/TerminalFrontEnd.h"
#include "ui/CQELAboutBox.h"
#include "ui/ZAppClasses.h"
#include "ui/ZAppStartup.h"
#include "ui/ZSuiteAbout.h"
#include "ui/ZWindowMenu.h"

#if !defined(SHELL_PROGRAM_INDEX) || !defined(SHELL_UTILITY) || !defined(SHELL_PROGRAM) || !defined(SHELL_NAME)
#error "built by tools/shells/CMakeLists.txt with its program's numbers"
#endif

namespace {

constexpr UInt8 kProgramIndex = SHELL_PROGRAM_INDEX;
constexpr UInt8 kUtility = SHELL_UTILITY;  // 0: no utilities menu
constexpr SuiteProgram kProgram = SuiteProgram::SHELL_PROGRAM;

enum : CommandT { cmd_ShellAbout = 1 };
constexpr ResIDT kMenuBarID = 128;
constexpr MenuID kWindowMenuID = 136;
constexpr ResIDT kWindowLayout = 128;

void PString(const char* text, Str255 out) {
  const size_t length = std::min<size_t>(std::strlen(text), 255);
  out[0] = UInt8(length);
  std::memcpy(out + 1, text, length);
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
    if (HandleUtilitiesCommand(command)) return true;
    return ZApplication::ObeyCommand(command, ioParam);
  }

  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override {
    if (command == cmd_ShellAbout || IsUtilitiesMenuCommand(command)) {
      outEnabled = true;
      return;
    }
    ZApplication::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
  }

 protected:
  void MakeMenuBar() override {
    if (fMenuBar) return;
    if (kUtility == 0) {
      ZApplication::MakeMenuBar();
      return;
    }
    // The utilities menu goes before the Window menu.
    fMenuBar = new ZPPUtilityMenuBar(kUtility, kMenuBarID, kWindowMenuID);
  }

 private:
  ShellPreferences fPreferences;
};

// The stand-ins use nothing privileged: the installation the tests lay out
// (scripts/install-suite.sh) is enough, whoever owns it.
bool ExtensionLaidOut() {
  struct stat st;
  return seam::stat(PlatformPath(kPrivateFsExtensionExecutable).c_str(), &st) == 0;
}

LApplication* MakeShell() { return new ShellApplication; }

}  // namespace

int main() {
  SuiteStartup startup;
  startup.checkInstallationFirst = kProgram == SuiteProgram::kRecovery;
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
