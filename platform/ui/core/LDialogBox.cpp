#include "platform/ui/core/LDialogBox.h"

#include "platform/events/KeyCodes.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LStream.h"

LDialogBox::LDialogBox(LStream* stream) : LWindow(stream) { *stream >> fDefaultButtonID >> fCancelButtonID; }

LDialogBox::LDialogBox(WindowRef window, UInt32 attributes, LCommander* super) : LWindow(window, attributes, super) {}

void LDialogBox::FinishCreateSelf() {
  LWindow::FinishCreateSelf();
  const PaneIDT defaultID = fDefaultButtonID, cancelID = fCancelButtonID;
  fDefaultButtonID = fCancelButtonID = 0;
  SetDefaultButton(defaultID);
  SetCancelButton(cancelID);
}

void LDialogBox::SetDefaultButton(PaneIDT buttonID) {
  if (buttonID == fDefaultButtonID) return;
  if (LPushButton* old = dynamic_cast<LPushButton*>(FindPaneByID(fDefaultButtonID))) old->SetDefaultButton(false);
  fDefaultButtonID = buttonID;
  LPane* pane = buttonID != 0 ? FindPaneByID(buttonID) : nullptr;
  if (LBroadcaster* b = dynamic_cast<LBroadcaster*>(pane)) b->AddListener(this);
  if (LPushButton* button = dynamic_cast<LPushButton*>(pane)) button->SetDefaultButton(true);
}

void LDialogBox::SetCancelButton(PaneIDT buttonID) {
  fCancelButtonID = buttonID;
  LPane* pane = buttonID != 0 ? FindPaneByID(buttonID) : nullptr;
  if (LBroadcaster* b = dynamic_cast<LBroadcaster*>(pane)) b->AddListener(this);
}

Boolean LDialogBox::IsDefaultButtonKey(const EventRecord& e) { return IsDefaultKeyEvent(e, KeyRepeats::kTaken); }

Boolean LDialogBox::IsCancelKey(const EventRecord& e) { return IsCancelKeyEvent(e, KeyRepeats::kTaken); }

Boolean LDialogBox::HandleKeyPress(const EventRecord& keyEvent) {
  // Return on a focused pop-up opens it rather than pressing the default.
  if (HandleFocusedControlKey(keyEvent)) return true;
  PaneIDT id = 0;
  if (fDefaultButtonID != 0 && IsDefaultButtonKey(keyEvent)) id = fDefaultButtonID;
  else if (fCancelButtonID != 0 && IsCancelKey(keyEvent)) id = fCancelButtonID;
  if (LControl* button = id != 0 ? dynamic_cast<LControl*>(FindPaneByID(id)) : nullptr) {
    button->SimulateHotSpotClick(kControlButtonPart);
    return true;
  }
  return LWindow::HandleKeyPress(keyEvent);
}

void LDialogBox::ListenToMessage(MessageT message, void* ioParam) {
  if (message == msg_BroadcasterDied) return;
  ProcessCommand(message, ioParam);
}
