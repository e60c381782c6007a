/*
 * Compares a key event with one stored character and an exact set of modifiers, and keeps a
 * matching event from the host. ExecuteSelf takes the event from ioParam, asks KeyMatches, tells
 * the base class whether the host may go on, and then runs KeyMatched. Both constructors mask the
 * modifiers, since KeyMatches compares them with masked event bits.
 */
#include "ui/ZKeystrokeAttachment.h"

#include "platform/events/Keyboard.h"
#include "platform/text/ScriptManager.h"
#include "platform/ui/core/LStream.h"

ZKeystrokeAttachment::ZKeystrokeAttachment(LAttachable* host, UInt8 keyChar, UInt16 modifiers, Boolean alsoOnAutoKey)
    : LAttachment(msg_KeyPress, true),
      fModifiers(static_cast<UInt16>(modifiers & kModifierMask)),
      fKeyChar(keyChar),
      fAlsoOnAutoKey(alsoOnAutoKey) {
  if (host) host->AddAttachment(this);
}

ZKeystrokeAttachment::ZKeystrokeAttachment(LStream* stream) : LAttachment(stream) {
  UInt16 modifiers = 0;
  *stream >> fKeyChar >> modifiers >> fAlsoOnAutoKey;
  fModifiers = static_cast<UInt16>(modifiers & kModifierMask);
}

Boolean ZKeystrokeAttachment::KeyMatches(const EventRecord& event) const {
  if (!(event.what == keyDown || (event.what == autoKey && fAlsoOnAutoKey))) return false;
  if ((event.modifiers & kModifierMask) != fModifiers) return false;
  if ((event.message & charCodeMask) == fKeyChar) return true;
  // The key on the current layout without modifiers: option-p is still p.
  if (GetScriptManagerVariable(smKCHRCache) == 0) LoadKeyboardLayoutCache();
  const void* layout = reinterpret_cast<const void*>(GetScriptManagerVariable(smKCHRCache));
  if (!layout) return false;
  UInt32 state = 0;
  // The key code lies in bits 8 to 15 of the message. Passing it alone leaves the modifiers out,
  // and the zero state means no dead key is pending.
  const UInt32 chars = KeyTranslate(layout, static_cast<UInt16>((event.message & keyCodeMask) >> 8), &state);
  // A key that gives no character (0) matches nothing.
  const UInt8 high = (chars >> 16) & 0xFF, low = chars & 0xFF;
  return (high != 0 && high == fKeyChar) || (low != 0 && low == fKeyChar);
}

void ZKeystrokeAttachment::ExecuteSelf(MessageT message, void* ioParam) {
  if (message != msg_KeyPress || !ioParam) return;
  const Boolean matched = KeyMatches(*static_cast<const EventRecord*>(ioParam));
  SetExecuteHost(!matched);
  if (matched) KeyMatched();
}
