// Contextual menus: a Control-click (the terminal front end posts its right
// button as one) opens a menu at the click, tracked as a pop-up menu.
// Linking this file in makes Gestalt 'cmnu' report contextual menus.
// There is no help item: the suite has no help book to show.
#pragma once

#include "platform/events/AppleEvents.h"
#include "platform/events/Events.h"
#include "platform/ui/core/Menus.h"

enum : UInt32 {
  kCMHelpItemNoHelp = 0,
  kCMHelpItemAppleGuide = 1,
  kCMHelpItemOtherHelp = 2,
  kCMHelpItemRemoveHelp = 3,
};
enum : UInt32 {
  kCMNothingSelected = 0,
  kCMMenuItemSelected = 1,
  kCMShowHelpSelected = 3,
};

OSStatus InitContextualMenus();
// A mouse-down with the Control key.
Boolean IsShowContextualMenuClick(const EventRecord* inEvent);
// Shows the menu with its top-left at the global point and tracks the mouse
// until it is released. noErr with the chosen menu and item, or
// userCanceledErr (kCMNothingSelected) when nothing was chosen.
OSStatus ContextualMenuSelect(MenuRef inMenu, Point inGlobalLocation, Boolean inReserved, UInt32 inHelpType,
                              ConstStr255Param inHelpItemString, const AEDesc* inSelection,
                              UInt32* outUserSelectionType, MenuID* outMenuID, MenuItemIndex* outMenuItem);
