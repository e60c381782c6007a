/*
 * Checks the suite's About box through its text, page buttons and commands, together with the
 * version string and the search for the shared resource file. The fixture compiles the real About
 * resources plus an invented list of program names; tests then build the box from those, send it
 * messages and read its text view back. The main bundle, the version text, the cached suite file
 * and the command target outlive a single test, so SetUp and TearDown reset them between them. The
 * version text is computed once, so it has to be forgotten after a bundle change before a new one
 * shows.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "appframework/QelPreferences.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceManager.h"
#include "platform/system/CFBundle.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/CQELAboutBox.h"
#include "ui/CTextEditView.h"
#include "ui/ToolkitClasses.h"
#include "ui/ZSuiteAbout.h"

namespace {

// Reads the resource source from the source tree at run time, so edits to it reach these tests
// without a copy to maintain. A file that cannot be opened gives an empty string, which shows up
// later as resources that fail to compile or load.
std::string AboutSource() {
  std::ifstream in(std::string(HALVIK_SOURCE_DIR) + "/resources/suite/About.r");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Program file names: 3 "Drive Check", 11 "Morrowby", 17 "Block Editor".
std::string ProgramNames() {
  std::string list = "resource 'STR#' 8022 {";
  // An entry sits five places after its program index: index 3 reads item 8, index 11 item 16 and
  // index 17 item 22. The other items stay empty, so a lookup that is off by one gives an empty
  // name instead of a plausible wrong one.
  for (int item = 1; item <= 22; ++item)
    list += item == 8 ? " \"Drive Check\"" : item == 16 ? " \"Morrowby\"" : item == 22 ? " \"Block Editor\"" : " \"\"";
  return list + " }\n";
}

// Carries a program index and nothing else: saving does nothing and both file names come back as
// empty Pascal strings. The tests never hand this object to the box, so it only has to be alive
// while the box is built.
class TestPrefs : public QelPreferences {
 public:
  explicit TestPrefs(UInt8 index) { SetProgramIndex(index); }
  void Save() override {}
  void GetFileName(Str63 fileName, Str63 folderName) override { fileName[0] = folderName[0] = 0; }
};

// The first byte of a Pascal string is its length and the characters start at s + 1, with no
// terminator to rely on.
std::string PString(ConstStringPtr s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

std::string TextOf(const CTextEditView* view) {
  std::vector<UInt8> text = view->GetText();
  return std::string(text.begin(), text.end());
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa". The part must not be empty, since an empty one matches at each position.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The commander above the box: it would enable every command.
class EnablingCommander : public LCommander {
 public:
  // Says yes to whatever reaches it, so a disabled answer in a test proves that the box settled
  // the command itself and did not pass it up.
  void FindCommandStatus(CommandT, Boolean& outEnabled, Boolean&, UInt16&, StringPtr) override { outEnabled = true; }
};

// Enabled starts as false, so true can only come from a commander in the chain that starts at
// `from`. The mark and the name are needed for the call but are dropped.
Boolean CommandEnabled(LCommander* from, CommandT command) {
  Boolean enabled = false, usesMark = false;
  UInt16 mark = 0;
  Str255 name{};
  from->ProcessCommandStatus(command, enabled, usesMark, mark, name);
  return enabled;
}

// With a packed version of 0 this bundle gives "2.1 (417)", the text most tests expect. It has
// static lifetime because SetMainBundleInfo is given its address.
const MainBundleInfo kBundle{FourCC("Test"), FourCC("APPL"), "Test", "test.about", "417", "2.1", 0};

class ToolkitAbout : public ::testing::Test {
 protected:
  void SetUp() override {
    // The earlier bundle is kept for TearDown. The version text is forgotten only after the new
    // bundle is in place, so that the next request works it out from kBundle, and the empty spec
    // removes any suite file cached by an earlier test.
    fSavedBundle = GetMainBundleInfo();
    SetMainBundleInfo(&kBundle);
    ForgetSuiteVersionText();
    SetSuiteResourceFile(FSSpec{});
    RegisterToolkitClasses();
    fSession.UseResources(AboutSource() + ProgramNames());
  }
  void TearDown() override {
    LCommander::SwitchTarget(nullptr);
    SetMainBundleInfo(fSavedBundle);
    ForgetSuiteVersionText();
    SetSuiteResourceFile(FSSpec{});
  }
  // Builds the box from its layout with fAbove as the commander above it. A function that returns
  // a value cannot use ASSERT, so failures are only recorded here and each caller must check for
  // null before using the box.
  std::unique_ptr<CQELAboutBox> Make() {
    std::unique_ptr<CQELAboutBox> box(dynamic_cast<CQELAboutBox*>(LWindow::CreateWindow(kSuiteAboutBoxID, &fAbove)));
    EXPECT_NE(nullptr, box);
    if (box) {
      EXPECT_NE(nullptr, box->GetTextView());
    }
    return box;
  }
  // The array type admits exactly four characters and the terminator, the size of a pane ID. The
  // result is null if no control has that ID, and callers use it directly, so the ID must exist in
  // the layout.
  static LControl* Button(CQELAboutBox* box, const char (&id)[5]) {
    return dynamic_cast<LControl*>(box->FindPaneByID(FourCC(id)));
  }

  const MainBundleInfo* fSavedBundle = nullptr;
  uitest::Session fSession;
  EnablingCommander fAbove;
};

TEST_F(ToolkitAbout, TheTitleAndFirstLineNameTheProgram) {
  struct Case {
    int index;  // -1: no suite preferences
    const char* title;
    const char* firstLine;
  } cases[] = {
      {6, "About Halvik Utilities", "Halvik Utilities\r"},
      {3, "About Halvik Drive Check", "Halvik Drive Check, one of the Halvik Utilities\r"},
      {11, "About Morrowby", "Morrowby, one of the Halvik Utilities\r"},
      {17, "About Block Editor", "Block Editor, one of the Halvik Utilities\r"},
      {-1, "About ", "Version 2.1 (417)\r"},
  };
  // The preferences are declared before the box in each pass, so the box is destroyed first. For
  // -1 no preferences object exists: the title then ends after "About " and the text begins with
  // the version line, as there is no program to name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    std::unique_ptr<TestPrefs> prefs;
    if (c.index >= 0) prefs = std::make_unique<TestPrefs>(UInt8(c.index));
    auto box = Make();
    ASSERT_NE(nullptr, box);
    Str255 title;
    box->GetDescriptor(title);
    EXPECT_EQ(c.title, PString(title));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(0u, TextOf(box->GetTextView()).rfind(c.firstLine, 0)) << TextOf(box->GetTextView());
  }
}

TEST_F(ToolkitAbout, TheInformationLinesShowOnceAboveTheAboutText) {
  TestPrefs prefs(11);
  auto box = Make();
  ASSERT_NE(nullptr, box);
  const std::string lines = "Morrowby, one of the Halvik Utilities\rVersion 2.1 (417)\r";
  const std::string first = TextOf(box->GetTextView());
  ASSERT_EQ(0u, first.rfind(lines, 0)) << first;
  // The search begins behind the two information lines, so the phrase has to come from the about
  // text below them.
  EXPECT_NE(std::string::npos, first.find("look after disks", lines.size()));
  EXPECT_FALSE(Button(box.get(), "Abou")->IsEnabled());

  // Credits, information, then about again: the lines once, as at first.
  box->ListenToMessage(msg_CreditsPage, nullptr);
  EXPECT_EQ(0u, TextOf(box->GetTextView()).find("Made by")) << "the credits replace the whole text";
  EXPECT_TRUE(Button(box.get(), "Abou")->IsEnabled());
  EXPECT_FALSE(Button(box.get(), "Cred")->IsEnabled());
  box->ListenToMessage(msg_InformationPage, nullptr);
  EXPECT_FALSE(Button(box.get(), "Info")->IsEnabled());
  EXPECT_TRUE(Button(box.get(), "Cred")->IsEnabled());
  box->ListenToMessage(msg_AboutPage, nullptr);
  box->ListenToMessage(msg_AboutPage, nullptr);
  EXPECT_EQ(first, TextOf(box->GetTextView()));
  EXPECT_EQ(1u, Count(first, "Version"));
}

TEST_F(ToolkitAbout, TheVersionTextFollowsTheBundle) {
  // With a packed version the long version stands alone, as in "7.0.1". With 0 the short version
  // comes first and the build number follows in parentheses; a missing build number drops the
  // parentheses, while a missing short version leaves the space before them.
  struct Case {
    const char* version;
    const char* shortVersion;
    UInt32 packed;
    bool bundle;
    const char* expected;
  } cases[] = {
      {"7.0.1", "7.0", 0x07018000, true, "7.0.1"},
      {"417", "2.1", 0, true, "2.1 (417)"},
      {nullptr, "2.1", 0, true, "2.1"},
      {"417", nullptr, 0, true, " (417)"},
      // The build number is cut to 15 characters, the whole to 31.
      {"1234567890abcdefXYZ", "2.1", 0, true, "2.1 (1234567890abcde)"},
      {"12345", "a long marketing version 2.1.0 beta", 0, true, "a long marketing version 2.1.0 "},
      {nullptr, nullptr, 0, true, ""},
      {"417", "2.1", 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    MainBundleInfo info = kBundle;
    info.version = c.version;
    info.shortVersion = c.shortVersion;
    info.packedVersion = c.packed;
    // The address is that of this pass's local copy, so the bundle is switched back to kBundle
    // before the copy goes out of scope.
    SetMainBundleInfo(c.bundle ? &info : nullptr);
    ForgetSuiteVersionText();
    Str63 text;
    GetSuiteVersionText(text);
    EXPECT_EQ(c.expected, PString(text));
    // Worked out once: a later change of the bundle does not show.
    SetMainBundleInfo(&kBundle);
    GetSuiteVersionText(text);
    EXPECT_EQ(c.expected, PString(text));
  }
  // Without a version there is no version line.
  SetMainBundleInfo(nullptr);
  ForgetSuiteVersionText();
  auto box = Make();
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(0u, Count(TextOf(box->GetTextView()), "Version"));
}

TEST_F(ToolkitAbout, TheAboutCommandIsDisabledWhileTheBoxIsUp) {
  auto box = Make();
  ASSERT_NE(nullptr, box);
  EXPECT_FALSE(CommandEnabled(box.get(), 1));
  EXPECT_FALSE(CommandEnabled(box->GetTextView(), 1)) << "asked from the text view, which gets the keys";
  // The latent sub is the commander that takes over as target when the box becomes active, which
  // is why the check above also asks from the text view.
  EXPECT_EQ(box->GetTextView(), box->GetLatentSub());
}

// The box records what it showed when OK ended it.
class WatchedBox : public CQELAboutBox {
 public:
  explicit WatchedBox(LStream* stream) : CQELAboutBox(stream) {}
  // Recording comes before the inherited handling, while the box is still up and its text view can
  // be read. The results are static because the tests never hold a pointer to this box. Enabled
  // starts as true and visible as false, the opposite of what is expected, so a box that never
  // receives OK fails the checks.
  void ListenToMessage(MessageT message, void* ioParam) override {
    if (message == msg_OK) {
      shown = TextOf(GetTextView());
      aboutEnabled = CommandEnabled(LCommander::GetTarget(), 1);
      visible = IsVisible();
    }
    CQELAboutBox::ListenToMessage(message, ioParam);
  }
  static inline std::string shown;
  static inline bool aboutEnabled = true;
  static inline bool visible = false;
};

TEST_F(ToolkitAbout, WithoutTheSuiteFileTheProgramsOwnResourcesServe) {
  // Takes over the About box's class ID after SetUp has registered the normal class, so the layout
  // now builds the recording box.
  URegistrar::RegisterClass<WatchedBox>(kCQELAboutBoxClassID);
  fSession.MakeApplication();
  FSSpec spec{};
  EXPECT_FALSE(FindSuiteResourceFile(&spec)) << "no suite file above the test program";
  const SInt16 current = CurResFile();
  WatchedBox::shown.clear();
  // The key has to be given first, because the next call returns only when the box has ended.
  fSession.Key(13, 0x24);  // Return: OK
  ShowSuiteAboutBox();
  EXPECT_NE(std::string::npos, WatchedBox::shown.find("Version 2.1 (417)\r"));
  EXPECT_FALSE(WatchedBox::aboutEnabled);
  EXPECT_TRUE(WatchedBox::visible);
  EXPECT_EQ(current, CurResFile());
}

TEST_F(ToolkitAbout, TheCachedSuiteFileServesAndIsClosedAfterwards) {
  URegistrar::RegisterClass<WatchedBox>(kCQELAboutBoxClassID);
  fSession.MakeApplication();
  testsupport::TempDir dir;
  const std::string host = dir / "Suite Resources";
  ASSERT_EQ(noErr, CreateResFileAtPath(host.c_str(), kResFileResourceFork, kSuiteResourceFileCreator,
                                       kSuiteResourceFileType));
  {
    // Opening a resource file makes it the current one and AddResource writes to the current file,
    // so the earlier file is remembered and put back once the new one is closed.
    const SInt16 saved = CurResFile();
    const SInt16 file = OpenResFileAtPath(host.c_str(), kResFileResourceFork, fsRdWrPerm);
    ASSERT_GT(file, 0);
    // The suite's own version prefix tells where the strings came from.
    const std::string strings = "resource 'STR#' 1151 { \"Release \" \"\" \"\" \"\" }";
    const std::string about = AboutSource();
    const struct {
      // Held by reference, so both source strings must outlive the table.
      const std::string& rez;
      ResType type;
    } parts[] = {{about, FourCC("PPob")}, {about, FourCC("WIND")}, {about, FourCC("TEXT")},
                 {about, FourCC("styl")}, {strings, FourCC("STR#")}};
    for (const auto& part : parts) {
      const ResID id = part.type == FourCC("STR#") ? kSuiteAboutStringsID : kSuiteAboutBoxID;
      std::vector<UInt8> bytes = uitest::CompileResource(part.rez, part.type, id);
      ASSERT_FALSE(bytes.empty());
      // AddResource hands the handle over to the open file, and closing that file writes the data
      // out and releases it, so nothing here disposes of it.
      Handle h = NewHandle(Size(bytes.size()));
      std::copy(bytes.begin(), bytes.end(), *h);
      const UInt8 noName[1] = {0};
      AddResource(h, part.type, id, noName);
    }
    CloseResFile(file);
    UseResFile(saved);
  }
  FSRef ref;
  ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(host.c_str()), &ref, nullptr));
  FSSpec spec{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&ref, 0, nullptr, nullptr, &spec, nullptr));
  SetSuiteResourceFile(spec);
  FSSpec found{};
  ASSERT_TRUE(FindSuiteResourceFile(&found));
  EXPECT_EQ(spec.parID, found.parID);

  const SInt16 current = CurResFile();
  // Two showings prove that the cached location can be opened again after the first one closed the
  // file. "Release " exists only in the suite file's strings, so finding it at the start rules out
  // the program's own "Version ".
  for (int shown = 0; shown < 2; ++shown) {
    SCOPED_TRACE(shown);
    WatchedBox::shown.clear();
    fSession.Key(13, 0x24);
    ShowSuiteAboutBox();
    EXPECT_EQ(0u, WatchedBox::shown.find("Release 2.1 (417)\r")) << WatchedBox::shown;
    EXPECT_EQ(current, CurResFile()) << "the suite file is closed again";
  }
}

// Goes from path to FSRef to FSSpec, so the item must already exist. A failure is recorded and
// leaves the caller with an empty spec.
FSSpec SpecOf(const std::string& hostPath) {
  FSRef ref;
  FSSpec spec{};
  EXPECT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(hostPath.c_str()), &ref, nullptr)) << hostPath;
  EXPECT_EQ(noErr, FSGetCatalogInfo(&ref, 0, nullptr, nullptr, &spec, nullptr));
  return spec;
}

TEST(ToolkitAboutSearch, TheSuiteFileIsLookedForInTheTwoFoldersAboveTheProgram) {
  // top/up/suite/program/Program: the program's folder, then suite, then up.
  struct File {
    const char* folder;
    const char* name;
    OSType creator;
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    const char* expected;  // the folder of the file found, or null
  } cases[] = {
      {"in the parent", {{"up/suite", "Suite", kSuiteResourceFileCreator}}, "up/suite"},
      {"in the grandparent", {{"up", "Suite", kSuiteResourceFileCreator}}, "up"},
      {"the parent first",
       {{"up", "Suite", kSuiteResourceFileCreator}, {"up/suite", "Suite", kSuiteResourceFileCreator}},
       "up/suite"},
      {"another creator is passed over",
       {{"up/suite", "Other", FourCC("Othr")}, {"up", "Suite", kSuiteResourceFileCreator}},
       "up"},
      {"beside the program is not looked at", {{"up/suite/program", "Suite", kSuiteResourceFileCreator}}, nullptr},
      {"three folders up is too far", {{"", "Suite", kSuiteResourceFileCreator}}, nullptr},
      {"none", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir top;
    testsupport::MakeDirs(top / "up/suite/program");
    std::ofstream(top / "up/suite/program/Program") << "program";
    for (const File& f : c.files) {
      // An empty folder means the top itself and adds no second slash: "" gives top/Suite, while
      // "up" gives top/up/Suite.
      const std::string path = top.path() + "/" + f.folder + (f.folder[0] ? "/" : "") + f.name;
      ASSERT_EQ(noErr, CreateResFileAtPath(path.c_str(), kResFileResourceFork, f.creator, kSuiteResourceFileType));
    }
    FSSpec found{};
    const Boolean answer = FindSuiteResourceFileAbove(SpecOf(top / "up/suite/program/Program"), &found);
    ASSERT_EQ(c.expected != nullptr, bool(answer));
    if (answer) {
      const FSSpec folder = SpecOf(top / c.expected);
      EXPECT_EQ(folder.vRefNum, found.vRefNum);
      // The folder's own ID is its children's parent ID.
      const FSSpec inside = SpecOf(top / (std::string(c.expected) + "/Suite"));
      EXPECT_EQ(inside.parID, found.parID);
      EXPECT_EQ("Suite", PString(found.name));
    }
  }
}

TEST_F(ToolkitAbout, StreamsCutShortAreErrors) {
  const std::vector<UInt8> whole = uitest::CompileResource(AboutSource(), FourCC("PPob"), kSuiteAboutBoxID);
  ASSERT_FALSE(whole.empty());
  // Each length is tried from 0 up to five bytes short of the whole: a stream of 100 bytes is cut
  // at 0 to 95. Adding 4 to the cut avoids the unsigned wrap that subtracting it from a very short
  // size would cause. Should a window be built after all, it is deleted and the missing exception
  // fails the test.
  for (size_t cut = 0; cut + 4 < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::vector<UInt8> part(whole.begin(), whole.begin() + cut);
    EXPECT_ANY_THROW(delete LWindow::CreateWindow(part.data(), part.size(), &fAbove));
  }
}

TEST_F(ToolkitAbout, ADamagedStyleLeavesThePagePlain) {
  fSession.UseResources(AboutSource() + ProgramNames() +
                        "resource 'TEXT' 1153 { \"Plain page\" }\n"
                        "data 'styl' 1153 { hex \"0002000000000000\" }\n"  // two runs, one given
                        "resource 'TEXT' 1154 { \"Styled page\" }\n"
                        "resource 'styl' 1154 { run { start 0 height 16 ascent 12 size 12 face 1 } }\n");
  auto box = Make();
  ASSERT_NE(nullptr, box);
  CTextEditView* view = box->GetTextView();
  // The well-formed page is loaded first so that any text left over from it would show when the
  // page with the damaged style follows. That damage does not make LoadText fail; only the absent
  // text 1999 does.
  EXPECT_TRUE(view->LoadText(1154));
  EXPECT_EQ("Styled page", TextOf(view));
  EXPECT_TRUE(view->LoadText(1153));
  EXPECT_EQ("Plain page", TextOf(view)) << "not the previous page's text";
  EXPECT_FALSE(view->LoadText(1999));
  EXPECT_EQ("Plain page", TextOf(view)) << "a missing text changes nothing";
}

}  // namespace
