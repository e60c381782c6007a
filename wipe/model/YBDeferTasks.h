// The wipe tasks: every wipe runs as a deferred task between events, never
// inside the Apple-event handler that asked for it. A task holds its object
// (the object's pending task points back to it) until it ends; deleting a
// queued task cancels it.
#pragma once

#include <functional>
#include <string>

#include "appframework/ZDeferredTask.h"
#include "platform/events/AppleEvents.h"

class WipeProgress;
class YBDisk;
class YBObject;

class YBWipeTask : public ZDeferredTask {
 public:
  // Becomes the object's pending task and holds it.
  YBWipeTask(YBObject* object, SInt16 priority);
  // Lets the object go when Run has not.
  ~YBWipeTask() override;

  YBObject* GetObject() const { return fObject; }
  bool IsRunning() const { return fRunning; }

 protected:
  // The object no longer has this task pending and is let go.
  void Detach();

  YBObject* fObject;
  bool fRunning = false;
};

// The body of the wipe tasks (priority 0): the progress window, the wipe,
// the answers to the suspended events and the alert.
class YBDeferEngine : public YBWipeTask {
 public:
  YBDeferEngine(YBObject* object, bool secure, bool freeSpace);

  void Run() override;
  virtual OSErr DoWipe(WipeProgress* window) = 0;

  bool IsSecure() const { return fSecure; }

 protected:
  bool fSecure;
  bool fFreeSpace;
};

class YBDeferWipeAll : public YBDeferEngine {
 public:
  // `newName` (UTF-8, up to 255 bytes, kept whole) names a wiped volume.
  YBDeferWipeAll(YBObject* object, bool secure, const std::string& newName);
  OSErr DoWipe(WipeProgress* window) override;
  const std::string& GetNewName() const { return fNewName; }

 private:
  std::string fNewName;
};

class YBDeferWipeFree : public YBDeferEngine {
 public:
  YBDeferWipeFree(YBDisk* disk, bool secure);
  OSErr DoWipe(WipeProgress* window) override;
};

// An item dropped on the program (priority 2): once the user confirms the
// wipe (and, for a volume, is authorised), it queues the real wipe task.
class YBDeferDragWipe : public YBWipeTask {
 public:
  explicit YBDeferDragWipe(YBObject* object);
  void Run() override;
};

// Whether the user confirms the wipe of a dropped item (for a volume: the
// authorization, then the free-space confirmation). Without a confirmation
// installed nothing dropped is wiped.
using DragWipeConfirmation = std::function<bool(YBObject* object)>;
void SetDragWipeConfirmation(DragWipeConfirmation confirm);

// The reply filler of a wipe's answer: 'errs' gets the program's text for
// the error when it has one; answers the error.
OSErr FillWipeReply(AppleEvent* reply, void* error);
