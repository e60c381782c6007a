// uidump window builds a gallery layout headlessly and prints its pane tree,
// target chain and window as the checked-in text has them: a change to the
// object model, the window frames or the sampler that moves a pane or a
// cell shows here.
#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/TestSupport.h"

TEST(UidumpWindow, PrintsTheViewsGalleryPageAsCheckedIn) {
  testsupport::RunResult r = testsupport::Run({HALVIK_UIDUMP, "window", HALVIK_GALLERY_DIR "/views.rsrc", "2000"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<uint8_t> bytes = testsupport::ReadFile(HALVIK_SOURCE_DIR "/tools/uidump/tests/data/window-views.txt");
  EXPECT_EQ(r.out, std::string(bytes.begin(), bytes.end()));
}

// Widget pages: the text fields with each filter and the MLTE panes, a
// classic alert of three buttons, and a drop target whose group box frames
// its own image (a view draws in its image's coordinates).
TEST(UidumpWindow, PrintsWidgetGalleryPagesAsCheckedIn) {
  struct Page {
    const char* file;
    const char* id;
    const char* text;
  } pages[] = {
      {"text.rsrc", "5100", "window-text.txt"},
      {"alerts.rsrc", "5402", "window-alert.txt"},
      {"drag.rsrc", "5301", "window-drop.txt"},
  };
  for (const Page& page : pages) {
    testsupport::RunResult r =
        testsupport::Run({HALVIK_UIDUMP, "window", std::string(HALVIK_GALLERY_DIR "/") + page.file, page.id});
    ASSERT_EQ(r.exitCode, 0) << page.file << ": " << r.err;
    std::vector<uint8_t> bytes =
        testsupport::ReadFile(std::string(HALVIK_SOURCE_DIR "/tools/uidump/tests/data/") + page.text);
    EXPECT_EQ(r.out, std::string(bytes.begin(), bytes.end())) << page.file << " " << page.id;
  }
}

// What the screen (1024 x 768, 128 x 48 cells) shows of a dialog however
// large it says it is: of one spanning the whole coordinate space nothing
// (its port ends before the screen), of one across the screen its button.
TEST(UidumpWindow, PrintsNoMoreOfAWindowThanTheScreenShows) {
  for (const char* id : {"1", "2"}) {
    testsupport::RunResult r = testsupport::Run({HALVIK_UIDUMP, "window", HALVIK_HUGE_DIALOGS_RSRC, id});
    ASSERT_EQ(r.exitCode, 0) << id << ": " << r.err;
    const size_t start = r.out.find("\nwindow:\n");
    ASSERT_NE(start, std::string::npos) << r.out;
    std::string window = r.out.substr(start + 9);
    window = window.substr(0, window.find("\n\n"));
    size_t rows = 0;
    for (char c : window) rows += c == '\n';
    EXPECT_LE(rows, 48u) << id;
    EXPECT_EQ(window.find("Near") != std::string::npos, std::string(id) == "2") << window;
  }
}

TEST(UidumpWindow, BadArgumentsAndLayoutsFailCleanly) {
  const std::string views = HALVIK_GALLERY_DIR "/views.rsrc";
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"window"}, 2},
      {{"window", views}, 2},
      {{"window", views, "12x"}, 2},
      {{"window", views, "70000"}, 2},
      {{"window", HALVIK_GALLERY_DIR "/no-such-page.rsrc", "2000"}, 1},
      {{"window", views, "2001"}, 1},  // no such layout
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{HALVIK_UIDUMP};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    testsupport::RunResult r = testsupport::Run(argv);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args.back();
  }
}

TEST(UidumpWindow, EveryGalleryLayoutBuilds) {
  struct Page {
    const char* file;
    std::vector<const char*> ids;
  } pages[] = {
      {"windows.rsrc", {"1000", "1001", "1002", "1003", "1004", "1005", "1010", "1011", "1012", "1013", "1014", "1015",
                        "1020"}},
      {"menus.rsrc", {"3000"}},
      {"dialog.rsrc", {"4000"}},
      {"controls.rsrc", {"5000"}},
      {"text.rsrc", {"5100", "5101"}},
      {"lists.rsrc", {"5200"}},
      {"drag.rsrc", {"5300", "5301"}},
      {"alerts.rsrc", {"5400", "5401", "5402", "5410", "5411", "5412", "5420"}},
      {"pickers.rsrc", {"5500", "5510", "5511"}},
      {"toolkit.rsrc", {"4200", "4201"}},
  };
  for (const Page& page : pages) {
    for (const char* id : page.ids) {
      testsupport::RunResult r =
          testsupport::Run({HALVIK_UIDUMP, "window", std::string(HALVIK_GALLERY_DIR "/") + page.file, id});
      EXPECT_EQ(r.exitCode, 0) << page.file << " " << id << ": " << r.err;
      EXPECT_NE(r.out.find("\nwindow:\n"), std::string::npos) << page.file << " " << id;
    }
  }
}
