#include "platform/ui/core/LApplication.h"

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LMenuBar.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/LYieldAttachment.h"
#include "platform/ui/core/Menus.h"

LApplication* LApplication::sApplication = nullptr;

LApplication::LApplication() : LCommander(nullptr), fPreviousApplication(sApplication) {
  sApplication = this;
  SetTopCommander(this);
  SetDefaultCommander(this);
}

LApplication::~LApplication() {
  if (sApplication == this) sApplication = fPreviousApplication;
  // The windows (sub commanders) go first, while the menu bar still lives.
  while (!GetSubCommanderList().empty()) delete GetSubCommanderList().back();
  delete fMenuBar;
}

void LApplication::MakeMenuBar() {
  try {
    fMenuBar = new LMenuBar(128);
  } catch (const ToolboxException&) {
    fMenuBar = nullptr;  // a program without a bar
  }
}

void LApplication::Run() {
  Initialize();
  if (!fMenuBar) MakeMenuBar();
  if (fState == programState_StartingUp) fState = programState_ProcessingEvents;
  while (fState == programState_ProcessingEvents) ProcessNextEvent();
}

void LApplication::ProcessNextEvent() {
  DrawMenuBarIfInvalid();
  EventRecord event{};
  // None came: a null event, which attachments see and idlers get.
  WaitNextEvent(everyEvent, &event, GetApplicationSleepTime(), nullptr);
  DispatchEvent(event);
  LPeriodical::DevoteTimeToRepeaters(event);
}

void LApplication::UseIdleTime(const EventRecord& event) { LPeriodical::DevoteTimeToIdlers(event); }

Boolean LApplication::AttemptQuitApp(SInt32 saveOption) {
  if (!AttemptQuit(saveOption)) return false;
  DoQuit(saveOption);
  return true;
}

void LApplication::DoQuit(SInt32) { fState = programState_Quitting; }

void LApplication::HandleAppleEvent(const AppleEvent&, AppleEvent&, SInt32 aeNumber) {
  if (aeNumber == ae_Quit) AttemptQuitApp(0);
}

Boolean LApplication::ObeyCommand(CommandT command, void* ioParam) {
  if (command == cmd_Quit) {
    AttemptQuitApp(0);
    return true;
  }
  return LCommander::ObeyCommand(command, ioParam);
}

void LApplication::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                     StringPtr outName) {
  if (command == cmd_Quit) {
    outEnabled = true;
    return;
  }
  LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

void LApplication::EventSuspend(const EventRecord& event) {
  LEventDispatcher::EventSuspend(event);
  if (LWindow* front = LWindow::FetchWindowObject(ActiveNonFloatingWindow())) front->Deactivate();
}

void LApplication::EventResume(const EventRecord& event) {
  LEventDispatcher::EventResume(event);
  if (LWindow* front = LWindow::FetchWindowObject(ActiveNonFloatingWindow())) front->Activate();
}
