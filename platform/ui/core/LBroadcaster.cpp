/*
 * Links broadcasters and listeners in both directions, so that either side may die first without
 * leaving the other a dangling pointer. A broadcast walks the listeners by index; while one runs,
 * Forget nulls slots instead of erasing them, and the outermost send removes the nulls at its end.
 */
#include "platform/ui/core/LBroadcaster.h"

#include <algorithm>

LBroadcaster::LBroadcaster(const LBroadcaster& other)
    : LDeletionWatched(), fIsBroadcasting(other.fIsBroadcasting) {}

LBroadcaster::~LBroadcaster() {
  // Told even when not broadcasting: a listener may keep a pointer to it.
  SendToListeners(msg_BroadcasterDied, this);
  // Listeners that didn't detach on hearing the message lose their back pointer here; otherwise
  // their destructors would call Forget on a dead broadcaster.
  for (LListener* l : fListeners)
    if (l) std::erase(l->fBroadcasters, this);
  fListeners.clear();
}

void LBroadcaster::AddListener(LListener* listener) {
  if (!listener || HasListener(listener)) return;
  fListeners.push_back(listener);
  listener->fBroadcasters.push_back(this);
}

void LBroadcaster::RemoveListener(LListener* listener) {
  if (!listener) return;
  Forget(listener);
  std::erase(listener->fBroadcasters, this);
}

void LBroadcaster::Forget(LListener* listener) {
  auto at = std::find(fListeners.begin(), fListeners.end(), listener);
  if (at == fListeners.end()) return;
  if (fSendDepth > 0)
    *at = nullptr;  // the running broadcast's indexes stay valid
  else
    fListeners.erase(at);
}

bool LBroadcaster::HasListener(const LListener* listener) const {
  return listener && std::find(fListeners.begin(), fListeners.end(), listener) != fListeners.end();
}

void LBroadcaster::BroadcastMessage(MessageT message, void* ioParam) {
  if (fIsBroadcasting) SendToListeners(message, ioParam);
}

void LBroadcaster::SendToListeners(MessageT message, void* ioParam) {
  StDeletionWatch watch(this);
  ++fSendDepth;
  // The count is taken up front, so a listener appended during the send waits for the next
  // message.
  const size_t count = fListeners.size();
  auto done = [&] {
    if (watch.Gone()) return;
    // With nested sends, only the last one out may shift the slots.
    if (--fSendDepth == 0) std::erase(fListeners, nullptr);
  };
  try {
    for (size_t i = 0; i < count && i < fListeners.size(); ++i) {
      LListener* l = fListeners[i];
      if (!l || !l->IsListening()) continue;
      l->ListenToMessage(message, ioParam);
      if (watch.Gone()) return;
    }
  } catch (...) {
    done();
    throw;
  }
  done();
}

LListener::LListener(const LListener& other) : LDeletionWatched(), fIsListening(other.fIsListening) {}

LListener::~LListener() {
  // Forget leaves fBroadcasters alone; RemoveListener would erase from the vector this loop is
  // walking.
  for (LBroadcaster* b : fBroadcasters) b->Forget(this);
  fBroadcasters.clear();
}

bool LListener::HasBroadcaster(const LBroadcaster* broadcaster) const {
  return std::find(fBroadcasters.begin(), fBroadcasters.end(), broadcaster) != fBroadcasters.end();
}
