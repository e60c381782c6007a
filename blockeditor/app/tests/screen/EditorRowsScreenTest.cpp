// The block editor's lists as a person reads them at 80 x 24: the program
// in a pseudo-terminal, its output fed into a terminal emulator library
// (libvterm), on an installed root with two copies of the sample disk
// attached, of one size, whose volumes share their names. Each row names
// where its volume or device lies (its node, and in the picker the image
// file), so that no two rows read alike: in the volume browser, and in the
// picker's volumes and devices.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/terminal/tests/ScreenSession.h"
#include "tests/fixtures/SuiteScreen.h"

namespace {

constexpr int kColumns = 80, kRows = 24;
const std::string kAltN = "\x1b" "n", kAltQ = "\x1b" "q", kAltRight = "\x1b[1;3C", kEscape = "\x1b";

// The screen lines holding every text.
std::vector<std::string> RowsWith(const vterm_test::Screen& v, const std::vector<std::string>& texts) {
  std::vector<std::string> rows;
  for (int row = 0; row < kRows; ++row) {
    const std::string line = v.Row(row);
    bool all = true;
    for (const std::string& text : texts) all = all && line.find(text) != std::string::npos;
    if (all) rows.push_back(line);
  }
  return rows;
}

std::function<bool(const vterm_test::Screen&)> RowsShown(const std::vector<std::string>& texts, size_t count) {
  return [texts, count](const vterm_test::Screen& v) { return RowsWith(v, texts).size() >= count; };
}

// The disk nodes a row names ("disk3", "disk3s2").
std::set<std::string> NodesIn(const std::vector<std::string>& rows) {
  std::set<std::string> nodes;
  std::smatch m;
  for (const std::string& row : rows)
    if (std::regex_search(row, m, std::regex("disk[0-9]+(s[0-9]+)?"))) nodes.insert(m.str());
  return nodes;
}

// The rows stand inside the list's frame: the first on the line below its
// top line, each with the frame's left line beside it, of one colour on
// the lit row and the others.
void ExpectInsideTheFrame(const vterm_test::Screen& v, const std::vector<std::string>& texts, size_t count) {
  int first = 0;
  while (first < kRows && RowsWith(v, texts).size() > 0 && v.Row(first) != RowsWith(v, texts)[0]) ++first;
  ASSERT_GT(first, 0) << v.Text();
  const int left = v.ColumnOf(first - 1, U"\u250c");
  ASSERT_GE(left, 0) << "no top line above the first row\n" << v.Text();
  for (int row = first; row < first + int(count); ++row) {
    EXPECT_EQ(v.At(left, row).glyph, U'\u2502') << "row " << row << "\n" << v.Text();
    EXPECT_EQ(v.At(left, row).background, v.At(left, first + int(count)).background) << "row " << row << "\n"
                                                                                       << v.Text();
  }
}

class EditorRowsScreen : public testsupport::SampleDisksScreen {
 protected:
  void SetUp() override {
    SampleDisksScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Attach({{"first.img", "64"}, {"second.img", "64"}});
  }
};

TEST_F(EditorRowsScreen, NoTwoRowsReadAlikeInTheBrowserAndThePicker) {
  vterm_test::Session s(root + "/Applications/Halvik Utilities/blockeditor/blockeditor", kColumns, kRows);
  ASSERT_TRUE(s.started());
  struct List {
    const char* what;
    std::string keys;
    std::vector<std::string> texts;  // what each of its rows shows
    size_t rows;
    bool files;  // whether each row names its image file and stands in a frame
  } lists[] = {
      // At 80 columns the browser's name column holds the name and the node.
      {"the browser", "", {"Sample HFS", "disk"}, 4, false},
      {"the picker's volumes", kAltN, {"Sample HFS", " MB", "disk", " on a "}, 4, true},
      {"the picker's devices", kAltRight, {"Disk Image", " MB", "disk"}, 2, true},
  };
  for (const List& list : lists) {
    ASSERT_TRUE(s.Step(list.keys, RowsShown(list.texts, list.rows))) << list.what << "\n" << s.screen().Text();
    const std::vector<std::string> rows = RowsWith(s.screen(), list.texts);
    EXPECT_EQ(rows.size(), list.rows) << list.what << "\n" << s.screen().Text();
    EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), rows.size()) << list.what << "\n"
                                                                                     << s.screen().Text();
    EXPECT_EQ(NodesIn(rows).size(), rows.size()) << list.what << "\n" << s.screen().Text();
    if (list.files) ExpectInsideTheFrame(s.screen(), list.texts, rows.size());
    // A browser row shows its disclosure triangle and icon, no piece of a
    // line between them.
    for (const std::string& row : rows) {
      if (!list.files) {
        EXPECT_EQ(row.substr(0, row.find("Sample HFS")).find("\u2501"), std::string::npos) << row;
      }
    }
    for (const std::string& row : rows)
      EXPECT_TRUE(!list.files || row.find("first.img") != std::string::npos || row.find("second.img") != std::string::npos)
          << list.what << ": " << row;
  }
  ASSERT_TRUE(s.Step(kEscape, [](const vterm_test::Screen& v) {
    return v.Text().find("Open Sector Editor") == std::string::npos;
  })) << s.screen().Text();
  s.Send(kAltQ);
  EXPECT_EQ(s.Wait(), 0);
}

}  // namespace
