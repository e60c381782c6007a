// Contextual menus.
#include "platform/ui/core/ContextualMenus.h"

#include "platform/toolbox/Gestalt.h"
#include "platform/ui/core/MenusDrawing.h"
#include "platform/ui/core/MenusModel.h"

namespace {

// Programs that can show contextual menus say so through Gestalt from the start.
struct ContextualMenusPresent {
  // Runs during static initialisation, before main, so a program has nothing to call for the
  // Gestalt answer to be set.
  ContextualMenusPresent() { SetContextualMenusPresent(true); }
} gPresent;

}  // namespace

OSStatus InitContextualMenus() { return noErr; }

Boolean IsShowContextualMenuClick(const EventRecord* inEvent) {
  return inEvent && inEvent->what == mouseDown && (inEvent->modifiers & controlKey) != 0;
}

OSStatus ContextualMenuSelect(MenuRef inMenu, Point inGlobalLocation, Boolean, UInt32, ConstStr255Param,
                              const AEDesc*, UInt32* outUserSelectionType, MenuID* outMenuID,
                              MenuItemIndex* outMenuItem) {
  // The outputs are set to nothing chosen before any check, so each early return leaves them
  // consistent with its error.
  if (outUserSelectionType) *outUserSelectionType = kCMNothingSelected;
  if (outMenuID) *outMenuID = 0;
  if (outMenuItem) *outMenuItem = 0;
  if (!menus::Alive(inMenu)) return paramErr;
  menus::RunUpdate(inMenu);
  // RunUpdate may get rid of the menu, so it is checked again before being opened.
  if (!menus::Alive(inMenu)) return userCanceledErr;
  menus::OpenMenu(inMenu, inGlobalLocation);
  SInt32 choice = menus::Track(inGlobalLocation, false);
  if (choice == 0) return userCanceledErr;
  if (outUserSelectionType) *outUserSelectionType = kCMMenuItemSelected;
  // Track packs the menu ID in the high 16 bits and the item in the low 16: 0x00800003 is item 3
  // of menu 128.
  if (outMenuID) *outMenuID = MenuID(UInt32(choice) >> 16);
  if (outMenuItem) *outMenuItem = MenuItemIndex(choice & 0xFFFF);
  return noErr;
}
