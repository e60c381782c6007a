// The key statuses and character classes every key filter of the toolkit
// uses, and the hexadecimal filters.
//
// A filter is called with the field, the character code (the character in
// the low byte, the key code in the high byte, as the key event's message
// holds them), a pointer to the character and the event's modifiers; it
// answers a key status (the class library's EKeyStatus):
//   0 accept, 1 delete key, 2 cursor key, 3 extra edit key, 4 pass up,
//   5 reject (beep), 6 not printing (handed to the super commander).
#pragma once

#include "platform/events/Events.h"
#include "platform/ui/core/LEditField.h"

// Character classes shared by the toolkit's filters.
constexpr bool IsPrintingChar(UInt16 c) { return c >= 32 && c != 127 && c <= 255; }
constexpr bool IsDigitChar(UInt16 c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetterChar(UInt16 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsHexLetterChar(UInt16 c) { return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
constexpr bool IsHexDigitChar(UInt16 c) { return IsDigitChar(c) || IsHexLetterChar(c); }

// The status of the keys every filter treats alike (Backspace 1, arrows 2,
// Home/End/Page Up/Page Down/forward delete/Clear 3, Command keys and other
// non-printing characters 6); keyStatus_Input for a printing character,
// which the filter itself decides.
EKeyStatus ToolkitEditKeyStatus(UInt16 charCode, UInt16 modifiers);

// Digits and the letters A-F (either case) are accepted, any other printing
// character is rejected.
EKeyStatus HexIntegerKeyFilter(LEditField* field, UInt16 charCode, UInt8* charPtr, UInt16 modifiers);
// The same rule, the character and key code taken from the event's message.
EKeyStatus HexIntegerEventKeyFilter(const EventRecord& keyEvent);
