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
//   below the bar. A menu shows as many rows as fit on the screen; one
//   with more items scrolls: an arrow in its top or bottom border tells
//   that more lie beyond, and the mouse on that border scrolls one item.
#pragma once

#include <vector>

#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/Menus.h"

struct OpenMenuView {
  MenuRef menu = nullptr;
  GrafPtr port = nullptr;  // its canvas; local (0, 0) is the box's top-left
  Rect bounds{0, 0, 0, 0};  // global
  MenuItemIndex hilitedItem = 0;
  MenuItemIndex first = 1;  // the item in the first row
};

// The bar's port (made on the first drawing; null before).
GrafPtr GetMenuBarPort();
// The menus open now, the first one outermost (empty outside tracking).
std::vector<OpenMenuView> GetOpenMenus();
// Where a bar menu's title is, global; empty when it is not in the bar.
Rect GetMenuTitleRect(MenuID menuID);
// Where an item of a bar menu is (while the menu is open, where it shows
// now; else when the menu opens from the bar), global; empty when the menu
// is not in the bar or the item's row is not shown.
Rect GetMenuItemRect(MenuID menuID, MenuItemIndex item);
// Scrolls the open menu with this ID so that the item shows, and answers
// its row, global; empty when no such menu is open or it has no such item.
// A keyboard walk through a menu taller than the screen goes by this.
Rect RevealMenuItem(MenuID menuID, MenuItemIndex item);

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
const OpenMenuView& OpenMenu(MenuRef menu, Point topLeft, MenuItemIndex first = 1);
void CloseMenusAbove(size_t keep);  // keeps the first `keep`
void CloseOpenMenus();
// Drops where menus not yet open were to be scrolled (the tracking ended).
void ForgetRevealedItems();
size_t OpenMenuCount();
OpenMenuView& OpenMenuAtLevel(size_t level);
void HiliteOpenItem(size_t level, MenuItemIndex item);
// Scrolls the menu of `level` so that its first row shows `first` (kept
// within the items), redrawing it when that changes.
void ScrollOpenMenu(size_t level, SInt32 first);
// Scrolls the menu of `level` by one item when the point lies on its top or
// bottom border with more items beyond; true when it scrolled.
bool ScrollAtBorder(size_t level, Point global);
// A menu disposed of while it is open: its box closes with those above it.
void ForgetOpenMenu(MenuRef menu);

void DrawBar();
void DropMenuBarPort();

}  // namespace menus
