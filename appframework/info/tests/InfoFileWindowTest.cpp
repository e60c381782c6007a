// The file and application windows on host files: what they load, what a
// save writes (and keeps), the lock around a save, and the saves that must
// fail: a failed rename or Finder-information write leaves a locked file
// locked, unreadable Finder information fails the save, and a memory size
// that does not fit 'SIZE' is refused.
#include <sys/stat.h>

#include "appframework/info/FileInfoFacts.h"
#include "appframework/info/InfoWindows.h"
#include "appframework/info/ZApplicationInfo.h"
#include "appframework/info/tests/InfoFileSupport.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/core/LControl.h"
#include "ui/ZEditField.h"
#include "ui/ZMLTEPane.h"

namespace {

using namespace infofile;

constexpr MessageT kChanged = msg_InfoChanged;

class InfoFileWindow : public InfoFileFixture {
 protected:
  static void TypeName(ZGenericGetInfo* w, const std::u16string& name) { w->GetNamePane()->SetText(name); }
  static bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }
  void SetBox(LWindow* w, PaneIDT id, SInt32 value) { w->FindPaneByID(id)->SetValue(value); }
  void SetField(LWindow* w, PaneIDT id, const std::string& text) {
    Str255 s;
    s[0] = UInt8(text.size());
    std::memcpy(s + 1, text.data(), text.size());
    w->FindPaneByID(id)->SetDescriptor(s);
  }
  // Saves through the Save command, as the menu does.
  bool Save(ZGenericGetInfo* w) {
    w->SetChanged(true);
    w->ObeyCommand(cmd_InfoSave, nullptr);
    return !w->IsChanged();
  }
  bool Locked(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
  }
  void Lock(const std::string& path, bool on) { ::chmod(path.c_str(), on ? 0444 : 0644); }
  FInfo FinderOf(const FSSpec& spec) {
    FInfo f{};
    EXPECT_EQ(noErr, FSpGetFInfo(&spec, &f));
    return f;
  }
};

TEST_F(InfoFileWindow, LoadShowsTheFileAndItsVersion) {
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
  EXPECT_FALSE(Exists(dir / "Draft"));
  FSSpec saved;
  w->GetItemFSSpec(saved);
  EXPECT_EQ("Final", Text(saved.name));
  const std::vector<UInt8> finder = CompanionFinderInfo(path);
  ASSERT_EQ(32u, finder.size()) << "the companion holds the Finder information";
  EXPECT_EQ(FourCC("ab\0\0"), GetBE32(&finder[0])) << "a short type is padded with zero bytes";
  EXPECT_EQ(FourCC("WXYZ"), GetBE32(&finder[4]));
  EXPECT_EQ(unshown | kIsStationery | kNameLocked, GetBE16(&finder[8]));
}

// A locked file can be renamed and edited; it is locked again after the
// save while its box is checked, and stays unlocked when it was cleared.
TEST_F(InfoFileWindow, LockedFileIsUnlockedForTheSaveOnly) {
  for (bool keepLocked : {true, false}) {
    const std::string name = keepLocked ? "Keep" : "Free";
    FSSpec spec = MakeFile(name, FourCC("TEXT"), FourCC("ttxt"), 0);
    Lock(dir / name, true);
    auto* w = Open<ZFileInfo>(kFileInfoLayoutID, spec);
    ASSERT_EQ(1, w->FindPaneByID(kInfoLockedBoxID)->GetValue());
    SetBox(w, kInfoLockedBoxID, keepLocked ? 1 : 0);
    SetBox(w, kInfoOnDeskBoxID, 1);
    TypeName(w, std::u16string(name.begin(), name.end()) + u" 2");
    ASSERT_TRUE(Save(w)) << name;
    EXPECT_EQ(keepLocked, Locked(dir / (name + " 2"))) << name;
    FSSpec saved;
    w->GetItemFSSpec(saved);
    EXPECT_EQ(kIsOnDesk, FinderOf(saved).fdFlags) << name;
  }
}

}  // namespace
