// Presses a button when its key is typed: the first view up the commander
// chain from the host that holds a control with the pane ID gets the click.
// Stream data ('BkAt'): the keystroke attachment's, then the button's pane
// ID (32).
#pragma once

#include "ui/ZKeystrokeAttachment.h"

class ZButtonKeyAttachment : public ZKeystrokeAttachment {
 public:
  enum : ClassIDT { class_ID = FourCC("BkAt") };

  ZButtonKeyAttachment(LAttachable* host, UInt8 keyChar, UInt16 modifiers, Boolean alsoOnAutoKey,
                       PaneIDT buttonID);
  explicit ZButtonKeyAttachment(LStream* stream);

  PaneIDT GetButtonID() const { return fButtonID; }

 protected:
  void KeyMatched() override;

 private:
  PaneIDT fButtonID = 0;
};
