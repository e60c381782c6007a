/*
 * Keeps the modifier word and a 128-bit map of held keys apart, and joins them only in the copy
 * that GetKeys fills.
 */
#include "platform/events/EventModifiers.h"

#include <cstring>

namespace {
UInt16 gModifiers = 0;
KeyMap gHeld = {};

// Command, 0x37 = 55, becomes bit 7 of byte 6. The & 15 keeps the index inside the 16 bytes.
void Mark(KeyMap keys, UInt8 code) { keys[(code >> 3) & 15] |= UInt8(1u << (code & 7)); }
}  // namespace

void GetKeys(KeyMap theKeys) {
  if (theKeys == nullptr) return;
  std::memcpy(theKeys, gHeld, sizeof(KeyMap));
  if (gModifiers & cmdKey) Mark(theKeys, kVirtualCommandKey);
  if (gModifiers & shiftKey) Mark(theKeys, kVirtualShiftKey);
  if (gModifiers & alphaLock) Mark(theKeys, kVirtualCapsLockKey);
  if (gModifiers & optionKey) Mark(theKeys, kVirtualOptionKey);
  if (gModifiers & controlKey) Mark(theKeys, kVirtualControlKey);
}

UInt16 GetCurrentEventModifiers() { return gModifiers; }

void SetCurrentEventModifiers(UInt16 modifiers) { gModifiers = modifiers; }

void SetKeyHeld(UInt8 keyCode, bool held) {
  // A higher code would index past the map's end.
  if (keyCode > 127) return;
  UInt8 mask = UInt8(1u << (keyCode & 7));
  if (held)
    gHeld[keyCode >> 3] |= mask;
  else
    gHeld[keyCode >> 3] &= UInt8(~mask);
}

void ClearKeyboardState() {
  gModifiers = 0;
  std::memset(gHeld, 0, sizeof gHeld);
}
