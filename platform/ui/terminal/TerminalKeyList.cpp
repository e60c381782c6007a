/*
 * Builds the help list of keys and menu commands and draws it as a scrollable box into a composed
 * frame. KeyListOf reads the menus into plain lines once, so the list does not follow later
 * changes until it is built again. MarkKeyList takes those lines and a scroll position, writes
 * cells straight over the frame and answers how many lines fit. Nothing is kept between calls; the
 * caller owns the lines and the position.
 */
#include "platform/ui/terminal/TerminalKeyList.h"

#include <algorithm>
#include <cctype>

#include "platform/text/TextTables.h"

namespace terminal {

std::u32string FromMacRomanText(ConstStr255Param text) {
  std::u32string s;
  // A Pascal string: byte 0 is the length and the text starts at 1.
  for (int i = 1; i <= text[0]; ++i) s += char32_t(text_tables::kMacRomanToUnicode[text[i]]);
  return s;
}

namespace {

std::u32string Ascii(const char* text) {
  std::u32string s;
  // The cast keeps a byte above 0x7F from being sign-extended into a huge character where char is
  // signed.
  for (const char* p = text; *p != '\0'; ++p) s += char32_t(UInt8(*p));
  return s;
}

// An item's keys as a person types them here: Alt is the Command key.
std::u32string ItemKeys(MenuRef menu, MenuItemIndex item) {
  CharParameter c = 0;
  GetItemCmd(menu, item, &c);
  if (c <= 0x20 || c == 0x1B) return {};  // none, or a submenu's mark
  UInt8 modifiers = 0;
  GetMenuItemModifiers(menu, item, &modifiers);
  std::u32string keys;
  if (modifiers & kMenuControlModifier) keys += U"Ctrl-";
  // The flag is inverted: Command is part of the shortcut unless the item says otherwise. S with
  // only the Shift bit reads "Alt-Shift-S".
  if (!(modifiers & kMenuNoCommandModifier)) keys += U"Alt-";
  if (modifiers & kMenuOptionModifier) keys += U"F5 ";  // Option is held with F5
  if (modifiers & kMenuShiftModifier) keys += U"Shift-";
  keys += char32_t(std::toupper(UInt8(c)));
  return keys;
}

}  // namespace

std::vector<KeyListLine> KeyListOf(const std::vector<MenuRef>& bar, const std::vector<KeyHint>& hints) {
  std::vector<KeyListLine> lines;
  auto add = [&](const char* key, const char* text) { lines.push_back({Ascii(key), Ascii(text), false}); };
  lines.push_back({{}, U"Keys", true});
  add("F1", "This list of keys and commands");
  add("F10", "The menu bar: arrows move, Return chooses, Esc closes");
  add("Alt-key", "The menu command of that key");
  add("Tab", "The next control (Shift-Tab the one before)");
  add("Space", "Presses the focused control; opens a pop-up");
  add("Return", "The default button");
  add("Esc, Ctrl-C", "Cancel: the button that changes nothing");
  add("Ctrl-A, Ctrl-E", "Home and End");
  add("F5, F6, F7", "Hold Option, Shift, Command for the next key or click");
  add("Ctrl-Z", "Suspends the program (fg brings it back)");
  if (!hints.empty()) {
    // An empty heading serves as a blank line between sections.
    lines.push_back({{}, U"", true});
    lines.push_back({{}, U"Now", true});
    for (const KeyHint& hint : hints) lines.push_back({hint.key, hint.label, false});
  }
  for (MenuRef menu : bar) {
    Str255 title;
    GetMenuTitle(menu, title);
    if (title[0] == 0) continue;
    lines.push_back({{}, U"", true});
    lines.push_back({{}, FromMacRomanText(title) + U" menu", true});
    for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
      Str255 text;
      GetMenuItemText(menu, i, text);
      // The length is tested first, since text[1] means nothing in an empty string. A leading '-'
      // marks a separator line.
      if (text[0] == 0 || text[1] == '-') continue;
      std::u32string item = FromMacRomanText(text);
      if (!IsMenuItemEnabled(menu, i)) item += U" (not now)";
      lines.push_back({ItemKeys(menu, i), item, false});
    }
  }
  return lines;
}

int MarkKeyList(const std::vector<KeyListLine>& lines, int top, TerminalFrame* frame) {
  // Below this size nothing is drawn and the answer is 0. At 12 columns the box is 10 wide, which
  // still leaves one column for the descriptions.
  if (frame == nullptr || frame->columns < 12 || frame->rows < 6) return 0;
  // Rows 1 .. rows-2: the menu bar and the hint line stay.
  const int width = std::min(frame->columns - 2, 76);
  // Two rows go to the borders. With 24 rows and 40 lines the height is 22 and 20 lines show; a
  // short list gets a box just tall enough.
  const int height = std::min(frame->rows - 2, int(lines.size()) + 2);
  const int left = (frame->columns - width) / 2, upper = 1;
  const int shown = height - 2;
  size_t keyWidth = 0;
  for (const KeyListLine& line : lines) keyWidth = std::max(keyWidth, line.key.size());
  // The key column fits the longest key but takes at most a third of the box, 25 of 76 columns.
  keyWidth = std::min<size_t>(keyWidth, size_t(width) / 3);
  auto put = [&](int col, int row, char32_t glyph, UInt8 attributes) {
    // Cells outside the frame are dropped, so callers need not clip: in a very narrow frame the
    // position text can start left of column 0.
    if (col < 0 || row < 0 || col >= frame->columns || row >= frame->rows) return;
    frame->at(col, row) = TerminalCell{glyph, 0x000000, 0xFFFFFF, attributes, {}};
  };
  auto text = [&](int col, int row, const std::u32string& s, int room, UInt8 attributes) {
    // Pads with spaces up to `room`, then puts an ellipsis over the last cell when the text was
    // cut: "Return" in 5 cells is "Retu…".
    for (int i = 0; i < room; ++i) put(col + i, row, i < int(s.size()) ? s[size_t(i)] : U' ', attributes);
    if (int(s.size()) > room && room > 0) put(col + room - 1, row, U'\u2026', attributes);
  };
  for (int row = upper; row < upper + height; ++row)
    for (int col = left; col < left + width; ++col) {
      const bool topEdge = row == upper, bottomEdge = row == upper + height - 1;
      const bool leftEdge = col == left, rightEdge = col == left + width - 1;
      // The inside is filled with blanks, so that what was composed underneath does not show
      // through.
      char32_t glyph = U' ';
      if ((topEdge || bottomEdge) && (leftEdge || rightEdge))
        glyph = topEdge ? (leftEdge ? U'\u250C' : U'\u2510') : (leftEdge ? U'\u2514' : U'\u2518');
      else if (topEdge || bottomEdge) glyph = U'\u2500';
      else if (leftEdge || rightEdge) glyph = U'\u2502';
      put(col, row, glyph, 0);
    }
  text(left + 2, upper, U" Keys and commands ", std::min(width - 4, 19), kCellBold);
  // Limits the scroll to the last full page: with 40 lines and 20 shown, a `top` of 35 draws from
  // 20. The caller's own `top` is not changed.
  const int first = std::clamp(top, 0, std::max(0, int(lines.size()) - shown));
  for (int i = 0; i < shown && first + i < int(lines.size()); ++i) {
    const KeyListLine& line = lines[size_t(first + i)];
    const int row = upper + 1 + i, inner = width - 4;
    if (line.heading) {
      text(left + 2, row, line.text, inner, kCellBold);
      continue;
    }
    text(left + 2, row, line.key, int(keyWidth), kCellBold);
    // Two columns separate key and text, and the room shrinks by as much, so the text ends at the
    // same right margin as a heading.
    text(left + 4 + int(keyWidth), row, line.text, inner - 2 - int(keyWidth), 0);
  }
  if (int(lines.size()) > shown) {
    // Counts from 1 for the reader: first 20 with 20 shown reads "21-40 of 40".
    const std::string where = " " + std::to_string(first + 1) + "-" + std::to_string(first + shown) + " of " +
                              std::to_string(lines.size()) + " ";
    text(left + width - 2 - int(where.size()), upper + height - 1, Ascii(where.c_str()), int(where.size()), 0);
  }
  return shown;
}

std::vector<KeyHint> KeyListHints() {
  return {{U"\u2191\u2193", U"Scroll"}, {U"PgUp PgDn", U"Page"}, {U"Esc", U"Close"}};
}

}  // namespace terminal
