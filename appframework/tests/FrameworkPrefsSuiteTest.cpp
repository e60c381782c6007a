/*
 * Exercises the suite's layer over the general preferences: the names of program files, the marker
 * put into a new file, the remembered alias and the search of other volumes. The fixture compiles
 * the shared resources into a file and keeps it open below whatever a test opens, because names
 * and texts are read from there. Tests therefore check that this file is current again after a
 * call. Two process-wide settings, the keyboard modifiers and the dialog hook, are put back in
 * TearDown, and a memory failure countdown has to be switched off right after the call it is meant
 * for.
 */
#include "appframework/QelPreferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/events/EventModifiers.h"
#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/files/Folders.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/ui/core/Dialogs.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

// The length comes from the first byte and not from a terminator, so a zero among the characters
// is kept.
std::string S(ConstStr255Param p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The length must fit in one byte; the longest name used here has 40 characters. Callers pass
// data() of a temporary, which lives until the end of the calling statement.
std::vector<unsigned char> PascalBytes(const std::string& s) {
  std::vector<unsigned char> p(1, UInt8(s.size()));
  p.insert(p.end(), s.begin(), s.end());
  return p;
}

class TestSuitePrefs : public QelPreferences {
 public:
  TestSuitePrefs() { SetProgramIndex(kRecoveryProgramIndex); }
  // Closing happens here, while the object is still a TestSuitePrefs; in the base destructor a
  // virtual call to Save would no longer reach the override below.
  ~TestSuitePrefs() override { Close(); }
  void Save() override { ++fSaves; }
  int fSaves = 0;
};

// The shared resources, compiled as every program gets them, open below
// the test's files.
class FrameworkPrefsSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    RezCompiler rez;
    std::vector<uint8_t> source =
        testsupport::ReadFile(std::string(HALVIK_SOURCE_DIR) + "/resources/shared/SuitePreferences.r");
    rez.AddSource("SuitePreferences.r", std::string(source.begin(), source.end()));
    std::vector<uint8_t> fork;
    ASSERT_EQ(noErr, rez.BuildFork(&fork));
    testsupport::WriteFile(dir / "program.rsrc", fork);
    // Noted before the open, because opening a resource file makes it the current one.
    saved = CurResFile();
    program = OpenResFileAtPath((dir / "program.rsrc").c_str(), kResFileDataFork, fsRdPerm);
    ASSERT_GT(program, 0);
    ClearKeyboardState();
  }
  void TearDown() override {
    ClearKeyboardState();
    // The hook set by a test refers to that test's local variables, which are gone by now, so it
    // must not stay installed.
    SetModalDialogShownHook(nullptr);
    // TearDown also runs when SetUp stopped early, and program is then still 0 or an error.
    if (program > 0) CloseResFile(program);
    UseResFile(saved);
  }
  // Written for a user whose home is /root; the folders are looked for below that path in the
  // platform root.
  std::string SuiteFolder() const { return root.path() + "/root/Library/Preferences/Halvik Utilities Preferences"; }

  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"suite-prefs"};
  SInt16 program = 0;
  SInt16 saved = 0;
};

TEST_F(FrameworkPrefsSuite, ProgramFileNamesAreCutTo31Characters) {
  struct Case {
    std::string name, suffix, expected;
  };
  // The limit applies to name and suffix together. 30 letters and " Pref" make 35 characters, so
  // only the space of the suffix survives; with 40 letters the name itself is cut and the suffix
  // is gone.
  const Case cases[] = {
      {std::string(30, 'n'), " Pref", std::string(30, 'n') + " "},
      {"Morrowby", " Prefs", "Morrowby Prefs"},
      {"", " Prefs", " Prefs"},
      {std::string(40, 'x'), " Prefs", std::string(31, 'x')},
  };
  for (const Case& c : cases) {
    Str63 out;
    MakeProgramPrefsName(PascalBytes(c.name).data(), PascalBytes(c.suffix).data(), out);
    EXPECT_EQ(c.expected, S(out)) << c.name;
  }
  TestSuitePrefs prefs;
  Str63 file, folder;
  prefs.GetFileName(file, folder);
  EXPECT_EQ("Morrowby Prefs", S(file));
  EXPECT_EQ("Halvik Utilities Preferences", S(folder));
  Str255 name;
  GetProgramFileName(kBlockEditorProgramIndex, name);
  EXPECT_EQ("Halvik Block Editor", S(name));
  GetProgramFileName(kWipeProgramIndex, name);
  EXPECT_EQ("Halvik Secure Wipe", S(name));
}

TEST_F(FrameworkPrefsSuite, ProgramAndSharedFilesInTheSuiteFolder) {
  FSSpec spec{};
  // The spec is filled in even when the file is missing, so a caller can use it to make the file.
  EXPECT_EQ(fnfErr, GetSharedPrefsSpec(&spec));
  EXPECT_EQ("Halvik Shared Prefs", S(spec.name));

  ASSERT_EQ(noErr, GetProgramPrefsSpec(kWipeProgramIndex, &spec, true));
  EXPECT_EQ("Halvik Secure Wipe Prefs", S(spec.name));
  std::string companion = SuiteFolder() + "/._Halvik Secure Wipe Prefs";
  // Making the file opens it to add the marker, and the program's file must be current again
  // afterwards.
  EXPECT_EQ(program, CurResFile());
  SInt16 ref = FSpOpenResFile(&spec, fsRdPerm);
  ASSERT_GT(ref, 0);
  // Get1Resource looks in the current file only, so the marker cannot be supplied by the program's
  // file open below.
  Handle marker = Get1Resource(0x53545220, kSuitePrefsMarkerID);
  ASSERT_NE(nullptr, marker);
  EXPECT_EQ("Preferences of the Halvik Utilities", S(reinterpret_cast<ConstStr255Param>(*marker)));
  // The resource is exactly the length byte and the text, here 1 + 35 bytes, with nothing after
  // it.
  EXPECT_EQ(Size(1 + (*marker)[0]), GetHandleSize(marker));
  CloseResFile(ref);
  UseResFile(program);

  // Asking again changes nothing.
  auto before = testsupport::ReadFile(companion);
  struct stat st1{}, st2{};
  ASSERT_EQ(0, ::stat(companion.c_str(), &st1));
  ASSERT_EQ(noErr, GetProgramPrefsSpec(kWipeProgramIndex, &spec, true));
  ASSERT_EQ(0, ::stat(companion.c_str(), &st2));
  EXPECT_EQ(before, testsupport::ReadFile(companion));
  // The same bytes could also come from a file written anew in its place; the same inode rules
  // that out.
  EXPECT_EQ(st1.st_ino, st2.st_ino);

  // An empty file is enough, since GetSharedPrefsSpec is only asked whether it is there.
  testsupport::WriteFile(SuiteFolder() + "/Halvik Shared Prefs", std::string());
  EXPECT_EQ(noErr, GetSharedPrefsSpec(&spec));
}

TEST_F(FrameworkPrefsSuite, RememberedLocationIsUsedOrNothing) {
  TestSuitePrefs prefs;
  // Constructing the object is what makes it the suite's current preferences; nothing has been
  // opened yet.
  EXPECT_EQ(&prefs, GetSuitePreferences());
  prefs.SetRememberLocation(true);
  ASSERT_EQ(noErr, prefs.Open());
  ASSERT_EQ(ZPreferences::kReadWrite, prefs.GetState());
  std::string item = "kept";
  ASSERT_EQ(noErr, prefs.WriteData(0x54657374, 128, item.data(), Size(item.size())));
  prefs.Close();
  // Close calls Save once for a file that was open, and it also leaves the alias that the next
  // access will use.
  EXPECT_EQ(1, prefs.fSaves);
  ASSERT_NE(nullptr, prefs.GetRememberedAlias());

  // The file moved: the alias finds it where it went.
  std::string moved = root.path() + "/elsewhere";
  testsupport::MakeDirs(moved);
  FSSpec file{}, folder{};
  prefs.GetFileSpec(&file);
  FSRef folderRef;
  ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(moved.c_str()), &folderRef, nullptr));
  // FSpCatMove wants the target folder as an FSSpec, which is obtained from the path by way of an
  // FSRef.
  ASSERT_EQ(noErr, FSGetCatalogInfo(&folderRef, kFSCatInfoNone, nullptr, nullptr, &folder, nullptr));
  ASSERT_EQ(noErr, FSpCatMove(&file, &folder));
  char buffer[8];
  Size size = 0;
  // The read reopens the closed file through the alias. While the file is open no alias is held,
  // as checked below; closing makes a new one.
  ASSERT_TRUE(prefs.ReadData(0x54657374, 128, buffer, sizeof buffer, &size));
  EXPECT_EQ("kept", std::string(buffer, size_t(size)));
  EXPECT_EQ(nullptr, prefs.GetRememberedAlias());
  prefs.Close();

  // Gone altogether: offline, and the default place is not tried.
  ASSERT_EQ(0, ::unlink((moved + "/Morrowby Prefs").c_str()));
  // Both halves have to go, the data file and the companion with its resource fork.
  ASSERT_EQ(0, ::unlink((moved + "/._Morrowby Prefs").c_str()));
  EXPECT_EQ(volOffLinErr, prefs.OpenFile(fsCurPerm));
  EXPECT_NE(0, ::access((SuiteFolder() + "/Morrowby Prefs").c_str(), F_OK));
}

// A remembered alias that is damaged finds nothing: offline, and the
// default place is not tried.
TEST_F(FrameworkPrefsSuite, DamagedRememberedAliasLeavesTheFileOffline) {
  TestSuitePrefs prefs;
  prefs.SetRememberLocation(true);
  ASSERT_EQ(noErr, prefs.Open());
  prefs.Close();
  AliasHandle alias = prefs.GetRememberedAlias();
  ASSERT_NE(nullptr, alias);
  const Size size = GetHandleSize(reinterpret_cast<Handle>(alias));
  struct Damage {
    size_t offset;
    UInt8 byte;
  };
  // Record size past the handle, then a tagged field running past the end.
  UInt8* bytes = reinterpret_cast<UInt8*>(*reinterpret_cast<Handle>(alias));
  const std::vector<UInt8> intact(bytes, bytes + size);
  for (const Damage& d : {Damage{4, 0x7F}, Damage{32, 0xFF}}) {
    // The offset must lie inside the handle, as the byte is written straight into its memory.
    ASSERT_GT(size, Size(d.offset));
    // Restored before each case, so that each damage is tested alone.
    std::memcpy(bytes, intact.data(), intact.size());
    bytes[d.offset] = d.byte;
    EXPECT_EQ(volOffLinErr, prefs.OpenFile(fsCurPerm)) << d.offset;
    EXPECT_EQ(0, prefs.GetRefNum());
  }
}

// A file made but not opened has no marker: that is answered as the open's
// error, never as success. Whichever allocation fails, an answer of 0 means
// the marker is there; and names that cannot be read make no file anywhere.
TEST_F(FrameworkPrefsSuite, ProgramFileThatCannotBeOpenedAnswersTheOpenError) {
  const std::string prefsFolder = root.path() + "/root/Library/Preferences";
  const std::string path = SuiteFolder() + "/Halvik Secure Wipe Prefs";
  FSSpec spec{};
  // The first allocation reads the names: without them, an error and no file.
  SetMemoryFailureCountdown(1);
  // A countdown of 1 makes the very next allocation fail, and 0 switches the failures off.
  EXPECT_EQ(memFullErr, GetProgramPrefsSpec(kWipeProgramIndex, &spec, true));
  SetMemoryFailureCountdown(0);
  // Without the folder's name the path would shrink to the Preferences folder itself, so a file
  // there would show that an unread name was used.
  EXPECT_NE(0, ::access((prefsFolder + "/Halvik Secure Wipe Prefs").c_str(), F_OK)) << "made outside the suite folder";
  EXPECT_NE(0, ::access(path.c_str(), F_OK));

  // With the names read, the first allocation is the open's.
  int madeButNotOpened = 0;
  for (long n = 1; n <= 12; ++n) {
    SCOPED_TRACE(n);
    ::unlink(path.c_str());
    ::unlink((SuiteFolder() + "/._Halvik Secure Wipe Prefs").c_str());
    SetMemoryFailureCountdown(n);
    const OSErr err = GetProgramPrefsSpec(kWipeProgramIndex, &spec, true);
    // Switched off before anything is checked, so that the checks' own allocations cannot fail.
    SetMemoryFailureCountdown(0);
    EXPECT_EQ(program, CurResFile());
    if (err != noErr) {
      // Counts the runs that left a file behind and still answered an error. If there were none,
      // the loop would never have reached the case it is for, which the last check guards against.
      if (::access(path.c_str(), F_OK) == 0) ++madeButNotOpened;
      continue;
    }
    SInt16 ref = FSpOpenResFile(&spec, fsRdPerm);
    ASSERT_GT(ref, 0);
    EXPECT_NE(nullptr, Get1Resource(0x53545220, kSuitePrefsMarkerID)) << "an answer of 0 without the marker";
    CloseResFile(ref);
    UseResFile(program);
  }
  EXPECT_GT(madeButNotOpened, 0);
}

// The home's Preferences folder cannot be used; two mounted HFS Plus volumes
// hold the suite's folder with the file.
TEST_F(FrameworkPrefsSuite, OtherVolumeIsOfferedOnlyWithOptionHeld) {
  testsupport::MakeDirs(root.path() + "/root/Library");
  // A plain file takes the folder's name, so the folder can be neither found nor made.
  testsupport::WriteFile(root.path() + "/root/Library/Preferences", std::string("not a folder"));
  std::vector<std::unique_ptr<hfstest::MountedImage>> volumes;
  for (const char* name : {"First", "Second"}) {
    std::string image = dir / (std::string(name) + ".img");
    ASSERT_TRUE(hfstest::MakeImage(image, HFSVolumeKind::kHFSPlus, 8 << 20, name));
    volumes.push_back(std::make_unique<hfstest::MountedImage>(image));
    ASSERT_TRUE(volumes.back()->ok());
    FSRef library = hfstest::MakeFolder(volumes.back()->root, u"Library");
    FSRef prefsFolder = hfstest::MakeFolder(library, u"Preferences");
    FSRef suite = hfstest::MakeFolder(prefsFolder, u"Halvik Utilities Preferences");
    hfstest::MakeFile(suite, u"Morrowby Prefs");
  }
  std::vector<std::string> asked;
  // Records the volume name that each alert shows, in the order asked.
  SetModalDialogShownHook([&](DialogRef) { asked.push_back(ParamTextValue(1)); });

  struct Case {
    bool option;
    std::vector<std::string> asked;
  };
  // Without Option nobody is asked. With it only "First" is recorded, because the cancel answer
  // ends the search before the second volume is offered.
  for (const Case& c : {Case{false, {}}, Case{true, {"First"}}}) {
    SCOPED_TRACE(c.option);
    asked.clear();
    if (c.option) SetCurrentEventModifiers(optionKey);
    TestSuitePrefs prefs;
    ASSERT_EQ(noErr, prefs.Open());
    // Without a person the alert answers its cancel item, item 1.
    EXPECT_EQ(ZPreferences::kUnavailable, prefs.GetState());
    EXPECT_EQ(c.asked, asked);
    std::string bytes = "x";
    EXPECT_EQ(noErr, prefs.WriteData(0x54657374, 128, bytes.data(), 1));
    ClearKeyboardState();
  }
  FSVolumeRefNum vRefNum = kOnSystemDisk;
  TestSuitePrefs prefs;
  // Called directly and without Option, it answers false but still moves the reference on: from
  // the system disk to the first volume, then from the first to the second. An error such as ioErr
  // leaves the reference where it was.
  EXPECT_FALSE(prefs.HandleOpenError(fnfErr, &vRefNum));
  EXPECT_EQ(volumes[0]->vRefNum, vRefNum);
  EXPECT_FALSE(prefs.HandleOpenError(fnfErr, &vRefNum));
  EXPECT_EQ(volumes[1]->vRefNum, vRefNum);
  FSVolumeRefNum other = kOnSystemDisk;
  EXPECT_FALSE(prefs.HandleOpenError(ioErr, &other));
  EXPECT_EQ(kOnSystemDisk, other);
}

}  // namespace
