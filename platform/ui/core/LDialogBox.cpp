#include "platform/ui/core/LDialogBox.h"

#include "platform/events/EventModifiers.h"
#include "platform/events/Keyboard.h"
#include "platform/text/ScriptManager.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LStream.h"

namespace {

constexpr UInt8 kReturnChar = 13, kEnterChar = 3, kEscapeChar = 27;
constexpr UInt8 kEscapeKeyCode = 0x35;

}  // namespace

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

Boolean LDialogBox::IsDefaultButtonKey(const EventRecord& e) {
  if (e.what != keyDown && e.what != autoKey) return false;
  const UInt8 ch = UInt8(e.message & charCodeMask);
  return ch == kReturnChar || ch == kEnterChar;
}

Boolean LDialogBox::IsCancelKey(const EventRecord& e) {
  if (e.what != keyDown && e.what != autoKey) return false;
  const UInt8 ch = UInt8(e.message & charCodeMask);
  const UInt8 keyCode = UInt8((e.message & keyCodeMask) >> 8);
  if (keyCode == kEscapeKeyCode && ch == kEscapeChar)
    return (e.modifiers & (cmdKey | shiftKey | optionKey | controlKey)) == 0;
  if (!(e.modifiers & cmdKey)) return false;
  if (ch == '.') return true;
  // Command may change the character: ask the layout what the key types
  // without it.
  const void* layout = reinterpret_cast<const void*>(GetScriptManagerVariable(smKCHRCache));
  if (!layout && LoadKeyboardLayoutCache()) layout = reinterpret_cast<const void*>(GetScriptManagerVariable(smKCHRCache));
  if (!layout) return false;
  UInt32 state = 0;
  const UInt16 mods = UInt16(e.modifiers & ~cmdKey);
  const UInt16 code = UInt16((keyCode & 0x7F) | (mods & 0xFF00));
  return (KeyTranslate(layout, code, &state) & 0xFF) == '.';
}

Boolean LDialogBox::HandleKeyPress(const EventRecord& keyEvent) {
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
