#include "platform/ui/core/StDialogHandler.h"

#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LDialogBox.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LYieldAttachment.h"
#include "platform/ui/core/ScriptedAnswers.h"

StDialogHandler::StDialogHandler(ResIDT layoutID, LCommander* super) : LCommander(super), fLayoutID(layoutID) {
  fDialog = LWindow::CreateWindow(layoutID, this);
  Start();
}

StDialogHandler::StDialogHandler(const UInt8* layout, size_t size, LCommander* super) : LCommander(super) {
  fDialog = LWindow::CreateWindow(layout, size, this);
  Start();
}

void StDialogHandler::Start() {
  ListenToTree(fDialog);
  fDialog->Select();
  // The target comes into the dialog at once; its activate event only
  // activates the panes again.
  fDialog->Activate();
}

void StDialogHandler::ListenToTree(LPane* pane) {
  if (auto* broadcaster = dynamic_cast<LBroadcaster*>(pane)) broadcaster->AddListener(this);
  if (auto* view = dynamic_cast<LView*>(pane))
    for (LPane* sub : view->GetSubPanes()) ListenToTree(sub);
}

StDialogHandler::~StDialogHandler() {
  // The window is one of this commander's subs; ~LCommander deletes it and
  // hands the target up the chain.
  fDialog = nullptr;
}

MessageT StDialogHandler::DoDialog() {
  if (IsAnswererGone()) return msg_Cancel;  // nobody will answer: it ends as Cancel would end it
  fMessage = msg_Nothing;
  StDeletionWatch watch(this);
  EventRecord event{};
  WaitNextEvent(everyEvent, &event, LPeriodical::SleepUntilDue(fSleepTime), nullptr);
  DispatchEvent(event);
  if (watch.Gone()) return msg_Nothing;
  LPeriodical::DevoteTimeToRepeaters(event);
  // The threads keep their turns while the dialog is up.
  if (!watch.Gone()) LYieldAttachment::RunOn(LApplication::GetApplication(), event);
  if (watch.Gone()) return msg_Nothing;
  // After a step that drew it, a script answers what a person would.
  if (!fScriptMissed && fMessage == msg_Nothing && scriptedanswers::Active())
    fScriptMissed = !scriptedanswers::StepModal(fDialog, SInt16(fLayoutID));
  return watch.Gone() ? msg_Nothing : fMessage;
}

void StDialogHandler::ListenToMessage(MessageT message, void*) { fMessage = message; }

Boolean StDialogHandler::AllowSubRemoval(LCommander* sub) {
  if (!fDialog || sub != static_cast<LCommander*>(fDialog)) return LCommander::AllowSubRemoval(sub);
  fDialog->Hide();
  fMessage = msg_Cancel;
  return false;
}

LWindow* StDialogHandler::ReleaseDialog() {
  LWindow* dialog = fDialog;
  fDialog = nullptr;
  return dialog;
}

void StDialogHandler::UseIdleTime(const EventRecord& event) { LPeriodical::DevoteTimeToIdlers(event); }
