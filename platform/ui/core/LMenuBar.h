// The class library's menus: the menu bar read from an 'MBAR' (its menus'
// item commands from their 'Mcmd'), and the commands its choices stand for.
// Before a menu opens, and before a key equivalent is looked up, each item
// takes its state from its command's status as the target chain answers it
// (LCommander::ProcessCommandStatus), so a disabled item is never chosen.
// An item without a command of its own stands for its synthetic command.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/Menus.h"

class LMenu {
 public:
  // The 'MENU' of that ID (resNotFound when missing or damaged).
  explicit LMenu(ResIDT menuID);
  // Over an existing menu; not disposed by this object.
  explicit LMenu(MenuRef menu);
  virtual ~LMenu();
  LMenu(const LMenu&) = delete;
  LMenu& operator=(const LMenu&) = delete;

  MenuRef GetMacMenuH() const { return fMenu; }
  MenuID GetMenuID() const { return ::GetMenuID(fMenu); }
  // The item's command, or its synthetic command when it has none.
  CommandT CommandFromIndex(SInt16 item) const;
  // The first item with the command, 0 for none.
  SInt16 IndexFromCommand(CommandT command) const;
  void SetCommand(SInt16 item, CommandT command);
  // Each item's enabled state, mark and text from the command status the
  // commander (and its supers) give.
  void UpdateFrom(LCommander* commander);

 private:
  MenuRef fMenu = nullptr;
  bool fOwned = false;
};

class LMenuBar {
 public:
  // Installs the 'MBAR' menus as the bar and becomes the current menu bar
  // (resNotFound when the bar or a menu is missing or damaged).
  explicit LMenuBar(ResIDT mbarID);
  virtual ~LMenuBar();
  LMenuBar(const LMenuBar&) = delete;
  LMenuBar& operator=(const LMenuBar&) = delete;

  static LMenuBar* GetCurrentMenuBar() { return sMenuBar; }

  // A choice of MenuSelect / MenuKey / PopUpMenuSelect as a command
  // (cmd_Nothing for no choice).
  CommandT FindCommand(SInt32 menuChoice) const;
  // Tracks a click in the bar; answers the command chosen.
  CommandT MenuCommandSelection(const EventRecord& mouseEvent);
  // The command of the key equivalent the event matches, cmd_Nothing for none.
  CommandT FindKeyCommand(const EventRecord& keyEvent);
  LMenu* FetchMenu(MenuID menuID) const;
  const std::vector<std::unique_ptr<LMenu>>& GetMenus() const { return fMenus; }
  // The states of one menu (null: all of them) from the target chain.
  void UpdateMenus(MenuRef menu);

 private:
  std::vector<std::unique_ptr<LMenu>> fMenus;
  static LMenuBar* sMenuBar;
};

// The commander command status is asked of: the target, else the top.
LCommander* CommandStatusCommander();
