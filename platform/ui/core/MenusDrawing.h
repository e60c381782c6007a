// The drawn menus: the menu bar's port and the ports of the open menus, for
// the front end's compositor (above every window) and for tests.
//
// Geometry, in global logical pixels on the 8 x 16 cell grid:
// - the bar is the main screen's top row, 16 pixels high; titles start 8
//   pixels in, each title's box is its text with 8 pixels either side; a
//   highlighted title is inverted, a disabled menu's title grey;
// - an open menu is a box of one border cell all round (a one-pixel frame
//   through the middle of the border cells) around one 16-pixel row per
//   item: the mark in the first column inside the border, then the text
//   (one column further in per indent level), and right-aligned the key
//   equivalent (modifier signs, then the key) or a submenu arrow, one
//   column short of the border. A separator is a line across its row.
//   Unavailable items are grey; the highlighted item is inverted;
// - a bar menu hangs below its title's box, a submenu to the right of its
//   item (to the left when there is no room), a pop-up menu with the chosen
//   item's row at the given top; every menu is kept on the main screen,
//   below the bar. A menu shows as many rows as fit on the screen.
#pragma once

#include <vector>

#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/Menus.h"

struct OpenMenuView {
  MenuRef menu = nullptr;
  GrafPtr port = nullptr;  // its canvas; local (0, 0) is the box's top-left
  Rect bounds{0, 0, 0, 0};  // global
  MenuItemIndex hilitedItem = 0;
};

// The bar's port (made on the first drawing; null before).
GrafPtr GetMenuBarPort();
// The menus open now, the first one outermost (empty outside tracking).
std::vector<OpenMenuView> GetOpenMenus();
// Where a bar menu's title is, global; empty when it is not in the bar.
Rect GetMenuTitleRect(MenuID menuID);
// Where an item of a bar menu is when the menu opens from the bar, global;
// empty when the menu is not in the bar or the row is not shown.
Rect GetMenuItemRect(MenuID menuID, MenuItemIndex item);

namespace menus {

constexpr SInt16 kCellWidth = 8;
constexpr SInt16 kRowHeight = 16;

// The bar's rectangle on the main screen.
Rect BarRect();
// The box of a menu whose top-left is at `topLeft`, kept on the main screen
// below the bar.
Rect MenuBox(MenuRef menu, Point topLeft);
// Where a bar menu opens.
Point BarMenuTopLeft(MenuRef menu);
// Rows shown of the menu.
UInt16 ShownItems(MenuRef menu);
// The item under a global point of an open menu: 0 on its border, -1 outside.
SInt32 ItemAt(const OpenMenuView& open, Point global);
// The item's row, global.
Rect ItemRect(const OpenMenuView& open, MenuItemIndex item);
// The bar menu whose title is under the point, or null.
MenuRef TitleAt(Point global);

// Open menus, as a stack: opening draws, closing drops the ports.
const OpenMenuView& OpenMenu(MenuRef menu, Point topLeft);
void CloseMenusAbove(size_t keep);  // keeps the first `keep`
void CloseOpenMenus();
size_t OpenMenuCount();
OpenMenuView& OpenMenuAtLevel(size_t level);
void HiliteOpenItem(size_t level, MenuItemIndex item);
// A menu disposed of while it is open: its box closes with those above it.
void ForgetOpenMenu(MenuRef menu);

void DrawBar();
void DropMenuBarPort();

}  // namespace menus
