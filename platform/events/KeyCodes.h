// The keys every part of the interface names: the character codes the
// keyboard gives for special keys, the virtual key codes of the keys that
// are not characters (as the keyboard layouts number them), and the rules
// that say a key cancels or presses the default button.
#pragma once

#include "platform/events/Events.h"
#include "platform/toolbox/ToolboxTypes.h"

// Character codes (the low byte of a key event's message).
enum : UInt8 {
  kNullCharCode = 0,
  kHomeCharCode = 1,
  kEnterCharCode = 3,
  kEndCharCode = 4,
  kHelpCharCode = 5,
  kBellCharCode = 7,
  kBackspaceCharCode = 8,
  kTabCharCode = 9,
  kLineFeedCharCode = 10,
  kPageUpCharCode = 11,
  kPageDownCharCode = 12,
  kReturnCharCode = 13,
  kFunctionKeyCharCode = 16,
  kEscapeCharCode = 27,
  kClearCharCode = 27,  // the keypad's Clear: told from Escape by its key code
  kLeftArrowCharCode = 28,
  kRightArrowCharCode = 29,
  kUpArrowCharCode = 30,
  kDownArrowCharCode = 31,
  kSpaceCharCode = 32,
  kDeleteCharCode = 127,  // forward delete
};

// Virtual key codes (the second byte of a key event's message). The
// modifier keys' are in EventModifiers.h.
enum : UInt8 {
  kNKeyCode = 0x2D,
  kPeriodKeyCode = 0x2F,
  kReturnKeyCode = 0x24,
  kTabKeyCode = 0x30,
  kSpaceKeyCode = 0x31,
  kBackspaceKeyCode = 0x33,
  kEscapeKeyCode = 0x35,
  kClearKeyCode = 0x47,
  kEnterKeyCode = 0x4C,
  kHelpKeyCode = 0x72,
  kHomeKeyCode = 0x73,
  kPageUpKeyCode = 0x74,
  kForwardDeleteKeyCode = 0x75,
  kEndKeyCode = 0x77,
  kPageDownKeyCode = 0x79,
  kLeftArrowKeyCode = 0x7B,
  kRightArrowKeyCode = 0x7C,
  kDownArrowKeyCode = 0x7D,
  kUpArrowKeyCode = 0x7E,
  kF1KeyCode = 0x7A,
  kF2KeyCode = 0x78,
  kF3KeyCode = 0x63,
  kF4KeyCode = 0x76,
  kF5KeyCode = 0x60,
  kF6KeyCode = 0x61,
  kF7KeyCode = 0x62,
  kF8KeyCode = 0x64,
  kF9KeyCode = 0x65,
  kF10KeyCode = 0x6D,
  kF11KeyCode = 0x67,
  kF12KeyCode = 0x6F,
};

// Whether a rule takes a key's auto-repeats as well as its first press.
enum class KeyRepeats : UInt8 { kIgnored, kTaken };

// Escape with no Command, Shift, Option or Control (the Escape key; a
// character 27 from any key but the keypad's Clear); or Command with a key
// that gives "." on the current keyboard layout with the event's Shift,
// Option and Control (the event's character when there is no layout).
bool IsCancelKeyEvent(const EventRecord& event, KeyRepeats repeats);
// Return or Enter without Command.
bool IsDefaultKeyEvent(const EventRecord& event, KeyRepeats repeats);
