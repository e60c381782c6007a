// The utilities menu under a private platform root: the items the building
// rules give for each program and alias state, the item map, the menu in
// its bar with the states it keeps, and a chosen item handing over.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "appframework/ZPPUtilityMenu.h"
#include "foundation/AliasFileWriter.h"
#include "platform/events/AESocketTransport.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/core/tests/DialogsTestSupport.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using namespace dialogs_test;

// A file that cannot be opened gives an empty string here, so the caller sees no error.
std::string ReadAllText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Descriptors: the core utility 3 (no menu name of its own), the apart ones
// 6, 15, 16 and 20, and the recovery and wipe programs.
const char kUtilities[] = R"(
resource 'Util' 21003 { int16 0 ostype 'APPL' ostype 'HvkC' int32 0 pstring "Three Tool" pstring "" }
resource 'Util' 21006 { int16 0 ostype 'APPL' ostype 'Hvk6' int32 0 pstring "Six Tool" pstring "Six" }
resource 'Util' 21011 { int16 0 ostype 'APPL' ostype 'HvkB' int32 0 pstring "Recover Tool" pstring "Recover" }
resource 'Util' 21012 { int16 0 ostype 'APPL' ostype 'HvkW' int32 0 pstring "Wipe Tool" pstring "Wipe" }
resource 'Util' 21015 { int16 0 ostype 'APPL' ostype 'HvkF' int32 0 pstring "Fifteen Tool" pstring "Fifteen" }
resource 'Util' 21016 { int16 0 ostype 'APPL' ostype 'HvkG' int32 0 pstring "Sixteen Tool" pstring "Sixteen" }
resource 'Util' 21020 { int16 0 ostype 'APPL' ostype 'HvkK' int32 0 pstring "Twenty Tool" pstring "Twenty" }
resource 'MBAR' 128 { 128 }
resource 'MENU' 128 { title "File" item "Quit" { key "Q" command 2 } }
)";

// A separator first, a run of two, a utility without a descriptor (99).
const char kMenuList[] = "resource 'Uinf' 21000 { int16 12 hex \"FF 0B 0C FF FF 06 0F 10 14 63 FF 03\" }\n";

// SetUp puts this back to 0; within one test the count keeps growing, so the checks compare
// running totals.
int gQuitEvents = 0;
// Installed as the quit handler, it only counts, so the test process lives on after being asked to
// quit.
OSErr CountQuitEvent(const AppleEvent*, AppleEvent*, SRefCon) {
  ++gQuitEvents;
  return noErr;
}

// Answers Quit, and the utilities menu as a whole when asked to.
class Application : public LCommander {
 public:
  void FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, UInt16& mark,
                         StringPtr name) override {
    // Command 2 is the Quit item of MENU 128 and is answered whatever fAnswers says, so its key is
    // found even while the utilities menu is refused.
    if (command == 2 || (fAnswers && IsUtilitiesMenuCommand(command))) {
      enabled = true;
      return;
    }
    LCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
  }
  bool fAnswers = true;
};

// Each test starts with a reset menu manager, a platform root of its own and a quit count of 0. A
// test calls UseList before it builds a menu, because the menu comes from those resources.
class FrameworkUtilityMenu : public DialogsFixture {
 protected:
  void SetUp() override {
    DialogsFixture::SetUp();
    ResetMenuManager();
    // The root comes before the transport and before any alias is made, so that what they write
    // lands in the private folder.
    root_ = std::make_unique<testsupport::ScopedPlatformRoot>();
    AEUseSocketTransport();
    gQuitEvents = 0;
    AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, CountQuitEvent, 0, false);
  }
  void TearDown() override {
    // Some tests have removed the menu already, so this call must also work with no menu left. The
    // transport stops before the root goes away.
    RemoveUtilitiesMenu();
    ResetMenuManager();
    AERemoveEventHandler(kCoreEventClass, kAEQuitApplication, CountQuitEvent, false);
    AEStopSocketTransport();
    root_.reset();
    DialogsFixture::TearDown();
  }
  // The list is appended to the shared resources and the descriptors above; an empty string
  // therefore leaves the descriptors without a 'Uinf' list.
  void UseList(const std::string& list) {
    UseResources(ReadAllText(std::string(HALVIK_SOURCE_DIR) + "/resources/shared/UtilityLaunch.r") + kUtilities + list);
  }
  // An alias in the shared folder for the creator, to a plain file.
  void MakeAlias(OSType creator, const char* name) {
    FSSpec folder;
    SInt32 folderID = 0;
    // A failed ASSERT leaves only this helper; the calling test goes on without the alias.
    ASSERT_EQ(noErr, ZUtilityLaunch::GetUtilityAliasFolder(&folder, &folderID));
    std::string target = root_->MakeDir("/opt/targets") + "/" + name;
    testsupport::WriteFile(target, "x");
    FSRef ref;
    FSSpec targetSpec, aliasFile;
    ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(target.c_str()), &ref, nullptr));
    ASSERT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &targetSpec, nullptr));
    Str255 aliasName;
    // A Pascal string: the length byte first, then the characters without a terminator. "Three"
    // gives 5 and five letters; a name must fit in 255 bytes.
    aliasName[0] = UInt8(std::strlen(name));
    std::memcpy(aliasName + 1, name, aliasName[0]);
    // The alias file does not exist yet, which FSMakeFSSpec reports as fnfErr while still filling
    // in the spec, so the result is not asserted.
    FSMakeFSSpec(folder.vRefNum, folderID, aliasName, &aliasFile);
    ASSERT_EQ(noErr, CreateAliasFile(&targetSpec, &aliasFile, kUtilityAliasFileType, creator, true, nullptr));
  }
  std::unique_ptr<testsupport::ScopedPlatformRoot> root_;
};

// Each item as its text, "!" when checked, "~" when disabled.
std::vector<std::string> Items(MenuRef menu) {
  std::vector<std::string> items;
  // Menu items count from 1; index 0 stands for the menu as a whole.
  for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
    Str255 text;
    GetMenuItemText(menu, i, text);
    std::string item(reinterpret_cast<char*>(text + 1), text[0]);
    CharParameter mark = 0;
    GetItemMark(menu, i, &mark);
    if (mark == checkMark) item += "!";
    // Separators get no "~", so their enabled state does not show. The mark is added first: a
    // checked and disabled item ends in "!~".
    if (item != "-" && !IsMenuItemEnabled(menu, i)) item += "~";
    items.push_back(item);
  }
  return items;
}

}  // namespace

TEST_F(FrameworkUtilityMenu, ItemsFollowTheProgramAndTheAliases) {
  // The twelve bytes become ten items: FF is a separator, the run FF FF gives one, and 63 (99)
  // gives none. 03 shows as "Three Tool", its full name, as its menu name is empty.
  UseList(kMenuList);
  using V = std::vector<std::string>;
  struct Case {
    // The program's own item is expected checked and disabled. For own 15 with only a16 set, 11,
    // 12 and 3 drop out, 6 and 20 are disabled, and 16 stays enabled. The separators around the
    // dropped items stay, hence the "-" at both ends.
    UInt8 own;
    bool a16, a20, core;
    V items;
  } cases[] = {
      {11, false, false, false,
       V{"-", "Recover!~", "Wipe", "-", "Six", "Fifteen", "Sixteen~", "Twenty~", "-", "Three Tool"}},
      {12, true, true, true, V{"-", "Recover", "Wipe!~", "-", "Six", "Fifteen", "Sixteen", "Twenty", "-", "Three Tool"}},
      // Apart and no core utility: only 6, 15, 16 and 20.
      {15, true, false, false, V{"-", "Six~", "Fifteen!~", "Sixteen", "Twenty~", "-"}},
      {16, false, false, false, V{"-", "Six~", "Fifteen", "Sixteen!~", "Twenty~", "-"}},
      {15, false, true, true,
       V{"-", "Recover", "Wipe", "-", "Six", "Fifteen!~", "Sixteen~", "Twenty", "-", "Three Tool"}},
      {20, true, false, true,
       V{"-", "Recover", "Wipe", "-", "Six", "Fifteen", "Sixteen", "Twenty!~", "-", "Three Tool"}},
      {20, false, false, false, V{"-", "Six~", "Fifteen", "Sixteen~", "Twenty!~", "-"}},
  };
  for (const Case& c : cases) {
    std::string aliases = root_->path() + "/Library/Application Support/Halvik Solutions Support";
    // All cases share one root, so the aliases of the case before must go: those of the second
    // would otherwise enable "Twenty" in the third. With -f a folder that is not there yet is no
    // error.
    ASSERT_EQ(0, testsupport::Run({"rm", "-rf", aliases}).exitCode);
    if (c.a16) MakeAlias('HvkG', "Sixteen");
    if (c.a20) MakeAlias('HvkK', "Twenty");
    if (c.core) MakeAlias('HvkC', "Three");
    // Built after the aliases are in place, since the expected states depend on them.
    MenuRef menu = CreateUtilitiesMacMenu(c.own);
    ASSERT_NE(nullptr, menu);
    EXPECT_GT(GetUtilitiesMenuID(), 256);
    // The message runs the values together: 12 with all three aliases prints as 12111.
    EXPECT_EQ(c.items, Items(menu)) << int(c.own) << c.a16 << c.a20 << c.core;
    Str255 title;
    GetMenuTitle(menu, title);
    EXPECT_EQ("Utilities", std::string(reinterpret_cast<char*>(title + 1), title[0]));
    RemoveUtilitiesMenu();
    // Removal disposes of the menu itself, so a MenuRef kept from before must not be used
    // afterwards.
    EXPECT_FALSE(IsValidMenu(menu));
  }
}

TEST_F(FrameworkUtilityMenu, ItemMapGivesEachItemsUtility) {
  UseList(kMenuList);
  ASSERT_NE(nullptr, CreateUtilitiesMacMenu(11));
  // Item 4 is the run of two separators; 99 has no item.
  const UInt8 expected[] = {22, 0xFF, 11, 12, 0xFF, 6, 15, 16, 20, 0xFF, 3, 22};
  // The elements are single bytes, so sizeof is their number, 12. Index 0 is no item and 11 is
  // past the tenth; both give 22, while separators give 0xFF.
  for (SInt16 item = 0; item < SInt16(sizeof expected); ++item)
    EXPECT_EQ(expected[item], UtilityOfMenuItem(item)) << item;
  EXPECT_EQ(kNoMenuUtility, UtilityOfMenuItem(-1));
  EXPECT_EQ(kNoMenuUtility, UtilityOfMenuItem(101));
}

TEST_F(FrameworkUtilityMenu, ListsBeyondTheItemMapAreCut) {
  std::string bytes;
  // With no separators, entry i becomes item i + 1: item 1 is 12, item 2 is 11, and every even
  // item is 11. The check on the last item thus relies on an even map size.
  for (int i = 0; i < 150; ++i) bytes += i % 2 ? "0B " : "0C ";
  UseList("resource 'Uinf' 21000 { int16 150 hex \"" + bytes + "\" }\n");
  MenuRef menu = CreateUtilitiesMacMenu(11);
  ASSERT_NE(nullptr, menu);
  EXPECT_EQ(kUtilityMenuItemMapSize, CountMenuItems(menu));
  EXPECT_EQ(11, UtilityOfMenuItem(kUtilityMenuItemMapSize));
  EXPECT_EQ(kNoMenuUtility, UtilityOfMenuItem(kUtilityMenuItemMapSize + 1));
}

// A missing list is no failure: the menu is still made, with no items.
TEST_F(FrameworkUtilityMenu, MissingListLeavesTheMenuEmpty) {
  UseList("");
  MenuRef menu = CreateUtilitiesMacMenu(11);
  ASSERT_NE(nullptr, menu);
  EXPECT_EQ(0, CountMenuItems(menu));
  EXPECT_EQ(kNoMenuUtility, UtilityOfMenuItem(1));
}

TEST_F(FrameworkUtilityMenu, BarHoldsTheMenuAndItsItemsKeepTheirStates) {
  UseList(kMenuList);
  Application app;
  // Status questions go to the target and up its chain, so app has to be in place before the bar
  // looks up a key. The inner block destroys the bar while app is still the top commander.
  LCommander::SetTopCommander(&app);
  LCommander::SwitchTarget(&app);
  {
    // The last argument is the menu to insert before, here File; the test below passes 0 and finds
    // the menu at the end.
    ZPPUtilityMenuBar bar(11, 128, 128);
    const MenuID id = GetUtilitiesMenuID();
    ASSERT_GT(id, 256);
    ASSERT_NE(nullptr, bar.GetUtilityMenu());
    EXPECT_EQ(id, bar.GetUtilityMenu()->GetMenuID());
    std::vector<MenuRef> menus = MenuBarMenus();
    ASSERT_EQ(2u, menus.size());
    EXPECT_EQ(GetUtilitiesMenu(), menus[0]);  // before the File menu
    // Taken before any status update, as the reference for the rounds below.
    const std::vector<std::string> built = Items(menus[0]);

    struct Case {
      CommandT command;
      bool isMenu;
    } cases[] = {
        {LCommander::SyntheticCommandForMenuItem(id, 0), true},
        {LCommander::SyntheticCommandForMenuItem(id, 3), false},
        {LCommander::SyntheticCommandForMenuItem(128, 0), false},
        {2, false},
    };
    // Only item 0 of the utilities menu names the menu as a whole; one of its items, item 0 of
    // another menu and a plain command do not.
    for (const Case& c : cases) EXPECT_EQ(c.isMenu, bool(IsUtilitiesMenuCommand(c.command))) << c.command;
    EXPECT_FALSE(HandleUtilitiesCommand(LCommander::SyntheticCommandForMenuItem(128, 1)));
    EXPECT_FALSE(HandleUtilitiesCommand(2));

    // Looking up a key brings every menu's state up to date: the menu as a
    // whole follows the answer, its items keep what the rules gave them
    // (a disabled menu shows every item disabled).
    EventRecord key{};
    key.what = keyDown;
    key.message = 'q';
    key.modifiers = cmdKey;
    // The third round shows that the items come back with their own states after the menu was
    // disabled.
    for (bool answers : {true, false, true}) {
      app.fAnswers = answers;
      EXPECT_EQ(2, bar.FindKeyCommand(key));
      EXPECT_EQ(answers, bool(IsMenuItemEnabled(menus[0], 0)));
      if (answers) {
        EXPECT_EQ(built, Items(menus[0]));
      }
    }
  }
  LCommander::SetTopCommander(nullptr);
}

TEST_F(FrameworkUtilityMenu, ChosenItemHandsOverToItsUtility) {
  UseList(kMenuList);
  // This process plays the running wipe program: choosing it brings it
  // forward and asks this program to quit.
  ScopedProcessRegistration me('HvkW', 'APPL', "Wipe Tool");
  // Without the registration the process would not be found as 'HvkW', the creator of utility 12,
  // which is item 3 of the menu.
  ASSERT_EQ(noErr, me.result());
  ZPPUtilityMenuBar bar(11, 128, 0);
  const MenuID id = GetUtilitiesMenuID();
  EXPECT_EQ(GetUtilitiesMenu(), MenuBarMenus().back());
  // True means the command belongs to this menu, not that something was started: the separator and
  // item 0 are taken and send no quit event.
  EXPECT_TRUE(HandleUtilitiesCommand(LCommander::SyntheticCommandForMenuItem(id, 4)));  // a separator
  EXPECT_TRUE(HandleUtilitiesCommand(LCommander::SyntheticCommandForMenuItem(id, 0)));
  EXPECT_EQ(0, gQuitEvents);
  EXPECT_TRUE(HandleUtilitiesCommand(LCommander::SyntheticCommandForMenuItem(id, 3)));
  // The event has already been handled when the call returns, so no event loop is needed here.
  EXPECT_EQ(1, gQuitEvents);
  // A menu choice carries the menu ID in the high 16 bits and the item in the low 16. Menu 128 is
  // not the utilities menu, so the choice is left to others.
  EXPECT_FALSE(HandleUtilitiesMenuChoice((SInt32(128) << 16) | 1, nullptr));
  // Highlights the title as a real menu choice does; the handler must clear it again, which the
  // check for 0 shows.
  HiliteMenu(id);
  EXPECT_TRUE(HandleUtilitiesMenuChoice((SInt32(id) << 16) | 3, nullptr));
  EXPECT_EQ(2, gQuitEvents);
  EXPECT_EQ(0, GetHilitedMenu());

  // The bar outlives its menu here. Once removed, the old ID is no longer recognised, so the same
  // command is refused and the count stays at 2.
  RemoveUtilitiesMenu();
  EXPECT_EQ(1u, MenuBarMenus().size());
  EXPECT_FALSE(HandleUtilitiesCommand(LCommander::SyntheticCommandForMenuItem(id, 3)));
  EXPECT_EQ(2, gQuitEvents);
}
