/*
 * Keeps a host's list of attachments and runs them for a message before the host acts. A run may
 * add, remove or delete attachments, or delete the host itself, so removals during it only null
 * their slots, and Compact closes the gaps once the outermost run ends. StDeletionWatch tells the
 * running code whether its object still exists.
 */
#include "platform/ui/core/LAttachment.h"

#include <algorithm>

#include "platform/ui/core/LStream.h"

LAttachable* LAttachable::sDefaultAttachable = nullptr;

LAttachable::~LAttachable() {
  if (sDefaultAttachable == this) sDefaultAttachable = nullptr;
  RemoveAllAttachments();
}

void LAttachable::AddAttachment(LAttachment* attachment, LAttachment* before, Boolean ownsAttachment) {
  if (!attachment) return;
  // Detaching comes before the search for `before`, as it may erase from this very list and so
  // invalidate an iterator into it.
  if (attachment->fOwnerHost) attachment->fOwnerHost->RemoveAttachment(attachment);
  auto at = before ? std::find(fAttachments.begin(), fAttachments.end(), before) : fAttachments.end();
  fAttachments.insert(at, attachment);
  attachment->fOwnerHost = this;
  attachment->fOwnedByHost = ownsAttachment;
}

void LAttachable::RemoveAttachment(LAttachment* attachment) {
  auto at = std::find(fAttachments.begin(), fAttachments.end(), attachment);
  if (at == fAttachments.end()) return;
  // During a run the slot stays (as null) so that the run's indexes hold.
  if (fRunDepth > 0)
    *at = nullptr;
  else
    fAttachments.erase(at);
  attachment->fOwnerHost = nullptr;
  attachment->fOwnedByHost = false;
}

void LAttachable::RemoveAllAttachments() {
  for (size_t i = 0; i < fAttachments.size(); ++i) {
    LAttachment* a = fAttachments[i];
    if (!a) continue;
    // The slot and the back pointer are cleared before the delete. The attachment's destructor
    // then finds no host and doesn't call RemoveAttachment on the list being walked.
    fAttachments[i] = nullptr;
    const bool owned = a->fOwnedByHost;
    a->fOwnerHost = nullptr;
    a->fOwnedByHost = false;
    if (owned) delete a;
  }
  if (fRunDepth == 0) fAttachments.clear();
}

bool LAttachable::HasAttachment(const LAttachment* attachment) const {
  return attachment && std::find(fAttachments.begin(), fAttachments.end(), attachment) != fAttachments.end();
}

void LAttachable::Compact() {
  if (fRunDepth == 0) fAttachments.erase(std::remove(fAttachments.begin(), fAttachments.end(), nullptr), fAttachments.end());
}

Boolean LAttachable::ExecuteAttachments(MessageT message, void* ioParam) {
  StDeletionWatch watch(this);
  Boolean executeHost = true;
  ++fRunDepth;
  // Attachments added during the run wait for the next message.
  const size_t count = fAttachments.size();
  try {
    for (size_t i = 0; i < count && i < fAttachments.size(); ++i) {
      LAttachment* a = fAttachments[i];
      if (!a) continue;
      const Boolean carryOn = a->Execute(message, ioParam);
      // The host is gone here, and fRunDepth with it, so the run leaves without the usual
      // clean-up.
      if (watch.Gone()) return false;
      // A veto doesn't end the run: later attachments still execute, but can't turn the answer
      // back to true.
      executeHost = executeHost && carryOn;
    }
  } catch (...) {
    if (!watch.Gone()) {
      --fRunDepth;
      Compact();
    }
    throw;
  }
  --fRunDepth;
  Compact();
  return executeHost;
}

LAttachment::LAttachment(MessageT message, Boolean executeHost) : fMessage(message), fExecuteHost(executeHost) {}

LAttachment::LAttachment(LStream* stream) : fMessage(msg_AnyMessage), fExecuteHost(true) {
  bool executeHost = true, ownedByHost = true;
  *stream >> fMessage >> executeHost >> ownedByHost;
  fExecuteHost = executeHost;
  if (ownedByHost && LAttachable::GetDefaultAttachable())
    LAttachable::GetDefaultAttachable()->AddAttachment(this, nullptr, true);
}

LAttachment::~LAttachment() {
  if (fOwnerHost) fOwnerHost->RemoveAttachment(this);
}

Boolean LAttachment::Execute(MessageT message, void* ioParam) {
  if (fMessage != msg_AnyMessage && fMessage != message) return true;
  StDeletionWatch watch(this);
  ExecuteSelf(message, ioParam);
  // An attachment that deleted itself can't be asked for fExecuteHost any more, so the host
  // carries on.
  if (watch.Gone()) return true;
  return fExecuteHost;
}

void LAttachment::ExecuteSelf(MessageT, void*) {}
