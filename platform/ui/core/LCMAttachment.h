// The contextual-menu attachment ('cmat'): on a contextual click (Control-
// click; the terminal front end's right button arrives as one) in its host
// it shows a menu at the click and sends the chosen item's command to the
// target. The menu holds the items of its 'MENU' (their commands from the
// 'Mcmd') and whatever a subclass adds in AddCommands; each item takes its
// state from the command status the target chain gives, so a disabled
// command is never chosen. The host does not see the contextual click.
//
// Attached to a pane (a window too) it runs for the clicks the pane gets
// (msg_Click: those in no subpane of a view); attached to the application,
// for every mouse-down event (msg_Event). Other messages pass through.
#pragma once

#include <memory>

#include "platform/events/Events.h"
#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/Menus.h"

class LCMAttachment : public LAttachment {
 public:
  // `menuID` 0: no items but those AddCommands gives. A null `target`: the
  // target commander at the time of the click.
  explicit LCMAttachment(ResIDT menuID = 0, LCommander* target = nullptr, MessageT message = msg_Click);
  // Stream data: the attachment's, then menuID (resID), helpType (uint16).
  explicit LCMAttachment(LStream* stream);
  ~LCMAttachment() override;

  ResIDT GetMenuID() const { return fMenuID; }
  void SetTarget(LCommander* target);
  UInt32 GetHelpType() const { return fHelpType; }

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;

  // Hooks around one contextual click. AddCommands may add items with
  // AppendCommand; PostMenu runs after the menu closed, with the command
  // chosen (cmd_Nothing for none), before the command is sent.
  virtual void AddCommands(const EventRecord& click);
  virtual void PostMenu(CommandT chosen);
  // Adds an item that stands for `command`. Only while the menu is built.
  void AppendCommand(CommandT command, ConstStr255Param text);
  // The commander that gets the status questions and the chosen command.
  LCommander* GetCommandTarget() const;

 private:
  void HandleContextClick(const EventRecord& click);

  ResIDT fMenuID = 0;
  UInt32 fHelpType = 0;
  LCommander* fTarget = nullptr;
  std::unique_ptr<StDeletionWatch> fTargetWatch;  // the target may go first
  MenuRef fBuilding = nullptr;
};

// The menu ID the contextual menus of these attachments are built with.
constexpr MenuID kContextMenuID = 32000;
