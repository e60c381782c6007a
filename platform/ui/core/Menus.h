// The Menu Manager: menus and their items, the menu bar and the hierarchical
// and pop-up list, menus read from 'MBAR' / 'MENU' / 'Mcmd' resources, and
// the choice of an item by mouse (MenuSelect, PopUpMenuSelect) or by key
// (MenuKey, MenuEvent).
//
// A menu belongs to the caller until DisposeMenu; the bar and the list hold
// it by reference. Item numbers count from 1; item 0 stands for the whole
// menu where a call allows it (EnableMenuItem, DisableMenuItem,
// IsMenuItemEnabled). Calls given a menu that is not alive, or an item out
// of range, do nothing (and answer 0, false, menuInvalidErr or
// menuItemNotFoundErr).
//
// Choices answer (menu ID << 16) | item, 0 for none. A disabled item, an
// item of a disabled menu and a separator are never chosen. Before a menu
// opens and before a key equivalent is looked up, the menu-update callback
// runs, so that the class library can set each item's state from the
// commands' status first.
//
// Geometry (logical pixels, on the 8 x 16 cell grid): the bar is the main
// screen's top 16 pixels; an open menu is a box of one border cell around
// rows of 16 pixels, hung below its title (a submenu beside its item).
// MenusDrawing.h has the details and the ports they are drawn into.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/events/Events.h"
#include "platform/text/CFString.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/canvas/QuickDrawTypes.h"
#include "platform/ui/core/UModelTypes.h"

typedef SInt16 CharParameter;
typedef SInt16 MenuID;
typedef UInt16 MenuItemIndex;
typedef UInt32 MenuCommand;
typedef UInt32 MenuAttributes;
typedef UInt32 MenuItemAttributes;

struct OpaqueMenuRef;
typedef OpaqueMenuRef* MenuRef;
typedef MenuRef MenuHandle;
// A menu list: a copy of the bar's menus (GetNewMBar, GetMenuBar), for
// SetMenuBar. Dispose of it with DisposeMenuBar (or DisposeHandle).
typedef Handle MenuBarHandle;

// Marks and special key equivalents (noMark, checkMark and diamondMark are
// the class library's, in UModelTypes.h: one definition for both).
enum : UInt8 {
  commandMark = 0x11,
  appleMark = 0x14,
  hMenuCmd = 0x1B,  // key equivalent of an item with a submenu (its mark is the submenu's ID)
};

// InsertMenu's beforeID for the hierarchical and pop-up list.
enum : MenuID { hierMenu = -1 };

// Modifiers of a key equivalent; without kMenuNoCommandModifier the Command
// key is part of it too.
enum : UInt8 {
  kMenuNoModifiers = 0,
  kMenuShiftModifier = 1 << 0,
  kMenuOptionModifier = 1 << 1,
  kMenuControlModifier = 1 << 2,
  kMenuNoCommandModifier = 1 << 3,
};

// Item attributes (the ones the suite sets).
enum : MenuItemAttributes {
  kMenuItemAttrDisabled = 1 << 0,
  kMenuItemAttrSeparator = 1 << 6,
};

enum : OSStatus {
  menuPropertyInvalidErr = -5603,
  menuItemNotFoundErr = -5620,
  menuInvalidErr = -5623,
};

// Menus.
MenuRef NewMenu(MenuID menuID, ConstStr255Param menuTitle);
OSStatus CreateNewMenu(MenuID inMenuID, MenuAttributes inMenuAttributes, MenuRef* outMenuRef);
// The menu of 'MENU' resourceID from the resource chain, its items' command
// IDs from the 'Mcmd' of the same ID when there is one. While the menu lives,
// asking again answers the same menu. Null (ResError or the reader's error in
// MenuResourceError) when the resource is missing or damaged.
MenuRef GetMenu(SInt16 resourceID);
OSErr MenuResourceError();
// Takes the menu out of the bar and the list as well.
void DisposeMenu(MenuRef theMenu);
MenuID GetMenuID(MenuRef menu);
void SetMenuID(MenuRef menu, MenuID menuID);
void SetMenuTitle(MenuRef menu, ConstStr255Param title);
void GetMenuTitle(MenuRef menu, Str255 title);
OSStatus SetMenuTitleWithCFString(MenuRef menu, CFStringRef title);
OSStatus CopyMenuTitleAsCFString(MenuRef menu, CFStringRef* outString);
// Whether the menu is a menu that lives (not disposed).
bool IsValidMenu(MenuRef menu);

// The bar and the hierarchical / pop-up list.
// Before the bar's menu beforeID (0 or an ID not in the bar: at the end), or
// into the list with hierMenu. A menu whose ID is there already is not
// inserted again.
void InsertMenu(MenuRef theMenu, MenuID beforeID);
// Out of the bar or the list; the menu lives on.
void DeleteMenu(MenuID menuID);
// The bar's menu of that ID, else the list's; null when neither has one.
MenuRef GetMenuHandle(MenuID menuID);
inline MenuRef GetMenuRef(MenuID menuID) { return GetMenuHandle(menuID); }
// Empties the bar (the menus live on).
void ClearMenuBar();
// The menus of 'MBAR' menuBarID, each read with GetMenu, as a menu list;
// the bar is not changed. Null when the resource or one of its menus is
// missing or damaged.
MenuBarHandle GetNewMBar(SInt16 menuBarID);
MenuBarHandle GetMenuBar();
// The bar becomes the list's menus (those disposed since are left out).
void SetMenuBar(MenuBarHandle list);
void DisposeMenuBar(MenuBarHandle list);
// The bar's menus, left to right.
std::vector<MenuRef> MenuBarMenus();
// The bar is drawn into its port at once; InvalMenuBar leaves that to
// DrawMenuBarIfInvalid (the event loop calls it before it waits).
void DrawMenuBar();
void InvalMenuBar();
bool IsMenuBarInvalid();
void DrawMenuBarIfInvalid();
// The title of the menu menuID is shown highlighted (0: none).
void HiliteMenu(MenuID menuID);
MenuID GetHilitedMenu();

// Items. Texts given as Str255 are Mac OS Roman.
// AppendMenu and InsertMenuItem read metacharacters: ';' or Return ends an
// item; '^' + c icon, '!' + c mark, '<' + B I U O S style, '/' + c key
// equivalent, '(' disables the item. An item text "-" is a separator line.
void AppendMenu(MenuRef menu, ConstStr255Param data);
// After item afterItem (0: first; past the end: last).
void InsertMenuItem(MenuRef theMenu, ConstStr255Param itemString, MenuItemIndex afterItem);
// The text as it is, no metacharacters.
OSStatus AppendMenuItemText(MenuRef menu, ConstStr255Param inString);
OSStatus InsertMenuItemText(MenuRef menu, ConstStr255Param inString, MenuItemIndex afterItem);
OSStatus InsertMenuItemTextWithCFString(MenuRef menu, CFStringRef inString, MenuItemIndex afterItem,
                                        MenuItemAttributes inAttributes, MenuCommand inCommandID);
OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef inString, MenuItemAttributes inAttributes,
                                        MenuCommand inCommandID, MenuItemIndex* outNewItem);
void DeleteMenuItem(MenuRef theMenu, MenuItemIndex item);
OSStatus DeleteMenuItems(MenuRef theMenu, MenuItemIndex firstItem, UInt32 numItems);
UInt16 CountMenuItems(MenuRef theMenu);

// Texts. Getting a text that has characters outside Mac OS Roman gives '?'
// for each of them.
void SetMenuItemText(MenuRef theMenu, MenuItemIndex item, ConstStr255Param itemString);
void GetMenuItemText(MenuRef theMenu, MenuItemIndex item, Str255 itemString);
OSStatus SetMenuItemTextWithCFString(MenuRef inMenu, MenuItemIndex inItem, CFStringRef inString);
OSStatus CopyMenuItemTextAsCFString(MenuRef inMenu, MenuItemIndex inItem, CFStringRef* outString);

// Marks, styles, indents, icons.
void SetItemMark(MenuRef theMenu, MenuItemIndex item, CharParameter markChar);
void GetItemMark(MenuRef theMenu, MenuItemIndex item, CharParameter* markChar);
void CheckMenuItem(MenuRef theMenu, MenuItemIndex item, Boolean checked);
void SetItemStyle(MenuRef theMenu, MenuItemIndex item, StyleParameter chStyle);
void GetItemStyle(MenuRef theMenu, MenuItemIndex item, Style* chStyle);
void SetItemIcon(MenuRef theMenu, MenuItemIndex item, SInt16 iconIndex);
void GetItemIcon(MenuRef theMenu, MenuItemIndex item, SInt16* iconIndex);
// Levels of one cell (8 pixels) each.
OSStatus SetMenuItemIndent(MenuRef inMenu, MenuItemIndex inItem, UInt32 inIndent);
OSStatus GetMenuItemIndent(MenuRef inMenu, MenuItemIndex inItem, UInt32* outIndent);

// Enabling: item 0 is the menu itself (its title; every item of a disabled
// menu is unavailable whatever its own state).
void EnableMenuItem(MenuRef theMenu, MenuItemIndex item);
void DisableMenuItem(MenuRef theMenu, MenuItemIndex item);
Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item);

// Key equivalents (the character; hMenuCmd marks a submenu) and their modifiers.
void SetItemCmd(MenuRef theMenu, MenuItemIndex item, CharParameter cmdChar);
void GetItemCmd(MenuRef theMenu, MenuItemIndex item, CharParameter* cmdChar);
OSStatus SetMenuItemModifiers(MenuRef inMenu, MenuItemIndex inItem, UInt8 inModifiers);
OSStatus GetMenuItemModifiers(MenuRef inMenu, MenuItemIndex inItem, UInt8* outModifiers);

// Submenus: the item opens the list's menu of that ID.
OSStatus SetMenuItemHierarchicalID(MenuRef inMenu, MenuItemIndex inItem, MenuID inHierID);
OSStatus GetMenuItemHierarchicalID(MenuRef inMenu, MenuItemIndex inItem, MenuID* outHierID);

// Command IDs and reference constants.
OSErr SetMenuItemCommandID(MenuRef inMenu, MenuItemIndex inItem, MenuCommand inCommandID);
OSErr GetMenuItemCommandID(MenuRef inMenu, MenuItemIndex inItem, MenuCommand* outCommandID);
// The itemIndex-th item (from 1) with the command, searching the menu and
// its submenus, or the bar's menus and theirs when inMenu is null.
OSStatus GetIndMenuItemWithCommandID(MenuRef inMenu, MenuCommand inCommandID, UInt32 inItemIndex,
                                     MenuRef* outMenu, MenuItemIndex* outIndex);
OSErr SetMenuItemRefCon(MenuRef inMenu, MenuItemIndex inItem, UInt32 inRefCon);
OSErr GetMenuItemRefCon(MenuRef inMenu, MenuItemIndex inItem, UInt32* outRefCon);

// Choosing.
// Tracks the mouse from a mouse-down at startPt (global) until the button is
// released (the mouse-up is taken), over the bar and the menus it opens. The
// chosen menu's title stays highlighted (HiliteMenu(0) after the command);
// with no choice nothing stays highlighted.
SInt32 MenuSelect(Point startPt);
// The bar's menus (and their submenus) searched for an enabled item whose key
// equivalent is ch with the Command key alone (letters in either case).
SInt32 MenuKey(CharParameter ch);
// A key-down or auto-key event: the item whose key equivalent and modifiers
// match the event's (Command, Shift, Option, Control).
UInt32 MenuEvent(const EventRecord* inEvent);
// The menu (from the list, or any menu) shown with item popUpItem at (top,
// left), global, and tracked as MenuSelect tracks.
SInt32 PopUpMenuSelect(MenuRef menu, SInt16 top, SInt16 left, MenuItemIndex popUpItem);

// Called with a menu before it opens, and with null before a key equivalent
// is looked up (every menu then): the class library sets the items' states
// from the commands' status here. One callback; null removes it.
using MenuUpdateCallback = std::function<void(MenuRef menu)>;
void SetMenuUpdateCallback(MenuUpdateCallback callback);

// Called after each tracking step while a menu is open, so that the front
// end can show the open menus (GetOpenMenus) and tests can look at them.
using MenuTrackingHook = std::function<void()>;
void SetMenuTrackingHook(MenuTrackingHook hook);

// Tests: every menu disposed, the bar and list empty, no callback or hook,
// the bar's port dropped.
void ResetMenuManager();
