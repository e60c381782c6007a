// The volume chooser and the confirmations as a person reads them: the
// program in a pseudo-terminal of 80 x 24, its output fed into a terminal
// emulator library (libvterm), on an installed root with two sample disks
// attached whose volumes share their names ("Sample HFS+", "Sample HFS").
// Each row names its volume's size and where it lies, so that no two rows
// read alike; each confirmation names the chosen volume so too, the whole
// volume's also what else its disk holds. A wipe left unfinished by a
// program that died is offered at the next start, in words, with its keys.
// Nothing is wiped.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "platform/ui/terminal/tests/ScreenSession.h"
#include "tests/fixtures/SuiteScreen.h"
#include "tests/fixtures/TestSupport.h"

namespace {

constexpr int kColumns = 80, kRows = 24;
const std::string kAltF = "\x1b" "f", kAltE = "\x1b" "e", kAltQ = "\x1b" "q", kEscape = "\x1b";

// The program at 80 x 24.
class Session : public vterm_test::Session {
 public:
  explicit Session(const std::string& program) : vterm_test::Session(program, kColumns, kRows) {}
};

// The chooser's rows: screen lines holding a sample volume's name.
std::vector<std::string> VolumeRows(const vterm_test::Screen& s) {
  std::vector<std::string> rows;
  for (int row = 0; row < kRows; ++row) {
    const std::string line = s.Row(row);
    if (line.find("Sample HFS") != std::string::npos && line.find(" MB") != std::string::npos) rows.push_back(line);
  }
  return rows;
}

using vterm_test::Showing;
// The dialog showing `dialog` is gone and the main window is back.
std::function<bool(const vterm_test::Screen&)> BackFrom(const std::string& dialog) {
  return [dialog](const vterm_test::Screen& v) {
    return v.Text().find(dialog) == std::string::npos && v.Text().find("Wipe Free Space...") != std::string::npos;
  };
}

// The node a row or text names ("disk3s2").
std::string NodeIn(const std::string& text) {
  std::smatch m;
  return std::regex_search(text, m, std::regex("disk[0-9]+s[0-9]+")) ? m.str() : std::string();
}

// The suite installed on a root of its own, no disk attached.
using WipeScreen = testsupport::SuiteScreen;
using testsupport::SampleDisksScreen;

// With no volume, the chooser's list is an empty framed box that says why,
// and nothing can be chosen: Return leaves the chooser up.
TEST_F(WipeScreen, TheChooserWithNoVolumeSaysWhyAndOffersNothing) {
  Session s(root + "/Applications/Halvik Utilities/wipe/wipe");
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.Step("", Showing("Wipe Free Space..."))) << s.screen().Text();
  const std::string why = "No HFS or HFS Plus volume is mounted.";
  ASSERT_TRUE(s.Step(kAltE, Showing(why))) << s.screen().Text();
  const vterm_test::Screen& v = s.screen();
  // The list's frame: the corners nearest above and below the note, in the
  // note's column band; between them nothing but the note and blanks.
  const int note = v.RowOf(U"No HFS or HFS Plus volume is mounted.");
  int top = note - 1, bottom = note + 1;
  while (top >= 0 && v.Row(top).find("\u250c") == std::string::npos) --top;
  while (bottom < kRows && v.Row(bottom).find("\u2514") == std::string::npos) ++bottom;
  ASSERT_GE(top, 0) << v.Text();
  ASSERT_LT(bottom, kRows) << v.Text();
  const int left = v.ColumnOf(top, U"\u250c"), right = v.ColumnOf(bottom, U"\u2518");
  ASSERT_GT(right, left) << v.Text();
  EXPECT_EQ(v.ColumnOf(bottom, U"\u2514"), left) << v.Text();
  for (int row = top + 1; row < bottom; ++row) {
    EXPECT_EQ(v.At(left, row).glyph, U'\u2502') << "row " << row << "\n" << v.Text();
    for (int col = left + 1; col < right; ++col) {
      const char32_t c = v.At(col, row).glyph;
      // A scroll bar's track may stand at the right edge.
      EXPECT_FALSE(c >= U'\u2500' && c <= U'\u257f' && col < right - 2)
          << "a line inside the list at " << col << "," << row << "\n" << v.Text();
    }
  }
  // OK is drawn disabled (its title dimmer than Cancel's) and Return
  // chooses nothing.
  const int buttons = v.RowOf(U"Cancel");
  ASSERT_GE(buttons, 0) << v.Text();
  const int ok = v.ColumnOf(buttons, U"OK"), cancel = v.ColumnOf(buttons, U"Cancel");
  ASSERT_GE(ok, 0) << v.Text();
  EXPECT_NE(v.At(ok, buttons).foreground, v.At(cancel, buttons).foreground) << v.Text();
  ASSERT_TRUE(s.Step("\r", Showing(why))) << s.screen().Text();
  EXPECT_TRUE(s.Shows("Choose the volume to wipe")) << s.screen().Text();
  EXPECT_FALSE(s.Shows("Wipe the whole volume")) << s.screen().Text();
  ASSERT_TRUE(s.Step(kEscape, BackFrom("Choose the volume to wipe"))) << s.screen().Text();
  s.Send(kAltQ);
  EXPECT_EQ(s.Wait(), 0);
}

// Two sample disks attached whose volumes share their names.
class WipeChooserScreen : public SampleDisksScreen {
 protected:
  void SetUp() override {
    SampleDisksScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Attach({{"disk64.img", "64"}, {"disk48.img", "48"}});
  }
};

TEST_F(WipeChooserScreen, VolumesOfOneNameReadApartInTheChooserAndTheConfirmations) {
  Session s(root + "/Applications/Halvik Utilities/wipe/wipe");
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.Step("", Showing("Wipe Free Space..."))) << s.screen().Text();

  // The free-space chooser: four rows, two names, no two alike.
  auto fourRows = [](const vterm_test::Screen& v) { return VolumeRows(v).size() == 4; };
  ASSERT_TRUE(s.Step(kAltF, fourRows)) << s.screen().Text();
  const std::vector<std::string> rows = VolumeRows(s.screen());
  EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), 4u) << s.screen().Text();
  std::set<std::string> nodes;
  int plus = 0;
  for (const std::string& row : rows) {
    nodes.insert(NodeIn(row));
    plus += row.find("Sample HFS+") != std::string::npos;
    EXPECT_NE(row.find(".img"), std::string::npos) << row;
  }
  EXPECT_EQ(plus, 2);
  EXPECT_EQ(nodes.size(), 4u) << s.screen().Text();
  EXPECT_EQ(nodes.count(""), 0u);
  // The first row is chosen: its confirmation names the same volume.
  const std::string first = NodeIn(rows[0]);
  ASSERT_TRUE(s.Step("\r", Showing("Wipe the free space"))) << s.screen().Text();
  EXPECT_TRUE(s.Shows(first)) << s.screen().Text();
  EXPECT_TRUE(s.Shows(".img")) << s.screen().Text();
  ASSERT_TRUE(s.Step(kEscape, BackFrom("Wipe the free space"))) << s.screen().Text();

  // The whole-volume chooser: the confirmation names the chosen volume and
  // the other volume of its disk (by its size), not the other disk's.
  ASSERT_TRUE(s.Step(kAltE, fourRows)) << s.screen().Text();
  const std::vector<std::string> again = VolumeRows(s.screen());
  const std::string chosen = NodeIn(again[0]);
  const std::string disk = chosen.substr(0, chosen.rfind('s'));
  std::string siblingSize;
  for (const std::string& row : again) {
    const std::string node = NodeIn(row);
    std::smatch size;
    if (node != chosen && node.substr(0, node.rfind('s')) == disk &&
        std::regex_search(row, size, std::regex("[0-9.]+ MB")))
      siblingSize = size.str();
  }
  ASSERT_FALSE(siblingSize.empty()) << s.screen().Text();
  ASSERT_TRUE(s.Step("\r", Showing("Wipe the whole volume"))) << s.screen().Text();
  std::string dialog;
  for (int row = 0; row < kRows; ++row) dialog += s.screen().Row(row) + " ";
  // The dialog's lines as one text, without the frame.
  dialog = std::regex_replace(dialog, std::regex("[\u2502 ]+"), " ");
  EXPECT_NE(dialog.find(chosen), std::string::npos) << dialog;
  const size_t also = dialog.find("Also on that disk");
  ASSERT_NE(also, std::string::npos) << dialog;
  EXPECT_NE(dialog.find(siblingSize, also), std::string::npos) << dialog;
  ASSERT_TRUE(s.Step(kEscape, BackFrom("Wipe the whole volume"))) << s.screen().Text();
  s.Send(kAltQ);
  EXPECT_EQ(s.Wait(), 0);
}

// Four sample disks, two of each size: eight volumes, more than the list
// shows at once.
class WipeManyVolumesScreen : public SampleDisksScreen {
 protected:
  void SetUp() override {
    SampleDisksScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Attach({{"one.img", "64"}, {"two.img", "64"}, {"three.img", "48"}, {"four.img", "48"}});
  }
};

// The screen lines of the chooser's rows, and which of them is lit: the one
// whose background under the volume's name differs from the others'.
int LitRow(const vterm_test::Screen& v) {
  std::vector<std::pair<int, uint32_t>> rows;
  for (int row = 0; row < kRows; ++row) {
    const int col = v.ColumnOf(row, U"Sample HFS");
    if (col >= 0 && v.Row(row).find(" MB") != std::string::npos) rows.push_back({row, v.At(col, row).background});
  }
  for (const auto& [row, background] : rows) {
    int same = 0;
    for (const auto& other : rows) same += other.second == background;
    if (same == 1 && rows.size() > 2) return row;
  }
  return -1;
}

// The list's scroll bar, one column inside the frame's right line between
// the frame's top line `top` and bottom line `bottom`: whether its arrows
// stand in its first and last cells, and the first and last lines of its
// thumb (the track's cells darker than its lightest); -1 when there is none.
struct Bar {
  bool arrows = false;
  int thumbTop = -1, thumbBottom = -1;
};
Bar BarOf(const vterm_test::Screen& v, int top, int bottom) {
  Bar bar;
  const int column = v.ColumnOf(top, U"\u2510") - 1;
  if (column < 0) return bar;
  bar.arrows = v.At(column, top + 1).glyph == U'\u25B2' && v.At(column, bottom - 1).glyph == U'\u25BC';
  auto level = [&](int row) {
    const uint32_t rgb = v.At(column, row).background;
    return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
  };
  uint32_t lightest = 0;
  for (int row = top + 2; row < bottom - 1; ++row) lightest = std::max(lightest, level(row));
  for (int row = top + 2; row < bottom - 1; ++row)
    if (level(row) < lightest) {
      if (bar.thumbTop < 0) bar.thumbTop = row;
      bar.thumbBottom = row;
    }
  return bar;
}

// Two images of one size read apart by their files; the rows fill the list
// from its first line inside the frame, and none stands on its bottom line;
// the list's scroll bar stands inside the frame; the chooser opens with its
// first row lit and the bar's thumb at its top, End lights the last volume
// and takes the thumb to the bar's foot, and a second opening lists the
// volumes in the same order.
TEST_F(WipeManyVolumesScreen, RowsReadApartKeepOneOrderAndEndLightsTheLast) {
  Session s(root + "/Applications/Halvik Utilities/wipe/wipe");
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.Step("", Showing("Wipe Free Space..."))) << s.screen().Text();
  auto listed = [](const vterm_test::Screen& v) { return VolumeRows(v).size() >= 4 && LitRow(v) >= 0; };
  ASSERT_TRUE(s.Step(kAltF, listed)) << s.screen().Text();
  const vterm_test::Screen& v = s.screen();
  const std::vector<std::string> first = VolumeRows(v);
  EXPECT_LT(first.size(), 8u) << "all eight volumes fit: " << v.Text();
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), first.size()) << v.Text();
  EXPECT_NE(v.Text().find("one.img"), std::string::npos) << v.Text();
  EXPECT_NE(v.Text().find("two.img"), std::string::npos) << v.Text();
  const int top = v.RowOf(U"Sample HFS");
  EXPECT_NE(v.Row(top - 1).find("\u250c"), std::string::npos) << "a blank line above the rows\n" << v.Text();
  const int bottom = top + int(first.size());
  EXPECT_NE(v.Row(bottom).find("\u2514"), std::string::npos) << v.Text();
  EXPECT_EQ(v.Row(bottom).find("Sample"), std::string::npos) << "a row on the frame\n" << v.Text();
  EXPECT_EQ(LitRow(v), top) << v.Text();
  const Bar opened = BarOf(v, top - 1, bottom);
  EXPECT_TRUE(opened.arrows) << v.Text();
  EXPECT_EQ(opened.thumbTop, top + 1) << v.Text();

  // End: the last volume of the last disk, lit at the list's foot.
  const std::string last = disks.back().substr(disks.back().rfind('/') + 1) + "s3";
  auto endLit = [&](const vterm_test::Screen& w) {
    const int lit = LitRow(w);
    return lit >= 0 && NodeIn(w.Row(lit)) == last;
  };
  ASSERT_TRUE(s.Step("\x1b[F", endLit)) << s.screen().Text();
  EXPECT_EQ(LitRow(v), bottom - 1) << v.Text();
  const Bar ended = BarOf(v, top - 1, bottom);
  EXPECT_TRUE(ended.arrows) << v.Text();
  EXPECT_EQ(ended.thumbBottom, bottom - 2) << v.Text();

  // Opened again: the same rows in the same order.
  ASSERT_TRUE(s.Step(kEscape, BackFrom("Choose the volume"))) << s.screen().Text();
  ASSERT_TRUE(s.Step(kAltF, listed)) << s.screen().Text();
  EXPECT_EQ(VolumeRows(s.screen()), first) << s.screen().Text();
  ASSERT_TRUE(s.Step(kEscape, BackFrom("Choose the volume"))) << s.screen().Text();
  s.Send(kAltQ);
  EXPECT_EQ(s.Wait(), 0);
}

// The screen's text without blanks and box-drawing characters (U+2500 to
// U+257F: frames, rules, buttons), so that a message reads the same
// wherever its alert wrapped it and whatever windows lie behind.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (i + 2 < text.size() && text[i] == '\xE2' && (text[i + 1] == '\x94' || text[i + 1] == '\x95')) {
      i += 3;
      continue;
    }
    if (text[i] != ' ' && text[i] != '\n') out += text[i];
    ++i;
  }
  return out;
}
std::function<bool(const vterm_test::Screen&)> ShowingSqueezed(const std::string& text) {
  return [text](const vterm_test::Screen& v) { return Squeezed(v.Text()).find(Squeezed(text)) != std::string::npos; };
}

// A whole-volume wipe of a sample disk's partition, noted by a program that
// has ended, whose partition no longer lies where the note says: the next
// start offers to finish it, a script is answered while the offer is up;
// Escape leaves it for later, Finish says in words why nothing can be
// written, and the note stays.
class WipeOfferScreen : public SampleDisksScreen {
 protected:
  void SetUp() override {
    WipeScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Attach({{"unfinished.img", "48"}});
    if (HasFatalFailure()) return;
    char* real = realpath((work / "unfinished.img").c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    image = real;
    free(real);
    struct stat st;
    ASSERT_EQ(stat(image.c_str(), &st), 0);
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    note = root + "/var/run/vek-platform/unfinished-wipe-i" + std::to_string(st.st_dev) + "-" +
           std::to_string(st.st_ino) + "s2";
    testsupport::WriteFile(note, "unfinished-wipe 1\nkind image\nbacking " + image +
                                     "\ndev " + std::to_string(st.st_dev) + "\nino " + std::to_string(st.st_ino) +
                                     "\nrdev 0\nblocksize 512\npartition 2\nstart 512\nlength 1048576\n"
                                     "passes 1\nformat hfsplus\nname Again\npid " + std::to_string(ended) +
                                     "\nprocessstart 0\n");
    ASSERT_EQ(chmod(note.c_str(), 0600), 0);
  }

  std::string image, note;
};

TEST_F(WipeOfferScreen, TheNextStartOffersToFinishAndAMovedPartitionIsRefusedInWords) {
  const std::string offer =
      "The wipe of partition 2 of the disk image unfinished.img (1 MB from byte 512) (one pass of zeros) was cut off "
      "before its end: the partition may still hold old data, and it holds no volume. Finish the wipe now?";
  for (bool finish : {false, true}) {
    SCOPED_TRACE(finish ? "Finish" : "Not Now");
    Session s(root + "/Applications/Halvik Utilities/wipe/wipe");
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.Step("", ShowingSqueezed(offer))) << s.screen().Text();
    EXPECT_TRUE(s.Shows("Finish") && s.Shows("Not Now")) << s.screen().Text();
    if (!finish) {
      // A script is answered while the offer waits for the user.
      const testsupport::RunResult asked =
          testsupport::Run({"timeout", "60", HALVIK_AE, "sign:HybX", "core", "getd", "----=obj:prop pnam of Disk 1"},
                           "", {{"HALVIK_ROOT", root}});
      EXPECT_EQ(asked.exitCode, 0) << asked.out << asked.err;
      EXPECT_NE(asked.out.find("----: \"Sample HFS"), std::string::npos) << asked.out << asked.err;
      EXPECT_TRUE(s.Shows("Not Now")) << s.screen().Text();
      ASSERT_TRUE(s.Step(kEscape, BackFrom("Not Now"))) << s.screen().Text();
    } else {
      ASSERT_TRUE(s.Step("\r", ShowingSqueezed("The wipe of partition 2 of the disk image unfinished.img (1 MB from "
                                                "byte 512) was not finished and nothing was written: the partition "
                                                "map has changed, and the partition no longer lies where it did.")))
          << s.screen().Text();
      ASSERT_TRUE(s.Step("\r", BackFrom("nothing was written"))) << s.screen().Text();
    }
    EXPECT_EQ(access(note.c_str(), F_OK), 0) << "the note went";
    s.Send(kAltQ);
    EXPECT_EQ(s.Wait(), 0);
  }
}

}  // namespace
