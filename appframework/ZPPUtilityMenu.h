// The utilities menu: the suite's sibling programs in the order of the
// program's 'Uinf' list, each chosen item handing over to its program
// through the utility launcher. One per program, built once when created;
// its menu ID, Mac menu and item map are process-wide.
//
// The menu's items carry no commands: a choice arrives as the synthetic
// command of (menu ID, item). The items keep the states the building rules
// gave them; only the menu as a whole takes its state from the target
// chain, through the synthetic command of item 0 (IsUtilitiesMenuCommand).
#pragma once

#include "appframework/ZUtilityLaunch.h"
#include "platform/ui/core/LMenuBar.h"

// The item map holds this many items; list entries that would make more
// items are ignored.
enum : SInt16 { kUtilityMenuItemMapSize = 100 };
// What UtilityOfMenuItem answers for an item with no utility.
enum : UInt8 { kNoMenuUtility = 22 };

class ZPPUtilityMenu : public ZUtilityLaunch, public LMenu {
 public:
  // Creates and builds the Mac menu for the program's own utility number.
  explicit ZPPUtilityMenu(UInt8 ownUtility);
  ~ZPPUtilityMenu() override;
};

class ZPPUtilityMenuBar : public LMenuBar {
 public:
  // The bar of 'MBAR' menuBarID with the utilities menu installed before the
  // menu whose ID is position (0: at the end).
  ZPPUtilityMenuBar(UInt8 ownUtility, ResIDT menuBarID, MenuID position);
  ~ZPPUtilityMenuBar() override;

  ZPPUtilityMenu* GetUtilityMenu() const { return fUtilityMenu; }

 private:
  ZPPUtilityMenu* fUtilityMenu = nullptr;
};

// Builds the Mac menu of the utilities menu (menu ID above 256, title STR#
// 21000 item 4) and makes it the process's utilities menu; null when the
// menu could not be made (the menu ID is then 0).
MenuRef CreateUtilitiesMacMenu(UInt8 ownUtility);
// The process's utilities menu (null / 0 when there is none).
MenuRef GetUtilitiesMenu();
MenuID GetUtilitiesMenuID();

// A synthetic command of the utilities menu's item 0: the menu as a whole.
Boolean IsUtilitiesMenuCommand(CommandT command);
// A synthetic command of one of the utilities menu's items launches its
// utility; false for every other command.
Boolean HandleUtilitiesCommand(CommandT command);
// The utility of menu item `item`, brought up (and this program quit).
void LaunchUtilityOfMenuItem(SInt16 item, UpdateEventCallback updateCallback, SInt16 itemCount,
                             const FSSpec* items);

// Provided for programs that track the menu themselves.
// A MenuSelect result of the utilities menu launches its item and
// unhighlights the bar.
Boolean HandleUtilitiesMenuChoice(SInt32 menuChoice, UpdateEventCallback updateCallback);
void LaunchUtilityWithItems(UInt8 number, UpdateEventCallback updateCallback, SInt16 itemCount,
                            const FSSpec* items);
// Takes the menu out of the bar and disposes of it.
void RemoveUtilitiesMenu();
// The utility number of an item; kNoMenuUtility when the list is missing or
// the item has none.
UInt8 UtilityOfMenuItem(SInt16 item);
