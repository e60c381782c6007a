/*
 * Decides from a key event, and for Command keys from the current keyboard layout, whether it
 * means Cancel or the default button.
 */
#include "platform/events/KeyCodes.h"

#include "platform/events/EventModifiers.h"
#include "platform/events/Keyboard.h"
#include "platform/text/ScriptManager.h"

namespace {

bool IsKeyPress(const EventRecord& event, KeyRepeats repeats) {
  return event.what == keyDown || (event.what == autoKey && repeats == KeyRepeats::kTaken);
}

}  // namespace

bool IsCancelKeyEvent(const EventRecord& event, KeyRepeats repeats) {
  if (!IsKeyPress(event, repeats)) return false;
  const UInt8 ch = UInt8(event.message & charCodeMask);
  const UInt8 keyCode = UInt8((event.message & keyCodeMask) >> 8);
  // Other modifier bits, such as Caps Lock, do not count here. The key code tells the keypad's
  // Clear from Escape, since both type character 27.
  if ((event.modifiers & (cmdKey | shiftKey | optionKey | controlKey)) == 0)
    return keyCode == kEscapeKeyCode || (ch == kEscapeCharCode && keyCode != kClearKeyCode);
  if (!(event.modifiers & cmdKey)) return false;
  // Command may change the character: the layout says what the key types
  // without it.
  if (!LoadKeyboardLayoutCache()) return ch == '.';
  const void* layout = reinterpret_cast<const void*>(GetScriptManagerVariable(smKCHRCache));
  // Command is left out and bit 7 stays clear, for a key going down: Shift with the period key
  // gives 0x022F. The local state starts at 0, so this test leaves a dead key pending elsewhere
  // alone.
  const UInt16 code = UInt16((event.modifiers & (shiftKey | optionKey | controlKey)) | (keyCode & 0x7F));
  UInt32 state = 0;
  const UInt32 result = KeyTranslate(layout, code, &state);
  return (result & 0xFF) == '.' || ((result >> 16) & 0xFF) == '.';
}

bool IsDefaultKeyEvent(const EventRecord& event, KeyRepeats repeats) {
  if (!IsKeyPress(event, repeats) || (event.modifiers & cmdKey)) return false;
  const UInt8 ch = UInt8(event.message & charCodeMask);
  return ch == kReturnCharCode || ch == kEnterCharCode;
}
