// The terminal's own capabilities: what the terminfo descriptions of
// xterm-256color, screen-256color, linux and vt100 say, and a window of the
// suite's colours (plain text, a highlighted row, an inverted row, greyed
// text, frame lines, the hint line) as each of those terminals shows it
// through a terminal emulator library: every glyph readable, the highlights
// standing out, only the colour sequences the terminal has, and its own
// function keys read as the keys they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/events/KeyCodes.h"
#include "platform/ui/canvas/Painter.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/Windows.h"
#include "platform/ui/terminal/TerminalCapabilities.h"
#include "platform/ui/terminal/TerminalCompositor.h"
#include "platform/ui/terminal/TerminalInput.h"
#include "platform/ui/terminal/tests/ScreenTest.h"
#include "platform/ui/terminal/tests/VtermScreen.h"

namespace {

using terminal::ColorMode;
using terminal::TerminalCapabilities;

struct Described {
  const char* term;
  ColorMode colors;
  bool dim, alternateScreen, mouse;
  std::string f1, home;  // what its F1 and Home keys send
};

const Described kTerminals[] = {
    {"xterm-256color", ColorMode::k256, true, true, true, "\x1bOP", "\x1bOH"},
    {"screen-256color", ColorMode::k256, true, true, true, "\x1bOP", "\x1b[1~"},
    {"linux", ColorMode::k8, true, false, true, "\x1b[[A", "\x1b[1~"},
    {"vt100", ColorMode::kNone, false, false, false, "\x1bOP", ""},
};

// The screens the tests read: output read from a program in pieces cut
// anywhere, even inside a glyph, shows as when it came whole.
TEST(VtermScreen, GlyphsCutBetweenReadsShowWhole) {
  const std::string bytes = "\x1b[2;3H\u250C\u2500\u25E2\x1b[1;7m\u2502 \u2716\x1b[0m A\xC3\xA9\U0001F4BD.";
  vterm_test::Screen whole(20, 4);
  whole.Feed(bytes);
  ASSERT_EQ(whole.Text().find("\xEF\xBF\xBD"), std::string::npos) << whole.Text();
  for (size_t piece = 1; piece <= 5; ++piece) {
    vterm_test::Screen cut(20, 4);
    for (size_t at = 0; at < bytes.size(); at += piece) cut.Feed(bytes.substr(at, piece));
    EXPECT_EQ(cut.Text(), whole.Text()) << "pieces of " << piece;
  }
}

TEST(TerminalCapabilities, ReadFromTheTerminalsDescription) {
  for (const Described& d : kTerminals) {
    const TerminalCapabilities caps = terminal::CapabilitiesFor(d.term, nullptr);
    EXPECT_EQ(caps.colors, d.colors) << d.term;
    EXPECT_EQ(caps.dim, d.dim) << d.term;
    EXPECT_TRUE(caps.bold && caps.reverse && caps.underline) << d.term;
    EXPECT_EQ(caps.alternateScreen, d.alternateScreen) << d.term;
    EXPECT_EQ(caps.mouse, d.mouse) << d.term;
    const std::string enter = terminal::EnterSequenceFor(caps);
    EXPECT_EQ(enter.find("\x1b[?1049h") != std::string::npos, d.alternateScreen) << d.term;
    EXPECT_EQ(enter.find("\x1b[?1006h") != std::string::npos, d.mouse) << d.term;
  }
  // Truecolor only where COLORTERM says so of a 256-colour terminal.
  EXPECT_EQ(terminal::CapabilitiesFor("xterm-256color", "truecolor").colors, ColorMode::kTrueColor);
  EXPECT_EQ(terminal::CapabilitiesFor("linux", "truecolor").colors, ColorMode::k8);
  // No type, or one the database lacks: an xterm of 256 colours.
  EXPECT_EQ(terminal::CapabilitiesFor(nullptr, nullptr).colors, ColorMode::k256);
  EXPECT_EQ(terminal::CapabilitiesFor("no-such-terminal-type", nullptr).colors, ColorMode::k256);
  EXPECT_EQ(terminal::CapabilitiesFor("dumb", nullptr).colors, ColorMode::kNone);
}

TEST(TerminalCapabilities, KeysAreReadAsTheirDescriptionSays) {
  for (const Described& d : kTerminals) {
    terminal::TerminalInputDecoder decoder;
    decoder.SetKeySequences(terminal::CapabilitiesFor(d.term, nullptr).keys);
    struct Case {
      std::string bytes;
      UInt8 keyCode;
    };
    std::vector<Case> cases = {{d.f1, kF1KeyCode}, {"\x1b[A", kUpArrowKeyCode}};
    if (!d.home.empty()) cases.push_back({d.home, kHomeKeyCode});
    for (const Case& c : cases) {
      // Whole, and a byte at a time as a slow line brings them.
      for (bool split : {false, true}) {
        std::vector<terminal::TerminalInputEvent> got;
        if (split) {
          for (char byte : c.bytes)
            for (const auto& e : decoder.Feed(&byte, 1, 0)) got.push_back(e);
        } else {
          got = decoder.Feed(c.bytes.data(), c.bytes.size(), 0);
        }
        ASSERT_EQ(got.size(), 1u) << d.term << " " << c.bytes.substr(1) << (split ? " split" : "");
        EXPECT_EQ(got[0].keyCode, c.keyCode) << d.term << " " << c.bytes.substr(1);
        EXPECT_EQ(got[0].modifiers, 0) << d.term << " " << c.bytes.substr(1);
      }
    }
  }
}

int Luma(uint32_t rgb) { return int(((rgb >> 16 & 0xFF) * 299 + (rgb >> 8 & 0xFF) * 587 + (rgb & 0xFF) * 114) / 1000); }

// The parameters of the frame's SGR sequences.
std::vector<int> SgrParameters(const std::string& bytes) {
  std::vector<int> found;
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 2)) {
    const size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || bytes[end] != 'm') continue;
    const std::string params = bytes.substr(at + 2, end - at - 2);
    size_t from = 0;
    while (from <= params.size()) {
      const size_t semi = std::min(params.find(';', from), params.size());
      const int n = semi > from ? std::stoi(params.substr(from, semi - from)) : 0;
      found.push_back(n);
      from = semi + 1;
    }
  }
  return found;
}

class TerminalCapabilitiesScreen : public screentest::ScreenTest {
 protected:
  static void Text(SInt16 h, SInt16 v, const char* text) {
    MoveTo(h, v);
    Str255 p;
    p[0] = UInt8(std::strlen(text));
    std::memcpy(p + 1, text, p[0]);
    DrawString(p);
  }
  // A window of content rows 3..: plain, highlighted, inverted, greyed, a
  // framed box; the screen composed with two key hints.
  static terminal::TerminalFrame ColourWindow() {
    WindowRef w = nullptr;
    const Rect content{48, 16, 208, 336};
    EXPECT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowCloseBoxAttribute, &content, &w));
    if (w == nullptr) return terminal::TerminalFrame();
    Str255 title = "\x06Colour";
    SetWTitle(w, title);
    ShowWindow(w);
    SelectWindow(w);
    SetPortWindowPort(w);
    Text(8, 12, "plain text");
    const UInt32 hilite = painter::HiliteColor();
    const RGBColor hiliteRGB{UInt16((hilite >> 16 & 0xFF) * 0x101), UInt16((hilite >> 8 & 0xFF) * 0x101),
                             UInt16((hilite & 0xFF) * 0x101)};
    RGBBackColor(&hiliteRGB);
    const Rect selected{16, 0, 32, 320};
    EraseRect(&selected);
    Text(8, 28, "selected row");
    BackColor(whiteColor);
    Text(8, 44, "inverted row");
    const Rect inverted{32, 0, 48, 320};
    InvertRect(&inverted);
    TextMode(grayishTextOr);
    Text(8, 60, "greyed text");
    TextMode(srcOr);
    const Rect box{72, 8, 120, 160};
    FrameRect(&box);

    terminal::TerminalFrame frame = terminal::ComposeScreen(50, 16);
    terminal::MarkKeyHints({{U"F10", U"Menu"}, {U"Tab", U"Next"}}, &frame);
    return frame;
  }
};

TEST_F(TerminalCapabilitiesScreen, EveryTerminalShowsTheSuitesColoursReadably) {
  const terminal::TerminalFrame frame = ColourWindow();
  for (const Described& d : kTerminals) {
    const TerminalCapabilities caps = terminal::CapabilitiesFor(d.term, nullptr);
    const UInt8 shown = UInt8((caps.bold ? terminal::kCellBold : 0) | (caps.dim ? terminal::kCellDim : 0) |
                              (caps.underline ? terminal::kCellUnderline : 0) |
                              (caps.reverse ? terminal::kCellReverse : 0));
    const std::string bytes = terminal::RenderFrame(terminal::TerminalFrame(), frame, caps.colors, shown);
    vterm_test::Screen screen(50, 16);
    screen.Feed(bytes);
    const int plainRow = screen.RowOf(U"plain text"), selectedRow = screen.RowOf(U"selected row");
    const int invertedRow = screen.RowOf(U"inverted row"), greyRow = screen.RowOf(U"greyed text");
    ASSERT_GE(plainRow, 0) << d.term << "\n" << screen.Text();
    ASSERT_GE(selectedRow, 0) << d.term << "\n" << screen.Text();
    ASSERT_GE(invertedRow, 0) << d.term << "\n" << screen.Text();
    ASSERT_GE(greyRow, 0) << d.term << "\n" << screen.Text();
    EXPECT_GE(screen.RowOf(U"Menu"), 0) << d.term;
    // Every glyph stands out from its background.
    for (int row = 0; row < 16; ++row)
      for (int col = 0; col < 50; ++col) {
        const vterm_test::Shown s = screen.At(col, row);
        if (s.glyph == U' ' || s.glyph == U'\0') continue;
        EXPECT_GE(std::abs(Luma(s.foreground) - Luma(s.background)), 60)
            << d.term << " at " << col << "," << row << " " << std::hex << s.foreground << "/" << s.background;
      }
    // The highlighted and the inverted rows stand apart from plain text.
    const int plainCol = screen.ColumnOf(plainRow, U"plain");
    const vterm_test::Shown plain = screen.At(plainCol, plainRow);
    for (int row : {selectedRow, invertedRow}) {
      const vterm_test::Shown lit = screen.At(plainCol, row);
      EXPECT_TRUE(lit.background != plain.background || lit.reverse != plain.reverse)
          << d.term << " row " << row << " " << std::hex << lit.background;
    }
    // Only the colour sequences the terminal has.
    const std::vector<int> sgr = SgrParameters(bytes);
    std::vector<int> colours;
    for (int n : sgr)
      if ((n >= 30 && n <= 49) || (n >= 90 && n <= 107)) colours.push_back(n);
    if (caps.colors == ColorMode::kNone) {
      EXPECT_TRUE(colours.empty()) << d.term;
    } else if (caps.colors == ColorMode::k8) {
      EXPECT_EQ(bytes.find("8;5;"), std::string::npos) << d.term;
      EXPECT_EQ(bytes.find("8;2;"), std::string::npos) << d.term;
      for (int n : colours) EXPECT_TRUE((n >= 30 && n <= 37) || (n >= 40 && n <= 47)) << d.term << " " << n;
    }
    if (!caps.dim) {
      EXPECT_EQ(std::count(sgr.begin(), sgr.end(), 2), 0) << d.term;
    }
  }
}

// Without colours the highlights still show: in reverse video where the
// description has it, and where it says nothing of the terminal (dumb:
// not even cursor moves); by a marker where the terminal lacks reverse
// video (vt52).
TEST_F(TerminalCapabilitiesScreen, HighlightsShowWithoutColours) {
  const struct {
    const char* term;
    bool reverse;
  } kCases[] = {{"dumb", true}, {"vt52", false}, {"vt100", true}};
  const terminal::TerminalFrame composed = ColourWindow();
  for (const auto& c : kCases) {
    const TerminalCapabilities caps = terminal::CapabilitiesFor(c.term, nullptr);
    EXPECT_EQ(caps.colors, ColorMode::kNone) << c.term;
    EXPECT_EQ(caps.reverse, c.reverse) << c.term;
    terminal::TerminalFrame frame = composed;
    if (!caps.reverse) terminal::MarkStandOutRuns(&frame);
    const std::string bytes = terminal::RenderFrame(terminal::TerminalFrame(), frame, caps.colors,
                                                    caps.reverse ? terminal::kCellReverse : 0);
    vterm_test::Screen screen(50, 16);
    screen.Feed(bytes);
    const int plainRow = screen.RowOf(U"plain text"), selectedRow = screen.RowOf(U"selected row");
    const int invertedRow = screen.RowOf(U"inverted row");
    ASSERT_GE(plainRow, 0) << c.term << "\n" << screen.Text();
    const int plainCol = screen.ColumnOf(plainRow, U"plain");
    for (int row : {selectedRow, invertedRow}) {
      ASSERT_GE(row, 0) << c.term << "\n" << screen.Text();
      const int col = screen.ColumnOf(row, row == selectedRow ? U"selected" : U"inverted");
      EXPECT_EQ(col, plainCol) << c.term << " the text stays in place";
      EXPECT_EQ(screen.At(col, row).reverse, c.reverse) << c.term << " row " << row;
      // The marker stands in the row's margin, never over its text.
      bool markerBefore = false;
      for (int at = 0; at < col; ++at) markerBefore = markerBefore || screen.At(at, row).glyph == U'>';
      EXPECT_EQ(markerBefore, !c.reverse) << c.term << " row " << row << "\n" << screen.Text();
    }
    // Plain text has neither.
    EXPECT_FALSE(screen.At(plainCol, plainRow).reverse) << c.term;
    for (int at = 0; at < plainCol; ++at) EXPECT_NE(screen.At(at, plainRow).glyph, U'>') << c.term;
    // Marked twice, a frame is as marked once.
    if (!caps.reverse) {
      terminal::TerminalFrame again = frame;
      terminal::MarkStandOutRuns(&again);
      EXPECT_TRUE(again.cells == frame.cells) << c.term;
    }
  }
}

}  // namespace
