/*
 * Runs the block range dialog and a few alerts. AskBlockRange sets up the panes and attaches a
 * listener that raises the last block when the first passes it and switches OK on and off, then
 * loops on the dialog's messages until Cancel or an OK with a range in order. GetErrorWords
 * supplies the wording for ShowWriteFailedAlert.
 */
#include "blockeditor/base/QXMiscDialogs.h"

#include <cstring>

#include "appframework/AlertsAndErrors.h"

#include "blockeditor/base/QX64SmartCaption.h"
#include "blockeditor/base/QX64SmartField.h"
#include "platform/resources/TextResources.h"
#include "platform/text/TextUtilities.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LDialogBox.h"
#include "platform/ui/core/LRadioGroup.h"
#include "platform/ui/core/LWindow.h"
#include "ui/ZStDialogHandler.h"

namespace {

constexpr SInt16 kBadRangeBeepTicks = 60;

// Throws both when the pane is missing and when it has another type, so the result needs no null
// test.
template <class T>
T* RequiredPane(LWindow* window, PaneIDT id) {
  return ThrowIfNil(dynamic_cast<T*>(window->FindPaneByID(id)));
}

}  // namespace

QXMiscDialogs::QXSelectDialogUpdaterListener::QXSelectDialogUpdaterListener(LWindow* dialog)
    : fFirst(RequiredPane<QX64SmartField>(ThrowIfNil(dialog), kQXRangeFirstPane)),
      fLast(RequiredPane<QX64SmartField>(dialog, kQXRangeLastPane)),
      fOK(RequiredPane<LControl>(dialog, kQXRangeOKPane)) {}

void QXMiscDialogs::QXSelectDialogUpdaterListener::ListenToMessage(MessageT message, void*) {
  if (message == kQXRangeFirstPane) {
    const UInt64 first = fFirst->GetValue64();
    // A changed first block pulls the last one up: first 20 and last 5 make last 21, or 20 if the
    // field refuses 21.
    if (fLast->GetValue64() < first) {
      // first + 1 when the field takes it (and it does not wrap), else first.
      if (first == UINT64_MAX || !fLast->AcceptValue64(first + 1))
        fLast->SetValue64(first);
      else
        fLast->SetValue64(first + 1);
    }
    fOK->Enable();
  } else if (message == kQXRangeLastPane || message == msg_QXKeyPressed) {
    // Here neither field is altered; a last block below the first just turns OK off. Equal values
    // are allowed.
    if (fLast->GetValue64() >= fFirst->GetValue64())
      fOK->Enable();
    else
      fOK->Disable();
  }
}

Boolean QXMiscDialogs::AskBlockRange(LCommander* super, UInt64& first, UInt64& last, const UInt64& maximum,
                                     Boolean startEmpty) {
  ZStDialogHandler handler(kQXBlockRangeDialogID, super);
  LWindow* dialog = handler.GetDialog();
  if (dynamic_cast<LDialogBox*>(dialog) == nullptr) ThrowOSErr(kErrNilPointer);
  auto* from = RequiredPane<QX64SmartField>(dialog, kQXRangeFirstPane);
  auto* to = RequiredPane<QX64SmartField>(dialog, kQXRangeLastPane);
  auto* total = RequiredPane<QX64SmartCaption>(dialog, kQXRangeTotalPane);
  auto* decimal = RequiredPane<LControl>(dialog, kQXRangeDecimalPane);
  auto* hex = RequiredPane<LControl>(dialog, kQXRangeHexPane);

  // Declared after the handler, so it is destroyed before it.
  QXSelectDialogUpdaterListener updater(dialog);
  from->AddListener(&updater);
  to->AddListener(&updater);

  total->SetHex(false);
  from->SetRange(0, maximum);
  to->SetRange(0, maximum);
  // startEmpty puts 0 in both fields and ignores the values passed in first and last.
  from->SetValue64(startEmpty ? 0 : first);
  to->SetValue64(startEmpty ? 0 : last);
  total->SetValue64(maximum);

  LRadioGroup radios;
  radios.AddRadio(decimal);
  radios.AddRadio(hex);
  decimal->SetValue(1);
  handler.ShowDialogNow();
  LCommander::SwitchTarget(from);
  from->SelectAll();

  for (;;) {
    const MessageT message = handler.DoDialog();
    if (message == msg_OK) {
      // What is typed but not yet taken counts.
      from->CommitText();
      to->CommitText();
      // Held in locals: until the range is accepted the caller's first and last keep their values,
      // as they do on Cancel.
      const UInt64 a = from->GetValue64();
      const UInt64 b = to->GetValue64();
      // Committing may have changed a value after OK was enabled, so the order is tested again; a
      // refusal leaves the dialog open.
      if (b < a) {
        SysBeep(kBadRangeBeepTicks);
        continue;
      }
      first = a;
      last = b;
      return true;
    }
    if (message == msg_Cancel) return false;
    if (message == kQXRangeDecimalPane || message == kQXRangeHexPane) {
      LControl* current = radios.GetCurrentRadio();
      if (current == nullptr || current->GetValue() == 0) continue;
      const Boolean toHex = current == hex;
      from->SetHex(toHex);
      to->SetHex(toHex);
      total->SetHex(toHex);
    }
  }
}

// Button 2 is the consent; another result counts as no.
Boolean ConfirmLargePaste() { return CautionAlert(kQXLargePasteAlertID, nullptr) == 2; }

void GetErrorWords(OSErr error, Str255 words) {
  Str255 number;
  NumToString(error, number);
  GetErrorText(error, words);
  // GetErrorText's answer can be the bare number, such as -36. The alert shows the number anyway,
  // so item 1 of the string list replaces it.
  if (words[0] == number[0] && std::memcmp(words + 1, number + 1, number[0]) == 0)
    GetIndString(words, kQXWriteFailedAlert, 1);
}

void ShowWriteFailedAlert(ConstStr255Param what, OSErr error) {
  Str255 number, words;
  NumToString(error, number);
  GetErrorWords(error, words);
  ParamText(what, number, words, nullptr);
  StopAlert(kQXWriteFailedAlert, nullptr);
}
