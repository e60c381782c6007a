// Commanders: the chain that commands and keys travel. Each commander has a
// super commander and sub commanders; one commander is the target, and it
// and its supers up to the top are on duty. Commands, command status and
// key presses go to the target first and up the chain; each commander's
// attachments see them first (a command's own number is the message; key
// presses 814; status 815) and may keep them from it.
//
// Each super commander remembers the sub through which the target last
// ran (its latent sub); RestoreTarget makes that chain the target again
// (a window doing so when it comes to the front).
//
// Synthetic menu commands stand for a menu item that has no command of its
// own: the negation of (menu ID << 16 | item). Menus with negative IDs
// (the system's) give positive synthetic commands; those are told apart
// from four-character commands by their item bytes.
#pragma once

#include <vector>

#include "platform/events/Events.h"
#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/UModelTypes.h"

class LStream;

// What FindCommandStatus fills in; also the 815 attachments' parameter.
struct SCommandStatus {
  CommandT command = 0;
  Boolean* enabled = nullptr;
  Boolean* usesMark = nullptr;
  UInt16* mark = nullptr;
  StringPtr name = nullptr;  // a Str255; left as it is unless the item text changes
};

class LCommander : public virtual LAttachable {
 public:
  // Under the given super commander (null: a top commander).
  explicit LCommander(LCommander* super = nullptr);
  // Deletes its sub commanders; a target inside passes to the super.
  ~LCommander() override;
  LCommander(const LCommander&) = delete;
  LCommander& operator=(const LCommander&) = delete;

  // Tree.
  LCommander* GetSuperCommander() const { return fSuperCommander; }
  virtual void SetSuperCommander(LCommander* super);
  const std::vector<LCommander*>& GetSubCommanderList() const { return fSubCommanders; }
  // The commander the object reader gives new commanders as super.
  static LCommander* GetDefaultCommander() { return sDefaultCommander; }
  static void SetDefaultCommander(LCommander* commander) { sDefaultCommander = commander; }
  static LCommander* GetTopCommander() { return sTopCommander; }
  static void SetTopCommander(LCommander* top) { sTopCommander = top; }

  // Target.
  static LCommander* GetTarget() { return sTarget; }
  // Makes `newTarget` the target when the current one allows it; true when
  // it then is. The old chain below the shared super goes off duty
  // (DontBeTarget, TakeOffDuty), the new one comes on (PutOnDuty, BeTarget).
  static Boolean SwitchTarget(LCommander* newTarget);
  Boolean IsTarget() const { return sTarget == this; }
  Boolean IsOnDuty() const { return fOnDuty == triState_On; }
  // Asked of the target before the switch; default: the super commander's
  // answer, true at the top.
  virtual Boolean AllowTargetSwitch(LCommander* newTarget);
  LCommander* GetLatentSub() const { return fLatentSub; }
  // `sub` (one of ours, or null) is the one RestoreTarget goes back to.
  void SetLatentSub(LCommander* sub);
  // Makes the deepest latent sub below this commander the target.
  void RestoreTarget();

  // Commands.
  // Attachments with the command's number, then ObeyCommand; true when
  // handled (an attachment keeping it from the host counts as handled).
  Boolean ProcessCommand(CommandT command, void* ioParam = nullptr);
  // Default: the super commander's ProcessCommand; false at the top.
  virtual Boolean ObeyCommand(CommandT command, void* ioParam);
  // Asks for a command's status: disabled, no mark, name unchanged to
  // start with; attachments (815), then FindCommandStatus.
  void ProcessCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                            StringPtr outName);
  // Default: the super commander's answer; disabled at the top.
  virtual void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                 StringPtr outName);
  // Attachments (814), then HandleKeyPress.
  Boolean ProcessKeyPress(const EventRecord& keyEvent);
  // Default: the super commander's ProcessKeyPress; false at the top.
  virtual Boolean HandleKeyPress(const EventRecord& keyEvent);

  // Quitting: every sub first, then this one; false when one refuses.
  virtual Boolean AttemptQuit(SInt32 saveOption);
  virtual Boolean AttemptQuitSelf(SInt32 saveOption);
  // Whether `sub` may go away (a window closing asks its super).
  virtual Boolean AllowSubRemoval(LCommander* sub);

  // Menus ask for command status again when set; the loop clears it.
  static void SetUpdateCommandStatus(Boolean update) { sUpdateCommandStatus = update; }
  static Boolean GetUpdateCommandStatus() { return sUpdateCommandStatus; }

  static CommandT SyntheticCommandForMenuItem(SInt16 menuID, SInt16 item);
  // True (with the menu and item) for a synthetic command.
  static Boolean IsSyntheticCommand(CommandT command, SInt16& outMenuID, SInt16& outItem);

 protected:
  virtual void BeTarget() {}
  virtual void DontBeTarget() {}
  virtual void PutOnDuty(LCommander* /*newTarget*/) {}
  virtual void TakeOffDuty() {}

 private:
  static void ForceTarget(LCommander* newTarget);

  LCommander* fSuperCommander = nullptr;
  std::vector<LCommander*> fSubCommanders;
  LCommander* fLatentSub = nullptr;
  ETriState fOnDuty = triState_Off;
  static LCommander* sTarget;
  static LCommander* sDefaultCommander;
  static LCommander* sTopCommander;
  static Boolean sUpdateCommandStatus;
};

// Tab and Shift-Tab move the target among its sub commanders that answer
// msg_TabSelect (201) yes ('tabg'; no data). It makes itself the default
// commander for the objects read after it.
class LTabGroup : public LCommander {
 public:
  explicit LTabGroup(LCommander* super = nullptr);
  explicit LTabGroup(LStream* stream);
  Boolean HandleKeyPress(const EventRecord& keyEvent) override;
  // The tab-select question is for its subs: it answers no for them.
  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  // Moves the target to the next (previous) sub that accepts; false when none.
  virtual Boolean RotateTarget(Boolean backward);
};
