// Attachments: objects that run before their host handles a message (an
// event, a draw, a click, a key press, a command or its status, finish
// create) and may veto the host's own handling. Attachments die with their
// host when it owns them.
#pragma once

#include <vector>

#include "platform/ui/core/LDeletionWatched.h"
#include "platform/ui/core/UModelTypes.h"

class LAttachment;
class LStream;

class LAttachable : public virtual LDeletionWatched {
 public:
  LAttachable() = default;
  LAttachable(const LAttachable&) : LDeletionWatched() {}  // attachments stay with the original
  virtual ~LAttachable();

  // Adds before `before` (at the end when null or not attached here); the
  // host deletes the attachment when it dies if `ownsAttachment`.
  virtual void AddAttachment(LAttachment* attachment, LAttachment* before = nullptr, Boolean ownsAttachment = true);
  // Detaches without deleting.
  virtual void RemoveAttachment(LAttachment* attachment);
  // Deletes the owned attachments and detaches the others.
  void RemoveAllAttachments();
  bool HasAttachment(const LAttachment* attachment) const;
  // The attachments in order (none removed during a run shows as null).
  const std::vector<LAttachment*>& GetAttachments() const { return fAttachments; }

  // Runs the attachments for the message in order; true when the host
  // should carry on (none vetoed). False as well when an attachment deleted
  // the host: the host must not touch itself then.
  Boolean ExecuteAttachments(MessageT message, void* ioParam);

  // The host the object reader attaches new attachments to.
  static LAttachable* GetDefaultAttachable() { return sDefaultAttachable; }
  static void SetDefaultAttachable(LAttachable* host) { sDefaultAttachable = host; }

 private:
  void Compact();

  std::vector<LAttachment*> fAttachments;
  int fRunDepth = 0;
  static LAttachable* sDefaultAttachable;
};

class LAttachment : public virtual LDeletionWatched {
 public:
  explicit LAttachment(MessageT message = msg_AnyMessage, Boolean executeHost = true);
  // Stream data: message (32), executeHost, ownedByHost (bool: attach to
  // the default attachable, which then owns it).
  explicit LAttachment(LStream* stream);
  virtual ~LAttachment();
  LAttachment(const LAttachment&) = delete;
  LAttachment& operator=(const LAttachment&) = delete;

  // Runs ExecuteSelf when the message is this attachment's (or it takes
  // any); answers whether the host should carry on.
  virtual Boolean Execute(MessageT message, void* ioParam);

  MessageT GetMessage() const { return fMessage; }
  void SetMessage(MessageT message) { fMessage = message; }
  Boolean GetExecuteHost() const { return fExecuteHost; }
  void SetExecuteHost(Boolean executeHost) { fExecuteHost = executeHost; }
  LAttachable* GetOwnerHost() const { return fOwnerHost; }
  Boolean IsOwnedByHost() const { return fOwnedByHost; }

 protected:
  // Does the work; may set the execute-host answer for this message.
  virtual void ExecuteSelf(MessageT message, void* ioParam);

 private:
  friend class LAttachable;
  LAttachable* fOwnerHost = nullptr;
  MessageT fMessage;
  Boolean fExecuteHost;
  Boolean fOwnedByHost = false;
};
