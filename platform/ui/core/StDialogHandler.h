// A modal loop run one step at a time: the handler makes a window from a
// layout under a super commander, listens to every broadcaster in it, and
// each DoDialog takes one event, dispatches it and answers the message a
// control broadcast during that step (msg_Nothing for none). While it
// lives it is the current dispatcher and, through its window, the
// commander in front, so menu commands and their status pass through it.
// Handlers nest: the one made last runs until it goes.
//
// While the handler holds its window, the window may not go away on its
// own (its close box, a DoClose): the handler hides it and answers
// msg_Cancel instead, so the caller's loop ends and the handler stays the
// one that deletes it. ReleaseDialog hands the window over.
#pragma once

#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LEventDispatcher.h"
#include "platform/ui/core/LWindow.h"

class StDialogHandler : public LCommander, public LListener, public LEventDispatcher {
 public:
  StDialogHandler(ResIDT layoutID, LCommander* super);
  StDialogHandler(const UInt8* layout, size_t size, LCommander* super);
  ~StDialogHandler() override;

  // One event step; the message broadcast during it.
  virtual MessageT DoDialog();
  LWindow* GetDialog() const { return fDialog; }
  MessageT GetMessage() const { return fMessage; }
  void SetSleepTime(UInt32 ticks) { fSleepTime = ticks; }

  void ListenToMessage(MessageT message, void* ioParam) override;
  // Refuses the removal of its own window (see above).
  Boolean AllowSubRemoval(LCommander* sub) override;
  // Null events go to the idlers.
  void UseIdleTime(const EventRecord& event) override;

 protected:
  // Takes the window out of the handler, which then no longer keeps it
  // from closing; the caller owns it.
  LWindow* ReleaseDialog();

 private:
  void Start();
  void ListenToTree(LPane* pane);

  LWindow* fDialog = nullptr;
  MessageT fMessage = msg_Nothing;
  UInt32 fSleepTime = 6;
  ResIDT fLayoutID = 0;
  bool fScriptMissed = false;
};
