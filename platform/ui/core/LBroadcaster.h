// Broadcasters send numbered messages with a parameter to their listeners.
// A listener removed (or deleted) during a broadcast is not called after;
// one added during it hears the next message. A dying broadcaster tells
// its listeners with msg_BroadcasterDied (202, the broadcaster as parameter).
#pragma once

#include <vector>

#include "platform/ui/core/LDeletionWatched.h"
#include "platform/ui/core/UModelTypes.h"

class LListener;

class LBroadcaster : public virtual LDeletionWatched {
 public:
  LBroadcaster() = default;
  LBroadcaster(const LBroadcaster& other);  // broadcasting state only, no listeners
  virtual ~LBroadcaster();

  void AddListener(LListener* listener);
  void RemoveListener(LListener* listener);
  bool HasListener(const LListener* listener) const;
  void StartBroadcasting() { fIsBroadcasting = true; }
  void StopBroadcasting() { fIsBroadcasting = false; }
  bool IsBroadcasting() const { return fIsBroadcasting; }

  // To every listening listener, in the order they were added.
  virtual void BroadcastMessage(MessageT message, void* ioParam = nullptr);

 private:
  friend class LListener;
  void SendToListeners(MessageT message, void* ioParam);
  void Forget(LListener* listener);

  std::vector<LListener*> fListeners;
  int fSendDepth = 0;
  bool fIsBroadcasting = true;
};

class LListener : public virtual LDeletionWatched {
 public:
  LListener() = default;
  LListener(const LListener& other);  // listening state only, no broadcasters
  virtual ~LListener();

  void StartListening() { fIsListening = true; }
  void StopListening() { fIsListening = false; }
  bool IsListening() const { return fIsListening; }
  bool HasBroadcaster(const LBroadcaster* broadcaster) const;

  virtual void ListenToMessage(MessageT message, void* ioParam) = 0;

 private:
  friend class LBroadcaster;
  std::vector<LBroadcaster*> fBroadcasters;
  bool fIsListening = true;
};
