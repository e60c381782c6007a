/*
 * Checks that a menu bar offers just what the current target chain can do. SetUp links the
 * commanders as field, document, application, gives each one command to answer for and makes the
 * field the target. Each test then builds an LMenuBar from the compiled resources and asks for
 * status directly, through a key or through a mouse drag, comparing item state or the returned
 * command. The menu manager is global, so it is reset on both sides of a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LMenuBar.h"
#include "platform/ui/core/MenusDrawing.h"
#include "platform/ui/core/tests/LoopTestSupport.h"

namespace {

using looptest::SpyCommander;
using MenuLog = std::vector<std::string>;

// Bar 130 lists a menu 999 that has no 'MENU' resource, for the failure test. Open and the items
// of menu 200 carry no command number, while commands 4 and 11 have numbers that no commander
// answers for at first.
const char kMenus[] = R"(
resource 'MBAR' 128 { 128, 129 }
resource 'MBAR' 130 { 128, 999 }
resource 'MENU' 128 {
  title "File"
  item "New" { key "N" command 2 }
  item "Open" { key "O" }
  item "-" { enabled false }
  item "Close" { key "W" command 4 }
}
resource 'MENU' 129 { title "Edit" item "Bold" { command 10 } item "Cut" { key "X" command 11 } }
resource 'MENU' 200 { title "Kind" item "Bytes" { } item "Names" { } item "Folder ID" { } }
resource 'MENU' 201 { title "More" item "One" { command 2 } item "Two" { } }
)";

// Halves are cut off, so the point stays inside any rectangle that is not empty.
Point CenterOf(const Rect& r) { return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)}; }

class LoopMenuBar : public looptest::LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    ResetMenuManager();
    UseResources(kMenus);
    fApp.fCommand = 2;
    fDoc.fCommand = 10;
    fDoc.fMark = checkMark;
    // Open has no command of its own, so the field claims the synthetic one made from menu 128,
    // item 2.
    fField.fCommand = LCommander::SyntheticCommandForMenuItem(128, 2);
    LCommander::SwitchTarget(&fField);
  }
  void TearDown() override {
    ResetMenuManager();
    LoopTest::TearDown();
  }
  // The cast to UInt8 keeps a character above 127 from spreading its sign into the upper bytes of
  // the message.
  EventRecord Key(char c, UInt16 modifiers = cmdKey) {
    EventRecord e{};
    e.what = keyDown;
    e.message = UInt8(c);
    e.modifiers = modifiers;
    return e;
  }
  MenuLog fLog;
  SpyCommander fApp{"app", nullptr, &fLog};
  SpyCommander fDoc{"doc", &fApp, &fLog};
  SpyCommander fField{"field", &fDoc, &fLog};
};

TEST_F(LoopMenuBar, ItemsTakeTheirCommandsStatusFromTheTargetChain) {
  LMenuBar bar(128);
  EXPECT_EQ(&bar, LMenuBar::GetCurrentMenuBar());
  ASSERT_EQ(2u, bar.GetMenus().size());
  bar.UpdateMenus(nullptr);
  struct Case {
    MenuID menu;
    MenuItemIndex item;
    CommandT command;
    bool enabled;
    CharParameter mark;
  } cases[] = {
      {128, 1, 2, true, 0},                                                  // the application's
      {128, 2, LCommander::SyntheticCommandForMenuItem(128, 2), true, 0},    // synthetic, the field's
      {128, 4, 4, false, 0},                                                 // nobody's
      {129, 1, 10, true, checkMark},                                         // the document's, marked
      {129, 2, 11, false, 0},
  };
  for (const Case& c : cases) {
    LMenu* menu = bar.FetchMenu(c.menu);
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(c.command, menu->CommandFromIndex(c.item)) << c.menu << "/" << c.item;
    EXPECT_EQ(c.item, menu->IndexFromCommand(c.command)) << c.menu << "/" << c.item;
    EXPECT_EQ(c.enabled, bool(IsMenuItemEnabled(menu->GetMacMenuH(), c.item))) << c.menu << "/" << c.item;
    CharParameter mark = 0;
    GetItemMark(menu->GetMacMenuH(), c.item, &mark);
    EXPECT_EQ(c.mark, mark) << c.menu << "/" << c.item;
  }
  SInt16 menuID = 0, item = 0;
  // A menu choice packs the menu ID into the high 16 bits and the item into the low 16; unpacking
  // the synthetic command must give back 128 and 2.
  EXPECT_TRUE(LCommander::IsSyntheticCommand(bar.FindCommand((128 << 16) | 2), menuID, item));
  EXPECT_EQ(128, menuID);
  EXPECT_EQ(2, item);
  // Zero is the choice of a user who picked nothing.
  EXPECT_EQ(cmd_Nothing, bar.FindCommand(0));

  // With the target one step up the chain, the field's command goes off.
  LCommander::SwitchTarget(&fDoc);
  bar.UpdateMenus(GetMenuHandle(128));
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(128), 2));
}

// Opening a pop-up button's menu asks for its status: its items are the
// control's choices, enabled by the control's owner, and stay so; a
// submenu in the menu list takes its commands' status as the bar's do.
TEST_F(LoopMenuBar, PopUpMenusKeepTheirOwnersChoices) {
  LMenuBar bar(128);
  MenuRef kinds = GetMenu(200);
  ASSERT_NE(nullptr, kinds);
  // One item is disabled beforehand, so the checks can tell a menu left alone from one whose items
  // were all switched on or all switched off.
  DisableMenuItem(kinds, 3);
  bar.UpdateMenus(kinds);
  EXPECT_TRUE(IsMenuItemEnabled(kinds, 1));
  EXPECT_TRUE(IsMenuItemEnabled(kinds, 2));
  EXPECT_FALSE(IsMenuItemEnabled(kinds, 3));

  MenuRef sub = GetMenu(201);
  ASSERT_NE(nullptr, sub);
  // This is what separates the two menus: kinds was not put in the menu list, while sub is
  // inserted as a submenu and so gets its status from the commanders.
  InsertMenu(sub, hierMenu);
  bar.UpdateMenus(sub);
  EXPECT_TRUE(IsMenuItemEnabled(sub, 1)) << "the application's command";
  EXPECT_FALSE(IsMenuItemEnabled(sub, 2)) << "nobody's";
}

TEST_F(LoopMenuBar, KeyEquivalentsOfDisabledItemsAreNeverChosen) {
  LMenuBar bar(128);
  struct Case {
    char key;
    UInt16 modifiers;
    CommandT command;
  } cases[] = {
      {'n', cmdKey, 2},
      {'o', cmdKey, LCommander::SyntheticCommandForMenuItem(128, 2)},
      {'w', cmdKey, cmd_Nothing},  // disabled: no one handles Close
      {'x', cmdKey, cmd_Nothing},
      {'n', 0, cmd_Nothing},       // no Command key
  };
  for (const Case& c : cases) EXPECT_EQ(c.command, bar.FindKeyCommand(Key(c.key, c.modifiers))) << c.key;
  // The status is asked again for each key: once the document handles Close
  // the key chooses it.
  fDoc.fCommand = 4;
  EXPECT_EQ(4, bar.FindKeyCommand(Key('w')));
}

TEST_F(LoopMenuBar, AMouseChoiceRunsThroughTheStatusFirst) {
  LMenuBar bar(128);
  DrawMenuBar();
  const Point edit = CenterOf(GetMenuTitleRect(129));
  PostMouseDrag({edit, CenterOf(GetMenuItemRect(129, 1))});
  EventRecord e;
  // The mouse-down is taken off the queue first, because the menu tracking starts from that event
  // and follows the rest of the posted drag.
  ASSERT_TRUE(GetNextEvent(mDownMask, &e));
  EXPECT_EQ(10, bar.MenuCommandSelection(e));
  // Clears the title left highlighted by the first choice before the second drag.
  HiliteMenu(0);
  PostMouseDrag({edit, CenterOf(GetMenuItemRect(129, 2))});
  ASSERT_TRUE(GetNextEvent(mDownMask, &e));
  EXPECT_EQ(cmd_Nothing, bar.MenuCommandSelection(e)) << "Cut is disabled";
}

TEST_F(LoopMenuBar, AMissingMenuThrows) {
  try {
    LMenuBar bar(130);
    ADD_FAILURE();
  } catch (const ToolboxException& e) {
    EXPECT_EQ(resNotFound, e.GetErrorCode());
  }
  // The constructor threw, so no destructor ran for the bar; the current bar must not point at the
  // half-built one.
  EXPECT_EQ(nullptr, LMenuBar::GetCurrentMenuBar());
}

}  // namespace
