/*
 * Switches a control's value message together with the descriptor that the base class handles.
 * Slot 0 keeps the message the control had at construction, and slots 1 to 7 come from the caller
 * or the stream.
 */
#include "ui/ZControlModifier.h"

#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LStream.h"

ZControlModifier::ZControlModifier(LControl* control, UInt16 watchedMask, const ConstStringPtr* texts,
                                   const MessageT* messages)
    : ZDescriptorModifier(control, watchedMask, texts) {
  if (control) fMessages[0] = control->GetValueMessage();
  // The caller's array starts at combination 1, so messages[0] fills slot 1; a null array gives
  // zeros.
  for (int i = 1; i < 8; ++i) fMessages[i] = messages ? messages[i - 1] : 0;
}

ZControlModifier::ZControlModifier(LStream* stream) : ZDescriptorModifier(stream) {
  if (LControl* control = Control()) fMessages[0] = control->GetValueMessage();
  for (int i = 1; i < 8; ++i) {
    SInt32 message = 0;
    *stream >> message;
    fMessages[i] = MessageT(message);
  }
}

LControl* ZControlModifier::Control() const { return dynamic_cast<LControl*>(fPane); }

void ZControlModifier::ApplyCombination(UInt16 number) {
  // Numbers past the last slot change neither message nor descriptor.
  if (number > 7) return;
  // A pane that is not a control still gets its descriptor from the base class.
  if (LControl* control = Control()) control->SetValueMessage(fMessages[number]);
  ZDescriptorModifier::ApplyCombination(number);
}
