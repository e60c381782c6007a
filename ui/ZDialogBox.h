// The suite's dialog window: a ZWindow that knows its default and cancel
// buttons by pane ID. Return and Enter press the default button, Escape and
// Command-period the cancel button (each a simulated click of the button
// part, so a disabled button swallows the key without acting). The value
// messages 900 and 901 of the dialog's OK and Cancel controls become OnOK
// (once the current text field validates) and OnCancel. Within the dialog
// the focus does not leave a field that fails to validate. A modal dialog
// disables every menu command but command 1.
//
// Stream data ('Zdlg'): the ZWindow data, then the default and the cancel
// button pane IDs (32 bits each).
#pragma once

#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LDialogBox.h"
#include "ui/ZWindow.h"

constexpr ClassIDT kZDialogBoxClassID = FourCC("Zdlg");

class ZDialogBox : public ZWindow, public LListener {
 public:
  ZDialogBox(const SWindowInfo& info, PaneIDT defaultButtonID, PaneIDT cancelButtonID, Boolean recordSelect,
             Boolean contentsFollowActivation);
  ZDialogBox(ResIDT windID, UInt32 attributes, LCommander* superCommander, PaneIDT defaultButtonID,
             PaneIDT cancelButtonID, Boolean recordSelect, Boolean contentsFollowActivation);
  explicit ZDialogBox(LStream* stream);
  ~ZDialogBox() override;

  // Class library operations.
  void FinishCreateSelf() override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  Boolean HandleKeyPress(const EventRecord& keyEvent) override;
  Boolean AllowTargetSwitch(LCommander* newTarget) override;
  void ListenToMessage(MessageT message, void* ioParam) override;

  // Moves the default marking from the old default push button to the new
  // one and listens to it.
  virtual void SetDefaultButtonID(PaneIDT buttonID);
  // Listens to the cancel button when the dialog has it.
  virtual void SetCancelButtonID(PaneIDT buttonID);
  virtual void EnableDefaultButton();
  virtual void DisableDefaultButton();
  // Whether the current target (or, off duty, the end of the latent chain)
  // accepts its input.
  virtual Boolean ValidateCurrentTarget();
  // An edit field's ValidateInput; true for any other commander.
  virtual Boolean ValidateTarget(LCommander* target);
  // Both close the dialog; subclasses read their fields first.
  virtual void OnOK();
  virtual void OnCancel();

  PaneIDT GetDefaultButtonID() const { return fDefaultButtonID; }
  PaneIDT GetCancelButtonID() const { return fCancelButtonID; }

 private:
  PaneIDT fDefaultButtonID = 0;
  PaneIDT fCancelButtonID = 0;
};
