// The gallery as a person sees it: its output in a pseudo-terminal fed into
// a real terminal emulator (libvterm), each step of a keyboard-only walk
// through it checked on the cells shown: every glyph readable (never in
// its own background's colour), the highlighted menu item reading its own
// text, the terminal cursor on the insertion point of the focused field.
#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/ui/terminal/tests/PtyProgram.h"
#include "platform/ui/terminal/tests/VtermScreen.h"

namespace {

constexpr int kColumns = 120, kRows = 40;

// Keys as a terminal sends them.
const std::string kF10 = "\x1b[21~", kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C", kLeft = "\x1b[D";
const std::string kHome = "\x1b[H", kEnd = "\x1bOF", kShiftLeft = "\x1b[1;2D", kShiftHome = "\x1b[1;2H";
const std::string kDelete = "\x1b[3~", kPageDown = "\x1b[6~", kShiftTab = "\x1b[Z";

class Walk {
 public:
  explicit Walk(int columns = kColumns, int rows = kRows) : fPty(UIGALLERY, columns, rows), fScreen(columns, rows) {
    fPty.tap = [this](const std::string& bytes) { fScreen.Feed(bytes); };
  }
  bool started() const { return fPty.pid > 0; }
  const vterm_test::Screen& screen() const { return fScreen; }

  // Sends the keys, then reads until the screen shows what `done` wants and
  // the program has written nothing for a moment (the frame is whole).
  bool Step(const std::string& keys, const std::function<bool(const vterm_test::Screen&)>& done) {
    if (!keys.empty()) fPty.Send(keys);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
      if (!fPty.ReadUntil([&] { return done(fScreen); })) return false;
      if (Quiet()) {
        if (done(fScreen)) return true;
      }
    }
    return false;
  }
  bool Shows(const std::string& utf8) const { return fScreen.Text().find(utf8) != std::string::npos; }
  void Resize(int columns, int rows) {
    fScreen.Resize(columns, rows);
    fPty.Resize(columns, rows);
  }
  // Opens a page of the Pages menu by its title, stepping down to it.
  bool OpenPage(const std::u32string& title) {
    if (!Step(kF10 + kRight, [&](const vterm_test::Screen& s) { return s.RowOf(U"\u2502 " + title + U" ") > 0; }))
      return false;
    const int first = fScreen.RowOf(U"\u2502 Controls "), at = fScreen.RowOf(U"\u2502 " + title + U" ");
    const int frame = fScreen.ColumnOf(first, U"\u2502 Controls ");
    std::string keys = kDown;
    for (int row = first + 1; row <= at; ++row)
      if (fScreen.At(frame + 2, row).glyph != U'\u2500') keys += kDown;  // separators are stepped over
    return Step(keys + "\r", [&](const vterm_test::Screen& s) { return s.RowOf(U"\u2502 Controls ") < 0; });
  }

 private:
  // Nothing more to read for 150 ms.
  bool Quiet() {
    const std::string before = fPty.output;
    struct pollfd p = {fPty.master, POLLIN, 0};
    if (poll(&p, 1, 150) > 0) {
      fPty.ReadUntil([&] { return fPty.output.size() != before.size(); });
      return false;
    }
    return true;
  }

  ptytest::PtyProgram fPty;
  vterm_test::Screen fScreen;
};

// A private platform root for the gallery started while it is in force
// (HALVIK_ROOT); removed with what the gallery left there, whatever the
// test's outcome.
class PrivateRoot {
 public:
  PrivateRoot() {
    if (mkdtemp(fPath) != nullptr) {
      fMade = true;
      setenv("HALVIK_ROOT", fPath, 1);
    }
  }
  ~PrivateRoot() {
    Leave();
    std::error_code ignored;
    if (fMade) std::filesystem::remove_all(fPath, ignored);
  }
  PrivateRoot(const PrivateRoot&) = delete;
  PrivateRoot& operator=(const PrivateRoot&) = delete;
  bool made() const { return fMade; }
  // Programs started from now on use the host's root again.
  void Leave() { unsetenv("HALVIK_ROOT"); }

 private:
  char fPath[32] = "/tmp/gallery-root-XXXXXX";
  bool fMade = false;
};

// Every cell with a glyph in a colour other than its background's.
#define EXPECT_READABLE(walk, what) \
  EXPECT_EQ((walk).screen().Unreadable(), "") << (what) << "\n" << (walk).screen().Text()

// The cursor shown on a cell.
::testing::AssertionResult CursorAt(const vterm_test::Screen& s, int col, int row) {
  int c = -1, r = -1;
  s.Cursor(&c, &r);
  if (s.cursorVisible() && c == col && r == row) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cursor " << (s.cursorVisible() ? "shown" : "hidden") << " at " << c << ","
                                       << r << ", wanted " << col << "," << row << "\n"
                                       << s.Text();
}

// F10 lights the first item of the first menu; Right and Down go to the
// Pages menu's first item; each highlight reads its own text, and Return
// on F10's first item chooses it (File > Close closes the front page).
// In 256 colours and in truecolor.
class GalleryScreenColours : public ::testing::TestWithParam<const char*> {};

TEST_P(GalleryScreenColours, MenuHighlightsReadTheirText) {
  if (*GetParam()) setenv("COLORTERM", GetParam(), 1);
  else unsetenv("COLORTERM");
  Walk walk;
  unsetenv("COLORTERM");
  ASSERT_TRUE(walk.started());
  ASSERT_TRUE(walk.Step("", [](const vterm_test::Screen& s) { return s.RowOf(U"not checked") > 0; }))
      << walk.screen().Text();
  EXPECT_READABLE(walk, "the first page");
  const struct {
    std::string keys;
    const char* title;  // lit on the menu bar
    const char* item;   // lit in the open menu
  } steps[] = {{kF10, "File", "Close"}, {kRight + kDown, "Pages", "Controls"}, {kDown, "Pages", "Text fields"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.item);
    auto lit = [&](const vterm_test::Screen& s) {
      const int row = s.RowOf(U"\u2502 " + std::u32string(step.item, step.item + std::strlen(step.item)));
      return row > 0 && s.ReverseText(row).find(step.item) != std::string::npos &&
             s.ReverseText(0).find(step.title) != std::string::npos;
    };
    ASSERT_TRUE(walk.Step(step.keys, lit)) << walk.screen().Text();
    EXPECT_READABLE(walk, step.item);
    EXPECT_FALSE(walk.screen().cursorVisible()) << "no text has the keyboard in a menu";
  }
  ASSERT_TRUE(walk.Step("\x1b", [](const vterm_test::Screen& s) { return s.RowOf(U"\u2502 Text fields") < 0; }));
  ASSERT_TRUE(walk.Step(kF10, [](const vterm_test::Screen& s) { return s.ReverseText(s.RowOf(U"Close")).find("Close") == 0; }));
  ASSERT_TRUE(walk.Step("\r", [](const vterm_test::Screen& s) { return s.RowOf(U"not checked") < 0; }))
      << walk.screen().Text();
  EXPECT_READABLE(walk, "the page closed");
}

INSTANTIATE_TEST_SUITE_P(Modes, GalleryScreenColours, ::testing::Values("", "truecolor"));

// The text field's editing keys, the shown cursor standing on the
// insertion point after each, and no control character reaching the text.
TEST(GalleryScreen, TextFieldKeysAndTheCursor) {
  Walk walk;
  ASSERT_TRUE(walk.started());
  ASSERT_TRUE(walk.Step("", [](const vterm_test::Screen& s) { return s.RowOf(U"not checked") > 0; }));
  ASSERT_TRUE(walk.OpenPage(U"Text fields")) << walk.screen().Text();
  ASSERT_TRUE(walk.Step("", [](const vterm_test::Screen& s) { return s.RowOf(U"Type or paste here") > 0; }));
  const int row = walk.screen().RowOf(U"Type or paste here");
  const int left = walk.screen().ColumnOf(row, U"Type or paste here");
  EXPECT_TRUE(CursorAt(walk.screen(), left + 18, row)) << "at the end of the text";
  const struct {
    std::string keys;
    const char32_t* text;  // the field's, from its left edge
    int caret;             // the insertion point, in characters
  } steps[] = {
      {kEnd + kShiftHome + "abc", U"abc ", 3},     // Shift-Home selects the line; typing replaces it
      {kHome + "X", U"Xabc ", 1},                  // Home, then X: "Xabc"
      {kEnd + "Y", U"XabcY ", 5},                  // End, then Y: "XabcY"
      {kShiftLeft + kShiftLeft + "Z", U"XabZ ", 4},  // two characters selected, replaced
      {"\x1bOH" + kDelete, U"abZ ", 0},            // forward Delete at the start
      {"\x05", U"abZ ", 3},                        // Ctrl-E: the end
      {"\x01", U"abZ ", 0},                        // Ctrl-A: the start
      {"\x1b[1~\x1b[4~", U"abZ ", 3},              // Home and End as tmux sends them
      {"\x03\x7f", U"ab ", 2},                     // Ctrl-C cancels nothing here and types nothing
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::PrintToString(step.keys));
    const std::u32string want = std::u32string(U"\u2502") + step.text;
    ASSERT_TRUE(walk.Step(step.keys, [&](const vterm_test::Screen& s) {
      int c = -1, r = -1;
      s.Cursor(&c, &r);
      return s.ColumnOf(row, want) == left - 1 && c == left + step.caret;
    })) << walk.screen().Text();
    EXPECT_TRUE(CursorAt(walk.screen(), left + step.caret, row));
    EXPECT_READABLE(walk, "the field");
  }
  // A character the field's Mac Roman cannot hold, and a Command key no
  // menu item takes: each beeps once and inserts nothing.
  for (const std::string& keys : {std::string("\xE6\x97\xA5"), std::string("\x1b" "a")}) {
    SCOPED_TRACE(testing::PrintToString(keys));
    const int bells = walk.screen().bells();
    ASSERT_TRUE(walk.Step(keys, [&](const vterm_test::Screen& s) { return s.bells() > bells; })) << walk.screen().Text();
    EXPECT_EQ(walk.screen().bells(), bells + 1);
    EXPECT_EQ(walk.screen().ColumnOf(row, U"\u2502ab "), left - 1) << walk.screen().Text();
    EXPECT_TRUE(CursorAt(walk.screen(), left + 2, row));
  }
  // A menu takes the keyboard: the cursor hides, and shows again after.
  ASSERT_TRUE(walk.Step(kF10, [](const vterm_test::Screen& s) { return !s.cursorVisible(); }));
  ASSERT_TRUE(walk.Step("\x1b", [](const vterm_test::Screen& s) { return s.cursorVisible(); }));
  EXPECT_TRUE(CursorAt(walk.screen(), left + 2, row));
}

// Every control of the Controls page by keyboard alone, the toolkit dialog
// cancelled by Ctrl-C, the list by arrows, pages and the wheel.
TEST(GalleryScreen, ControlsDialogAndListByKeyboard) {
  Walk walk;
  ASSERT_TRUE(walk.started());
  ASSERT_TRUE(walk.Step("", [](const vterm_test::Screen& s) { return s.RowOf(U"not checked") > 0; }));
  const struct {
    std::string keys;
    const char* shows;
  } steps[] = {
      {"\t ", "pressed 1"},          // Tab to the button, Space pushes it
      {"\t ", " checked "},          // Tab to the check box, Space ticks it
      {"\t" + kDown, "\u25C9 Two"},  // Tab to the radio group, Down chooses the next button
      {"\t" + kRight, "value 31"},   // Tab to the scroll bar, Right steps it
      {kShiftTab + kShiftTab + kShiftTab + " ", "pressed 2"},  // Shift-Tab back to the button
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.shows);
    ASSERT_TRUE(walk.Step(step.keys, [&](const vterm_test::Screen& s) {
      return s.Text().find(step.shows) != std::string::npos;
    })) << walk.screen().Text();
    EXPECT_READABLE(walk, step.shows);
  }

  ASSERT_TRUE(walk.OpenPage(U"Toolkit dialog")) << walk.screen().Text();
  ASSERT_TRUE(walk.Step("", [](const vterm_test::Screen& s) { return s.RowOf(U"Number (0-9999):") > 0; }));
  EXPECT_READABLE(walk, "the toolkit dialog");
  ASSERT_TRUE(walk.Step("\t\t", [](const vterm_test::Screen& s) { return s.RowOf(U"Number (0-9999):") > 0; }));
  ASSERT_TRUE(walk.Step("\x03", [](const vterm_test::Screen& s) { return s.RowOf(U"Number (0-9999):") < 0; }))
      << "Ctrl-C cancels the dialog\n"
      << walk.screen().Text();

  ASSERT_TRUE(walk.OpenPage(U"List")) << walk.screen().Text();
  ASSERT_TRUE(walk.Step("", [](const vterm_test::Screen& s) { return s.RowOf(U"Row 1 ") > 0; }));
  const int top = walk.screen().RowOf(U"Row 1 ");
  const int left = walk.screen().ColumnOf(top, U"Row 1 ");
  auto selected = [&](const vterm_test::Screen& s, int row) {
    return s.At(left, row).background != s.At(left, row + 1).background &&
           s.At(left, row).background != s.At(left, row - 1).background;
  };
  ASSERT_TRUE(walk.Step(kDown, [&](const vterm_test::Screen& s) { return selected(s, top); }))
      << "Down with nothing selected selects the first row\n"
      << walk.screen().Text();
  EXPECT_READABLE(walk, "a selected row");
  // One colour pair across the selected row.
  for (int col = left; col < left + 20; ++col) {
    EXPECT_EQ(walk.screen().At(col, top).background, walk.screen().At(left, top).background) << col;
  }
  ASSERT_TRUE(walk.Step(kDown, [&](const vterm_test::Screen& s) { return selected(s, top + 1) && !selected(s, top); }));
  ASSERT_TRUE(walk.Step(kPageDown, [&](const vterm_test::Screen& s) { return s.ColumnOf(top, U"Row 1 ") < 0; }))
      << "Page Down scrolls\n"
      << walk.screen().Text();
  ASSERT_TRUE(walk.Step("\x1b[H", [&](const vterm_test::Screen& s) { return s.ColumnOf(top, U"Row 1 ") == left; }))
      << "Home scrolls to the top\n"
      << walk.screen().Text();
  // The wheel over the list: down three rows a step, and back.
  const std::string at = std::to_string(left + 3) + ";" + std::to_string(top + 3) + "M";
  ASSERT_TRUE(walk.Step("\x1b[<65;" + at, [&](const vterm_test::Screen& s) { return s.ColumnOf(top, U"Row 4 ") == left; }))
      << walk.screen().Text();
  ASSERT_TRUE(walk.Step("\x1b[<64;" + at, [&](const vterm_test::Screen& s) { return s.ColumnOf(top, U"Row 1 ") == left; }))
      << walk.screen().Text();
  EXPECT_READABLE(walk, "the list scrolled");
}

// An alert's icon is its marker, readable, with no box-drawing fragments
// where its outline lies or beside it; Return dismisses it.
TEST(GalleryScreen, AlertIconIsAMarker) {
  Walk walk;
  ASSERT_TRUE(walk.started());
  ASSERT_TRUE(walk.Step("", [](const vterm_test::Screen& s) { return s.RowOf(U"not checked") > 0; }));
  ASSERT_TRUE(walk.OpenPage(U"Alert: read error")) << walk.screen().Text();
  ASSERT_TRUE(walk.Step("", [](const vterm_test::Screen& s) { return s.RowOf(U"could not be read") > 0; }));
  const vterm_test::Screen& s = walk.screen();
  const int row = s.RowOf(U"could not be read");
  const int marker = s.ColumnOf(row, U"\u2716");
  ASSERT_GT(marker, 0) << "the stop marker beside the message\n" << s.Text();
  for (int r = row; r <= row + 1; ++r)
    for (int c = marker; c < marker + 4; ++c) {
      const char32_t g = s.At(c, r).glyph;
      EXPECT_TRUE(g == U' ' || g == U'\u2716') << c << "," << r << "\n" << s.Text();
    }
  for (int r = row - 1; r <= row + 2; ++r)
    for (int c = marker - 1; c <= marker + 4; ++c) {
      const char32_t g = s.At(c, r).glyph;
      EXPECT_FALSE(g >= U'\u2500' && g <= U'\u257F') << "a line beside the icon at " << c << "," << r << "\n" << s.Text();
    }
  EXPECT_READABLE(walk, "the alert");
  ASSERT_TRUE(walk.Step("\r", [](const vterm_test::Screen& s) { return s.RowOf(U"could not be read") < 0; }));
}

// A screen too small, then the size again: the windows are back where
// they were, every frame on the screen.
TEST(GalleryScreen, WindowsComeBackAfterASmallScreen) {
  Walk walk;
  ASSERT_TRUE(walk.started());
  ASSERT_TRUE(walk.Step("", [](const vterm_test::Screen& s) { return s.RowOf(U"not checked") > 0; }));
  ASSERT_TRUE(walk.OpenPage(U"Text fields")) << walk.screen().Text();
  ASSERT_TRUE(walk.Step("", [](const vterm_test::Screen& s) { return s.RowOf(U"Type or paste here") > 0; }));
  const std::string before = walk.screen().Text();
  for (const auto& small : {std::pair<int, int>{30, 10}, {40, 12}}) {
    SCOPED_TRACE(std::to_string(small.first) + "x" + std::to_string(small.second));
    walk.Resize(small.first, small.second);
    if (small.first == 30) {
      ASSERT_TRUE(walk.Step("", [](const vterm_test::Screen& s) { return s.RowOf(U"The terminal is too small.") >= 0; }))
          << walk.screen().Text();
    } else {
      // The front window's title row on the screen from its left corner and
      // close box (it is wider than the screen).
      ASSERT_TRUE(walk.Step("", [](const vterm_test::Screen& s) {
        const int row = s.RowOf(U"Text fields");
        return row > 0 && s.ColumnOf(row, U"\u250C \u00D7") >= 0;
      })) << walk.screen().Text();
      EXPECT_READABLE(walk, "the small screen");
    }
    walk.Resize(kColumns, kRows);
    EXPECT_TRUE(walk.Step("", [&](const vterm_test::Screen& s) { return s.Text() == before; }))
        << "before:\n" << before << "after:\n" << walk.screen().Text();
  }
}

// Under a private platform root the Open dialog lists that root's one
// volume, none of the host's.
TEST(GalleryScreen, OpenDialogListsOnlyThePlatformRoot) {
  PrivateRoot root;
  ASSERT_TRUE(root.made());
  Walk walk;
  root.Leave();
  ASSERT_TRUE(walk.started());
  ASSERT_TRUE(walk.Step("", [](const vterm_test::Screen& s) { return s.RowOf(U"not checked") > 0; }));
  ASSERT_TRUE(walk.OpenPage(U"File dialogs")) << walk.screen().Text();
  ASSERT_TRUE(walk.Step("o", [](const vterm_test::Screen& s) { return s.RowOf(U"Volumes") > 0; }));
  const vterm_test::Screen& s = walk.screen();
  const int heading = s.RowOf(U"Volumes");
  const int left = s.ColumnOf(heading + 1, U"\u250C\u2500") + 1;
  ASSERT_GT(left, 0) << s.Text();
  int names = 0;
  for (int row = heading + 2; row < s.rows() && s.At(left - 1, row).glyph == U'\u2502'; ++row)
    if (s.At(left, row).glyph != U' ') ++names;
  EXPECT_EQ(names, 1) << s.Text();
  EXPECT_READABLE(walk, "the Open dialog");
  // Its buttons framed once: the titles with no corner beside them.
  const int buttons = s.RowOf(U"Cancel");
  ASSERT_GT(buttons, 0);
  EXPECT_EQ(s.Row(buttons).find("\u250C"), std::string::npos) << s.Text();
  EXPECT_EQ(s.Row(buttons).find("\u2510"), std::string::npos) << s.Text();
  EXPECT_GT(s.ColumnOf(buttons, U"\u2503   Open   \u2503"), 0) << "the default button ringed\n" << s.Text();
  // Its row selected by Down: the name readable in the highlight.
  const int volume = heading + 2;
  const uint32_t plain = s.At(left, volume).background;
  ASSERT_TRUE(walk.Step(kDown, [&](const vterm_test::Screen& s) { return s.At(left, volume).background != plain; }))
      << s.Text();
  EXPECT_READABLE(walk, "the selected volume");
  ASSERT_TRUE(walk.Step("\x1b", [](const vterm_test::Screen& s) { return s.RowOf(U"Answer: cancelled") > 0; }));
}

// Golden screens, text and colour pairs as the terminal shows them: the
// open menu with its highlight, a list's selected row, an alert with its
// icon and the Open dialog. HALVIK_UPDATE_GOLDEN=1 writes them anew.
void ExpectGolden(const std::string& shown, const std::string& name) {
  const std::string path = std::string(GALLERY_GOLDEN_DIR) + "/" + name + ".screen";
  if (getenv("HALVIK_UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << shown;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path << " is missing (HALVIK_UPDATE_GOLDEN=1 writes it)";
  const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(shown, golden) << name;
}

TEST(GalleryScreen, GoldenScreens) {
  PrivateRoot root;
  ASSERT_TRUE(root.made());
  unsetenv("COLORTERM");  // the 256-colour palette
  Walk walk;
  root.Leave();
  ASSERT_TRUE(walk.started());
  ASSERT_TRUE(walk.Step("", [](const vterm_test::Screen& s) { return s.RowOf(U"not checked") > 0; }));

  ASSERT_TRUE(walk.Step(kF10, [](const vterm_test::Screen& s) { return s.ReverseText(s.RowOf(U"Close")).find("Close") == 0; }));
  ExpectGolden(walk.screen().Golden(), "menu-highlight");
  ASSERT_TRUE(walk.Step("\x1b", [](const vterm_test::Screen& s) { return s.RowOf(U"\u2502 Close") < 0; }));

  ASSERT_TRUE(walk.OpenPage(U"List")) << walk.screen().Text();
  ASSERT_TRUE(walk.Step("", [](const vterm_test::Screen& s) { return s.RowOf(U"Row 1 ") > 0; }));
  const int top = walk.screen().RowOf(U"Row 1 ");
  const int left = walk.screen().ColumnOf(top, U"Row 1 ");
  const uint32_t plain = walk.screen().At(left, top).background;
  ASSERT_TRUE(walk.Step(kDown, [&](const vterm_test::Screen& s) { return s.At(left, top).background != plain; }));
  ExpectGolden(walk.screen().Golden(), "list-selection");

  ASSERT_TRUE(walk.OpenPage(U"Alert: read error")) << walk.screen().Text();
  ASSERT_TRUE(walk.Step("", [](const vterm_test::Screen& s) { return s.RowOf(U"could not be read") > 0; }));
  ExpectGolden(walk.screen().Golden(), "alert-icon");
  ASSERT_TRUE(walk.Step("\r", [](const vterm_test::Screen& s) { return s.RowOf(U"could not be read") < 0; }));

  ASSERT_TRUE(walk.OpenPage(U"File dialogs")) << walk.screen().Text();
  // Taken once the list's row is drawn, not at its heading.
  ASSERT_TRUE(walk.Step("o", [](const vterm_test::Screen& s) {
    const int heading = s.RowOf(U"Volumes");
    const int from = heading > 0 ? s.ColumnOf(heading + 1, U"\u250C\u2500") + 1 : 0;
    return from > 0 && s.At(from, heading + 2).glyph != U' ';
  }));
  {
    // The root's one volume is named after the host's disk: masked.
    const vterm_test::Screen& s = walk.screen();
    const int heading = s.RowOf(U"Volumes");
    const int from = s.ColumnOf(heading + 1, U"\u250C\u2500") + 1;
    int to = from;
    while (to < s.columns() && s.At(to, heading + 1).glyph == U'\u2500') ++to;
    ASSERT_GT(from, 0) << s.Text();
    ExpectGolden(s.Golden(heading + 2, from, to), "open-dialog");
  }
  ASSERT_TRUE(walk.Step("\x1b", [](const vterm_test::Screen& s) { return s.RowOf(U"Answer: cancelled") > 0; }));
}

}  // namespace
