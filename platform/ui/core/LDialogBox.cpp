/*
 * Turns Return, Enter and the cancel keys into clicks on a dialog's buttons, and turns the
 * buttons' messages into commands. The buttons are kept as pane IDs and looked up at each use, so
 * no pointer to a deleted pane is held. The stream constructor only stores the IDs;
 * FinishCreateSelf then connects the buttons.
 */
#include "platform/ui/core/LDialogBox.h"

#include "platform/events/KeyCodes.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LStream.h"

LDialogBox::LDialogBox(LStream* stream) : LWindow(stream) { *stream >> fDefaultButtonID >> fCancelButtonID; }

LDialogBox::LDialogBox(WindowRef window, UInt32 attributes, LCommander* super) : LWindow(window, attributes, super) {}

// The stored IDs are zeroed first because SetDefaultButton returns early for an unchanged ID: with
// 5 read from the stream, it would find 5 already set and neither listen to the button nor show
// its ring.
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

namespace {

// The shown push buttons of the view and its subviews, counted up to two;
// the last one found in *outButton.
int CountShownPushButtons(const LView* view, LControl** outButton) {
  int count = 0;
  for (LPane* pane : view->GetSubPanes()) {
    if (!pane->IsVisible()) continue;
    if (auto* button = dynamic_cast<LPushButton*>(pane)) {
      *outButton = button;
      ++count;
    } else if (auto* sub = dynamic_cast<const LView*>(pane)) {
      count += CountShownPushButtons(sub, outButton);
    }
    // One button found here plus two in a subview gives 3, so callers may test only for exactly
    // one.
    if (count > 1) break;
  }
  return count;
}

}  // namespace

Boolean LDialogBox::HandleKeyPress(const EventRecord& keyEvent) {
  // Return on a focused pop-up opens it rather than pressing the default.
  if (HandleFocusedControlKey(keyEvent)) return true;
  LControl* button = nullptr;
  if (fDefaultButtonID != 0 && IsDefaultButtonKey(keyEvent)) {
    button = dynamic_cast<LControl*>(FindPaneByID(fDefaultButtonID));
  } else if (IsCancelKey(keyEvent)) {
    // With no cancel button, a dialog of one button answers by it, as the
    // Dialog Manager's do.
    if (fCancelButtonID != 0) button = dynamic_cast<LControl*>(FindPaneByID(fCancelButtonID));
    else if (CountShownPushButtons(this, &button) != 1) button = nullptr;
  }
  // An ID whose pane is absent or is no control leaves this null, and the key goes on to LWindow.
  if (button != nullptr) {
    button->SimulateHotSpotClick(kControlButtonPart);
    return true;
  }
  return LWindow::HandleKeyPress(keyEvent);
}

void LDialogBox::ListenToMessage(MessageT message, void* ioParam) {
  // This notice is no command; anything else a button broadcasts is passed on unchanged.
  if (message == msg_BroadcasterDied) return;
  ProcessCommand(message, ioParam);
}
