#include "platform/ui/WindowHitModel.h"

#include <memory>

namespace {

std::vector<std::unique_ptr<OpaqueControlRef>>& Controls() {
  static auto* controls = new std::vector<std::unique_ptr<OpaqueControlRef>>();
  return *controls;
}

bool Contains(const Rect& r, Point p) { return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right; }

}  // namespace

ControlPartCode FindControl(Point testPoint, WindowRef theWindow, ControlRef* theControl) {
  if (theControl) *theControl = nullptr;
  if (!IsValidWindowPtr(theWindow)) return kControlNoPart;
  for (auto it = Controls().rbegin(); it != Controls().rend(); ++it) {
    if ((*it)->window == GetWindowEventMessage(theWindow) && Contains((*it)->bounds, testPoint)) {
      if (theControl) *theControl = it->get();
      return (*it)->part;
    }
  }
  return kControlNoPart;
}

ControlRef WindowHitModel::AddControl(WindowRef window, const Rect& localBounds, ControlPartCode part) {
  Controls().push_back(std::make_unique<OpaqueControlRef>(OpaqueControlRef{GetWindowEventMessage(window), localBounds, part}));
  return Controls().back().get();
}

void WindowHitModel::Reset() { Controls().clear(); }
