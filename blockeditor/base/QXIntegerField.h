// An edit field that reports its number: Return or Enter broadcast its
// value message (with the address of its value as a 32-bit number) unless
// its key filter takes them as input, and every typed character from 33 to
// 121 and Backspace are followed by 'keyP' (with the field).
//
// Stream data ('QXif'): the 'Zedt' data, then the value message (32).
#pragma once

#include "ui/ZEditField.h"

constexpr MessageT msg_QXKeyPressed = FourCC("keyP");

class QXIntegerField : public ZEditField {
 public:
  static constexpr ClassIDT class_ID = FourCC("QXif");

  explicit QXIntegerField(LStream* stream);
  QXIntegerField(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, SInt16 maxChars, UInt8 attributes,
                 TEKeyFilterFunc keyFilter, LCommander* super, MessageT valueMessage);

  Boolean HandleKeyPress(const EventRecord& keyEvent) override;
  void SetDescriptor(ConstStringPtr text) override;

  MessageT GetIntegerMessage() const { return fIntegerMessage; }
  void SetIntegerMessage(MessageT message) { fIntegerMessage = message; }
  // The text last set (not what was typed since).
  ConstStringPtr GetLastTextSet() const { return fLastText; }

 protected:
  // Before Return or Enter is broadcast: a subclass takes the text here.
  virtual void FinishEdit() {}

 private:
  MessageT fIntegerMessage = 0;
  Str255 fLastText = {0};
};
