// The block editor's preference record in its file under a private root,
// with the program's resources below it as the program has them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blockeditor/base/QXAppPrefs.h"
#include "blockeditor/base/tests/EditorTestResources.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/TestSupport.h"

namespace {

class EditorPreferences : public ::testing::Test {
 protected:
  void SetUp() override { fSession.UseResources(editortest::ProgramResourceText()); }
  // Deleting the preferences also saves them, so this runs while the private root and the session
  // still stand. After a test's own delete it counts on the global being null, for which delete
  // does nothing.
  void TearDown() override {
    delete gQXPreferences;
    gQXPreferences = nullptr;
  }

  // The file's 'pref' 0 as stored (empty when none).
  static std::vector<UInt8> Stored(const FSSpec& spec) {
    // Opening a resource file makes it the current one, so the earlier current file is noted and
    // put back for the code that searches from it.
    const SInt16 saved = CurResFile();
    const SInt16 file = FSpOpenResFile(&spec, fsRdPerm);
    std::vector<UInt8> bytes;
    if (file > 0) {
      // The bytes are copied out before the file is closed, because closing it releases the
      // handle.
      if (Handle h = Get1Resource(kQXPrefsType, kQXPrefsID)) bytes.assign(*h, *h + GetHandleSize(h));
      CloseResFile(file);
    }
    UseResFile(saved);
    return bytes;
  }
  // Writes a record straight into the file, past the preferences class, so that a test can plant
  // lengths and versions the class would not write.
  static void Store(const FSSpec& spec, const std::vector<UInt8>& bytes) {
    const SInt16 saved = CurResFile();
    FSpCreateResFile(&spec, kSuitePrefsCreator, kSuitePrefsFileType, 0);
    const SInt16 file = FSpOpenResFile(&spec, fsRdWrPerm);
    // A failed assertion leaves this helper but not the test that called it.
    ASSERT_GT(file, 0);
    UseResFile(file);
    // The old record goes first, so that one resource with this type and ID remains for
    // Get1Resource to find.
    if (Handle old = Get1Resource(kQXPrefsType, kQXPrefsID)) {
      RemoveResource(old);
      DisposeHandle(old);  // no longer the file's: ours to free
    }
    Handle h = NewHandle(Size(bytes.size()));
    BlockMoveData(bytes.data(), *h, Size(bytes.size()));
    // From here the handle belongs to the file, which writes it out and frees it on closing; it
    // must not be disposed of here. The name is an empty Pascal string.
    AddResource(h, kQXPrefsType, kQXPrefsID, reinterpret_cast<ConstStr255Param>("\0"));
    CloseResFile(file);
    UseResFile(saved);
  }
  // The file's place, found by opening once.
  static FSSpec FileSpec() {
    // Creating and deleting also leaves a file with the default record behind, which Store then
    // replaces.
    EXPECT_EQ(CreateEditorPreferences(), noErr);
    FSSpec spec{};
    gQXPreferences->GetFileSpec(&spec);
    delete gQXPreferences;
    return spec;
  }

  // Declared before the session, so the private root is made first and removed last.
  testsupport::ScopedPlatformRoot fRoot;
  uitest::Session fSession;
};

// The first two bytes are the version, 1, high byte first; the other two hold the switches.
const std::vector<UInt8> kDefault = {0x00, 0x01, 0xF5, 0x80};

TEST_F(EditorPreferences, FirstLaunchTakesTheDefaultAndSavesIt) {
  ASSERT_EQ(CreateEditorPreferences(), noErr);
  ASSERT_NE(gQXPreferences, nullptr);
  EXPECT_EQ(std::vector<UInt8>(gQXPreferences->GetRecord(), gQXPreferences->GetRecord() + 4), kDefault);
  EXPECT_TRUE(QXPrefIsSet(kQXPrefSmoothingAdvisory));
  EXPECT_FALSE(QXPrefIsSet(kQXPrefStartWithPicker));
  EXPECT_FALSE(QXPrefIsSet(kQXPrefWriteMountedVolumes));
  FSSpec spec{};
  gQXPreferences->GetFileSpec(&spec);
  std::string name(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
  EXPECT_EQ(name, "Halvik Block Editor Prefs");
  delete gQXPreferences;  // saves
  EXPECT_EQ(Stored(spec), kDefault);
}

TEST_F(EditorPreferences, OnlyTheChangedSwitchesAndNothingReservedChange) {
  const FSSpec spec = FileSpec();
  // A record with every reserved bit of the second byte set, compare bits off.
  Store(spec, {0x00, 0x01, 0x00, 0x1F});
  ASSERT_EQ(CreateEditorPreferences(), noErr);
  // The two switches add 0x60 to the stored 0x1F, which gives 0x7F. The third byte stays 0, so the
  // defaults are not mixed into a record that was loaded.
  gQXPreferences->Set(kQXPrefStartWithPicker, true);
  gQXPreferences->Set(kQXPrefWriteMountedVolumes, true);
  gQXPreferences->Close();  // saves while open
  EXPECT_EQ(Stored(spec), (std::vector<UInt8>{0x00, 0x01, 0x00, 0x7F}));
  // Deleting after Close must leave the saved record as it is.
  delete gQXPreferences;
  EXPECT_EQ(Stored(spec), (std::vector<UInt8>{0x00, 0x01, 0x00, 0x7F}));
}

TEST_F(EditorPreferences, StaleAndOddRecords) {
  const FSSpec spec = FileSpec();
  // What lies in the file and what is loaded from it. Version 0, or a record too short to hold a
  // version, gives the default; otherwise the first four bytes count, with zeros for those not
  // there.
  struct Case {
    std::vector<UInt8> stored;
    std::vector<UInt8> loaded;
  } cases[] = {
      {{0x00, 0x00, 0x00, 0x40}, kDefault},             // never saved: stale, made anew
      {{0x00, 0x01, 0x12, 0x34, 0x56, 0x78}, {0x00, 0x01, 0x12, 0x34}},  // longer: its first four bytes
      {{0x00, 0x02}, {0x00, 0x02, 0x00, 0x00}},         // shorter: the rest clear
      {{0x00}, kDefault},                               // no version: stale
  };
  for (const Case& c : cases) {
    Store(spec, c.stored);
    ASSERT_EQ(CreateEditorPreferences(), noErr);
    EXPECT_EQ(std::vector<UInt8>(gQXPreferences->GetRecord(), gQXPreferences->GetRecord() + 4), c.loaded);
    delete gQXPreferences;
    // The saved record is the loaded one with its version set to 1. So {0, 2} loads as {0, 2, 0,
    // 0} and is saved as {0, 1, 0, 0}.
    std::vector<UInt8> saved = c.loaded;
    saved[1] = 1;  // every save writes version 1
    saved[0] = 0;
    EXPECT_EQ(Stored(spec), saved);
  }
}

TEST(EditorPreferencesNoDefault, NoRecordAnywhereLeavesNoPreferences) {
  testsupport::ScopedPlatformRoot root;
  uitest::Session session;
  const std::vector<uint8_t> names =
      testsupport::ReadFile(std::string(HALVIK_SOURCE_DIR) + "/resources/shared/SuitePreferences.r");
  // Just the shared resources are loaded here, without the editor's own that the other tests use,
  // so there is no default record to fall back on.
  session.UseResources(std::string(names.begin(), names.end()));
  EXPECT_EQ(CreateEditorPreferences(), resNotFound);
  EXPECT_EQ(gQXPreferences, nullptr);
  // Without a preferences object a switch reads as off, even this one, which the default record
  // turns on.
  EXPECT_FALSE(QXPrefIsSet(kQXPrefSmoothingAdvisory));
}

}  // namespace
