// A place in a window that takes drops. Every drop area of a window shares
// one tracking and one receive handler for it (installed with the first
// area, removed with the last): as the drag moves, the area under the mouse
// that accepts the drag is entered (hilited), told it is inside, and left;
// a drop on it receives each item in turn. A drop on no accepting area is
// refused, so the sender keeps its data.
#pragma once

#include "platform/ui/core/Drag.h"

class LDropArea {
 public:
  explicit LDropArea(WindowRef window);
  virtual ~LDropArea();
  LDropArea(const LDropArea&) = delete;
  LDropArea& operator=(const LDropArea&) = delete;

  WindowRef GetDropWindow() const { return fWindow; }
  Boolean IsHilited() const { return fHilited; }

  // Whether the global point lies in the area.
  virtual Boolean PointInDropArea(Point globalPoint) = 0;
  // A drag is acceptable when every item is.
  virtual Boolean DragIsAcceptable(DragRef drag);
  virtual Boolean ItemIsAcceptable(DragRef, DragItemRef) { return true; }

  virtual void EnterDropArea(DragRef drag, Boolean dragHasLeftSender);
  virtual void LeaveDropArea(DragRef drag);
  virtual void InsideDropArea(DragRef) {}
  // The drop: each item, with its global bounds, to ReceiveDragItem.
  virtual void DoDragReceive(DragRef drag);
  virtual void ReceiveDragItem(DragRef, DragAttributes, DragItemRef, Rect& /*itemBounds*/) {}

  // The hilite of an entered area; the default shows none.
  virtual void HiliteDropArea(DragRef) {}
  virtual void UnhiliteDropArea(DragRef) {}

 private:
  static OSErr Tracking(DragTrackingMessage message, WindowRef window, void* refCon, DragRef drag);
  static OSErr Receive(WindowRef window, void* refCon, DragRef drag);
  static LDropArea* AreaAt(WindowRef window, DragRef drag);

  WindowRef fWindow = nullptr;
  Boolean fHilited = false;
};
