// The input decoder: a terminal's bytes as the program's events.
//
// Keys: UTF-8 characters with their Mac Roman code, key code and modifiers
// from the keyboard layout (a character Mac Roman cannot hold has code 0
// and its Unicode); control characters as Control keys, except Ctrl-C,
// which is Command-period (cancel), Ctrl-Z, which suspends the program, and
// Ctrl-A and Ctrl-E, which are Home and End; CSI and SS3 sequences as the
// special keys with their modifier parameters; Alt (an ESC prefix) as
// Command. F5, F6 and F7 hold Option, Shift and Command for the next key or
// click. Mouse: SGR reports at the centre of their cell, clamped to the
// screen; the wheel (buttons 64 and 65) as wheel steps. Bracketed paste:
// its characters, line breaks and tabs, no other control character. Focus
// out / in: suspend / resume.
//
// The decoder is pure: Feed answers the inputs, Post puts them on the queue.
// Bytes it does not know are dropped, never turned into a Command key.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/events/KeyCodes.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/terminal/TerminalCapabilities.h"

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
  kStop,            // Ctrl-Z: suspend the program, as the terminal's own key would
  kWheel,           // the mouse wheel over `where`: charCode 1 for up, 0 for down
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

class TerminalInputDecoder {
 public:
  // The screen in cells, for clamping mouse reports.
  void SetScreenCells(int columns, int rows);
  // The sequences the terminal's description gives its keys; they are
  // matched before the xterm sequences the decoder knows.
  void SetKeySequences(std::vector<KeySequence> keys) { fKeys = std::move(keys); }
  // Decodes `bytes` that arrived at tick `now`. A trailing ESC or cut
  // sequence waits for more bytes or for Timeout.
  std::vector<TerminalInputEvent> Feed(const void* bytes, size_t length, UInt32 now);
  // After kEscapeTicks without more bytes a waiting ESC is the Escape key;
  // answers what the waiting bytes make (nothing before the wait is over).
  std::vector<TerminalInputEvent> Timeout(UInt32 now);
  bool Waiting() const { return !fPending.empty(); }
  // Option, Shift and Command held by F5, F6, F7 (shown in the menu bar).
  UInt16 HeldModifiers() const { return fHeld; }
  bool InPaste() const { return fInPaste; }

  static constexpr UInt32 kEscapeTicks = 3;  // 50 ms
  static constexpr size_t kMaxSequence = 64;

 private:
  size_t Decode(const UInt8* p, size_t n, bool final, std::vector<TerminalInputEvent>* out);
  size_t DecodeEscape(const UInt8* p, size_t n, bool final, std::vector<TerminalInputEvent>* out);
  void Csi(const std::string& params, UInt8 final, std::vector<TerminalInputEvent>* out);
  void Ss3(UInt8 final, UInt16 mods, std::vector<TerminalInputEvent>* out);
  bool LetterKey(UInt8 final, UInt16 mods, std::vector<TerminalInputEvent>* out);
  void Mouse(const std::string& params, bool release, std::vector<TerminalInputEvent>* out);
  void Character(char32_t c, UInt16 mods, std::vector<TerminalInputEvent>* out);
  void Control(UInt8 byte, UInt16 mods, std::vector<TerminalInputEvent>* out);
  void Key(UInt8 charCode, UInt8 keyCode, UInt16 mods, std::vector<TerminalInputEvent>* out);
  void Function(int number, UInt16 mods, std::vector<TerminalInputEvent>* out);
  // A key of the description at p: the bytes taken, 0 to wait for more,
  // SIZE_MAX for none.
  size_t DescribedKey(const UInt8* p, size_t n, bool final, std::vector<TerminalInputEvent>* out);
  void ReleaseHeld(std::vector<TerminalInputEvent>* out);

  std::vector<KeySequence> fKeys;
  std::string fPending;
  UInt32 fPendingSince = 0;
  bool fInPaste = false;
  bool fSkipping = false;  // inside an over-long sequence, until its final byte
  UInt16 fHeld = 0;
  bool fButtonDown = false;
  int fColumns = 80;
  int fRows = 24;
};

// Puts decoded inputs on the program's event queue (key-downs give their
// text-input event there; a modifiers change sets the current modifiers).
void PostTerminalInput(const TerminalInputEvent& input);

}  // namespace terminal
