// An attachment that recognises one key with given modifiers whatever the
// keyboard layout: the typed character, or either character the key's code
// gives on the current layout without modifiers, is compared. On a match
// the host does not get the key and KeyMatched runs.
//
// Stream data after the attachment's: key character (8), modifiers (16),
// also on auto-key (8).
#pragma once

#include "platform/events/Events.h"
#include "platform/ui/core/LAttachment.h"

class ZKeystrokeAttachment : public LAttachment {
 public:
  // command, shift, caps lock, option, control
  static constexpr UInt16 kModifierMask = 0x1F00;

  // Adds itself to `host` (which owns it), for the key-press message (814).
  ZKeystrokeAttachment(LAttachable* host, UInt8 keyChar, UInt16 modifiers, Boolean alsoOnAutoKey);
  explicit ZKeystrokeAttachment(LStream* stream);

  UInt8 GetKeyChar() const { return fKeyChar; }
  UInt16 GetModifiers() const { return fModifiers; }
  Boolean GetAlsoOnAutoKey() const { return fAlsoOnAutoKey; }

  // Whether the key event is this attachment's key.
  Boolean KeyMatches(const EventRecord& event) const;

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;
  virtual void KeyMatched() = 0;

 private:
  UInt16 fModifiers = 0;
  UInt8 fKeyChar = 0;
  Boolean fAlsoOnAutoKey = false;
};
