/*
 * Maps menu items to commands and keeps the items' look in step with the commanders. A mouse or
 * key choice comes back from the Menu Manager as a packed number, which FindCommand splits and
 * resolves through LMenu. In the other direction, the Menu Manager's update callback reaches
 * UpdateMenus, which asks the target, or the top commander without one, for the status of each
 * item that isn't a separator. The callback finds the bar through sMenuBar, so the bar made last
 * is the one it serves.
 */
#include "platform/ui/core/LMenuBar.h"

#include <string>

#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"

LMenuBar* LMenuBar::sMenuBar = nullptr;

LCommander* CommandStatusCommander() {
  if (LCommander* target = LCommander::GetTarget()) return target;
  return LCommander::GetTopCommander();
}

// LMenu ----------------------------------------------------------------------------------

LMenu::LMenu(ResIDT menuID) : fMenu(GetMenu(menuID)), fOwned(false) {
  // GetMenu answers the same menu while it lives: the Menu Manager keeps it.
  if (!fMenu) throw ToolboxException(resNotFound, "menu: no usable 'MENU' " + std::to_string(menuID));
}

LMenu::LMenu(MenuRef menu) : fMenu(menu) {}

LMenu::~LMenu() {
  // The menu may already have been disposed of elsewhere, so its validity is checked before it is
  // disposed of here.
  if (fOwned && IsValidMenu(fMenu)) DisposeMenu(fMenu);
}

// Items count from 1. An item with a command ID of its own answers that; one without gets a
// synthetic command made from its menu ID and position.
CommandT LMenu::CommandFromIndex(SInt16 item) const {
  if (!IsValidMenu(fMenu) || item < 1 || item > CountMenuItems(fMenu)) return cmd_Nothing;
  MenuCommand command = 0;
  GetMenuItemCommandID(fMenu, MenuItemIndex(item), &command);
  if (command != 0) return CommandT(command);
  return LCommander::SyntheticCommandForMenuItem(GetMenuID(), item);
}

// Compares through CommandFromIndex, so synthetic commands are found too. The first match wins
// when items share a command, and 0 means not found.
SInt16 LMenu::IndexFromCommand(CommandT command) const {
  if (!IsValidMenu(fMenu) || command == cmd_Nothing) return 0;
  const SInt16 count = SInt16(CountMenuItems(fMenu));
  for (SInt16 item = 1; item <= count; ++item)
    if (CommandFromIndex(item) == command) return item;
  return 0;
}

void LMenu::SetCommand(SInt16 item, CommandT command) {
  SetMenuItemCommandID(fMenu, MenuItemIndex(item), MenuCommand(command));
}

void LMenu::UpdateFrom(LCommander* commander) {
  if (!IsValidMenu(fMenu)) return;
  const SInt16 count = SInt16(CountMenuItems(fMenu));
  for (SInt16 item = 1; item <= count; ++item) {
    Str255 text;
    GetMenuItemText(fMenu, MenuItemIndex(item), text);
    if (text[0] == 1 && text[1] == '-') continue;  // a separator line
    // These defaults hold for a command nobody answers: the item is disabled and its mark and text
    // stay as they were. With no commander at all, that happens to each item but the separators.
    Boolean enabled = false, usesMark = false;
    UInt16 mark = noMark;
    Str255 name;
    name[0] = 0;
    if (commander) commander->ProcessCommandStatus(CommandFromIndex(item), enabled, usesMark, mark, name);
    enabled ? EnableMenuItem(fMenu, MenuItemIndex(item)) : DisableMenuItem(fMenu, MenuItemIndex(item));
    if (usesMark) SetItemMark(fMenu, MenuItemIndex(item), CharParameter(mark));
    if (name[0] != 0) SetMenuItemText(fMenu, MenuItemIndex(item), name);
  }
}

// LMenuBar -------------------------------------------------------------------------------

LMenuBar::LMenuBar(ResIDT mbarID) {
  MenuBarHandle list = GetNewMBar(mbarID);
  if (!list) throw ToolboxException(resNotFound, "menu bar: no usable 'MBAR' " + std::to_string(mbarID));
  SetMenuBar(list);
  DisposeMenuBar(list);
  for (MenuRef menu : MenuBarMenus()) fMenus.push_back(std::make_unique<LMenu>(menu));
  sMenuBar = this;
  // The callback looks sMenuBar up at each call instead of holding this bar, so it follows a later
  // bar.
  SetMenuUpdateCallback([](MenuRef menu) {
    if (sMenuBar) sMenuBar->UpdateMenus(menu);
  });
  InvalMenuBar();
}

LMenuBar::~LMenuBar() {
  // A bar that has been replaced must not take away the callback its successor relies on.
  if (sMenuBar == this) {
    sMenuBar = nullptr;
    SetMenuUpdateCallback(nullptr);
  }
}

LMenu* LMenuBar::FetchMenu(MenuID menuID) const {
  for (const auto& m : fMenus)
    if (IsValidMenu(m->GetMacMenuH()) && m->GetMenuID() == menuID) return m.get();
  return nullptr;
}

CommandT LMenuBar::FindCommand(SInt32 menuChoice) const {
  // The high word is the menu ID and the low word the item: 0x00810003 is item 3 of menu 129. A
  // zero in either half means nothing was chosen.
  const MenuID menuID = MenuID(SInt16(menuChoice >> 16));
  const SInt16 item = SInt16(menuChoice & 0xFFFF);
  if (menuID == 0 || item == 0) return cmd_Nothing;
  if (LMenu* menu = FetchMenu(menuID)) return menu->CommandFromIndex(item);
  // A submenu of the list: its own command, else the synthetic one.
  MenuRef ref = GetMenuHandle(menuID);
  return ref ? LMenu(ref).CommandFromIndex(item) : LCommander::SyntheticCommandForMenuItem(menuID, item);
}

CommandT LMenuBar::MenuCommandSelection(const EventRecord& mouseEvent) {
  return FindCommand(MenuSelect(mouseEvent.where));
}

CommandT LMenuBar::FindKeyCommand(const EventRecord& keyEvent) {
  if (!(keyEvent.modifiers & cmdKey)) return cmd_Nothing;
  return FindCommand(SInt32(MenuEvent(&keyEvent)));
}

void LMenuBar::UpdateMenus(MenuRef menu) {
  LCommander* commander = CommandStatusCommander();
  if (menu) {
    // The ID alone isn't enough, since a pop-up menu may share it with a menu of the bar;
    // comparing the menu itself tells them apart.
    if (LMenu* m = FetchMenu(::GetMenuID(menu)); m && m->GetMacMenuH() == menu) {
      m->UpdateFrom(commander);
    } else if (GetMenuHandle(::GetMenuID(menu)) == menu) {
      // A submenu of the list: its items are commands too.
      LMenu(menu).UpdateFrom(commander);
    }
    // Any other menu is a pop-up button's: its items are the control's
    // choices, enabled by its owner, and no command answers for them.
    return;
  }
  // Without a particular menu, the bar's listed menus are all brought up to date.
  for (const auto& m : fMenus) m->UpdateFrom(commander);
}
