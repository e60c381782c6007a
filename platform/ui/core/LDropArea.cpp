/*
 * Routes the Drag Manager's window callbacks to the drop area under the mouse. A table keyed by
 * window holds its areas and the one now entered; constructors and destructors keep it up to date.
 * Tracking moves the entered area as the mouse moves, and Receive looks the area up afresh at the
 * drop. Both go through AreaAt.
 */
#include "platform/ui/core/LDropArea.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/toolbox/ToolboxException.h"

namespace {

struct WindowAreas {
  std::vector<LDropArea*> areas;
  LDropArea* current = nullptr;  // the entered area, hilited
};

std::map<WindowRef, WindowAreas>& Areas() {
  // Allocated once and not destroyed at exit, so an area with static lifetime can still remove
  // itself.
  static auto* areas = new std::map<WindowRef, WindowAreas>;
  return *areas;
}

}  // namespace

LDropArea::LDropArea(WindowRef window) : fWindow(window) {
  WindowAreas& w = Areas()[window];
  if (w.areas.empty()) {
    InstallTrackingHandler(&Tracking, window, nullptr);
    InstallReceiveHandler(&Receive, window, nullptr);
  }
  w.areas.push_back(this);
}

LDropArea::~LDropArea() {
  auto it = Areas().find(fWindow);
  if (it == Areas().end()) return;
  WindowAreas& w = it->second;
  std::erase(w.areas, this);
  // Otherwise the next tracking message would call LeaveDropArea on a deleted area.
  if (w.current == this) w.current = nullptr;
  if (w.areas.empty()) {
    RemoveTrackingHandler(&Tracking, fWindow);
    RemoveReceiveHandler(&Receive, fWindow);
    Areas().erase(it);
  }
}

// Items are numbered from 1. One unreadable or refused item refuses the whole drag, while a drag
// of no items is accepted.
Boolean LDropArea::DragIsAcceptable(DragRef drag) {
  UInt16 count = 0;
  if (CountDragItems(drag, &count) != noErr) return false;
  for (UInt16 i = 1; i <= count; ++i) {
    DragItemRef item = 0;
    if (GetDragItemReferenceNumber(drag, i, &item) != noErr || !ItemIsAcceptable(drag, item)) return false;
  }
  return true;
}

void LDropArea::EnterDropArea(DragRef drag, Boolean) {
  fHilited = true;
  HiliteDropArea(drag);
}

void LDropArea::LeaveDropArea(DragRef drag) {
  if (fHilited) UnhiliteDropArea(drag);
  fHilited = false;
}

void LDropArea::DoDragReceive(DragRef drag) {
  UInt16 count = 0;
  DragAttributes attributes = 0;
  GetDragAttributes(drag, &attributes);
  if (CountDragItems(drag, &count) != noErr) return;
  for (UInt16 i = 1; i <= count; ++i) {
    DragItemRef item = 0;
    // Unlike the acceptance test, an unreadable item is skipped and the others are still received.
    if (GetDragItemReferenceNumber(drag, i, &item) != noErr) continue;
    Rect bounds{0, 0, 0, 0};
    GetDragItemBounds(drag, item, &bounds);
    ReceiveDragItem(drag, attributes, item, bounds);
  }
}

LDropArea* LDropArea::AreaAt(WindowRef window, DragRef drag) {
  auto it = Areas().find(window);
  if (it == Areas().end()) return nullptr;
  Point mouse{0, 0};
  if (GetDragMouse(drag, &mouse, nullptr) != noErr) return nullptr;
  // A copy: an area's answer may add or remove areas.
  const std::vector<LDropArea*> areas = it->second.areas;
  // The first area holding the point, in order of construction, decides alone: if it refuses, an
  // area it overlaps is not asked.
  for (LDropArea* area : areas)
    if (area->PointInDropArea(mouse)) return area->DragIsAcceptable(drag) ? area : nullptr;
  return nullptr;
}

OSErr LDropArea::Tracking(DragTrackingMessage message, WindowRef window, void*, DragRef drag) {
  try {
    auto it = Areas().find(window);
    if (it == Areas().end()) return noErr;
    LDropArea* now = nullptr;
    if (message == kDragTrackingEnterWindow || message == kDragTrackingInWindow) now = AreaAt(window, drag);
    // AreaAt calls the areas' own code, which may have removed the window's entry, so it is looked
    // up again.
    it = Areas().find(window);
    if (it == Areas().end()) return noErr;
    WindowAreas& w = it->second;
    if (message != kDragTrackingEnterWindow && message != kDragTrackingInWindow && message != kDragTrackingLeaveWindow)
      return noErr;
    // Going from area A to area B leaves A, then enters B; the next message with the mouse still
    // in B calls InsideDropArea. Leaving the window has no new area, so it only leaves the old
    // one.
    if (w.current != now) {
      if (LDropArea* old = w.current) {
        w.current = nullptr;
        old->LeaveDropArea(drag);
      }
      if (now) {
        DragAttributes attributes = 0;
        GetDragAttributes(drag, &attributes);
        // Set before the call, so that an area deleted while being entered is cleared from the
        // table by its destructor.
        w.current = now;
        now->EnterDropArea(drag, (attributes & kDragHasLeftSenderWindow) != 0);
      }
    } else if (now) {
      now->InsideDropArea(drag);
    }
  } catch (const ToolboxException& e) {
    return OSErr(e.GetErrorCode());
  }
  return noErr;
}

OSErr LDropArea::Receive(WindowRef window, void*, DragRef drag) {
  try {
    LDropArea* area = AreaAt(window, drag);
    if (!area) return dragNotAcceptedErr;
    auto it = Areas().find(window);
    // The hilite comes off before the items arrive, so the area does not receive them hilited.
    if (it != Areas().end() && it->second.current == area) {
      it->second.current = nullptr;
      area->LeaveDropArea(drag);
    }
    area->DoDragReceive(drag);
  } catch (const ToolboxException&) {
    // A failed receipt is no drop: the sender keeps its data.
    return dragNotAcceptedErr;
  }
  return noErr;
}
