/*
 * Answers a click by making the owner the target; with no current target or no owner it does
 * nothing.
 */
#include "blockeditor/base/QXDeselectAttachment.h"

#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/UModelTypes.h"

QXDeselectAttachment::QXDeselectAttachment(LCommander* owner) : LAttachment(msg_Click, true), fOwner(owner) {}

void QXDeselectAttachment::ExecuteSelf(MessageT, void*) {
  if (LCommander::GetTarget() != nullptr && fOwner != nullptr) LCommander::SwitchTarget(fOwner);
}
