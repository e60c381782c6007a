// Keyboard layouts ('KCHR'), in the published format:
//
//   version                  2 bytes
//   table of each modifier   256 bytes: for each modifier byte (bits 8-15 of
//   combination              an event's modifiers) the character table used
//   table count              2 bytes
//   character tables         128 bytes each: a character for each key code
//   dead-key count           2 bytes
//   dead-key records         table number (1), key code (1), completion
//                            count (2), completions (2 each: the next key's
//                            character, the character it makes), then the
//                            no-match entry (2: 0, the dead key's own character)
//
// The reader checks that every table number of the modifier table and of the
// dead keys names a table, that key codes are below 128, and that every count
// stays inside the resource; a layout that fails is not used.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

struct KeyboardDeadKey {
  UInt8 table = 0;
  UInt8 keyCode = 0;
  std::vector<std::pair<UInt8, UInt8>> completions;  // next character, result
  UInt8 noMatch = 0;
};

struct KeyboardLayout {
  SInt16 version = 0;
  std::array<UInt8, 256> modifierTables{};
  std::vector<std::array<UInt8, 128>> tables;
  std::vector<KeyboardDeadKey> deadKeys;
};

OSErr ReadKeyboardLayout(const uint8_t* data, size_t size, KeyboardLayout* out, std::string* why = nullptr);
OSErr ReadKeyboardLayout(Handle h, KeyboardLayout* out, std::string* why = nullptr);
void WriteKeyboardLayout(const KeyboardLayout& in, std::vector<uint8_t>* out);

constexpr ResType kKeyboardLayoutType = FourCC("KCHR");
