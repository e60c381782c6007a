// What the terminal can show and what its keys send, from its description
// in the terminfo database (read through ncurses' tinfo): how many colours,
// which attributes, whether it has an alternate screen and mouse reports,
// and the sequences of its cursor, editing and function keys.
//
// The front end draws with these: 256 colours (truecolor when COLORTERM
// says so), 16 or 8 with a palette chosen to stay readable, or none, where
// highlights show in reverse video.
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

namespace terminal {

enum class ColorMode { kTrueColor, k256, k16, k8, kNone };
// COLORTERM "truecolor" or "24bit" gives truecolor; anything else 256 colours.
ColorMode ColorModeFromEnvironment(const char* colorterm);

// The keys a terminal description names, as the decoder turns them into
// the program's keys.
enum class NamedKey : UInt8 {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kForwardDelete, kHelp, kBackTab,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
};

struct KeySequence {
  std::string bytes;
  NamedKey key;
};

struct TerminalCapabilities {
  ColorMode colors = ColorMode::k256;
  bool bold = true;
  bool dim = true;
  bool underline = true;
  bool reverse = true;
  bool alternateScreen = true;
  bool mouse = true;  // SGR mouse, focus and paste reports are asked for
  std::vector<KeySequence> keys;  // escape sequences only; empty: the xterm ones the decoder knows
};

// The description of terminal type `term` (TERM); COLORTERM "truecolor" or
// "24bit" lifts 256 colours to truecolor. Without TERM, or for a type the
// database does not have, an xterm with 256 colours.
TerminalCapabilities CapabilitiesFor(const char* term, const char* colorterm);

// The bytes that set the terminal up (alternate screen, hidden cursor,
// mouse 1002/1003 with SGR 1006, focus 1004, bracketed paste 2004, as it
// has them) and the bytes that undo them in reverse order.
std::string EnterSequenceFor(const TerminalCapabilities& caps);
std::string LeaveSequenceFor(const TerminalCapabilities& caps);

}  // namespace terminal
