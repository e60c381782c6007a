/*
 * Broadcasts a fixed message when its keystroke matches. The listeners are gathered once, during
 * construction, so the host must already have its super commanders by then; later changes to the
 * chain are not followed.
 */
#include "ui/ZHiddenKeyAttachment.h"

#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LStream.h"

ZHiddenKeyAttachment::ZHiddenKeyAttachment(LAttachable* host, MessageT message, UInt8 keyChar, UInt16 modifiers,
                                           Boolean alsoOnAutoKey)
    : ZKeystrokeAttachment(host, keyChar, modifiers, alsoOnAutoKey), fMessage(message) {
  ListenersFromHost();
}

ZHiddenKeyAttachment::ZHiddenKeyAttachment(LStream* stream) : ZKeystrokeAttachment(stream) {
  *stream >> fMessage;
  ListenersFromHost();
}

void ZHiddenKeyAttachment::ListenersFromHost() {
  // A host that is no commander ends the walk at once and adds no listener.
  for (LCommander* c = dynamic_cast<LCommander*>(GetOwnerHost()); c; c = c->GetSuperCommander())
    if (auto* listener = dynamic_cast<LListener*>(c)) AddListener(listener);
}

void ZHiddenKeyAttachment::KeyMatched() {
  LCommander* host = dynamic_cast<LCommander*>(GetOwnerHost());
  BroadcastMessage(fMessage, host);
}
