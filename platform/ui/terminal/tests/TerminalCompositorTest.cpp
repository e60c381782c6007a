// The compositor: frames written and read back through the test VT parser
// (full and one-cell frames, both colour modes), the palette, the core's
// windows and an overlay in cells, and writes to a terminal that went away.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/events/EventLoop.h"
#include "platform/events/EventModifiers.h"
#include "platform/events/EventQueue.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/WindowDefinition.h"
#include "platform/ui/core/Windows.h"
#include "platform/ui/terminal/TerminalCompositor.h"
#include "platform/ui/terminal/tests/ScreenTest.h"
#include "platform/ui/terminal/tests/VtScreen.h"

namespace {

using terminal::ColorMode;
using terminal::TerminalCell;
using terminal::TerminalFrame;

UInt32 Expected(UInt32 rgb, ColorMode mode) {
  return mode == ColorMode::kTrueColor ? rgb : 0x1000000u | terminal::PaletteIndex(rgb);
}

// Every cell of `frame` as the parser read it.
void ExpectShows(const vt::Screen& screen, const TerminalFrame& frame, ColorMode mode, const char* label) {
  for (int row = 0; row < frame.rows; ++row)
    for (int col = 0; col < frame.columns; ++col) {
      const TerminalCell& want = frame.at(col, row);
      if (want.attributes & terminal::kCellContinuation) continue;
      const vt::Cell& got = screen.at(col, row);
      ASSERT_EQ(got.glyph, want.glyph) << label << " at " << col << "," << row;
      ASSERT_EQ(got.attributes, want.attributes) << label << " at " << col << "," << row;
      ASSERT_EQ(got.foreground, Expected(want.foreground, mode)) << label << " at " << col << "," << row;
      ASSERT_EQ(got.background, Expected(want.background, mode)) << label << " at " << col << "," << row;
    }
}

TerminalFrame Sample(int columns, int rows) {
  TerminalFrame frame(columns, rows);
  const std::u32string text = U"File Edit \u2502 caf\u00e9 \u2500\u253c";
  for (size_t i = 0; i < text.size() && int(i) < columns; ++i) frame.at(int(i), 0).glyph = text[i];
  frame.at(0, 1) = {U'O', 0xFFFFFF, 0x000000, terminal::kCellReverse | terminal::kCellBold};
  frame.at(1, 1) = {U'k', 0x808080, 0xDDDDDD, terminal::kCellDim | terminal::kCellUnderline};
  frame.at(3, 2) = {U'\u4e2d', 0x0000FF, 0xFFFFFF, 0};
  frame.at(4, 2) = {0, 0x000000, 0xFFFFFF, terminal::kCellContinuation};
  frame.at(columns - 1, rows - 1) = {U'Z', 0x112233, 0x445566, 0};
  return frame;
}

TEST(TerminalCompositor, FramesReadBackAndOneCellChangesAreSmall) {
  for (ColorMode mode : {ColorMode::kTrueColor, ColorMode::k256}) {
    const char* label = mode == ColorMode::kTrueColor ? "truecolor" : "256";
    const TerminalFrame first = Sample(40, 6);
    vt::Screen screen(40, 6);
    const std::string full = terminal::RenderFrame(TerminalFrame(), first, mode);
    screen.Feed(full);
    ExpectShows(screen, first, mode, label);
    // A pseudo-terminal under load hands the bytes over in any pieces:
    // escape sequences and glyphs split across reads come out the same.
    vt::Screen bytewise(40, 6);
    for (char byte : full) bytewise.Feed(std::string(1, byte));
    ExpectShows(bytewise, first, mode, label);

    EXPECT_EQ(terminal::RenderFrame(first, first, mode), "") << label;

    TerminalFrame second = first;  // a check box toggled
    second.at(20, 3).glyph = U'\u2713';
    const std::string diff = terminal::RenderFrame(first, second, mode);
    EXPECT_LT(diff.size(), 64u) << label;
    screen.Feed(diff);
    ExpectShows(screen, second, mode, label);

    TerminalFrame third = second;  // the wide glyph's right half covered
    third.at(4, 2) = {U'x', 0, 0xFFFFFF, 0};
    third.at(3, 2) = {U'y', 0, 0xFFFFFF, 0};
    screen.Feed(terminal::RenderFrame(second, third, mode));
    ExpectShows(screen, third, mode, label);

    vt::Screen resized(30, 4);  // a new size redraws everything
    const TerminalFrame small = Sample(30, 4);
    resized.Feed(terminal::RenderFrame(first, small, mode));
    ExpectShows(resized, small, mode, label);
  }
}

TEST(TerminalCompositor, PaletteAndColourMode) {
  const struct { UInt32 rgb; int index; } cases[] = {
      {0x000000, 16}, {0xFFFFFF, 231}, {0xFF0000, 196}, {0x0000FF, 21}, {0x808080, 244}, {0x5F87AF, 67},
  };
  for (auto c : cases) EXPECT_EQ(terminal::PaletteIndex(c.rgb), c.index) << std::hex << c.rgb;
  EXPECT_EQ(terminal::ColorModeFromEnvironment("truecolor"), ColorMode::kTrueColor);
  EXPECT_EQ(terminal::ColorModeFromEnvironment("24bit"), ColorMode::kTrueColor);
  EXPECT_EQ(terminal::ColorModeFromEnvironment(""), ColorMode::k256);
  EXPECT_EQ(terminal::ColorModeFromEnvironment(nullptr), ColorMode::k256);
}

class TerminalCompositorScreen : public screentest::ScreenTest {
 protected:
  WindowRef Make(WindowClass windowClass, const Rect& content, const char* title) {
    WindowRef w = nullptr;
    EXPECT_EQ(noErr, CreateNewWindow(windowClass, kWindowNoAttributes, &content, &w));
    Str255 p;
    p[0] = UInt8(std::strlen(title));
    std::memcpy(p + 1, title, p[0]);
    SetWTitle(w, p);
    ShowWindow(w);
    return w;
  }
  static void Write(WindowRef w, SInt16 h, SInt16 v, const char* text) {
    SetPortWindowPort(w);
    MoveTo(h, v);
    Str255 p;
    p[0] = UInt8(std::strlen(text));
    std::memcpy(p + 1, text, p[0]);
    DrawString(p);
  }
  // The glyphs of `count` cells from `col` (a row's text by columns, where
  // frame edges are wider than a byte in UTF-8).
  static std::string Cells(const TerminalFrame& frame, int row, int col, int count) {
    std::string text;
    for (int c = col; c < col + count && c < frame.columns; ++c) {
      const char32_t g = frame.at(c, row).glyph;
      text += g < 0x80 ? char(g) : '?';
    }
    return text;
  }
  static std::string Row(const TerminalFrame& frame, int row) {
    vt::Screen screen(frame.columns, frame.rows);
    screen.Feed(terminal::RenderFrame(TerminalFrame(), frame, ColorMode::kTrueColor));
    return screen.Row(row);
  }
};

TEST_F(TerminalCompositorScreen, WindowsInZOrderAndAnOverlayBehindThem) {
  // Content on the cell grid: the title row above it.
  WindowRef back = Make(kDocumentWindowClass, Rect{64, 80, 192, 400}, "Back");
  Write(back, 8, 12, "under");
  WindowRef front = Make(kDocumentWindowClass, Rect{96, 160, 224, 480}, "Front");
  Write(front, 8, 12, "hello");
  WindowRef overlay = Make(kOverlayWindowClass, Rect{16, 0, 384, 640}, "");
  for (SInt16 v = 12; v < 368; v += 16) Write(overlay, 8, v, "ghost text over every window, blank cells too: ghost text over");

  const TerminalFrame frame = terminal::ComposeScreen(80, 24);
  std::string titles;
  for (int row = 0; row < 6; ++row) titles += Row(frame, row) + "\n";
  EXPECT_NE(titles.find("Back"), std::string::npos) << titles;
  EXPECT_NE(titles.find("Front"), std::string::npos) << titles;
  const std::string row4 = Row(frame, 4);  // the back window's first content row
  EXPECT_EQ(Cells(frame, 4, 11, 5), "under") << row4;
  const std::string row6 = Row(frame, 6);  // the front window's content, and the overlay's
  EXPECT_EQ(Cells(frame, 6, 21, 5), "hello") << row6;
  // Where no window lies the overlay shows dim, but not beside a glyph
  // of a window (its edge at column 9): its letters would join the
  // window's words.
  EXPECT_EQ(Cells(frame, 6, 1, 9), "ghost t ?") << row6;
  EXPECT_TRUE(frame.at(1, 6).attributes & terminal::kCellDim);
  EXPECT_EQ(Cells(frame, 20, 1, 5), "ghost") << Row(frame, 20);
  // Never in a window's cells: its title row, content and edges, blank
  // ones too.
  auto noOverlayIn = [](const TerminalFrame& f, int left, int top, int right, int bottom) {
    std::string found;
    for (int row = top; row <= bottom; ++row)
      for (int col = left; col <= right; ++col)
        if (f.at(col, row).overlay) found += std::to_string(col) + "," + std::to_string(row) + " ";
    return found;
  };
  EXPECT_EQ(noOverlayIn(frame, 9, 3, 50, 12), "") << Row(frame, 8);
  EXPECT_EQ(noOverlayIn(frame, 19, 5, 60, 14), "") << Row(frame, 10);
  // A letter drawn in a window is composed from the change as a whole
  // frame composes it; with the front window hidden, the overlay shows
  // where it was.
  Write(back, 8, 44, "X");  // column 11 of row 6
  const TerminalFrame changed = terminal::ComposeScreen(80, 24);
  EXPECT_EQ(Cells(changed, 6, 9, 11), "? X       ?") << Row(changed, 6);
  EXPECT_EQ(noOverlayIn(changed, 9, 3, 50, 12), "") << Row(changed, 6);
  terminal::ForgetComposedScreen();
  const TerminalFrame whole = terminal::ComposeScreen(80, 24);
  EXPECT_TRUE(changed.cells == whole.cells) << Row(changed, 6) << "\n" << Row(whole, 6);
  HideWindow(front);
  const TerminalFrame uncovered = terminal::ComposeScreen(80, 24);
  EXPECT_EQ(Cells(uncovered, 13, 54, 4), "text") << Row(uncovered, 13);
  EXPECT_TRUE(uncovered.at(54, 13).overlay);
  (void)overlay;
}

TEST_F(TerminalCompositorScreen, TextDrawnGreyedShowsDim) {
  WindowRef w = Make(kDocumentWindowClass, Rect{64, 80, 192, 400}, "Fields");
  Write(w, 8, 12, "plain");
  TextMode(grayishTextOr);
  Write(w, 8, 44, "greyed");
  TextMode(srcOr);
  const TerminalFrame frame = terminal::ComposeScreen(80, 24);
  EXPECT_EQ(Cells(frame, 4, 11, 5), "plain");
  EXPECT_FALSE(frame.at(11, 4).attributes & terminal::kCellDim);
  EXPECT_EQ(Cells(frame, 6, 11, 6), "greyed");
  EXPECT_TRUE(frame.at(11, 6).attributes & terminal::kCellDim);
}

// A titled window has only its title row in the model: the cells around its
// content show its edges, the front one's boxes show as marks, and windows
// in front cover both.
TEST_F(TerminalCompositorScreen, TitledWindowsShowEdgesAndBoxes) {
  WindowRef back = nullptr, front = nullptr;
  const WindowAttributes boxes = kWindowCloseBoxAttribute | kWindowFullZoomAttribute | kWindowResizableAttribute;
  const Rect backContent{48, 16, 112, 160}, frontContent{64, 120, 160, 300};
  ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, boxes, &backContent, &back));
  ShowWindow(back);
  SelectWindow(back);
  struct Expect {
    int col, row;
    char32_t glyph;
  };
  auto check = [](const TerminalFrame& frame, std::initializer_list<Expect> cells, const char* label) {
    for (const Expect& e : cells)
      EXPECT_EQ(frame.at(e.col, e.row).glyph, e.glyph) << label << " at " << e.col << "," << e.row;
  };
  // Content cells 2..19 x 3..6; the title row is row 2.
  TerminalFrame alone = terminal::ComposeScreen(40, 12);
  check(alone,
        {{1, 2, U'\u250C'}, {20, 2, U'\u2510'}, {1, 4, U'\u2502'}, {20, 4, U'\u2502'}, {1, 7, U'\u2514'},
         {20, 7, U'\u2518'}, {10, 7, U'\u2500'}, {3, 2, U'\u00D7'}, {18, 2, U'\u25A1'}, {19, 6, U'\u25E2'}},
        "front and alone");
  EXPECT_EQ(alone.at(1, 4).foreground, 0x000000u);

  ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &frontContent, &front));
  ShowWindow(front);
  SelectWindow(front);
  TerminalFrame both = terminal::ComposeScreen(40, 12);
  // The back window's right edge lies under the front one's content; its
  // boxes are gone with its hilite and its edges are grey.
  check(both, {{20, 5, U' '}, {1, 4, U'\u2502'}, {3, 2, U' '}, {14, 4, U'\u2502'}, {38, 10, U'\u2518'}},
        "behind");
  EXPECT_NE(both.at(1, 4).foreground, 0x000000u);
}

// A line drawn along the content's very edge (a list's frame) leaves the
// window's edges on the content's own colour: the bottom edge is no black
// bar, its lines read.
TEST_F(TerminalCompositorScreen, WindowEdgesTakeTheContentsColourNotItsBorderLine) {
  WindowRef w = nullptr;
  const Rect content{48, 16, 112, 160};  // cells 2..19 x 3..6; the bottom edge is row 7
  ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowCloseBoxAttribute, &content, &w));
  ShowWindow(w);
  SelectWindow(w);
  SetPortWindowPort(w);
  const Rect all{0, 0, 64, 144};
  FrameRect(&all);
  const TerminalFrame frame = terminal::ComposeScreen(40, 12);
  for (const auto& [col, row] : {std::pair<int, int>{10, 7}, {1, 7}, {20, 7}, {1, 4}, {20, 4}}) {
    const TerminalCell& cell = frame.at(col, row);
    EXPECT_EQ(0xFFFFFFu, cell.background) << col << "," << row;
    EXPECT_EQ(0x000000u, cell.foreground) << col << "," << row;
  }
}

// A standard alert's icon shows as its marker in cells of its own: no piece
// of its outline shows as a line beside it.
TEST_F(TerminalCompositorScreen, AlertIconsShowOnlyTheirMarkers) {
  CFStringRef message = CFStringCreateWithCString(nullptr, "The block could not be read.", kCFStringEncodingMacRoman);
  const struct {
    AlertType type;
    char32_t marker;
  } cases[] = {{kAlertStopAlert, U'\u2716'}, {kAlertNoteAlert, U'\u2139'}, {kAlertCautionAlert, U'\u26A0'}};
  for (const auto& c : cases) {
    DialogRef alert = nullptr;
    ASSERT_EQ(noErr, CreateStandardAlert(c.type, message, nullptr, nullptr, &alert));
    ShowWindow(GetDialogWindow(alert));
    DrawDialog(alert);
    const TerminalFrame frame = terminal::ComposeScreen(80, 24);
    int col = -1, row = -1;
    for (int r = 0; r < frame.rows && col < 0; ++r)
      for (int k = 0; k < frame.columns; ++k)
        if (frame.at(k, r).glyph == c.marker) {
          col = k;
          row = r;
          break;
        }
    ASSERT_GE(col, 0) << std::hex << unsigned(c.marker);
    for (int r = row - 1; r <= row + 2; ++r)
      for (int k = col - 1; k <= col + 4; ++k) {
        const char32_t g = frame.at(k, r).glyph;
        EXPECT_FALSE(g >= U'\u2500' && g <= U'\u257F')
            << "a line beside the icon at " << k << "," << r << ": " << Row(frame, r);
      }
    DisposeDialog(alert);
  }
  CFRelease(message);
}

// The canvas may give a symbol two cells that a terminal shows in one: its
// right half is written as a blank, so the text after it stays in place,
// in a full frame and in a difference.
TEST(TerminalCompositor, GlyphsKeepTheirColumnsWhateverTheTerminalWidth) {
  auto lineOf = [](const std::u32string& glyphs) {
    TerminalFrame frame(12, 1);
    for (size_t i = 0; i < glyphs.size(); ++i) {
      if (glyphs[i] == U'+') frame.at(int(i), 0) = {0, 0x000000, 0xFFFFFF, terminal::kCellContinuation};
      else frame.at(int(i), 0).glyph = glyphs[i];
    }
    return frame;
  };
  const TerminalFrame before = lineOf(U"abcdefghijkl");
  const TerminalFrame after = lineOf(U"\u25C0+x\u4e2d+y\u25B6+z");
  for (const TerminalFrame* previous : {static_cast<const TerminalFrame*>(nullptr), &before}) {
    vt::Screen screen(12, 1);
    if (previous) screen.Feed(terminal::RenderFrame(TerminalFrame(), *previous, ColorMode::k256));
    screen.Feed(terminal::RenderFrame(previous ? *previous : TerminalFrame(), after, ColorMode::k256));
    const struct { int col; char32_t glyph; } want[] = {
        {0, U'\u25C0'}, {1, U' '}, {2, U'x'}, {3, U'\u4e2d'}, {5, U'y'}, {6, U'\u25B6'}, {7, U' '}, {8, U'z'}, {9, U' '},
    };
    for (const auto& w : want)
      EXPECT_EQ(screen.at(w.col, 0).glyph, w.glyph) << (previous ? "difference" : "full") << " at " << w.col;
  }
}

// Glyphs set closer than a cell each show in consecutive cells from the
// run's first, cut with '…' in the last cell of the run's extent; runs at
// a cell each, and condensed runs short enough to fit, show whole.
TEST_F(TerminalCompositorScreen, CrowdedRunsAreCutWithAnEllipsis) {
  WindowRef w = Make(kDocumentWindowClass, Rect{64, 0, 192, 320}, "Runs");
  const struct {
    const char* name;
    Style face;
    SInt16 h;
    const char* text;
    const char32_t* shows;  // from the run's first cell
  } cases[] = {
      {"plain", normal, 8, "plain text", U"plain text "},
      {"condensed, cut", condense, 8, "condensed text!", U"condensed tex\u2026 "},  // 15 x 7 px: 14 cells
      {"condensed, fits", condense, 8, "ab", U"ab "},                                // 14 px: two cells
      {"condensed from mid-cell", condense, 12, "0123456789", U"0123456789 "},  // 12..81: ten cells
      {"bold condensed", bold | condense, 8, "abcdefghijklmnopqr", U"abcdefghijklmno\u2026 "},
  };
  SInt16 v = 12;
  for (const auto& c : cases) {
    SetPortWindowPort(w);
    TextFace(c.face);
    Write(w, c.h, v, c.text);
    TextFace(normal);
    const TerminalFrame frame = terminal::ComposeScreen(60, 16);
    const int row = (64 + v) / 16, col = c.h / 8;
    std::u32string shown;
    for (size_t i = 0; c.shows[i]; ++i) shown += frame.at(col + int(i), row).glyph;
    EXPECT_TRUE(shown == c.shows) << c.name << ": " << Row(frame, row);
    if (c.face & bold) { EXPECT_TRUE(frame.at(col + 8, row).attributes & terminal::kCellBold) << c.name; }
    v = SInt16(v + 16);
  }
}

// Changes to compose after, in order: the content along the edges of a
// window off the cells, drawing in covered and uncovered parts, an overlay,
// a move, a change of the front window, crowded runs, a pixel that only a
// diagonal neighbour's sample reads, a wide glyph erased, the pixels a
// window's edges take their colour from where its content is not a whole
// number of cells, then small random drawings in every window.
struct Change {
  const char* what;
  std::function<void()> change;
};

class TerminalCompositorChanges : public TerminalCompositorScreen {
 protected:
  std::vector<Change> Changes() {
    WindowRef back = Make(kDocumentWindowClass, Rect{64, 80, 192, 400}, "Back");
    WindowRef front = Make(kDocumentWindowClass, Rect{96, 160, 224, 480}, "Front");
    WindowRef overlay = Make(kOverlayWindowClass, Rect{96, 0, 128, 320}, "");
    // Its content starts half a cell across and a quarter of a cell down:
    // its cells lie across the screen's, and its edges are read from its
    // outermost pixels, a cell or more from where they show.
    WindowRef offset = Make(kDocumentWindowClass, Rect{276, 508, 340, 620}, "Offset");
    // 97 x 100 pixels: its edges beside and below its last, partial cells
    // take their colour from the cells before those.
    WindowRef odd = Make(kDocumentWindowClass, Rect{256, 16, 356, 113}, "Odd");
    SelectWindow(front);
    auto paint = [](WindowRef w, Rect r) {
      SetPortWindowPort(w);
      Rect bounds;
      GetPortBounds(GetWindowPort(w), &bounds);
      OffsetRect(&r, bounds.left, bounds.top);
      PaintRect(&r);
    };
    std::vector<Change> changes = {
        {"dark along the right edge of a window off the cells", [=] { paint(offset, Rect{0, 106, 64, 112}); }},
        {"dark along its bottom edge", [=] { paint(offset, Rect{58, 0, 64, 112}); }},
        {"dark along its left edge", [=] { paint(offset, Rect{0, 0, 64, 6}); }},
        {"text under the front window", [=] { Write(back, 8, 44, "hidden part and shown part of a line"); }},
        {"text in the front window", [=] { Write(front, 16, 28, "front text"); }},
        {"a line and a box", [=] {
           SetPortWindowPort(back);
           const Rect box{8, 8, 40, 60};
           FrameRect(&box);
           MoveTo(0, 100);
           LineTo(300, 100);
         }},
        {"an erase", [=] {
           SetPortWindowPort(front);
           const Rect r{16, 0, 48, 120};
           EraseRect(&r);
         }},
        {"overlay text", [=] { Write(overlay, 8, 12, "ghost over both"); }},
        {"nothing", [] {}},
        {"a move", [=] { MoveWindow(back, 40, 80, false); }},
        {"a new front window", [=] { SelectWindow(back); }},
        {"text after the move", [=] { Write(back, 8, 76, "moved"); }},
        {"condensed text", [=] {
           SetPortWindowPort(back);
           TextFace(condense);
           Write(back, 8, 92, "condensed and cut at its end");
           TextFace(normal);
         }},
        {"condensed text erased in part", [=] {
           SetPortWindowPort(back);
           const Rect r{80, 40, 96, 64};
           EraseRect(&r);
         }},
        // A line along the top row of cell (2, 7) from its last pixel on:
        // that one pixel counts in its cell as a line running on. A pixel
        // above the line's next one, in the cell up and to the right, makes
        // it no thin line: only the diagonal cell's pixels changed.
        {"a line that runs on into the next cell", [=] {
           SetPortWindowPort(back);
           MoveTo(23, 112);
           LineTo(40, 112);
         }},
        {"a pixel in the diagonal cell", [=] {
           SetPortWindowPort(back);
           const Rect dot{111, 24, 112, 25};
           PaintRect(&dot);
         }},
        {"a wide glyph", [=] {
           SetPortWindowPort(back);
           MoveTo(8, 60);
           const UniChar wide[] = {0x6F22, 'x'};
           DrawUnicodeText(wide, 2, "DrawUnicodeText");
         }},
        {"the wide glyph erased, no pixel changed", [=] {
           SetPortWindowPort(back);
           const Rect r{48, 8, 64, 16};
           EraseRect(&r);
         }},
        // Pixel rows 84 to 92: inside cell row 5, away from its edges.
        {"the pixels the edges of the partial cells read", [=] { paint(odd, Rect{84, 0, 93, 97}); }},
    };
    std::mt19937 rng(5);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    const WindowRef windows[] = {back, front, odd, offset, overlay};
    for (int i = 0; i < 60; ++i) {
      const WindowRef w = windows[pick(0, 4)];
      const int kind = pick(0, 5);
      const SInt16 h = SInt16(pick(-4, 330)), v = SInt16(pick(-4, 130));
      const Rect r{v, h, SInt16(v + pick(1, 20)), SInt16(h + pick(1, 40))};
      const RGBColor color{UInt16(pick(0, 2) * 0x7FFF), UInt16(pick(0, 2) * 0x7FFF), UInt16(pick(0, 2) * 0x7FFF)};
      const char letter = char('a' + pick(0, 25));
      changes.push_back({"a random drawing", [=] {
                           SetPortWindowPort(w);
                           RGBForeColor(&color);
                           switch (kind) {
                             case 0: PaintRect(&r); break;
                             case 1: EraseRect(&r); break;
                             case 2: InvertRect(&r); break;
                             case 3: FrameRect(&r); break;
                             case 4: MoveTo(h, v); LineTo(r.right, r.bottom); break;
                             default: MoveTo(h, v); DrawChar(letter); break;
                           }
                           const RGBColor black{0, 0, 0};
                           RGBForeColor(&black);
                         }});
    }
    return changes;
  }
};

// A frame composed from the cells that changed equals one composed whole.
TEST_F(TerminalCompositorChanges, FramesFromChangesEqualWholeFrames) {
  const std::vector<Change> changes = Changes();
  terminal::ForgetComposedScreen();
  terminal::ComposeScreen(80, 24);
  for (const Change& step : changes) {
    step.change();
    const TerminalFrame changed = terminal::ComposeScreen(80, 24);
    terminal::ForgetComposedScreen();
    const TerminalFrame whole = terminal::ComposeScreen(80, 24);
    for (int row = 0; row < 24; ++row)
      for (int col = 0; col < 80; ++col)
        ASSERT_TRUE(changed.at(col, row) == whole.at(col, row))
            << step.what << " at " << col << "," << row << ": " << Row(changed, row) << " / " << Row(whole, row);
  }
}

// As the front end keeps them: two frames composed into in turn, marks on
// row 0 between, each written as the difference to the one before. The
// terminal ends showing what one frame composed whole shows.
TEST_F(TerminalCompositorChanges, KeptFramesFollowEveryChange) {
  const std::vector<Change> changes = Changes();
  terminal::ForgetComposedScreen();
  TerminalFrame shown, next;
  vt::Screen terminal(80, 24);
  int turn = 0;
  auto redraw = [&] {
    terminal::ComposeScreen(80, 24, &next);
    // Each of the two frames has the spinner in some turns, not in others.
    terminal::MarkSpinner(turn / 2 % 2 == 0 ? turn : -1, &next);
    ++turn;
    terminal.Feed(terminal::RenderFrame(shown, next, ColorMode::kTrueColor));
    std::swap(shown, next);
  };
  redraw();
  for (const Change& step : changes) {
    step.change();
    redraw();
    redraw();  // nothing changed: only the spinner's cell
  }
  const TerminalFrame kept = shown;
  terminal::ForgetComposedScreen();
  TerminalFrame whole = terminal::ComposeScreen(80, 24);
  terminal::MarkSpinner((turn - 1) / 2 % 2 == 0 ? turn - 1 : -1, &whole);
  for (int row = 0; row < 24; ++row) {
    EXPECT_EQ(terminal.Row(row), Row(whole, row)) << "row " << row;
    for (int col = 0; col < 80; ++col)
      ASSERT_TRUE(kept.at(col, row) == whole.at(col, row)) << col << "," << row << ": " << Row(kept, row);
  }
}

// A control character in a cell (a pasted ESC) is written as its picture,
// never as the byte itself.
TEST(TerminalCompositor, ControlCharactersShowAsPictures) {
  TerminalFrame frame(4, 1);
  frame.at(0, 0).glyph = 0x1B;
  frame.at(1, 0).glyph = 0x7F;
  frame.at(2, 0).glyph = 0x07;
  const std::string bytes = terminal::RenderFrame(TerminalFrame(), frame, ColorMode::kTrueColor);
  EXPECT_EQ(bytes.find('\a'), std::string::npos);
  vt::Screen screen(4, 1);
  screen.Feed(bytes);
  EXPECT_EQ(screen.at(0, 0).glyph, U'\u241B');
  EXPECT_EQ(screen.at(1, 0).glyph, U'\u2421');
  EXPECT_EQ(screen.at(2, 0).glyph, U'\u2407');
}

TEST(TerminalCompositor, HeldModifiersShowAtTheEndOfTheMenuBar) {
  const struct { UInt16 held; std::u32string signs; } cases[] = {
      {0, U""}, {optionKey, U"\u2325"}, {shiftKey | cmdKey, U"\u21E7\u2318"},
      {optionKey | shiftKey | cmdKey, U"\u2325\u21E7\u2318"},
  };
  for (const auto& c : cases) {
    TerminalFrame frame(20, 2);
    terminal::MarkHeldModifiers(c.held, &frame);
    std::u32string shown;
    for (int col = 0; col < 20; ++col)
      if (frame.at(col, 0).glyph != U' ') shown += frame.at(col, 0).glyph;
    EXPECT_EQ(shown, c.signs) << c.held;
    if (!c.signs.empty()) {
      EXPECT_EQ(frame.at(18, 0).glyph, c.signs.back());  // one cell in from the edge
      EXPECT_TRUE(frame.at(18, 0).attributes & terminal::kCellReverse);
    }
  }
  TerminalFrame tiny(2, 1);  // no room: cut, never outside the frame
  terminal::MarkHeldModifiers(optionKey | shiftKey | cmdKey, &tiny);
  EXPECT_EQ(tiny.at(0, 0).glyph, U'\u2318');
}

// The busy cursor turns in the bar's last cell, beside the held modifiers.
TEST(TerminalCompositor, SpinnerTurnsInTheLastCellOfTheMenuBar) {
  std::u32string turns;
  for (int frame : {0, 1, 2, 3, 4}) {
    TerminalFrame shown(20, 2);
    terminal::MarkHeldModifiers(optionKey, &shown);
    terminal::MarkSpinner(frame, &shown);
    turns += shown.at(19, 0).glyph;
    EXPECT_EQ(shown.at(18, 0).glyph, U'\u2325');
  }
  EXPECT_EQ(turns, U"\u25D0\u25D3\u25D1\u25D2\u25D0");
  TerminalFrame idle(20, 2), empty;
  terminal::MarkSpinner(-1, &idle);
  terminal::MarkSpinner(0, &empty);  // no cells: nothing written
  EXPECT_EQ(idle.at(19, 0).glyph, U' ');
}

TEST(TerminalCompositor, WritesToATerminalThatWentAway) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  EXPECT_TRUE(terminal::WriteFrameBytes(slave, "\x1b[1;1Hhi"));
  close(master);
  EXPECT_FALSE(terminal::WriteFrameBytes(slave, std::string(100000, 'x')));
  close(slave);
}

}  // namespace

namespace {

class TerminalCompositorLabels : public TerminalCompositorScreen {};

// A control's frame crosses its title's row: the row reads as the title,
// with no strokes of the frame beside it; lines away from any text keep
// showing as lines.
TEST_F(TerminalCompositorLabels, ControlTitlesReadWithoutStrokesOfTheirFrames) {
  WindowRef w = Make(kDocumentWindowClass, Rect{64, 0, 256, 320}, "Controls");
  SetPortWindowPort(w);
  auto make = [&](const char* title, Rect r, SInt16 value, SInt16 proc) {
    Str255 t;
    t[0] = UInt8(std::strlen(title));
    std::memcpy(t + 1, title, t[0]);
    return NewControl(w, &r, t, true, value, 0, 1, proc, 0);
  };
  make("Press", Rect{16, 16, 32, 96}, 0, pushButProc);   // one row
  make("Check me", Rect{48, 16, 64, 160}, 1, checkBoxProc);
  make("One", Rect{80, 16, 96, 120}, 0, radioButProc);
  make("OK", Rect{112, 16, 132, 80}, 0, pushButProc);    // 20 px: the title's row and one below
  make("", Rect{144, 16, 160, 240}, 0, scrollBarProc);
  DrawControls(w);
  MoveTo(16, 168);
  LineTo(100, 168);
  const TerminalFrame frame = terminal::ComposeScreen(60, 20);
  const struct {
    int row;
    int col;
    const char32_t* shows;
  } cases[] = {
      {5, 2, U" Press     "},  // cells 2-11: the button, its title from cell 3
      {7, 2, U"\u2612 Check me "},
      {9, 2, U"\u25CB One "},
      {11, 2, U" OK     "},
      {13, 26, U"\u2500\u2500\u25B6"},  // a track runs into its arrow: no label
      {14, 3, U"\u2500\u2500\u2500\u2500"},  // a line alone
  };
  for (const auto& c : cases) {
    std::u32string shown;
    for (size_t i = 0; c.shows[i]; ++i) shown += frame.at(c.col + int(i), c.row).glyph;
    EXPECT_TRUE(shown == c.shows) << "row " << c.row << ": " << Row(frame, c.row);
  }
}

}  // namespace

namespace {

// Bands two or three pixels thick show as heavy box-drawing lines: the
// default button's ring around it and a focus ring in its colour, plainly
// apart from the light lines of frames.
TEST_F(TerminalCompositorLabels, RingsShowAsHeavyLines) {
  WindowRef w = Make(kDocumentWindowClass, Rect{64, 0, 256, 320}, "Rings");
  SetPortWindowPort(w);
  Str255 t = {2, 'O', 'K'};
  Rect r{32, 32, 48, 112};
  ControlRef c = NewControl(w, &r, t, true, 0, 0, 1, pushButProc, 0);
  Boolean yes = true;
  SetControlData(c, 0, kControlPushButtonDefaultTag, sizeof yes, &yes);
  DrawControls(w);
  const Rect field{96, 32, 112, 160};  // row 6 of the window, cells 4-19
  DrawThemeEditTextFrame(&field, kThemeStateActive);
  DrawThemeFocusRect(&field, true);
  const TerminalFrame frame = terminal::ComposeScreen(40, 14);
  const struct {
    int col, row;
    char32_t glyph;
  } cells[] = {
      {5, 5, U'\u2501'}, {12, 5, U'\u2501'}, {3, 6, U'\u2503'}, {14, 6, U'\u2503'}, {8, 7, U'\u2501'},  // the button
      {8, 9, U'\u2501'}, {3, 10, U'\u2503'}, {20, 10, U'\u2503'}, {8, 11, U'\u2501'},  // the field
  };
  for (const auto& e : cells)
    EXPECT_EQ(frame.at(e.col, e.row).glyph, e.glyph) << e.col << "," << e.row << ": " << Row(frame, e.row);
  EXPECT_NE(frame.at(3, 10).foreground, frame.at(14, 6).foreground) << "the focus ring in its own colour";
}

}  // namespace

namespace {

// A scroll bar along the window's bottom edge: its arrows show as glyphs,
// and the window's edges beside its ends stand on the arrow buttons' grey
// (a dark mark in a button's middle would blacken them).
TEST_F(TerminalCompositorLabels, ScrollBarEndsShowTheirArrows) {
  WindowRef w = Make(kDocumentWindowClass, Rect{64, 8, 192, 328}, "Bar");  // cells 1-40, rows 4-11
  SetPortWindowPort(w);
  Str255 none = {0};
  Rect r{112, 0, 128, 304};  // the content's last row, cells 1-38
  ControlRef bar = NewControl(w, &r, none, true, 0, 0, 10, scrollBarProc, 0);
  ASSERT_NE(bar, nullptr);
  DrawControls(w);
  const TerminalFrame frame = terminal::ComposeScreen(60, 16);
  EXPECT_EQ(frame.at(1, 11).glyph, U'\u25C0') << Row(frame, 11);
  EXPECT_EQ(frame.at(37, 11).glyph, U'\u25B6') << Row(frame, 11);
  const UInt32 button = frame.at(2, 11).background;
  const struct {
    int col, row;
  } edges[] = {{0, 11}, {0, 12}, {1, 12}, {37, 12}, {38, 12}};
  for (const auto& e : edges)
    EXPECT_EQ(frame.at(e.col, e.row).background, button) << e.col << "," << e.row << ": " << Row(frame, e.row);
}

}  // namespace
