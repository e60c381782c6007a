// The input decoder: a terminal's bytes as the program's events.
//
// Keys: UTF-8 characters with their Mac Roman code, key code and modifiers
// from the keyboard layout; control characters as Control keys, except
// Ctrl-C, which is Command-period (cancel); CSI and SS3 sequences as the
// special keys with their modifier parameters; Alt (an ESC prefix) as
// Command. F5, F6 and F7 hold Option, Shift and Command for the next key or
// click. Mouse: SGR reports at the centre of their cell, clamped to the
// screen. Bracketed paste: typed characters only. Focus out / in: suspend /
// resume.
//
// The decoder is pure: Feed answers the inputs, Post puts them on the queue.
// Bytes it does not know are dropped, never turned into a Command key.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

namespace terminal {

enum class InputKind : UInt8 {
  kKeyDown,
  kMouseDown,
  kMouseUp,
  kMouseMove,       // a drag step with the button down, or hover
  kModifiers,       // the held modifiers changed (a null event carries them)
  kSuspend,
  kResume,
  kMenuBar,         // F10: open the menu bar from the keyboard
};

struct TerminalInputEvent {
  InputKind kind = InputKind::kKeyDown;
  UInt8 charCode = 0;   // Mac Roman
  UInt8 keyCode = 0;
  UInt16 modifiers = 0;
  UniChar unicode = 0;  // the typed character when it has no Mac Roman form
  Point where = {0, 0};
  bool operator==(const TerminalInputEvent& o) const {
    return kind == o.kind && charCode == o.charCode && keyCode == o.keyCode && modifiers == o.modifiers &&
           unicode == o.unicode && where.h == o.where.h && where.v == o.where.v;
  }
};

// Mac key codes of the keys the decoder makes.
enum : UInt8 {
  kKeyReturn = 0x24, kKeyTab = 0x30, kKeySpace = 0x31, kKeyBackspace = 0x33, kKeyEscape = 0x35,
  kKeyPeriod = 0x2F, kKeyEnter = 0x4C, kKeyHelp = 0x72, kKeyHome = 0x73, kKeyPageUp = 0x74,
  kKeyForwardDelete = 0x75, kKeyEnd = 0x77, kKeyPageDown = 0x79, kKeyLeft = 0x7B, kKeyRight = 0x7C,
  kKeyDown = 0x7D, kKeyUp = 0x7E,
  kKeyF1 = 0x7A, kKeyF2 = 0x78, kKeyF3 = 0x63, kKeyF4 = 0x76, kKeyF5 = 0x60, kKeyF6 = 0x61,
  kKeyF7 = 0x62, kKeyF8 = 0x64, kKeyF9 = 0x65, kKeyF10 = 0x6D, kKeyF11 = 0x67, kKeyF12 = 0x6F,
};
// The character code of a function key.
constexpr UInt8 kFunctionKeyCharCode = 0x10;

class TerminalInputDecoder {
 public:
  // The screen in cells, for clamping mouse reports.
  void SetScreenCells(int columns, int rows);
  // Decodes `bytes` that arrived at tick `now`. A trailing ESC or cut
  // sequence waits for more bytes or for Timeout.
  std::vector<TerminalInputEvent> Feed(const void* bytes, size_t length, UInt32 now);
  // After kEscapeTicks without more bytes a waiting ESC is the Escape key;
  // answers what the waiting bytes make (nothing before the wait is over).
  std::vector<TerminalInputEvent> Timeout(UInt32 now);
  bool Waiting() const { return !pending_.empty(); }
  // Option, Shift and Command held by F5, F6, F7 (shown in the menu bar).
  UInt16 HeldModifiers() const { return held_; }
  bool InPaste() const { return inPaste_; }

  static constexpr UInt32 kEscapeTicks = 3;  // 50 ms
  static constexpr size_t kMaxSequence = 64;

 private:
  size_t Decode(const UInt8* p, size_t n, bool final, std::vector<TerminalInputEvent>* out);
  size_t DecodeEscape(const UInt8* p, size_t n, bool final, std::vector<TerminalInputEvent>* out);
  void Csi(const std::string& params, UInt8 final, std::vector<TerminalInputEvent>* out);
  void Ss3(UInt8 final, UInt16 mods, std::vector<TerminalInputEvent>* out);
  void Mouse(const std::string& params, bool release, std::vector<TerminalInputEvent>* out);
  void Character(char32_t c, UInt16 mods, std::vector<TerminalInputEvent>* out);
  void Control(UInt8 byte, UInt16 mods, std::vector<TerminalInputEvent>* out);
  void Key(UInt8 charCode, UInt8 keyCode, UInt16 mods, std::vector<TerminalInputEvent>* out);
  void Function(int number, UInt16 mods, std::vector<TerminalInputEvent>* out);
  void ReleaseHeld(std::vector<TerminalInputEvent>* out);

  std::string pending_;
  UInt32 pendingSince_ = 0;
  bool inPaste_ = false;
  bool skipping_ = false;  // inside an over-long sequence, until its final byte
  UInt16 held_ = 0;
  bool buttonDown_ = false;
  int columns_ = 80;
  int rows_ = 24;
};

// Puts decoded inputs on the program's event queue (key-downs give their
// text-input event there; a modifiers change sets the current modifiers).
void PostTerminalInput(const TerminalInputEvent& input);

}  // namespace terminal
