/*
 * Turns idle events into hover tracking: it finds the window under the mouse and passes it to
 * LPane, which keeps the current pane.
 */
#include "ui/LMouseTracker.h"

#include "platform/ui/core/LPane.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/WindowDefinition.h"
#include "platform/ui/core/Windows.h"

void LMouseTracker::SpendTime(const EventRecord& event) {
  // A high-level event keeps its event ID in `where`, not a mouse position.
  if (event.what == kHighLevelEvent) return;
  WindowRef macWindow = nullptr;
  const WindowPartCode part = FindWindow(event.where, &macWindow);
  LWindow* window = nullptr;
  if (part == inContent || part == inGrow) window = LWindow::FetchWindowObject(macWindow);
  // Off every window's content the top is null: the old pane hears leave.
  const Point portMouse = window ? window->GlobalToPortPoint(event.where) : event.where;
  LPane::TrackMouseOver(window, portMouse, event);
}

LPane* LMouseTracker::GetPaneUnderMouse() { return LPane::GetPaneUnderMouse(); }
