// The event dispatcher: hands each event of the loop to the menu bar, the
// windows and the target. Its attachments see every event first (810, the
// event record) and may keep it from the dispatcher. The current
// dispatcher is reachable, so that code running inside a modal loop or a
// callback can dispatch the events it takes.
#pragma once

#include "platform/events/Events.h"
#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/Windows.h"

class LWindow;

class LEventDispatcher : public virtual LAttachable {
 public:
  // Becomes the current dispatcher until it goes (the one before comes back).
  LEventDispatcher();
  ~LEventDispatcher() override;
  LEventDispatcher(const LEventDispatcher&) = delete;
  LEventDispatcher& operator=(const LEventDispatcher&) = delete;

  static LEventDispatcher* GetCurrentEventDispatcher() { return sCurrent; }

  // Attachments (810), then the handler of the event's kind.
  virtual void DispatchEvent(const EventRecord& event);
  // The cursor for the pane under the mouse (the front window's panes).
  virtual void AdjustCursor(const EventRecord& event);
  // A menu command to the target (the top commander when there is none).
  virtual void ObeyMenuCommand(CommandT command);

  virtual void EventMouseDown(const EventRecord& event);
  virtual void EventMouseUp(const EventRecord&) {}
  virtual void EventKeyDown(const EventRecord& event);
  virtual void EventAutoKey(const EventRecord& event) { EventKeyDown(event); }
  virtual void EventKeyUp(const EventRecord&) {}
  virtual void EventUpdate(const EventRecord& event);
  virtual void EventActivate(const EventRecord& event);
  virtual void EventOS(const EventRecord& event);
  virtual void EventHighLevel(const EventRecord& event);
  virtual void EventSuspend(const EventRecord&) { fSuspended = true; }
  virtual void EventResume(const EventRecord&) { fSuspended = false; }
  // Null events; the application gives them to its idlers.
  virtual void UseIdleTime(const EventRecord&) {}

  Boolean IsSuspended() const { return fSuspended; }

 protected:
  // A click in the menu bar: the chosen item's command.
  virtual void ClickMenuBar(const EventRecord& event);
  // A click in a window while a modal window is in front of it.
  virtual void ClickOutsideModal(const EventRecord& event);

  Boolean fSuspended = false;

 private:
  LEventDispatcher* fPrevious = nullptr;
  static LEventDispatcher* sCurrent;
};
