// The path pane: how paths are split into folder and name, relative and bad
// paths, what is drawn in a narrow frame, and the pane from layout data; the
// colour pane's colour.
#include <limits.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/events/EventQueue.h"
#include "platform/text/TextUtilities.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/core/UReanimator.h"
#include "ui/ZPathPane.h"
#include "ui/ZPercentCaption.h"
#include "ui/ZPickColorPane.h"
#include "ui/tests/ToolkitFieldTestSupport.h"
#include "ui/tests/ToolkitWindowSupport.h"

namespace {

using fieldtest::FieldFixture;

// Counts the redraw requests and passes them on, so the pane behaves as usual. The tests reset the
// count before each step.
class CountingPathPane : public ZPathPane {
 public:
  using ZPathPane::ZPathPane;
  void Refresh() override {
    ++fRefreshes;
    ZPathPane::Refresh();
  }
  int fRefreshes = 0;
};

class ToolkitPathPane : public FieldFixture {};

TEST_F(ToolkitPathPane, PathsSplitIntoFolderAndName) {
  CountingPathPane pane(Info(2), 0, false);
  EXPECT_FALSE(pane.IsEnabled());
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    int refreshes;  // since the step before
  } cases[] = {
      {"/Users/ann/Documents/report.txt", "/Users/ann/Documents/", "report.txt", 1},
      {"/Users/ann/Documents/report.txt", "/Users/ann/Documents/", "report.txt", 0},  // the same: nothing
      {"/Users/ann/Documents/notes", "/Users/ann/Documents/", "notes", 1},            // same folder kept
      {"/Users/ann/Documents/old/a.txt", "/Users/ann/Documents/", "old/a.txt", 1},    // below it: still kept
      {"/Volumes/Disk/b.txt", "/Volumes/Disk/", "b.txt", 1},                          // another folder
      {"/Volumes/Disk/", "/Volumes/Disk/", "", 1},                                    // no name
      {"/", "/", "", 1},
  };
  // All rows run on the same pane, and their order matters: the folder is kept while the new path
  // still lies below it. After ".../Documents/notes" the path ".../Documents/old/a.txt" keeps its
  // folder and gets the name "old/a.txt". "/Volumes/Disk/b.txt" is not below it and is split at
  // its last slash.
  for (const Case& c : cases) {
    pane.fRefreshes = 0;
    pane.SetPath(c.path);
    EXPECT_TRUE(pane.HasPath()) << c.path;
    EXPECT_TRUE(pane.IsEnabled()) << c.path;
    EXPECT_EQ(c.folder, pane.GetFolderPart()) << c.path;
    EXPECT_EQ(c.name, pane.GetNamePart()) << c.path;
    EXPECT_EQ(c.refreshes, pane.fRefreshes) << c.path;
  }
  pane.ClearPath();
  EXPECT_FALSE(pane.HasPath());
  EXPECT_FALSE(pane.IsEnabled());
  pane.fRefreshes = 0;
  pane.ClearPath();  // clearing an empty pane does nothing
  EXPECT_EQ(0, pane.fRefreshes);
}

TEST_F(ToolkitPathPane, RelativeAndUnusablePathsResolveOrClear) {
  ZPathPane pane(Info(2), 0, false);
  char here[PATH_MAX];
  // Resolved by the system for comparison. Folder and name are joined again in the checks, so
  // these do not depend on where the pane splits the path.
  ASSERT_NE(nullptr, realpath(".", here));
  pane.SetPath(".");
  ASSERT_TRUE(pane.HasPath());
  EXPECT_EQ(std::string(here), pane.GetFolderPart() + pane.GetNamePart());
  EXPECT_EQ('/', pane.GetFolderPart()[0]);

  // The leading slash makes this one byte longer than kMaxPathBytes.
  const std::string tooLong = "/" + std::string(ZPathPane::kMaxPathBytes, 'a');
  for (const std::string& bad : {std::string("no/such/folder/here"), tooLong, std::string()}) {
    // A good path is set first at every turn; otherwise an empty pane would pass without the bad
    // path having cleared anything.
    pane.SetPath("/tmp/x");
    ASSERT_TRUE(pane.HasPath());
    pane.SetPath(bad.c_str());
    EXPECT_FALSE(pane.HasPath()) << bad.size();
    EXPECT_FALSE(pane.IsEnabled()) << bad.size();
  }
  pane.SetPath("/tmp/x");
  pane.SetPath(nullptr);
  EXPECT_FALSE(pane.HasPath());

  // A file reference and a specification give the same path.
  pane.SetPath("/tmp/x");
  FSRef ref;
  ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(here), &ref, nullptr));
  pane.SetPathFromRef(&ref);
  EXPECT_EQ(std::string(here), pane.GetFolderPart() + pane.GetNamePart());
  FSSpec spec;
  ASSERT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr));
  // The reference above gave the same path, so without clearing, a specification that did nothing
  // would go unnoticed.
  pane.ClearPath();
  pane.SetPathFromSpec(&spec);
  EXPECT_EQ(std::string(here), pane.GetFolderPart() + pane.GetNamePart());
  pane.SetPathFromRef(nullptr);
  EXPECT_FALSE(pane.HasPath());
}

TEST_F(ToolkitPathPane, NarrowFramesShortenTheFolderFirst) {
  SetPort(fPort);
  ZPathPane pane(Info(2), 0, false);
  pane.SetPath("/Volumes/Archive Disk/Projects/2026/report.txt");
  struct Case {
    SInt16 columns;
    const char* text;
  } cases[] = {
      {46, "/Volumes/Archive Disk/Projects/2026/report.txt"},
      {40, "/Volumes/Archive Disk/Projects/2026/rep\xE2\x80\xA6"},  // the folder fits: cut at the end
      {30, "/Volumes/Archiv\xE2\x80\xA6Projects/2026/"},  // a folder too long alone: without the name
  };
  // Characters are 8 pixels wide, so a column is one character. The folder has 36 and the name 10,
  // which just fits 46. At 40 there is room for the folder, "rep" and the ellipsis. At 30 the
  // folder alone is too long: 15 characters, the ellipsis and 14 from its end fill the line, and
  // the name is dropped.
  for (const Case& c : cases) EXPECT_EQ(c.text, pane.DisplayText(SInt16(8 * c.columns))) << c.columns;
  // Whole path: the middle of the whole text goes, name or not.
  pane.SetWholePath(true);
  const std::string whole = pane.DisplayText(SInt16(8 * 12));
  EXPECT_NE(std::string::npos, whole.find("\xE2\x80\xA6")) << whole;
  EXPECT_EQ("txt", whole.substr(whole.size() - 3)) << whole;
  EXPECT_EQ('/', whole[0]) << whole;

  // Bytes that are not UTF-8 show as replacement characters.
  pane.SetPath("/tmp/bad\xFF\xC3name");
  EXPECT_EQ("/tmp/bad\xEF\xBF\xBD\xEF\xBF\xBDname", pane.DisplayText(2000));
}

TEST_F(ToolkitPathPane, DrawsItsTextInsideTheFrame) {
  // 100 pixels: 94 for the text, eleven cells.
  ZPathPane pane(Info(2, 10, 10, 100, 16), 0, false);
  // Top, left, bottom, right: 10 + 16 is 26 and 10 + 100 is 110.
  const Rect frame{10, 10, 26, 110};
  const std::pair<const char*, const char*> cases[] = {
      {"/Disk/a.txt", "/Disk/a.txt"},
      {"/Disk/report.txt", "/Disk/repo\xE2\x80\xA6"},
      {"/Volumes/Disk/a.txt", "/Volu\xE2\x80\xA6" "Disk/"},
  };
  // 94 / 8 leaves 11 whole cells. "/Disk/a.txt" has exactly 11 characters. "/Volumes/Disk/" has
  // 14, so its middle goes: 5 characters, the ellipsis and 5 more.
  for (const auto& [path, shown] : cases) {
    pane.SetPath(path);
    ASSERT_TRUE(pane.FocusDraw());
    pane.Draw(nullptr);
    EXPECT_EQ(shown, GlyphTextInRect(fPort, frame)) << path;
  }
  pane.ClearPath();
  ASSERT_TRUE(pane.FocusDraw());
  pane.Draw(nullptr);
  // The previous text was drawn in this frame, so a pane without a path has to wipe it when it
  // draws.
  EXPECT_EQ("", GlyphTextInRect(fPort, frame));
}

// Each byte that belongs to no valid character is replaced by itself, so the number of replacement
// characters equals the number of bad bytes: two for the overlong form, three for the surrogate.
TEST_F(ToolkitPathPane, UTF8IsCheckedByteByByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short
      {"\x80", "\xEF\xBF\xBD"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(out, ValidUTF8(in)) << in.size();
}

TEST_F(ToolkitPathPane, LayoutDataGivesTraitsAndWholePath) {
  // The extra data is a two-byte text traits ID, 0x0082, followed by one byte for the whole-path
  // setting.
  const std::vector<UInt8> layout = uitest::CompileResource(R"(
resource 'PPob' 1 {
  object 'PthP' base 'pane' { paneID 2 width 200 height 16 left 10 top 10 extra { hex "0082 01" } }
}
)",
                                                            FourCC("PPob"), 1);
  ASSERT_FALSE(layout.empty());
  UReanimator::ReadObjects(layout.data(), layout.size(), fTop, fCommander);
  auto* pane = dynamic_cast<ZPathPane*>(fTop->FindPaneByID(2));
  ASSERT_NE(nullptr, pane);
  EXPECT_EQ(0x82, pane->GetTextTraits());
  EXPECT_TRUE(pane->GetWholePath());
  // Layout data carries no path, and a pane without one is disabled.
  EXPECT_FALSE(pane->IsEnabled());
}

class CountingColorPane : public ZPickColorPane {
 public:
  using ZPickColorPane::ZPickColorPane;
  void Refresh() override {
    ++fRefreshes;
    ZPickColorPane::Refresh();
  }
  int fRefreshes = 0;
};

TEST_F(ToolkitPathPane, ColorPaneRedrawsOnlyForANewColour) {
  CountingColorPane pane(Info(3), RGBColor{0x1111, 0x2222, 0x3333});
  pane.SetColor(RGBColor{0x1111, 0x2222, 0x3333});
  EXPECT_EQ(0, pane.fRefreshes);
  pane.SetColor(RGBColor{0xFFFF, 0, 0});
  EXPECT_EQ(1, pane.fRefreshes);
  RGBColor color;
  pane.GetColor(color);
  EXPECT_EQ(0xFFFF, color.red);
  EXPECT_EQ(0, color.green);
  pane.Draw(nullptr);

  // A click asks the picker: a confirmed colour is taken, a cancelled one not.
  struct Case {
    std::vector<UInt8> keys;
    UInt16 red;
    int refreshes;
  } cases[] = {{{'1', '2', '3', '\r'}, 123, 1}, {{'9', 0x1b}, 123, 0}, {{'\r'}, 123, 0}};
  // The keys are queued before the click, because the picker runs inside ClickSelf and takes them
  // from the queue. Red carries over between rows: 123 is confirmed, the typed 9 is cancelled, and
  // a bare return confirms 123 again, which is no new colour and so no redraw.
  for (const Case& c : cases) {
    for (UInt8 key : c.keys) PostKeyDown(key, 0);
    pane.fRefreshes = 0;
    pane.ClickSelf(SMouseDownEvent{});
    pane.GetColor(color);
    EXPECT_EQ(c.red, color.red);
    EXPECT_EQ(0, color.green);
    EXPECT_EQ(c.refreshes, pane.fRefreshes);
  }
}

}  // namespace

// The value counts units of the last decimal place: 12345 with 2 places is 123.45, and 5 is padded
// to 0.05. INT32_MIN is included because its magnitude does not fit in an SInt32.
TEST(ToolkitPathPanePercent, PercentTexts) {
  struct Case {
    SInt32 value;
    SInt16 places;
    UInt8 point;
    const char* text;
  } cases[] = {
      {5, 2, '.', "0.05%"},     {12345, 2, '.', "123.45%"}, {7, 0, '.', "7%"},
      {0, 1, '.', "0.0%"},      {5, 2, ',', "0,05%"},       {-5, 2, '.', "-0.05%"},
      {-7, 0, '.', "-7%"},      {INT32_MIN, 0, '.', "-2147483648%"},
      {3, -4, '.', "3%"},  // no negative places
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, PercentText(c.value, c.places, c.point)) << c.value;
  // However many places are asked for, the text must fit a Pascal string, whose length byte ends
  // at 255.
  EXPECT_LE(PercentText(INT32_MIN, 32767, '.').size(), 255u);
}

TEST_F(ToolkitPathPane, PercentCaptionUsesTheSystemsDecimalPoint) {
  ZPercentCaption caption(Info(4), 12345, true, 0, 2);
  caption.FinishCreate();
  struct Case {
    int itl0;  // 0 missing, else its decimal point
    const char* text;
  } cases[] = {{',', "123,45%"}, {0, "123.45%"}};
  for (const Case& c : cases) {
    if (c.itl0) {
      Intl0Separators separators;
      separators.decimalPt = UInt8(c.itl0);
      SetIntl0Separators(separators);
    } else {
      // Without the resource the caption falls back to a full stop.
      SetIntl0Missing();
    }
    // Called again after each change, since the text is made here with the separator in force at
    // that moment.
    caption.ShowValue();
    Str255 text;
    caption.GetDescriptor(text);
    EXPECT_EQ(c.text, std::string(reinterpret_cast<char*>(text + 1), text[0]));
  }
  // The separators are shared by the whole process, so later tests would otherwise run without the
  // resource.
  ResetIntl0Separators();
}
