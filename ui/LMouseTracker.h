// Hover for panes: a pane that wants to hear the mouse enter, move within
// and leave it derives from LMouseTracker as well as its pane base and
// starts idling in its constructor. Each idle pass finds the pane under the
// mouse (the deepest one in a window's content or grow box, else the window)
// and tells it through the pane's MouseEnter, MouseWithin and MouseLeave.
//
// All trackers share the class library's one pane-under-mouse (the one the
// dispatcher's mouse-moved handling also keeps), so with several trackers
// the first of a pass says enter or leave and the others say within. A pane
// deleted while under the mouse is forgotten without a leave.
#pragma once

#include "platform/events/Events.h"
#include "platform/ui/core/LPeriodical.h"

class LPane;

class LMouseTracker : public LPeriodical {
 public:
  LMouseTracker() = default;
  ~LMouseTracker() override = default;

  void SpendTime(const EventRecord& event) override;
  // Only a move of the mouse gives it work, and a move ends the wait.
  UInt32 TicksUntilDue() const override { return kNeverDue; }

  // The pane the mouse is over since the last pass, or null.
  static LPane* GetPaneUnderMouse();
};
