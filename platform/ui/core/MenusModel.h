// Inside the Menu Manager: what a menu holds and the manager's state, shared
// by its files. Not for callers outside the Menus and ContextualMenus files.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/core/Menus.h"

struct MenuItemRecord {
  std::string text;  // UTF-8
  UInt8 mark = noMark;
  UInt8 key = 0;  // key equivalent, or hMenuCmd with a submenu
  UInt8 modifiers = kMenuNoModifiers;
  UInt8 icon = 0;
  Style style = normal;
  UInt32 indent = 0;
  bool enabled = true;
  MenuID submenu = 0;  // with key hMenuCmd
  MenuCommand command = 0;
  UInt32 refCon = 0;

  bool IsSeparator() const { return text == "-"; }
  bool HasSubmenu() const { return key == hMenuCmd && submenu != 0; }
};

struct OpaqueMenuRef {
  UInt64 serial = 0;  // tells a menu from a later one at the same address
  MenuID id = 0;
  std::string title;  // UTF-8
  bool enabled = true;
  SInt16 resourceID = 0;  // 'MENU' it came from, 0 none
  bool fromResource = false;
  std::vector<MenuItemRecord> items;
};

namespace menus {

struct State {
  std::set<MenuRef> alive;
  UInt64 nextSerial = 1;
  std::vector<MenuRef> bar;   // left to right
  std::vector<MenuRef> list;  // hierarchical and pop-up menus
  MenuID hilited = 0;
  bool barInvalid = false;
  OSErr resourceError = noErr;
  MenuUpdateCallback update;
  MenuTrackingHook trackingHook;
};
State& S();

bool Alive(MenuRef menu);
// The item, or null for a dead menu or an item out of range.
MenuItemRecord* Item(MenuRef menu, MenuItemIndex item);
// Whether the item can be chosen: menu and item enabled, not a separator.
bool ItemSelectable(MenuRef menu, MenuItemIndex item);
// Mac OS Roman bytes <-> UTF-8.
std::string FromPascal(ConstStr255Param text);
void ToPascal(const std::string& utf8, Str255 out);
std::string FromRoman(const std::string& roman);
// Runs the menu-update callback (menu null: every menu).
void RunUpdate(MenuRef menu);
// Tracks the mouse from a press at `start` over the open menus (and the
// bar's titles when overBar) until it is released; answers the choice and
// closes the menus.
SInt32 Track(Point start, bool overBar);
SInt32 TrackPopUp(Point start);
// The available item with the key equivalent, its bar menu highlighted.
SInt32 KeyChoice(UInt8 ch, UInt16 modifiers);

}  // namespace menus
