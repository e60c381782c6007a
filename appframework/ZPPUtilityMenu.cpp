/*
 * Builds a menu of utilities and launches the one chosen from it. BuildItems fills the menu from
 * GetUtilityMenuList and notes each item's list position in gItemMap; commands and raw menu
 * choices both go back through that map to the utility number given to ZUtilityLaunch. The state
 * is global, so creating another menu replaces the map and handle of the one before. gMenuID
 * identifies raw menu choices, while gBarMenuID serves the command tests, which answer false until
 * a ZPPUtilityMenuBar has inserted its menu.
 */
#include "appframework/ZPPUtilityMenu.h"

#include <array>

#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"

namespace {

constexpr ResType kMenuResType = 0x4D454E55;  // 'MENU'
constexpr SInt16 kMenuTitleIndex = 4;
constexpr MenuID kLowestMenuID = 257;
const unsigned char kSeparatorText[] = "\001-";
const unsigned char kPlaceholderText[] = "\001 ";

// One utilities menu per process.
MenuID gBarMenuID = 0;   // the menu bar's, for the command tests
MenuID gMenuID = 0;      // the menu's own
MenuRef gMenu = nullptr;
using ItemMap = std::array<SInt16, kUtilityMenuItemMapSize>;
ItemMap EmptyItemMap() {
  ItemMap map;
  // Zero is a real list position, so unused slots need a value of their own or they would stand
  // for the first entry.
  map.fill(-1);
  return map;
}
ItemMap gItemMap = EmptyItemMap();  // item k: its position in the list, -1 none

// The utilities of 15, 16 and 20 stand apart: their alias facts decide.
bool DisabledByAliases(UInt8 own, UInt8 u, bool a16, bool a20, bool core) {
  if (u == 15) return false;
  const bool other = u != 16 && u != 20;
  // Without a core alias, 15, 16 and 20 disable their ordinary entries, whereas other programs do
  // not look at core here. BuildItems has by then left out those entries except 6, so 6 is the one
  // that shows up disabled.
  switch (own) {
    case 15:
      return (u == 16 && !a16) || (u == 20 && !a20) || (other && !core);
    case 16:
      return (u == 20 && !a20) || (other && !core);
    case 20:
      return (u == 16 && !a16) || (other && !core);
    default:
      return (u == 16 && !a16) || (u == 20 && !a20);
  }
}

void BuildItems(MenuRef menu, UInt8 own) {
  gItemMap = EmptyItemMap();
  ZUtilityLaunch::WriteOwnUtilityAlias(own);  // its errors do not matter to the menu
  // The alias facts are gathered once, after the own alias is written, so that the whole menu is
  // judged by the same answers.
  const bool a16 = ZUtilityLaunch::HasUtilityAlias(16);
  const bool a20 = ZUtilityLaunch::HasUtilityAlias(20);
  const bool core = ZUtilityLaunch::HasUsableCoreUtilityAlias();
  const std::vector<SInt8> list = GetUtilityMenuList();
  const bool apart = own == 15 || own == 16 || own == 20;

  SInt16 k = 1;
  bool separatorPending = false;
  // k is the number of the next item to append, counted from 1, and must advance exactly once per
  // AppendMenu; otherwise later items would launch the wrong utility. Its bound also keeps
  // gItemMap[k - 1] inside the array.
  for (size_t i = 0; i < list.size() && k <= kUtilityMenuItemMapSize; ++i) {
    const UInt8 u = UInt8(list[i]);
    if (list[i] == -1) {
      // Separators with no shown item between them collapse into one. A list of 3, -1, -1, 5 with
      // both utilities shown gives three items with positions 0, 1 and 3.
      if (separatorPending) continue;
      gItemMap[k - 1] = SInt16(i);
      AppendMenu(menu, kSeparatorText);
      separatorPending = true;
      ++k;
      continue;
    }
    UtilityDescriptor d;
    if (!GetUtilityDescriptor(u, &d)) continue;
    // A skipped entry uses up no item number, which is why item numbers and list positions drift
    // apart.
    if (apart && !core && u != 6 && u != 15 && u != 16 && u != 20) continue;
    separatorPending = false;
    gItemMap[k - 1] = SInt16(i);
    // AppendMenu treats characters such as ; and ( as instructions, so a blank goes in first and
    // SetMenuItemText then sets the name literally.
    AppendMenu(menu, kPlaceholderText);
    const MenuItemIndex item = MenuItemIndex(CountMenuItems(menu));
    Str255 text;
    GetUtilityMenuName(d, text);
    SetMenuItemText(menu, item, text);
    if (u == own) {
      CheckMenuItem(menu, item, true);
      DisableMenuItem(menu, item);
    }
    if (DisabledByAliases(own, u, a16, a20, core)) DisableMenuItem(menu, item);
    ++k;
  }
}

// The menu as a whole takes its state from the target chain; its items keep
// theirs.
void UpdateUtilitiesMenu(MenuRef menu) {
  LCommander* commander = CommandStatusCommander();
  Boolean enabled = false, usesMark = false;
  UInt16 mark = 0;
  Str255 name;
  name[0] = 0;
  // Item 0 means the menu as a whole, in the command as in the enable calls. With no commander,
  // enabled stays false and the menu is disabled.
  if (commander)
    commander->ProcessCommandStatus(LCommander::SyntheticCommandForMenuItem(GetMenuID(menu), 0), enabled, usesMark,
                                    mark, name);
  enabled ? EnableMenuItem(menu, 0) : DisableMenuItem(menu, 0);
}

void UpdateMenusWithUtilities(MenuRef menu) {
  LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
  const MenuRef utilities = IsValidMenu(gMenu) ? gMenu : nullptr;
  if (menu && menu == utilities) {
    UpdateUtilitiesMenu(menu);
    return;
  }
  // With a null menu the bar updates first and the utilities menu is set afterwards, so the state
  // given here is the one that stays.
  if (bar) bar->UpdateMenus(menu);
  if (!menu && utilities) UpdateUtilitiesMenu(utilities);
}

}  // namespace

MenuRef CreateUtilitiesMacMenu(UInt8 ownUtility) {
  // Cleared first, so that after a failed NewMenu the accessors report no menu and raw menu
  // choices are refused.
  gMenu = nullptr;
  gMenuID = 0;
  // Above the program's own menus, and not one the bar holds already.
  MenuID id = 0;
  // Unique1ID avoids only the 'MENU' resources of the current resource file, so installed menus
  // need the separate GetMenuHandle test.
  do id = Unique1ID(kMenuResType);
  while (id < kLowestMenuID || GetMenuHandle(id));
  Str255 title;
  GetIndString(title, kUtilityMenuTitleListID, kMenuTitleIndex);
  MenuRef menu = NewMenu(id, title);
  if (!menu) return nullptr;
  gMenu = menu;
  BuildItems(menu, ownUtility);
  gMenuID = id;
  return menu;
}

MenuRef GetUtilitiesMenu() { return IsValidMenu(gMenu) ? gMenu : nullptr; }
MenuID GetUtilitiesMenuID() { return gMenuID; }

ZPPUtilityMenu::ZPPUtilityMenu(UInt8 ownUtility) : LMenu(CreateUtilitiesMacMenu(ownUtility)) {}

ZPPUtilityMenu::~ZPPUtilityMenu() = default;

ZPPUtilityMenuBar::ZPPUtilityMenuBar(UInt8 ownUtility, ResIDT menuBarID, MenuID position) : LMenuBar(menuBarID) {
  fUtilityMenu = new ZPPUtilityMenu(ownUtility);
  MenuRef menu = fUtilityMenu->GetMacMenuH();
  // Without a valid menu the ID stays 0: nothing is inserted and the command functions answer
  // false, though the update callback is still set.
  gBarMenuID = IsValidMenu(menu) ? fUtilityMenu->GetMenuID() : 0;
  if (gBarMenuID != 0) {
    InsertMenu(menu, position);
    InvalMenuBar();
  }
  SetMenuUpdateCallback(UpdateMenusWithUtilities);
}

ZPPUtilityMenuBar::~ZPPUtilityMenuBar() { delete fUtilityMenu; }

Boolean IsUtilitiesMenuCommand(CommandT command) {
  SInt16 menuID = 0, item = 0;
  return gBarMenuID != 0 && LCommander::IsSyntheticCommand(command, menuID, item) && menuID == gBarMenuID &&
         item == 0;
}

Boolean HandleUtilitiesCommand(CommandT command) {
  SInt16 menuID = 0, item = 0;
  if (gBarMenuID == 0 || !LCommander::IsSyntheticCommand(command, menuID, item) || menuID != gBarMenuID)
    return false;
  // The command counts as handled even when nothing is launched, as for item 0 or a separator.
  LaunchUtilityOfMenuItem(item, nullptr, 0, nullptr);
  return true;
}

void LaunchUtilityOfMenuItem(SInt16 item, UpdateEventCallback updateCallback, SInt16 itemCount,
                             const FSSpec* items) {
  if (item < 1 || item > kUtilityMenuItemMapSize) return;
  const SInt16 position = gItemMap[item - 1];
  // The list is fetched anew, so the stored position is checked against its present length before
  // use.
  const std::vector<SInt8> list = GetUtilityMenuList();
  if (position < 0 || size_t(position) >= list.size() || list[size_t(position)] == -1) return;
  ZUtilityLaunch launcher;
  launcher.LaunchUtility(UInt8(list[size_t(position)]), updateCallback, itemCount, items);
}

Boolean HandleUtilitiesMenuChoice(SInt32 menuChoice, UpdateEventCallback updateCallback) {
  // The high word is the menu ID and the low word the item: 0x01010003 is item 3 of menu 257.
  const MenuID menuID = MenuID(SInt16(menuChoice >> 16));
  if (gMenuID == 0 || menuID != gMenuID) return false;
  LaunchUtilityOfMenuItem(SInt16(menuChoice & 0xFFFF), updateCallback, 0, nullptr);
  // Removes the highlight that choosing from the menu leaves on its title.
  HiliteMenu(0);
  return true;
}

void LaunchUtilityWithItems(UInt8 number, UpdateEventCallback updateCallback, SInt16 itemCount,
                            const FSSpec* items) {
  ZUtilityLaunch launcher;
  launcher.LaunchUtility(number, updateCallback, itemCount, items);
}

void RemoveUtilitiesMenu() {
  if (gMenuID == 0) return;
  // DeleteMenu only takes the menu out of the menu list, so it has to come before DisposeMenu
  // frees the menu itself. Clearing the IDs afterwards makes a second call do nothing.
  DeleteMenu(gMenuID);
  if (IsValidMenu(gMenu)) DisposeMenu(gMenu);
  InvalMenuBar();
  gMenu = nullptr;
  gMenuID = 0;
  gBarMenuID = 0;
}

UInt8 UtilityOfMenuItem(SInt16 item) {
  if (item < 1 || item > kUtilityMenuItemMapSize) return kNoMenuUtility;
  const SInt16 position = gItemMap[item - 1];
  const std::vector<SInt8> list = GetUtilityMenuList();
  if (position < 0 || size_t(position) >= list.size()) return kNoMenuUtility;
  // A separator's -1 comes back as 255 through this conversion.
  return UInt8(list[size_t(position)]);
}
