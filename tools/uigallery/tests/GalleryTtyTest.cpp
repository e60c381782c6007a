// The gallery in a pseudo-terminal: its menu bar and first page, a click
// on a check box, F10 to another page, typing into a text field, and the
// terminal given back after Alt-Q.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/ui/terminal/TerminalControl.h"
#include "platform/ui/terminal/tests/PtyProgram.h"

namespace {

std::string Shown(const ptytest::PtyProgram& gallery, int rows) {
  std::string s;
  for (int row = 0; row < rows; ++row) s += gallery.screen.Row(row) + "\n";
  return s;
}

// Above the hint line on the last row, which names keys.
bool Anywhere(const ptytest::PtyProgram& gallery, int rows, const std::string& text) {
  return Shown(gallery, rows - 1).find(text) != std::string::npos;
}

// Opens the Pages menu by F10 and Right, walks down to the item titled
// `title` as the menu shows it, and chooses it by Return: the menu's rows
// are found on the screen, so new pages do not move the test.
bool OpenPage(ptytest::PtyProgram& gallery, const std::string& title) {
  gallery.Send("\x1b[21~\x1b[C");
  int first = -1, at = -1;
  const bool shown = gallery.ReadUntil([&] {
    first = at = -1;
    for (int row = 1; row < 30; ++row) {
      const std::string line = gallery.screen.Row(row);
      if (first < 0 && line.find("\xE2\x94\x82 Controls ") != std::string::npos) first = row;
      if (at < 0 && line.find("\xE2\x94\x82 " + title + " ") != std::string::npos) at = row;
    }
    return first >= 0 && at >= first;
  });
  if (!shown) return false;
  // The first Down lights the first item; separators (a row of edge) are
  // stepped over.
  std::string keys = "\x1b[B";
  int frame = 0;  // the menu's left edge
  while (frame < 100 && !(gallery.screen.at(frame, first).glyph == U'\u2502' && gallery.screen.at(frame + 2, first).glyph == U'C'))
    ++frame;
  for (int row = first + 1; row <= at; ++row)
    if (gallery.screen.at(frame + 2, row).glyph != U'\u2500') keys += "\x1b[B";
  gallery.Send(keys + "\r");
  return true;
}

TEST(GalleryTty, PagesOpenAndTakeClicksAndKeys) {
  ptytest::PtyProgram gallery(UIGALLERY, 100, 30);
  ASSERT_GT(gallery.pid, 0);
  ASSERT_TRUE(gallery.ReadUntil([&] {
    return gallery.Shows(0, "File") && gallery.Shows(0, "Pages") && gallery.Shows(2, "Controls") &&
           Anywhere(gallery, 30, "not checked");
  })) << Shown(gallery, 30);
  // The check box: the Controls page's content starts at cell (2, 3); the
  // box is on its local row 3.
  gallery.Send("\x1b[<0;7;7M\x1b[<0;7;7m");
  EXPECT_TRUE(gallery.ReadUntil([&] { return Anywhere(gallery, 30, " checked") && !Anywhere(gallery, 30, "not checked"); }))
      << Shown(gallery, 30);
  EXPECT_TRUE(gallery.screen.Row(6).find("\xE2\x98\x92") != std::string::npos) << Shown(gallery, 30);

  gallery.Send("\x1b[21~\x1b[C\x1b[B\x1b[B\r");  // F10, Right, Down, Down, Return
  ASSERT_TRUE(gallery.ReadUntil([&] { return Anywhere(gallery, 30, "Text fields"); })) << Shown(gallery, 30);
  gallery.Send("xyz");
  EXPECT_TRUE(gallery.ReadUntil([&] { return Anywhere(gallery, 30, "herexyz"); })) << Shown(gallery, 30);

  gallery.Send("\x1bq");  // Alt-Q
  const int status = gallery.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct termios modes;
  ASSERT_EQ(tcgetattr(gallery.master, &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  const std::string& leave = terminal::LeaveSequence();
  ASSERT_GE(gallery.output.size(), leave.size());
  EXPECT_EQ(gallery.output.compare(gallery.output.size() - leave.size(), leave.size(), leave), 0);
}

// Where `text` shows lowest on the screen (a dialog's button, below its
// title): the 1-based column and row of its first cell, for an SGR report.
bool FindLowest(const ptytest::PtyProgram& gallery, int rows, const std::u32string& text, int* col, int* row) {
  for (int r = rows - 2; r >= 0; --r)  // above the hint line
    for (int c = 0; c + int(text.size()) <= 100; ++c) {
      size_t i = 0;
      while (i < text.size() && gallery.screen.at(c + int(i), r).glyph == text[i]) ++i;
      if (i == text.size()) {
        *col = c + 1;
        *row = r + 1;
        return true;
      }
    }
  return false;
}

// The file dialogs page: O opens the open dialog on the volumes, its list
// apart from its frame's rows; Escape cancels and the page says so.
TEST(GalleryTty, TheOpenDialogListsTheVolumesAndCancels) {
  ptytest::PtyProgram gallery(UIGALLERY, 100, 30);
  ASSERT_GT(gallery.pid, 0);
  ASSERT_TRUE(gallery.ReadUntil([&] { return Anywhere(gallery, 30, "not checked"); })) << Shown(gallery, 30);
  ASSERT_TRUE(OpenPage(gallery, "File dialogs")) << Shown(gallery, 30);
  ASSERT_TRUE(gallery.ReadUntil([&] { return Anywhere(gallery, 30, "Answer: none yet"); })) << Shown(gallery, 30);
  gallery.Send("o");
  ASSERT_TRUE(gallery.ReadUntil([&] { return Anywhere(gallery, 30, "Volumes"); })) << Shown(gallery, 30);
  // The row under "Volumes" is the list's top edge alone: the corner, then
  // the edge, no item's name.
  int volumes = -1;
  for (int row = 0; row < 30 && volumes < 0; ++row)
    if (gallery.screen.Row(row).find("Volumes") != std::string::npos) volumes = row;
  ASSERT_GE(volumes, 0);
  EXPECT_NE(gallery.screen.Row(volumes + 1).find("\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80"), std::string::npos)
      << Shown(gallery, 30);
  gallery.Send("\x1b");
  EXPECT_TRUE(gallery.ReadUntil([&] { return Anywhere(gallery, 30, "Answer: cancelled"); })) << Shown(gallery, 30);
}

// The Pages menu has more items than a 30-row terminal shows: Up from its
// title walks round to the last ones, the menu scrolling to them, and the
// information windows' layouts at its end open.
TEST(GalleryTty, PagesPastTheScreenOpenFromAScrolledMenu) {
  ptytest::PtyProgram gallery(UIGALLERY, 100, 30);
  ASSERT_GT(gallery.pid, 0);
  ASSERT_TRUE(gallery.ReadUntil([&] { return Anywhere(gallery, 30, "not checked"); })) << Shown(gallery, 30);
  const struct {
    int ups;
    const char* title;
  } cases[] = {{1, "Volume Info"}, {5, "Disk Image Info"}, {10, "Disk Info"}};
  for (const auto& c : cases) {
    std::string keys = "\x1b[21~\x1b[C";  // F10, Right: the Pages menu
    for (int i = 0; i < c.ups; ++i) keys += "\x1b[A";
    gallery.Send(keys);
    // The menu scrolled: an arrow in its top border.
    ASSERT_TRUE(gallery.ReadUntil([&] { return gallery.screen.Row(1).find("\xE2\x96\xB2") != std::string::npos; }))
        << c.title << "\n" << Shown(gallery, 30);
    gallery.Send("\r");
    const std::string title = std::string(" ") + c.title + " ";
    ASSERT_TRUE(gallery.ReadUntil([&] { return Anywhere(gallery, 30, title.c_str()); })) << c.title << "\n"
                                                                                           << Shown(gallery, 30);
    gallery.Send("\x1b" "w");  // Alt-W closes it
    EXPECT_TRUE(gallery.ReadUntil([&] { return !Anywhere(gallery, 30, title.c_str()); })) << c.title << "\n"
                                                                                          << Shown(gallery, 30);
  }
}

// The gallery's dialog layouts answer their buttons and keys: a click on
// OK, on Cancel, or Return for the default button closes the dialog.
TEST(GalleryTty, LayoutDialogsCloseByTheirButtons) {
  const struct {
    const char* item;     // in the Pages menu
    const char* message;  // shown while the dialog is up
    const char32_t* button;  // clicked; none: Return
  } cases[] = {
      {"Alert: read error", "could not be read", U"OK"},
      {"Alert: mount read-only", "read-only?", U"Cancel"},
      {"Alert: save changes", "Save changes", nullptr},
      {"Alert: erase disk", "Erase the disk", U"Erase"},
      {"Dialog: rename", "New name of the volume", U"Rename"},
      {"Dialog: rename", "New name of the volume", nullptr},
  };
  ptytest::PtyProgram gallery(UIGALLERY, 100, 30);
  ASSERT_GT(gallery.pid, 0);
  ASSERT_TRUE(gallery.ReadUntil([&] { return Anywhere(gallery, 30, "not checked"); })) << Shown(gallery, 30);
  for (const auto& c : cases) {
    ASSERT_TRUE(OpenPage(gallery, c.item)) << c.item << "\n" << Shown(gallery, 30);
    ASSERT_TRUE(gallery.ReadUntil([&] { return Anywhere(gallery, 30, c.message); })) << c.message << "\n" << Shown(gallery, 30);
    if (c.button) {
      // A frame can arrive in pieces: the button must be on the screen, below
      // the message (the dialog's title may read as the button does).
      int messageRow = -1;
      for (int r = 0; r < 30 && messageRow < 0; ++r)
        if (gallery.screen.Row(r).find(c.message) != std::string::npos) messageRow = r;
      int col = 0, row = 0;
      ASSERT_TRUE(gallery.ReadUntil([&] { return FindLowest(gallery, 30, c.button, &col, &row) && row - 1 > messageRow; }))
          << c.message << "\n" << Shown(gallery, 30);
      const std::string at = std::to_string(col + 1) + ";" + std::to_string(row);
      gallery.Send("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
    } else {
      gallery.Send("\r");
    }
    EXPECT_TRUE(gallery.ReadUntil([&] { return !Anywhere(gallery, 30, c.message); }))
        << c.message << (c.button ? ": clicked" : ": Return") << "\n" << Shown(gallery, 30);
  }
}

// The toolkit dialog shows its default button ringed and its focused
// field's ring as heavy lines, the ring following Tab from field to field.
TEST(GalleryTty, TheDefaultButtonAndTheFocusRingShow) {
  ptytest::PtyProgram gallery(UIGALLERY, 100, 30);
  ASSERT_GT(gallery.pid, 0);
  ASSERT_TRUE(gallery.ReadUntil([&] { return Anywhere(gallery, 30, "not checked"); })) << Shown(gallery, 30);
  std::string keys = "\x1b[21~\x1b[C";  // F10, Right, ten Downs: the toolkit dialog
  for (int i = 0; i < 10; ++i) keys += "\x1b[B";
  gallery.Send(keys + "\r");
  const std::string heavy = "\xE2\x94\x83";  // a heavy upright either side
  auto ringed = [&](const std::u32string& text) {
    int col = 0, row = 0;
    if (!FindLowest(gallery, 30, text, &col, &row)) return false;
    const std::string line = gallery.screen.Row(row - 1);
    const size_t at = line.find(std::string(text.begin(), text.end()));
    if (at == std::string::npos) return false;
    const size_t left = line.rfind(heavy, at), right = line.find(heavy, at);
    return left != std::string::npos && at - left <= heavy.size() + 1 && right != std::string::npos &&
           right - at < 40;
  };
  ASSERT_TRUE(gallery.ReadUntil([&] { return ringed(U"OK") && ringed(U"42"); })) << Shown(gallery, 30);
  EXPECT_FALSE(ringed(U"1F")) << Shown(gallery, 30);
  gallery.Send("\t");
  EXPECT_TRUE(gallery.ReadUntil([&] { return ringed(U"1F") && !ringed(U"42"); })) << Shown(gallery, 30);
  EXPECT_TRUE(ringed(U"OK")) << Shown(gallery, 30);
}

// A modal window keeps the person to itself: the menu bar takes no clicks
// (a beep); Escape closes it.
TEST(GalleryTty, ModalWindowsAreModal) {
  ptytest::PtyProgram gallery(UIGALLERY, 100, 30);
  ASSERT_GT(gallery.pid, 0);
  ASSERT_TRUE(gallery.ReadUntil([&] { return Anywhere(gallery, 30, "not checked"); })) << Shown(gallery, 30);
  gallery.Send("\x1b[21~\x1b[C\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\r");  // Pages, Windows of every kind
  ASSERT_TRUE(gallery.ReadUntil([&] { return Anywhere(gallery, 30, "Modal (click to close)"); })) << Shown(gallery, 30);
  const size_t pages = gallery.screen.Row(0).find("Pages");
  ASSERT_NE(pages, std::string::npos);
  const std::string title = std::to_string(pages + 2) + ";1";
  gallery.Send("\x1b[<0;" + title + "M\x1b[<0;" + title + "m");  // the Pages menu: a beep, no menu
  ASSERT_TRUE(gallery.ReadUntil([&] { return gallery.output.find('\a') != std::string::npos; })) << Shown(gallery, 30);
  gallery.Send("\x1b");  // Escape closes the front modal window; the other one is still up
  EXPECT_TRUE(gallery.ReadUntil([&] {
    return !Anywhere(gallery, 30, "Modal (click to close)") || !Anywhere(gallery, 30, "Movable modal");
  })) << Shown(gallery, 30);
  EXPECT_FALSE(Anywhere(gallery, 30, "Text fields")) << "the menu stayed shut\n" << Shown(gallery, 30);
}

// Keys a person types one by one, with the program's timers (the volume
// watch) running between them: the menu opened by F10 stays open until Return.
TEST(GalleryTty, KeyboardMenusOutlastTheTimersBetweenKeys) {
  ptytest::PtyProgram gallery(UIGALLERY, 100, 30);
  ASSERT_GT(gallery.pid, 0);
  ASSERT_TRUE(gallery.ReadUntil([&] { return Anywhere(gallery, 30, "not checked"); })) << Shown(gallery, 30);
  // F10, Right, Down four times, Up twice: the Text fields page.
  for (const char* key : {"\x1b[21~", "\x1b[C", "\x1b[B", "\x1b[B", "\x1b[B", "\x1b[B", "\x1b[A", "\x1b[A"}) {
    gallery.Send(key);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    gallery.ReadUntil([&] { return std::chrono::steady_clock::now() > until; });
  }
  gallery.Send("\r");
  EXPECT_TRUE(gallery.ReadUntil([&] { return Anywhere(gallery, 30, "Text fields"); })) << Shown(gallery, 30);
}

}  // namespace
