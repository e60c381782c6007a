#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/ScriptedAnswers.h"

#include <vector>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LMenuBar.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/LoopPass.h"
#include "platform/ui/core/LYieldAttachment.h"
#include "platform/ui/core/Menus.h"

LApplication* LApplication::sApplication = nullptr;

namespace {
// The quit options' "no": close without saving.
constexpr SInt32 kQuitSavingNothing = SInt32(FourCC("no  "));
}  // namespace

LApplication::LApplication()
    : LCommander(nullptr), LModelObject(nullptr, cApplication), LModelDirector(this),
      fPreviousApplication(sApplication) {
  sApplication = this;
  SetTopCommander(this);
  SetDefaultCommander(this);
}

LApplication::~LApplication() {
  if (sApplication == this) sApplication = fPreviousApplication;
  // The windows (sub commanders) go first, while the menu bar still lives.
  while (!GetSubCommanderList().empty()) delete GetSubCommanderList().back();
  delete fMenuBar;
  // Windows under other commanders outlive it: they lose their container.
  for (LWindow* w : LWindow::ModelWindows())
    if (w->GetSuperModel() == this) w->SetSuperModel(nullptr);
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
  while (fState == programState_ProcessingEvents) {
    QuitWhenAnswererGone();
    if (fState == programState_ProcessingEvents) ProcessNextEvent();
  }
}

void LApplication::QuitWhenAnswererGone() {
  if (!IsAnswererGone() || fState != programState_ProcessingEvents) return;
  // As asked to quit without saving; a window that would still have asked
  // (its question answered Cancel) goes all the same, unsaved.
  if (!AttemptQuitApp(kQuitSavingNothing)) DoQuit(kQuitSavingNothing);
}

void LApplication::ProcessNextEvent() {
  DrawMenuBarIfInvalid();
  EventRecord event{};
  // None came: a null event, which attachments see and idlers get.
  WaitNextEvent(everyEvent, &event, looppass::SleepTime(), nullptr);
  // Work that gives the event loop a step from inside itself is not where
  // a scripted answer may act.
  looppass::StDispatching dispatching;
  DispatchEvent(event);
  LPeriodical::DevoteTimeToRepeaters(event);
  if (dispatching.Outermost()) scriptedanswers::StepEventLoop();
}

void LApplication::UseIdleTime(const EventRecord& event) { LPeriodical::DevoteTimeToIdlers(event); }

Boolean LApplication::AttemptQuitApp(SInt32 saveOption) {
  if (!AttemptQuit(saveOption)) return false;
  DoQuit(saveOption);
  return true;
}

void LApplication::DoQuit(SInt32) { fState = programState_Quitting; }

void LApplication::HandleAppleEvent(const AppleEvent& event, AppleEvent& reply, SInt32 aeNumber) {
  if (aeNumber == ae_Quit) {
    AttemptQuitApp(0);
    return;
  }
  LModelDirector::HandleAppleEvent(event, reply, aeNumber);
}

namespace {

// The windows that are elements of the kind, front to back.
std::vector<LWindow*> WindowsOfKind(DescType modelID) {
  std::vector<LWindow*> windows = LWindow::ModelWindows();
  if (modelID == cWindow || modelID == typeWildCard) return windows;
  std::erase_if(windows, [modelID](const LWindow* w) { return w->GetModelKind() != modelID; });
  return windows;
}

}  // namespace

SInt32 LApplication::CountSubModels(DescType modelID) const { return SInt32(WindowsOfKind(modelID).size()); }

void LApplication::GetSubModelByPosition(DescType modelID, SInt32 position, AEDesc& outToken) const {
  const std::vector<LWindow*> windows = WindowsOfKind(modelID);
  if (position < 1 || size_t(position) > windows.size()) ThrowOSErr(errAENoSuchObject);
  PutInToken(windows[size_t(position) - 1], outToken);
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
