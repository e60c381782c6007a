// The file and application windows on host files: what they load, what a
// save writes (and keeps), the lock around a save, and the saves that must
// fail: a failed rename or Finder-information write leaves a locked file
// locked, unreadable Finder information fails the save, and a memory size
// that does not fit 'SIZE' is refused.
#include <sys/stat.h>

#include "infowindows/FileInfoFacts.h"
#include "infowindows/InfoWindows.h"
#include "infowindows/ZApplicationInfo.h"
#include "infowindows/ZFolderInfo.h"
#include "infowindows/tests/InfoFileSupport.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/core/LControl.h"
#include "ui/ZEditField.h"
#include "ui/ZMLTEPane.h"

namespace {

using namespace infofile;

constexpr MessageT kChanged = msg_InfoChanged;

// The helpers set edits through pane IDs and look at the host file by path, so what a save did is
// judged from the disk and not from what the window reports.
class InfoFileWindow : public InfoFileFixture {
 protected:
  static void TypeName(ZGenericGetInfo* w, const std::u16string& name) { w->GetNamePane()->SetText(name); }
  static bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }
  void SetBox(LWindow* w, PaneIDT id, SInt32 value) { w->FindPaneByID(id)->SetValue(value); }
  void SetField(LWindow* w, PaneIDT id, const std::string& text) { SetPaneString(w, id, text); }
  bool Save(ZGenericGetInfo* w) { return SaveByCommand(w); }
  // Locked means that no write bit is left for owner, group or others: 0444 & 0222 is 0, while
  // 0644 & 0222 is 0200. A missing file counts as not locked, so a wrong path cannot pass for a
  // kept lock.
  bool Locked(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
  }
  void Lock(const std::string& path, bool on) { ::chmod(path.c_str(), on ? 0444 : 0644); }
  // Reads the flags back through the platform's own call; CompanionFinderInfo reads the
  // companion's bytes without it.
  FInfo FinderOf(const FSSpec& spec) {
    FInfo f{};
    EXPECT_EQ(noErr, FSpGetFInfo(&spec, &f));
    return f;
  }
};

TEST_F(InfoFileWindow, LoadShowsTheFileAndItsVersion) {
  // The flags mix two that have a box with 0x000E, which has none, so the box checks below also
  // show that the extra bits disturb nothing.
  const FSSpec spec = MakeFile("Notes", FourCC("TEXT"), FourCC("ttxt"), kIsInvisible | kHasCustomIcon | 0x000E,
                               {{kVersionResType, 1, VersResource("1.2", "1.2, made here")}});
  auto* w = Open<ZFileInfo>(kFileInfoLayoutID, spec);
  ASSERT_NE(nullptr, w);
  EXPECT_FALSE(w->IsChanged()) << "filling the panes marks nothing";
  EXPECT_EQ("TEXT", PaneText(w, kInfoFileTypeFieldID));
  EXPECT_EQ("ttxt", PaneText(w, kInfoCreatorFieldID));
  EXPECT_EQ("1.2, made here", PaneText(w, kInfoVersionPaneID));
  EXPECT_EQ(InfoString(kInfoStrOtherKind), PaneText(w, kInfoKindPaneID));
  EXPECT_EQ(1, w->FindPaneByID(kInfoInvisibleBoxID)->GetValue());
  EXPECT_EQ(1, w->FindPaneByID(kInfoCustomIconBoxID)->GetValue());
  EXPECT_EQ(0, w->FindPaneByID(kInfoAliasBoxID)->GetValue());
  EXPECT_EQ(0, w->FindPaneByID(kInfoLockedBoxID)->GetValue());
  HFSUniStr255 name{};
  w->GetNameField(name);
  // Five characters of two bytes each make the 10 bytes compared. The length field is not part of
  // this check; the Pascal string below covers the whole name.
  EXPECT_EQ(0, std::memcmp(Uni("Notes").unicode, name.unicode, 10));
  Str255 pascal;
  w->GetNameString(pascal);
  EXPECT_EQ("Notes", Text(pascal));
}

TEST_F(InfoFileWindow, KindFollowsTheType) {
  const std::pair<const char*, SInt16> cases[] = {
      {"cdev", kInfoStrControlPanelKind}, {"capp", kInfoStrControlPanelKind}, {"INIT", kInfoStrExtensionKind},
      {"APPL", kInfoStrOtherKind},        {"TEXT", kInfoStrOtherKind}};
  for (auto [type, index] : cases) {
    // FourCC takes a reference to an array of five chars, but the table holds plain pointers. The
    // cast holds only while each type here is a literal of four characters and its terminating
    // zero.
    const FSSpec spec = MakeFile(std::string("K") + type, FourCC(*reinterpret_cast<const char(*)[5]>(type)), 0, 0);
    auto* w = Open<ZFileInfo>(kFileInfoLayoutID, spec);
    EXPECT_EQ(InfoString(index), PaneText(w, kInfoKindPaneID)) << type;
  }
  // The application window keeps its layout's kind.
  const FSSpec app = MakeFile("App", FourCC("APPL"), FourCC("Tool"), 0);
  auto* w = Open<ZApplicationInfo>(kApplicationInfoLayoutID, app);
  EXPECT_EQ("Application", PaneText(w, kInfoKindPaneID));
}

TEST_F(InfoFileWindow, SaveWritesNameFlagsTypeAndCreatorAndKeepsUnshownFlags) {
  // 0x000E (label colour) and 0x0200 have no box: they must survive.
  const UInt16 unshown = 0x000E | 0x0200;
  FSSpec spec = MakeFile("Draft", FourCC("TEXT"), FourCC("ttxt"), unshown | kIsInvisible);
  auto* w = Open<ZFileInfo>(kFileInfoLayoutID, spec);
  ASSERT_NE(nullptr, w);
  // The spy joins before the edits, so the single message expected after the save also shows that
  // setting boxes and fields announces nothing to the window's listeners.
  uitest::SpyListener spy;
  w->AddListener(&spy);
  SetBox(w, kInfoInvisibleBoxID, 0);
  SetBox(w, kInfoStationeryBoxID, 1);
  SetBox(w, kInfoNameLockedBoxID, 1);
  SetField(w, kInfoFileTypeFieldID, "ab");
  SetField(w, kInfoCreatorFieldID, "WXYZ9");  // only four characters count
  TypeName(w, u"Final");
  ASSERT_TRUE(Save(w));
  EXPECT_TRUE(alertTexts.empty());
  EXPECT_EQ(std::vector<MessageT>{kChanged}, spy.Messages());

  const std::string path = dir / "Final";
  // The rename must move the file, not copy it, and the window's own item must follow to the new
  // name, or a second save would look for "Draft".
  EXPECT_FALSE(Exists(dir / "Draft"));
  FSSpec saved;
  w->GetItemFSSpec(saved);
  EXPECT_EQ("Final", Text(saved.name));
  const std::vector<UInt8> finder = CompanionFinderInfo(path);
  ASSERT_EQ(32u, finder.size()) << "the companion holds the Finder information";
  EXPECT_EQ(FourCC("ab\0\0"), GetBE32(&finder[0])) << "a short type is padded with zero bytes";
  EXPECT_EQ(FourCC("WXYZ"), GetBE32(&finder[4]));
  // Invisible was set and then cleared, the two newly checked flags are added, and the bits
  // without a box come through as they were.
  EXPECT_EQ(unshown | kIsStationery | kNameLocked, GetBE16(&finder[8]));
}

// A locked file can be renamed and edited; it is locked again after the
// save while its box is checked, and stays unlocked when it was cleared.
TEST_F(InfoFileWindow, LockedFileIsUnlockedForTheSaveOnly) {
  // Both passes load a locked file and differ only in the box at save time: "Keep" must end as a
  // locked "Keep 2", "Free" as a writable "Free 2".
  for (bool keepLocked : {true, false}) {
    const std::string name = keepLocked ? "Keep" : "Free";
    FSSpec spec = MakeFile(name, FourCC("TEXT"), FourCC("ttxt"), 0);
    Lock(dir / name, true);
    auto* w = Open<ZFileInfo>(kFileInfoLayoutID, spec);
    ASSERT_EQ(1, w->FindPaneByID(kInfoLockedBoxID)->GetValue());
    SetBox(w, kInfoLockedBoxID, keepLocked ? 1 : 0);
    // With this flag and the new name, the save has both Finder information to write and a rename
    // to do on a file that starts out locked.
    SetBox(w, kInfoOnDeskBoxID, 1);
    TypeName(w, std::u16string(name.begin(), name.end()) + u" 2");
    ASSERT_TRUE(Save(w)) << name;
    EXPECT_EQ(keepLocked, Locked(dir / (name + " 2"))) << name;
    FSSpec saved;
    w->GetItemFSSpec(saved);
    // The whole flag word is compared, so the lock must not leak into the Finder flags: it lives
    // in the file's mode alone.
    EXPECT_EQ(kIsOnDesk, FinderOf(saved).fdFlags) << name;
  }
}

}  // namespace

namespace {

using namespace infofile;

// Adds a way to break the Finder information of a file whose window is already open.
class InfoFileSaveFailure : public InfoFileWindow {
 protected:
  // A companion whose entry points past its end: unreadable.
  void DamageCompanion(const std::string& name) {
    // The file is 38 bytes long: a 26-byte header and one 12-byte entry. Magic, version and count
    // are in order, so only the entry is bad: it claims 32 bytes at offset 4096, far past the end.
    std::vector<UInt8> b(26 + 12, 0);
    PutBE32(&b[0], 0x00051607);
    PutBE32(&b[4], 0x00020000);
    PutBE16(&b[24], 1);
    PutBE32(&b[26], 9);
    PutBE32(&b[30], 4096);
    PutBE32(&b[34], 32);
    testsupport::WriteFile(dir / ("._" + name), b);
  }
};

// Every failure after the lock was lifted puts it back while the box is
// still checked; the window stays changed and nothing is announced.
TEST_F(InfoFileSaveFailure, FailedSavesKeepTheLockAndTheEdits) {
  // The alerts are listed in the order they must appear; a failed rename gives its own alert first
  // and then the general one for the save.
  struct Case {
    const char* what;
    const char16_t* newName;  // null: keep the name
    bool damageFinderInfo;
    std::vector<SInt16> alerts;
  };
  const Case cases[] = {
      {"rename onto an existing name", u"Taken", false, {kInfoStrRenameFailed, kInfoStrSaveFailed}},
      {"Finder information unreadable", nullptr, true, {kInfoStrSaveFailed}},
  };
  // Has to exist before the loop, since the first case fails only by colliding with this name.
  MakeFile("Taken", FourCC("TEXT"), 0, 0);
  for (const Case& c : cases) {
    const std::string name = std::string("Locked ") + (c.damageFinderInfo ? "B" : "A");
    const FSSpec spec = MakeFile(name, FourCC("TEXT"), FourCC("ttxt"), 0);
    // The lock goes on before the window loads, so the lock box starts checked, and no case clears
    // it.
    Lock(dir / name, true);
    auto* w = Open<ZFileInfo>(kFileInfoLayoutID, spec);
    uitest::SpyListener spy;
    w->AddListener(&spy);
    // An edit that would set a flag on disk if the save went on after its failure; the check after
    // the loop looks for it.
    SetBox(w, kInfoInvisibleBoxID, 1);
    if (c.newName) TypeName(w, c.newName);
    // Damaged only after the load, so that the window opens normally and the save is the first to
    // meet the bad entry. The companion is a file of its own, which the lock on the data file does
    // not cover.
    if (c.damageFinderInfo) DamageCompanion(name);
    // One list gathers the alerts of the whole test, so each case starts it empty before its save.
    alertTexts.clear();

    EXPECT_FALSE(Save(w)) << c.what;
    EXPECT_TRUE(w->IsChanged()) << c.what;
    EXPECT_TRUE(spy.Messages().empty()) << c.what;
    // Looked up under the old name, because neither case may leave the file renamed.
    EXPECT_TRUE(Locked(dir / name)) << c.what << ": the user's lock is back";
    std::vector<std::string> expected;
    for (SInt16 i : c.alerts) expected.push_back(InfoString(i));
    // The counts must agree before the loop below uses one index for both lists.
    ASSERT_EQ(expected.size(), alertTexts.size()) << c.what;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NE(std::string::npos, alertTexts[i].find(expected[i])) << c.what << ": " << alertTexts[i];
    }
  }
  // Only the first file can be asked: the companion of "Locked B" was made unreadable on purpose.
  EXPECT_EQ(0, FinderOf(SpecOf(dir / "Locked A")).fdFlags) << "nothing of a failed save was written";
}

// Copies one resource out of a file's fork and puts the current resource file back afterwards, so
// the check does not disturb later resource calls. The result is empty when the fork cannot be
// opened, when the resource is absent and when it has no bytes.
std::vector<UInt8> ResourceOf(const std::string& path, ResType type, ResID id) {
  const SInt16 saved = CurResFile();
  const SInt16 file = OpenResFileAtPath(path.c_str(), kResFileResourceFork, fsRdPerm);
  std::vector<UInt8> bytes;
  if (file > 0) {
    UseResFile(file);
    // Get1Resource searches the current file only, hence the UseResFile before it. The bytes are
    // copied here because closing the file releases the handle.
    if (Handle h = Get1Resource(type, id)) bytes.assign(*h, *h + GetHandleSize(h));
    CloseResFile(file);
  }
  UseResFile(saved);
  return bytes;
}

TEST_F(InfoFileWindow, ApplicationShowsItsMemoryAndCode) {
  std::vector<UInt8> fragments(40, 0);
  // The window takes the first fragment's architecture from this code at byte 32; with 'pwpc'
  // there, the PPC pane says yes and the 68K pane no.
  PutBE32(&fragments[32], FourCC("pwpc"));
  const FSSpec spec = MakeFile("Tool", FourCC("APPL"), FourCC("Tool"), 0,
                               {{kSizeResType, -1, SizeResource(512 * 1024, 256 * 1024)},
                                {kSizeResType, 0, SizeResource(768 * 1024, 256 * 1024)},
                                {kCodeResType, 1, {0, 0}},
                                {kFragmentResType, 0, fragments}});
  auto* w = Open<ZApplicationInfo>(kApplicationInfoLayoutID, spec);
  EXPECT_EQ("512 KB", PaneText(w, kInfoPreferredSizePaneID));
  EXPECT_EQ("256 KB", PaneText(w, kInfoMinimumSizePaneID));
  EXPECT_EQ("768", PaneText(w, kInfoPreferredKBFieldID)) << "'SIZE' 0 comes before -1";
  EXPECT_EQ(InfoString(kInfoStrYes), PaneText(w, kInfoHas68KCodePaneID));
  EXPECT_EQ(InfoString(kInfoStrNo), PaneText(w, kInfoFirstFragment68KPaneID));
  EXPECT_EQ(InfoString(kInfoStrYes), PaneText(w, kInfoFirstFragmentPPCPaneID));
  EXPECT_FALSE(w->IsChanged());
}

// The KB field goes times 1024 into a 32-bit size: only 1 to 2,097,151 fit.
TEST_F(InfoFileSaveFailure, MemorySizeOutsideTheResourceIsRefused) {
  struct Case {
    const char* typed;
    bool saves;
    UInt32 preferred;  // of 'SIZE' 0 and 1 afterwards
  };
  // The largest accepted value gives 2097151 * 1024 = 2147482624, just below 2^31. One more gives
  // exactly 2^31, and 4194304 * 1024 is 2^32, which would wrap to 0 in 32 bits. Blanks around a
  // number are accepted, but trailing letters and an empty field are not.
  const Case cases[] = {
      {"0", false, 0},          {"2097152", false, 0}, {"4194304", false, 0}, {"-1", false, 0},
      {"12a", false, 0},        {"", false, 0},        {"99999999999", false, 0},
      {"2097151", true, 2097151u * 1024}, {" 64 ", true, 64 * 1024},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "App " + std::to_string(n++);
    // Only 'SIZE' -1 exists at first, so a 'SIZE' 0 or 1 found afterwards can only come from the
    // save. The running number gives each case a fresh file.
    const FSSpec spec = MakeFile(name, FourCC("APPL"), FourCC("Tool"), 0,
                                 {{kSizeResType, -1, SizeResource(512 * 1024, 256 * 1024)}});
    auto* w = Open<ZApplicationInfo>(kApplicationInfoLayoutID, spec);
    SetField(w, kInfoPreferredKBFieldID, c.typed);
    alertTexts.clear();
    EXPECT_EQ(c.saves, Save(w)) << c.typed;
    const std::vector<UInt8> size0 = ResourceOf(dir / name, kSizeResType, 0);
    const std::vector<UInt8> size1 = ResourceOf(dir / name, kSizeResType, 1);
    if (!c.saves) {
      ASSERT_EQ(1u, alertTexts.size()) << c.typed;
      EXPECT_NE(std::string::npos, alertTexts[0].find(InfoString(kInfoStrSaveFailed)));
      EXPECT_TRUE(size0.empty() && size1.empty()) << c.typed << ": nothing written";
      continue;
    }
    EXPECT_TRUE(alertTexts.empty()) << c.typed;
    // One typed value must reach both resources. In the 10 bytes the preferred size starts at byte
    // 2 and the minimum at byte 6.
    for (const auto& made : {size0, size1}) {
      ASSERT_EQ(10u, made.size()) << c.typed;
      EXPECT_EQ(c.preferred, GetBE32(&made[2])) << c.typed;
      EXPECT_EQ(256u * 1024, GetBE32(&made[6])) << c.typed << ": a copy of 'SIZE' -1";
    }
  }
}

}  // namespace

namespace {

using namespace infofile;

// These windows are opened by OpenFileInfoWindow, which chooses the class itself; the fixture's
// Open is told it.
class InfoFileOpen : public InfoFileFixture {};

// Opening by item picks each window class from its layout and loads it.
TEST_F(InfoFileOpen, EachItemGetsItsWindow) {
  const FSSpec file = MakeFile("Plain", FourCC("TEXT"), FourCC("ttxt"), 0);
  const FSSpec app = MakeFile("Tool", FourCC("APPL"), FourCC("Tool"), 0);
  ASSERT_EQ(0, ::mkdir((dir / "Folder").c_str(), 0755));
  const FSSpec folder = SpecOf(dir / "Folder");
  struct Case {
    FSSpec spec;
    const char* name;
    bool (*isRightClass)(ZGenericGetInfo*);
  };
  const Case cases[] = {
      {file, "Plain", [](ZGenericGetInfo* w) { return dynamic_cast<ZFileInfo*>(w) && !dynamic_cast<ZApplicationInfo*>(w); }},
      {app, "Tool", [](ZGenericGetInfo* w) { return dynamic_cast<ZApplicationInfo*>(w) != nullptr; }},
      {folder, "Folder", [](ZGenericGetInfo* w) { return dynamic_cast<ZFolderInfo*>(w) != nullptr; }},
  };
  for (const Case& c : cases) {
    ZGenericGetInfo* w = OpenFileInfoWindow(c.spec, ui.app);
    ASSERT_NE(nullptr, w) << c.name;
    // The fixture's Open records its windows for deletion; one opened directly has to be handed
    // over here, or it would outlive the test.
    ui.windows.push_back(w);
    EXPECT_TRUE(c.isRightClass(w)) << c.name;
    FSSpec shown;
    w->GetItemFSSpec(shown);
    EXPECT_EQ(c.name, Text(shown.name));
    EXPECT_FALSE(w->IsChanged()) << c.name;
  }
}

}  // namespace

namespace {

using namespace infofile;

// An FSSpec holds a shortened form of a long name: the window shows and
// keeps the whole name, and saves through the short form.
TEST_F(InfoFileWindow, LongNameShownWholeAndSaved) {
  const std::string longName = "A name much longer than thirty-one bytes.txt";
  const FSSpec spec = MakeFile(longName, FourCC("TEXT"), 0, 0);
  // The name has 44 characters. If the FSSpec could hold them all, the rest of the test would say
  // nothing about shortened names.
  ASSERT_LT(spec.name[0], longName.size());
  auto* w = Open<ZFileInfo>(kFileInfoLayoutID, spec);
  ASSERT_NE(nullptr, w);
  HFSUniStr255 shown{};
  w->GetNameField(shown);
  EXPECT_EQ(longName.size(), shown.length);
  SetBox(w, kInfoOnDeskBoxID, 1);
  ASSERT_TRUE(Save(w)) << "an unchanged long name is not renamed";
  EXPECT_TRUE(alertTexts.empty());
  // Found under the whole name, which shows that a save through the short form reached the real
  // file and not one named after the short form.
  const std::vector<UInt8> finder = CompanionFinderInfo(dir / longName);
  ASSERT_EQ(32u, finder.size());
  EXPECT_EQ(kIsOnDesk, GetBE16(&finder[8]));
}

}  // namespace

namespace {

using namespace infofile;

// Without 'SIZE' -1 there is nothing to copy, so both size panes stay empty and the save makes no
// 'SIZE' 0. The "0" typed here is refused when the application has that resource.
TEST_F(InfoFileWindow, ApplicationWithoutSizeSavesOnlyItsFileInformation) {
  const FSSpec spec = MakeFile("Bare", FourCC("APPL"), FourCC("Bare"), 0, {{kCodeResType, 1, {0}}});
  auto* w = Open<ZApplicationInfo>(kApplicationInfoLayoutID, spec);
  EXPECT_EQ("", PaneText(w, kInfoPreferredSizePaneID));
  EXPECT_EQ("", PaneText(w, kInfoPreferredKBFieldID));
  SetField(w, kInfoPreferredKBFieldID, "0");  // not used without 'SIZE' -1
  SetBox(w, kInfoBundleBoxID, 1);
  ASSERT_TRUE(Save(w));
  EXPECT_TRUE(ResourceOf(dir / "Bare", kSizeResType, 0).empty());
  // The spec taken before the save still finds the file, since the name was not edited.
  EXPECT_EQ(kHasBundle, FinderOf(spec).fdFlags);
}

}  // namespace
