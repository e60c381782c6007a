// The window F1 opens (and the Help menu, where a program has no help of
// its own to show): the keys of the terminal front end, the keys the hint
// line names at that moment, and every command of the program's menus with
// its Alt key, menu by menu. The front end draws it over the screen and
// takes the keys while it is open: the arrows, Page Up / Page Down, Home and
// End scroll it, Escape, Return or F1 closes it.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/core/Menus.h"
#include "platform/ui/terminal/TerminalCompositor.h"

namespace terminal {

// A menu's text (Mac Roman) as the screen shows it.
std::u32string FromMacRomanText(ConstStr255Param text);

struct KeyListLine {
  std::u32string key;  // empty for a command without a key
  std::u32string text;
  bool heading = false;
};

// The lines of the list: the front end's keys, `hints` (the hint line's),
// then the menus of `bar`.
std::vector<KeyListLine> KeyListOf(const std::vector<MenuRef>& bar, const std::vector<KeyHint>& hints);

// Draws the list as a framed window over `frame` (above the hint line,
// inside 80 x 24 and any larger screen), from line `top`. Answers how many
// lines it shows at once.
int MarkKeyList(const std::vector<KeyListLine>& lines, int top, TerminalFrame* frame);

// The hint line while the list is open.
std::vector<KeyHint> KeyListHints();

}  // namespace terminal
