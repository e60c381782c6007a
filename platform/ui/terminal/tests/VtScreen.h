// A small VT parser for the tests: cursor moves, erase, SGR and UTF-8 text
// onto a grid of cells, so that what the front end wrote can be read back.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/terminal/TerminalCompositor.h"

namespace vt {

struct Cell {
  char32_t glyph = U' ';
  UInt32 foreground = 0;  // 0xRRGGBB, or 0x1000000 | palette index
  UInt32 background = 0;
  UInt8 attributes = 0;   // terminal::kCellBold ... kCellReverse
};

class Screen {
 public:
  // Both sizes must be at least 1, because the cursor is clamped to rows_ - 1 and columns_ - 1.
  Screen(int columns, int rows) : columns_(columns), rows_(rows), cells_(size_t(columns) * size_t(rows)) {}
  const Cell& at(int col, int row) const { return cells_[size_t(row) * size_t(columns_) + size_t(col)]; }
  // The glyphs of a row as UTF-8, trailing spaces kept.
  std::string Row(int row) const {
    std::string s;
    for (int c = 0; c < columns_; ++c) Utf8(&s, at(c, row).glyph);
    return s;
  }
  std::string Text() const {
    std::string s;
    for (int r = 0; r < rows_; ++r) s += Row(r) + "\n";
    return s;
  }
  int bells() const { return bells_; }

  // Bytes come as the pseudo-terminal gives them: a read can end inside an
  // escape sequence or a UTF-8 glyph, whose start waits for the next read.
  void Feed(const std::string& chunk) {
    pending_ += chunk;
    pending_.erase(0, Consume(pending_));
  }

 private:
  // Handles whole units from the front and returns how many bytes it used. An early return of i
  // leaves the cut unit in pending_, to be parsed again from its first byte.
  size_t Consume(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B && i + 1 >= bytes.size()) return i;
      if (b == 0x1B && bytes[i + 1] == '[') {
        size_t j = i + 2;
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
        if (j >= bytes.size()) return i;
        Csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
        i = j + 1;
        continue;
      }
      if (b == 0x07) { ++bells_; ++i; continue; }
      if (b == '\r') { col_ = 0; ++i; continue; }
      // A line feed keeps the column, and on the last row the cursor stays there: this grid never
      // scrolls.
      if (b == '\n') { row_ = std::min(row_ + 1, rows_ - 1); ++i; continue; }
      if (b < 0x20) { ++i; continue; }
      size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      if (i + length > bytes.size()) return i;
      // The mask strips the length bits from the lead byte, then each following byte adds six
      // bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
      char32_t c = length == 1 ? b : b & (0x7F >> length);
      for (size_t k = 1; k < length; ++k) c = c << 6 | (bytes[i + k] & 0x3F);
      i += length;
      Put(c);
    }
    return i;
  }

  static void Utf8(std::string* s, char32_t c) {
    if (c < 0x80) s->push_back(char(c));
    else if (c < 0x800) { s->push_back(char(0xC0 | c >> 6)); s->push_back(char(0x80 | (c & 0x3F))); }
    else { s->push_back(char(0xE0 | c >> 12)); s->push_back(char(0x80 | (c >> 6 & 0x3F))); s->push_back(char(0x80 | (c & 0x3F))); }
  }
  void Put(char32_t c) {
    // The wrap waits for the next glyph: after the last column col_ equals columns_, and a cursor
    // move can still cancel it. On the last row the text goes on over that same row.
    if (col_ >= columns_) { col_ = 0; row_ = std::min(row_ + 1, rows_ - 1); }
    Cell& cell = cells_[size_t(row_) * size_t(columns_) + size_t(col_)];
    cell = pen_;
    cell.glyph = c;
    ++col_;
    if (Wide(c) && col_ < columns_) {  // a wide glyph takes the next cell too
      // The second half holds glyph 0, so Row() gives a zero byte there, not a space.
      cells_[size_t(row_) * size_t(columns_) + size_t(col_)] = Cell{0, 0, 0, 0};
      ++col_;
    }
  }
  static bool Wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           c >= 0x20000;
  }
  // The list has at least one entry, so Csi() may read n[0] unchecked. An empty field counts as 0
  // and other characters are skipped: 1;;4 gives 1, 0, 4 and ?25 gives 25.
  static std::vector<int> Numbers(const std::string& p) {
    std::vector<int> n(1, 0);
    for (char ch : p) {
      if (ch == ';') n.push_back(0);
      else if (ch >= '0' && ch <= '9') n.back() = n.back() * 10 + (ch - '0');
    }
    return n;
  }
  void Csi(const std::string& params, char final) {
    const std::vector<int> n = Numbers(params);
    if (final == 'H') {
      // Positions come one-based, with 0 or nothing meaning 1, and are clamped to the grid: 5;200
      // on 80 by 24 sets row 4, column 79.
      row_ = std::clamp((n[0] ? n[0] : 1) - 1, 0, rows_ - 1);
      col_ = std::clamp((n.size() > 1 && n[1] ? n[1] : 1) - 1, 0, columns_ - 1);
    } else if (final == 'J' && n[0] == 2) {
      for (Cell& c : cells_) c = Cell{};
    } else if (final == 'm') {
      for (size_t k = 0; k < n.size(); ++k) {
        const int v = n[k];
        if (v == 0) pen_ = Cell{};
        else if (v == 1) pen_.attributes |= terminal::kCellBold;
        else if (v == 2) pen_.attributes |= terminal::kCellDim;
        else if (v == 4) pen_.attributes |= terminal::kCellUnderline;
        else if (v == 7) pen_.attributes |= terminal::kCellReverse;
        else if ((v == 38 || v == 48) && k + 1 < n.size()) {
          UInt32 color = 0;
          // k moves past the colour's own numbers so that they are not read as attributes: in
          // 38;5;4;1 the colour becomes 0x1000004, k goes from 0 to 2, and the loop then reads 1
          // as bold.
          if (n[k + 1] == 2 && k + 4 < n.size()) { color = UInt32(n[k + 2] << 16 | n[k + 3] << 8 | n[k + 4]); k += 4; }
          else if (n[k + 1] == 5 && k + 2 < n.size()) { color = 0x1000000u | UInt32(n[k + 2]); k += 2; }
          (v == 38 ? pen_.foreground : pen_.background) = color;
        }
      }
    }
  }
  int columns_, rows_;
  std::vector<Cell> cells_;
  int col_ = 0, row_ = 0, bells_ = 0;
  Cell pen_;
  std::string pending_;
};

}  // namespace vt
