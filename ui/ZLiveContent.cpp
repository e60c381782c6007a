/*
 * Looks up the window's object and its deepest pane under the point, and reports separately
 * whether the window was recognised and whether that pane is a usable control.
 */
#include "ui/ZLiveContent.h"

#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LWindow.h"

Boolean IsLiveContentAt(WindowRef window, Point localPoint, Boolean* live) {
  if (live != nullptr) *live = false;
  LWindow* object = window != nullptr ? LWindow::FetchWindowObject(window) : nullptr;
  if (object == nullptr) return false;
  auto* control = dynamic_cast<LControl*>(object->FindDeepSubPaneContaining(localPoint.h, localPoint.v));
  if (live != nullptr && control != nullptr) *live = control->IsActive() && control->IsEnabled();
  return true;
}
