// The state of the keyboard as the current event tells it: its modifier keys
// and the keys held with it. The event layer sets it for each event it
// delivers (tests set it directly); GetKeys answers from it.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// Modifier bits of an event.
enum : UInt16 {
  activeFlag = 0x0001,
  btnState = 0x0080,
  cmdKey = 0x0100,
  shiftKey = 0x0200,
  alphaLock = 0x0400,
  optionKey = 0x0800,
  controlKey = 0x1000,
};

// Virtual key codes of the modifier keys.
enum : UInt8 {
  kVirtualCommandKey = 0x37,
  kVirtualShiftKey = 0x38,
  kVirtualCapsLockKey = 0x39,
  kVirtualOptionKey = 0x3A,
  kVirtualControlKey = 0x3B,
};

// Key code k is bit (k mod 8) of byte k / 8 (bit 0 the least significant).
typedef UInt8 KeyMap[16];

void GetKeys(KeyMap theKeys);

// The current event's modifiers.
UInt16 GetCurrentEventModifiers();
void SetCurrentEventModifiers(UInt16 modifiers);
// Other keys held with the current event (key codes 0...127).
void SetKeyHeld(UInt8 keyCode, bool held);
// No modifier and no key held.
void ClearKeyboardState();
