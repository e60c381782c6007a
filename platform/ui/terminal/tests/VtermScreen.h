// What a person sees: the front end's output fed into a real terminal
// emulator library (libvterm), read back per cell as the terminal shows it
// (reverse video already applied to the colours), with the cursor.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace vterm_test {

struct Shown {
  char32_t glyph = U' ';  // 0: the right half of a wide glyph
  uint32_t foreground = 0;  // 0xRRGGBB as the terminal shows it
  uint32_t background = 0;
  bool reverse = false;  // drawn in reverse video
};

class Screen {
 public:
  Screen(int columns, int rows) : fColumns(columns), fRows(rows) {
    fVt = vterm_new(rows, columns);
    vterm_set_utf8(fVt, 1);
    fScreen = vterm_obtain_screen(fVt);
    static const VTermScreenCallbacks kCallbacks = {nullptr, nullptr, nullptr, &Screen::Property, &Screen::Bell,
                                                    nullptr, nullptr, nullptr};
    vterm_screen_set_callbacks(fScreen, &kCallbacks, this);
    vterm_screen_enable_altscreen(fScreen, 1);
    vterm_screen_reset(fScreen, 1);
  }
  ~Screen() { vterm_free(fVt); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Bytes as read from the program, in any pieces. A UTF-8 sequence cut at
  // the end of a piece waits for the rest: this libvterm shows a sequence
  // split between two writes as U+FFFD.
  void Feed(const std::string& bytes) {
    fPending += bytes;
    const size_t whole = fPending.size() - CutTail(fPending);
    if (whole > 0) vterm_input_write(fVt, fPending.data(), whole);
    fPending.erase(0, whole);
  }
  void Resize(int columns, int rows) {
    fColumns = columns;
    fRows = rows;
    vterm_set_size(fVt, rows, columns);
  }
  int columns() const { return fColumns; }
  int rows() const { return fRows; }
  int bells() const { return fBells; }
  bool cursorVisible() const { return fCursorVisible; }
  void Cursor(int* col, int* row) const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(fVt), &pos);
    *col = pos.col;
    *row = pos.row;
  }

  Shown At(int col, int row) const {
    VTermScreenCell cell;
    Shown s;
    if (!vterm_screen_get_cell(fScreen, VTermPos{row, col}, &cell)) return s;
    s.glyph = cell.chars[0] == 0 ? (cell.width == 1 ? U' ' : U'\0') : char32_t(cell.chars[0]);
    if (col > 0 && cell.chars[0] == 0) {
      VTermScreenCell left;
      if (vterm_screen_get_cell(fScreen, VTermPos{row, col - 1}, &left) && left.width == 2) s.glyph = U'\0';
    }
    s.foreground = Rgb(cell.fg);
    s.background = Rgb(cell.bg);
    s.reverse = cell.attrs.reverse;
    if (s.reverse) std::swap(s.foreground, s.background);
    return s;
  }
  // The glyphs of a row as UTF-8 (wide glyphs once).
  std::string Row(int row) const {
    std::string out;
    for (int col = 0; col < fColumns; ++col) {
      const char32_t c = At(col, row).glyph;
      if (c != U'\0') Utf8(&out, c);
    }
    return out;
  }
  std::string Text() const {
    std::string out;
    for (int row = 0; row < fRows; ++row) out += Row(row) + "\n";
    return out;
  }
  // The first cell of a text on a row (in cells), or -1.
  int ColumnOf(int row, const std::u32string& text) const {
    for (int col = 0; col + int(text.size()) <= fColumns; ++col) {
      size_t i = 0;
      while (i < text.size() && At(col + int(i), row).glyph == text[i]) ++i;
      if (i == text.size()) return col;
    }
    return -1;
  }
  int RowOf(const std::u32string& text) const {
    for (int row = 0; row < fRows; ++row)
      if (ColumnOf(row, text) >= 0) return row;
    return -1;
  }
  // The cells that carry a glyph in their own background's colour, as
  // "col,row 'glyph'" lines; empty when every glyph can be read.
  std::string Unreadable() const {
    std::string out;
    for (int row = 0; row < fRows; ++row)
      for (int col = 0; col < fColumns; ++col) {
        const Shown s = At(col, row);
        if (s.glyph == U' ' || s.glyph == U'\0' || s.foreground != s.background) continue;
        out += std::to_string(col) + "," + std::to_string(row) + " '";
        Utf8(&out, s.glyph);
        out += "'\n";
      }
    return out;
  }
  // The screen as a golden file holds it: its text, then a map of the
  // colour pairs (one letter a pair, in the order first met), then the
  // pairs ("a 000000/ffffff"; foreground first). The glyphs of the cells
  // from `maskFrom` to before `maskTo` on `maskRow` show as '#' (a name the
  // host gives).
  std::string Golden(int maskRow = -1, int maskFrom = 0, int maskTo = 0) const {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    std::string text, map;
    auto letter = [](size_t i) { return i < 26 ? char('a' + i) : i < 52 ? char('A' + i - 26) : '?'; };
    for (int row = 0; row < fRows; ++row) {
      for (int col = 0; col < fColumns; ++col) {
        const Shown s = At(col, row);
        const bool masked = row == maskRow && col >= maskFrom && col < maskTo;
        if (masked) {
          text += '#';
        } else if (s.glyph != U'\0') {
          Utf8(&text, s.glyph);
        }
        const std::pair<uint32_t, uint32_t> pair{s.foreground, s.background};
        size_t i = 0;
        while (i < pairs.size() && pairs[i] != pair) ++i;
        if (i == pairs.size()) pairs.push_back(pair);
        map += letter(i);
      }
      text += '\n';
      map += '\n';
    }
    std::string out = text + "--\n" + map + "--\n";
    char line[32];
    for (size_t i = 0; i < pairs.size(); ++i) {
      std::snprintf(line, sizeof line, "%c %06x/%06x\n", letter(i), unsigned(pairs[i].first), unsigned(pairs[i].second));
      out += line;
    }
    return out;
  }
  // The text of the reverse-video runs of a row, joined by '|'.
  std::string ReverseText(int row) const {
    std::string out;
    bool in = false;
    for (int col = 0; col < fColumns; ++col) {
      const Shown s = At(col, row);
      if (s.reverse && !in && !out.empty()) out += '|';
      in = s.reverse;
      if (in && s.glyph != U'\0') Utf8(&out, s.glyph);
    }
    return out;
  }

  static void Utf8(std::string* s, char32_t c) {
    if (c < 0x80) {
      s->push_back(char(c));
    } else if (c < 0x800) {
      s->push_back(char(0xC0 | c >> 6));
      s->push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      s->push_back(char(0xE0 | c >> 12));
      s->push_back(char(0x80 | (c >> 6 & 0x3F)));
      s->push_back(char(0x80 | (c & 0x3F)));
    } else {
      s->push_back(char(0xF0 | c >> 18));
      s->push_back(char(0x80 | (c >> 12 & 0x3F)));
      s->push_back(char(0x80 | (c >> 6 & 0x3F)));
      s->push_back(char(0x80 | (c & 0x3F)));
    }
  }

 private:
  // How many bytes at the end begin a UTF-8 sequence they do not finish.
  static size_t CutTail(const std::string& bytes) {
    for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
      const unsigned char b = static_cast<unsigned char>(bytes[bytes.size() - back]);
      if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      return length > back ? back : 0;
    }
    return 0;
  }
  uint32_t Rgb(VTermColor c) const {
    vterm_screen_convert_color_to_rgb(fScreen, &c);
    return uint32_t(c.rgb.red) << 16 | uint32_t(c.rgb.green) << 8 | c.rgb.blue;
  }
  static int Property(VTermProp prop, VTermValue* value, void* self) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Screen*>(self)->fCursorVisible = value->boolean;
    return 1;
  }
  static int Bell(void* self) {
    ++static_cast<Screen*>(self)->fBells;
    return 1;
  }

  VTerm* fVt = nullptr;
  VTermScreen* fScreen = nullptr;
  std::string fPending;  // the start of a UTF-8 sequence the last piece cut
  int fColumns, fRows;
  int fBells = 0;
  bool fCursorVisible = true;
};

}  // namespace vterm_test
