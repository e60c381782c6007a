/*
 * Adds two broadcasts to the edit field's key handling: the number on Return or Enter, and a
 * notice after a typed character. FinishEdit and the listeners may delete the field, so a deletion
 * watch is asked before a member is touched again.
 */
#include "blockeditor/base/QXIntegerField.h"

#include <cstring>

#include "platform/events/KeyCodes.h"
#include "platform/ui/core/LStream.h"

QXIntegerField::QXIntegerField(LStream* stream) : ZEditField(stream) {
  *stream >> fIntegerMessage;
  // While the base is being constructed this class's SetDescriptor is not reached, so the starting
  // text is fetched here.
  GetDescriptor(fLastText);
}

QXIntegerField::QXIntegerField(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, SInt16 maxChars,
                               UInt8 attributes, TEKeyFilterFunc keyFilter, LCommander* super, MessageT valueMessage)
    : ZEditField(info, text, textTraitsID, maxChars, attributes, keyFilter, super, 0), fIntegerMessage(valueMessage) {
  GetDescriptor(fLastText);
}

void QXIntegerField::SetDescriptor(ConstStringPtr text) {
  std::memcpy(fLastText, text, size_t(text[0]) + 1);
  ZEditField::SetDescriptor(text);
}

Boolean QXIntegerField::HandleKeyPress(const EventRecord& keyEvent) {
  const UInt8 ch = UInt8(keyEvent.message & charCodeMask);
  if (ch == kEnterCharCode || ch == kReturnCharCode) {
    UInt8 c = ch;
    const TEKeyFilterFunc filter = GetKeyFilter();
    const UInt16 code = UInt16(keyEvent.message & (charCodeMask | keyCodeMask));
    const bool input = filter != nullptr && filter(this, code, &c, keyEvent.modifiers) == keyStatus_Input;
    if (!input) {
      LCommander* target = GetTarget();
      StDeletionWatch watch(this);
      FinishEdit();
      if (watch.Gone()) return true;
      if (fIntegerMessage != 0) {
        SInt32 value = GetValue();
        BroadcastMessage(fIntegerMessage, &value);
        // A listener that deleted the field or moved the focus has ended this key; the base must
        // not see it too.
        if (watch.Gone() || GetTarget() != target) return true;
      }
    }
  }
  StDeletionWatch watch(this);
  const Boolean handled = ZEditField::HandleKeyPress(keyEvent);
  // Sent after the base has handled the key, so that listeners find the new text.
  if (!watch.Gone() && ((ch >= 33 && ch <= 121) || ch == kBackspaceCharCode)) BroadcastMessage(msg_QXKeyPressed, this);
  return handled;
}
