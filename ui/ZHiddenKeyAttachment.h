// A keystroke attachment that turns its key into a message broadcast to
// the commanders above its host: every commander from the host up its
// chain of super commanders that is also a listener hears it, with the host
// (as a commander) as parameter.
//
// Stream data: the keystroke data, then the message (32).
#pragma once

#include "platform/ui/core/LBroadcaster.h"
#include "ui/ZKeystrokeAttachment.h"

class LCommander;

class ZHiddenKeyAttachment : public ZKeystrokeAttachment, public LBroadcaster {
 public:
  ZHiddenKeyAttachment(LAttachable* host, MessageT message, UInt8 keyChar, UInt16 modifiers, Boolean alsoOnAutoKey);
  explicit ZHiddenKeyAttachment(LStream* stream);

  MessageT GetBroadcastMessage() const { return fMessage; }

 protected:
  void KeyMatched() override;

 private:
  void ListenersFromHost();

  MessageT fMessage = 0;
};
