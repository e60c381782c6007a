/*
 * Turns keys and button messages into OnOK and OnCancel for a dialog window, and holds the focus
 * on a text field until its input is accepted. FinishCreateSelf hooks up the buttons once the
 * panes can be found by ID. After that a key press becomes a simulated click, and the buttons'
 * messages arrive in ListenToMessage. OK and a focus switch inside the dialog both rest on
 * ValidateTarget, while Cancel skips validation.
 */
#include "ui/ZDialogBox.h"

#include "appframework/DialogItems.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LStream.h"
#include "ui/ZEditField.h"

namespace {

constexpr CommandT kCommandAlwaysOn = 1;  // the about command stays available
constexpr PaneIDT kSettingUp = -1;

}  // namespace

ZDialogBox::ZDialogBox(const SWindowInfo& info, PaneIDT defaultButtonID, PaneIDT cancelButtonID,
                       Boolean recordSelect, Boolean contentsFollowActivation)
    : ZWindow(info, recordSelect, contentsFollowActivation),
      fDefaultButtonID(defaultButtonID),
      fCancelButtonID(cancelButtonID) {}

ZDialogBox::ZDialogBox(ResIDT windID, UInt32 attributes, LCommander* superCommander, PaneIDT defaultButtonID,
                       PaneIDT cancelButtonID, Boolean recordSelect, Boolean contentsFollowActivation)
    : ZWindow(windID, attributes, superCommander, recordSelect, contentsFollowActivation),
      fDefaultButtonID(defaultButtonID),
      fCancelButtonID(cancelButtonID) {}

ZDialogBox::ZDialogBox(LStream* stream) : ZWindow(stream) { *stream >> fDefaultButtonID >> fCancelButtonID; }

ZDialogBox::~ZDialogBox() = default;

void ZDialogBox::FinishCreateSelf() {
  ZWindow::FinishCreateSelf();
  if (FindPaneByID(fDefaultButtonID)) {
    // Forces the marking: the ID differs from the one being set up.
    const PaneIDT kept = fDefaultButtonID;
    // With the ID unchanged, SetDefaultButtonID would return early and the button would be neither
    // marked nor listened to.
    fDefaultButtonID = kSettingUp;
    SetDefaultButtonID(kept);
  }
  if (auto* cancel = dynamic_cast<LBroadcaster*>(FindPaneByID(fCancelButtonID))) cancel->AddListener(this);
}

void ZDialogBox::SetDefaultButtonID(PaneIDT buttonID) {
  LPane* pane = FindPaneByID(buttonID);
  if (buttonID == fDefaultButtonID) return;
  if (auto* old = dynamic_cast<LPushButton*>(FindPaneByID(fDefaultButtonID))) old->SetDefaultButton(false);
  // Kept even when no pane has this ID; the old button has lost its marking by then, so no button
  // is marked.
  fDefaultButtonID = buttonID;
  if (!pane) return;
  // The previous default button keeps the dialog as a listener.
  if (auto* broadcaster = dynamic_cast<LBroadcaster*>(pane)) broadcaster->AddListener(this);
  if (auto* button = dynamic_cast<LPushButton*>(pane)) button->SetDefaultButton(true);
}

void ZDialogBox::SetCancelButtonID(PaneIDT buttonID) {
  fCancelButtonID = buttonID;
  if (auto* cancel = dynamic_cast<LBroadcaster*>(FindPaneByID(buttonID))) cancel->AddListener(this);
}

void ZDialogBox::EnableDefaultButton() {
  if (LPane* pane = FindPaneByID(fDefaultButtonID)) pane->Enable();
}

void ZDialogBox::DisableDefaultButton() {
  if (LPane* pane = FindPaneByID(fDefaultButtonID)) pane->Disable();
}

void ZDialogBox::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                   StringPtr outName) {
  // A modeless dialog passes every command on to the window; a modal one passes only command 1.
  if (command == kCommandAlwaysOn || !HasAttribute(windAttr_Modal)) {
    ZWindow::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
    return;
  }
  // The mark and name outputs are left as the caller set them.
  outEnabled = false;
}

Boolean ZDialogBox::HandleKeyPress(const EventRecord& keyEvent) {
  // Return on a focused pop-up opens it rather than pressing the default.
  if (HandleFocusedControlKey(keyEvent)) return true;
  LPane* button = nullptr;
  if (IsDefaultButtonKey(&keyEvent)) button = FindPaneByID(fDefaultButtonID);
  else if (IsCancelKey(&keyEvent)) button = FindPaneByID(fCancelButtonID);
  // Any other key, or a button ID with no control behind it, leaves this null and the key goes on
  // to the window.
  if (auto* control = dynamic_cast<LControl*>(button)) {
    control->SimulateHotSpotClick(kControlButtonPart);
    return true;
  }
  return ZWindow::HandleKeyPress(keyEvent);
}

void ZDialogBox::ListenToMessage(MessageT message, void*) {
  if (message == msg_OK) {
    // If the field refuses its input, OnOK is not called and the dialog stays open.
    if (ValidateCurrentTarget()) OnOK();
  } else if (message == msg_Cancel) {
    OnCancel();
  }
}

Boolean ZDialogBox::ValidateCurrentTarget() {
  LCommander* target = nullptr;
  if (IsOnDuty()) {
    target = GetTarget();
  } else {
    // Off duty, the walk goes from the dialog down through each latent subcommander to the last.
    // With none, the target is the dialog itself, which ValidateTarget accepts unless overridden.
    target = this;
    while (LCommander* latent = target->GetLatentSub()) target = latent;
  }
  return ValidateTarget(target);
}

Boolean ZDialogBox::ValidateTarget(LCommander* target) {
  // A null target also fails the cast and so counts as valid.
  if (auto* field = dynamic_cast<ZEditField*>(target)) return field->ValidateInput();
  return true;
}

Boolean ZDialogBox::AllowTargetSwitch(LCommander* newTarget) {
  // Climbs from the new target through its super commanders; meeting this dialog means the focus
  // stays inside. A null target or one outside the dialog ends the loop without validation, so a
  // bad field does not stop the user from going to another window.
  for (LCommander* c = newTarget; c; c = c->GetSuperCommander()) {
    if (c != this) continue;
    // A switch within the dialog: the field being left must accept its input.
    if (!ValidateTarget(GetTarget())) return false;
    break;
  }
  return ZWindow::AllowTargetSwitch(newTarget);
}

void ZDialogBox::OnOK() { DoClose(); }

void ZDialogBox::OnCancel() { DoClose(); }
