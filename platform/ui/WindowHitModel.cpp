#include "platform/ui/WindowHitModel.h"

#include <memory>

namespace {

struct Screen {
  std::vector<std::unique_ptr<OpaqueWindowPtr>> windows;  // front first
  std::vector<std::unique_ptr<OpaqueControlRef>> controls;
  SInt16 menuBarHeight = 0;
};

Screen& S() {
  static Screen* screen = new Screen();
  return *screen;
}

bool Contains(const Rect& r, Point p) { return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right; }

}  // namespace

WindowPartCode FindWindow(Point thePoint, WindowRef* window) {
  if (window) *window = nullptr;
  if (thePoint.v < S().menuBarHeight) return inMenuBar;
  for (auto& w : S().windows) {
    if (!Contains(w->structure, thePoint)) continue;
    if (window) *window = w.get();
    for (const auto& part : w->frameParts) {
      if (Contains(part.bounds, thePoint)) return part.part;
    }
    Rect content{w->port.globalTopLeft.v, w->port.globalTopLeft.h,
                 SInt16(w->port.globalTopLeft.v + w->port.portRect.bottom - w->port.portRect.top),
                 SInt16(w->port.globalTopLeft.h + w->port.portRect.right - w->port.portRect.left)};
    return Contains(content, thePoint) ? inContent : inDrag;
  }
  return inDesk;
}

ControlPartCode FindControl(Point testPoint, WindowRef theWindow, ControlRef* theControl) {
  if (theControl) *theControl = nullptr;
  if (!theWindow) return kControlNoPart;
  for (auto it = theWindow->controls.rbegin(); it != theWindow->controls.rend(); ++it) {
    if (Contains((*it)->bounds, testPoint)) {
      if (theControl) *theControl = *it;
      return (*it)->part;
    }
  }
  return kControlNoPart;
}

Boolean IsWindowHilited(WindowRef window) { return window && window->hilited; }

CGrafPtr GetWindowPort(WindowRef window) { return window ? &window->port : nullptr; }

void SetPortWindowPort(WindowRef window) { SetPort(GetWindowPort(window)); }

WindowRef WindowHitModel::AddWindow(const Rect& structure, const Rect& content, bool hilited) {
  auto w = std::make_unique<OpaqueWindowPtr>();
  w->structure = structure;
  w->port.portRect = Rect{0, 0, SInt16(content.bottom - content.top), SInt16(content.right - content.left)};
  w->port.globalTopLeft = Point{content.top, content.left};
  w->hilited = hilited;
  S().windows.insert(S().windows.begin(), std::move(w));
  return S().windows.front().get();
}

void WindowHitModel::AddFramePart(WindowRef window, const Rect& bounds, WindowPartCode part) {
  window->frameParts.push_back(OpaqueWindowPtr::FramePart{bounds, part});
}

ControlRef WindowHitModel::AddControl(WindowRef window, const Rect& localBounds, ControlPartCode part) {
  S().controls.push_back(std::make_unique<OpaqueControlRef>(OpaqueControlRef{localBounds, part}));
  window->controls.push_back(S().controls.back().get());
  return S().controls.back().get();
}

void WindowHitModel::SetHilited(WindowRef window, bool hilited) { window->hilited = hilited; }

void WindowHitModel::SetMenuBarHeight(SInt16 height) { S().menuBarHeight = height; }

void WindowHitModel::Reset() {
  SetPort(ScreenPort());
  S().windows.clear();
  S().controls.clear();
  S().menuBarHeight = 0;
}
