// Dialog windows of the class library ('dlog'): a window that knows a
// default button and a cancel button by pane ID. Return and Enter click
// the default button, Escape (no Command, Shift, Option or Control) and
// Command-period click the cancel button (with none, the only push button
// shown, so that an OK-only alert closes), each as SimulateHotSpotClick
// (10): pressed for 8 ticks, then its result, which broadcasts its value
// message when it is enabled and active. The key is handled even when the
// button is disabled (nothing happens then). The window listens to both
// buttons; the default push button shows its ring.
//
// Stream data: the window's, then defaultButton and cancelButton (pane IDs).
#pragma once

#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LWindow.h"

enum : MessageT { msg_OK = 900, msg_Cancel = 901 };

class LDialogBox : public LWindow, public LListener {
 public:
  explicit LDialogBox(LStream* stream);
  LDialogBox(WindowRef window, UInt32 attributes, LCommander* super);

  PaneIDT GetDefaultButtonID() const { return fDefaultButtonID; }
  PaneIDT GetCancelButtonID() const { return fCancelButtonID; }
  // Moves the ring from the old default push button to the new one.
  virtual void SetDefaultButton(PaneIDT buttonID);
  virtual void SetCancelButton(PaneIDT buttonID);

  Boolean HandleKeyPress(const EventRecord& keyEvent) override;
  // The buttons' messages go to ProcessCommand as commands (900 OK, 901
  // Cancel): a subclass or a super commander decides what they do, so
  // that a modal loop running the dialog still hears them and owns the
  // window's end.
  void ListenToMessage(MessageT message, void* ioParam) override;
  void FinishCreateSelf() override;

  // The rules of platform/events/KeyCodes.h, repeats included.
  static Boolean IsDefaultButtonKey(const EventRecord& keyEvent);
  static Boolean IsCancelKey(const EventRecord& keyEvent);

 private:
  PaneIDT fDefaultButtonID = 0;
  PaneIDT fCancelButtonID = 0;
};
