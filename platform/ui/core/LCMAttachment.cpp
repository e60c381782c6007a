/*
 * Builds a temporary menu for one contextual click, shows it and routes the chosen command.
 * ExecuteSelf finds the mouse event in the message's parameter and hands a contextual click to
 * HandleContextClick, which gathers the items, has their states set through the command target and
 * tracks the menu. PostMenu then hears the choice before the target gets it. AddCommands, the
 * tracking and PostMenu can each end with this attachment deleted, so a deletion watch is tested
 * after each of them.
 */
#include "platform/ui/core/LCMAttachment.h"

#include "platform/ui/core/ContextualMenus.h"
#include "platform/ui/core/LMenuBar.h"
#include "platform/ui/core/LPane.h"
#include "platform/ui/core/LStream.h"

LCMAttachment::LCMAttachment(ResIDT menuID, LCommander* target, MessageT message)
    : LAttachment(message, true), fMenuID(menuID) {
  SetTarget(target);
}

LCMAttachment::LCMAttachment(LStream* stream) : LAttachment(stream) {
  // The stream holds 16 bits while the field has 32, so the value is read through a UInt16 to take
  // the right number of bytes.
  UInt16 helpType = 0;
  *stream >> fMenuID >> helpType;
  fHelpType = helpType;
}

LCMAttachment::~LCMAttachment() = default;

void LCMAttachment::SetTarget(LCommander* target) {
  fTarget = target;
  fTargetWatch = target ? std::make_unique<StDeletionWatch>(target) : nullptr;
}

LCommander* LCMAttachment::GetCommandTarget() const {
  // Once the given target has been deleted, the choice falls back to the status commander, as if
  // no target had been set.
  if (fTarget && fTargetWatch && !fTargetWatch->Gone()) return fTarget;
  return CommandStatusCommander();
}

void LCMAttachment::ExecuteSelf(MessageT message, void* ioParam) {
  const EventRecord* event = nullptr;
  if (ioParam && message == msg_Click) event = &static_cast<SMouseDownEvent*>(ioParam)->macEvent;
  if (ioParam && message == msg_Event) event = static_cast<EventRecord*>(ioParam);
  const bool contextual = event && IsShowContextualMenuClick(event);
  // Set both ways on each message, so that one contextual click does not keep later messages from
  // the host.
  SetExecuteHost(!contextual);
  if (contextual) HandleContextClick(*event);
}

void LCMAttachment::AddCommands(const EventRecord&) {}
void LCMAttachment::PostMenu(CommandT) {}

void LCMAttachment::AppendCommand(CommandT command, ConstStr255Param text) {
  if (!fBuilding || !text) return;
  AppendMenuItemText(fBuilding, text);
  SetMenuItemCommandID(fBuilding, CountMenuItems(fBuilding), MenuCommand(command));
}

void LCMAttachment::HandleContextClick(const EventRecord& click) {
  static const UInt8 kNoTitle[1] = {0};
  MenuRef menu = NewMenu(kContextMenuID, kNoTitle);
  if (!menu) return;
  // The 'MENU' is the Menu Manager's to keep: its items are copied.
  if (fMenuID != 0) {
    if (MenuRef source = GetMenu(fMenuID)) {
      LMenu items(source);
      const UInt16 count = CountMenuItems(source);
      for (UInt16 i = 1; i <= count; ++i) {
        Str255 text;
        GetMenuItemText(source, i, text);
        AppendMenuItemText(menu, text);
        // The new menu started empty and is filled in order, so item i of the copy is item i of
        // the source.
        SetMenuItemCommandID(menu, i, MenuCommand(items.CommandFromIndex(SInt16(i))));
      }
    }
  }
  StDeletionWatch watch(this);
  fBuilding = menu;
  try {
    AddCommands(click);
  } catch (...) {
    // A hook that throws may also have deleted this attachment. The menu is held in a local, so it
    // is disposed of either way.
    if (!watch.Gone()) fBuilding = nullptr;
    DisposeMenu(menu);
    throw;
  }
  if (watch.Gone()) {
    DisposeMenu(menu);
    return;
  }
  fBuilding = nullptr;

  LMenu status(menu);
  status.UpdateFrom(GetCommandTarget());
  CommandT chosen = cmd_Nothing;
  // An empty menu is not shown, but PostMenu still runs, with cmd_Nothing.
  if (CountMenuItems(menu) > 0) {
    UInt32 selection = kCMNothingSelected;
    MenuID menuID = 0;
    MenuItemIndex item = 0;
    OSStatus err = ContextualMenuSelect(menu, click.where, false, fHelpType, nullptr, nullptr, &selection, &menuID,
                                        &item);
    // Handlers that run during tracking could dispose of the menu or change it, so both are
    // checked again before the item becomes a command.
    if (err == noErr && selection == kCMMenuItemSelected && IsValidMenu(menu) && IsMenuItemEnabled(menu, item))
      chosen = status.CommandFromIndex(SInt16(item));
  }
  if (IsValidMenu(menu)) DisposeMenu(menu);
  if (watch.Gone()) return;
  PostMenu(chosen);
  if (watch.Gone() || chosen == cmd_Nothing) return;
  // The command may delete this attachment or its host: nothing after it.
  if (LCommander* target = GetCommandTarget()) target->ProcessCommand(chosen, nullptr);
}
