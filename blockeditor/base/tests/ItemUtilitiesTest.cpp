// The item utilities on a host folder: the save dialog's file (made,
// replaced, cancelled), the open dialog's choice, and long display names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "appframework/AlertsAndErrors.h"
#include "blockeditor/base/QXItemUtilities.h"
#include "blockeditor/base/tests/EditorTestResources.h"
#include "foundation/FileSpecsAndNames.h"
#include "foundation/FileTypesAndCreation.h"
#include "platform/files/Files.h"
#include "platform/resources/TextResources.h"
#include "platform/text/CFBase.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/Navigation.h"
#include "platform/ui/core/tests/support/UiTestSession.h"

namespace {

FSRef RefOf(const std::string& path) {
  FSRef ref{};
  EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr) << path;
  return ref;
}

// A name the test owns.
struct Name {
  explicit Name(const char* text) : string(CFStringCreateWithUTF8(text)) {}
  ~Name() { CFRelease(string); }
  CFStringRef string;
};

std::string P(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

class ItemUtilities : public ::testing::Test {
 protected:
  void SetUp() override {
    fSession.UseResources(editortest::ProgramResourceText());
    fSession.MakeApplication();
    NavClearScriptedAnswers();
    SetAlertsSuppressed(true);
  }
  void TearDown() override {
    SetAlertsSuppressed(false);
    NavClearScriptedAnswers();
  }
  void Save(const std::string& name, bool replace = true) {
    NavScriptedAnswer answer;
    answer.items.push_back(RefOf(fDir.path()));
    answer.saveName = name;
    answer.replace = replace;
    NavPushScriptedAnswer(answer);
  }
  void Choose(const std::string& path) {
    NavScriptedAnswer answer;
    answer.items.push_back(RefOf(path));
    NavPushScriptedAnswer(answer);
  }
  void Cancel() { NavPushScriptedAnswer(NavScriptedAnswer{true, {}, "", true}); }
  FSSpec SpecOf(const std::string& path) {
    FSSpec spec{};
    Boolean folder = false;
    EXPECT_EQ(PathToFSSpec(path.c_str(), &spec, &folder), noErr) << path;
    return spec;
  }

  uitest::Session fSession;
  testsupport::TempDir fDir{"qxitems"};
};

// The chosen name becomes a new file of the given type and creator whose
// data fork the caller writes; a replaced file loses its old bytes.
TEST_F(ItemUtilities, TheSaveDialogMakesOrReplacesTheFile) {
  const std::string path = fDir / "dump";
  testsupport::WriteFile(path, std::string("old bytes that must go"));
  Save("dump");
  const FSIORefNum refNum = CreateOutputFileWithDialog(Name("Disk").string, 6, 7, FourCC("ttxt"), FourCC("TEXT"));
  ASSERT_NE(refNum, 0);
  SInt32 count = 3;
  EXPECT_EQ(FSWrite(refNum, &count, "new"), noErr);
  EXPECT_EQ(FSClose(refNum), noErr);
  const std::vector<uint8_t> bytes = testsupport::ReadFile(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
  const FSSpec spec = SpecOf(path);
  OSType type = 0, creator = 0;
  EXPECT_EQ(GetFileType(&spec, &type), noErr);
  EXPECT_EQ(GetFileCreator(&spec, &creator), noErr);
  EXPECT_EQ(type, FourCC("TEXT"));
  EXPECT_EQ(creator, FourCC("ttxt"));

  const Str255 pascalName = {6, 'V', 'o', 'l', 'u', 'm', 'e'};
  Save("second");
  const FSIORefNum second = CreateOutputFileWithDialog(pascalName, 6, 7, FourCC("HqxX"), FourCC("Snap"));
  ASSERT_NE(second, 0);
  EXPECT_EQ(FSClose(second), noErr);
  const FSSpec secondSpec = SpecOf(fDir / "second");
  EXPECT_EQ(GetFileType(&secondSpec, &type), noErr);
  EXPECT_EQ(type, FourCC("Snap"));
}

// Cancelling makes nothing.
TEST_F(ItemUtilities, ACancelledSaveDialogAnswersZero) {
  Cancel();
  EXPECT_EQ(CreateOutputFileWithDialog(Name("Disk").string, 6, 7, FourCC("ttxt"), FourCC("TEXT")), 0);
  EXPECT_TRUE(std::filesystem::is_empty(fDir.path()));
}

// A name longer than a file name can be makes no file; the alert says so
// and names the longest allowed, counted in UTF-8 bytes. The longest is
// made.
TEST_F(ItemUtilities, ATooLongNameIsRefusedInWords) {
  SetAlertsSuppressed(false);
  std::vector<std::string> alerts;
  SetModalDialogShownHook([&](DialogRef d) { alerts.push_back(DialogText(d)); });
  std::string accented;
  for (int i = 0; i < 124; ++i) accented += "\xC3\xA9";  // 124 characters, 248 bytes
  for (const std::string& name : {std::string(255, 'n'), std::string(247, 'n'), accented}) {
    SCOPED_TRACE(name.size());
    alerts.clear();
    Save(name);
    EXPECT_EQ(CreateOutputFileWithDialog(Name("Disk").string, 4, 5, FourCC("HqxX"), FourCC("Snap")), 0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("too long"), std::string::npos) << alerts[0];
    EXPECT_NE(alerts[0].find(" 246 "), std::string::npos) << alerts[0];
  }
  SetModalDialogShownHook(nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(fDir.path()));
  Save(std::string(246, 'n'));
  const FSIORefNum longest = CreateOutputFileWithDialog(Name("Disk").string, 4, 5, FourCC("HqxX"), FourCC("Snap"));
  ASSERT_NE(longest, 0) << "246 bytes are a name";
  EXPECT_EQ(FSClose(longest), noErr);
}

// The open dialog answers the chosen file, or a folder with anyObject; a
// cancel answers false.
TEST_F(ItemUtilities, TheOpenDialogChoosesAnItem) {
  testsupport::WriteFile(fDir / "fork", std::string("x"));
  testsupport::MakeDirs(fDir / "folder");
  FSSpec spec{};
  Choose(fDir / "fork");
  ASSERT_TRUE(ChooseItemWithDialog(&spec, 12, kQXDialogTextsListID, false));
  EXPECT_EQ(P(spec.name), "fork");
  Choose(fDir / "folder");
  ASSERT_TRUE(ChooseItemWithDialog(&spec, 5, 280, true));
  Str255 name = {0};
  if (spec.name[0] == 0)
    EXPECT_EQ(GetFolderNameByID(spec.vRefNum, spec.parID, name), noErr);
  else
    std::memcpy(name, spec.name, size_t(spec.name[0]) + 1);
  EXPECT_EQ(P(name), "folder");
  Cancel();
  EXPECT_FALSE(ChooseItemWithDialog(&spec, 12, kQXDialogTextsListID, false));
}

// Every message the file dialogs are opened with reads whole on their
// one message line: 448 pixels, 56 characters of the fixed font.
TEST_F(ItemUtilities, DialogMessagesFitTheirLine) {
  const struct {
    SInt16 list, item;
  } messages[] = {
      {kQXDialogTextsListID, 1}, {kQXDialogTextsListID, 2}, {kQXDialogTextsListID, 4}, {kQXDialogTextsListID, 6},
      {kQXDialogTextsListID, 8}, {kQXDialogTextsListID, 9}, {kQXDialogTextsListID, 12}, {280, 2},
      {280, 3},                  {280, 4},                  {280, 5},
  };
  for (const auto& message : messages) {
    Str255 text;
    text[0] = 0;
    GetIndString(text, message.list, message.item);
    EXPECT_GT(text[0], 0) << message.list << " " << message.item;
    EXPECT_LE(text[0], 56) << P(text);
  }
}

// A name cut to 31 characters in its FSSpec is shown whole; short
// names are shown as they are.
TEST_F(ItemUtilities, LongNamesAreShownWhole) {
  const std::string longName = "A file whose name is much longer than thirty-one";
  for (const std::string& name : {longName, std::string("Short"), std::string(31, 'b')}) {
    testsupport::WriteFile(fDir / name, std::string("x"));
    const FSSpec spec = SpecOf(fDir / name);
    if (name == longName) {
      EXPECT_EQ(spec.name[0], 31) << "the FSSpec holds a cut name";
    }
    Str255 text = {0};
    GetLongItemName(spec, text);
    EXPECT_EQ(P(text), name);
  }
}

}  // namespace
