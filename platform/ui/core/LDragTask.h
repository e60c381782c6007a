// A drag the program starts from a mouse-down: it owns a Drag Manager drag
// and its outline region, takes the items' flavours and outlines, and runs
// the drag (DoDrag) to its drop. The drag and the region go with the task.
#pragma once

#include "platform/events/Events.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/core/Drag.h"

class LDragTask {
 public:
  // An empty drag; NewDrag's failure is thrown as the toolbox exception.
  explicit LDragTask(const EventRecord& mouseDown);
  // A drag of one item: one flavour, outlined by a rectangle local to the
  // current port.
  LDragTask(const EventRecord& mouseDown, const Rect& itemRect, DragItemRef item, FlavorType flavor,
            const void* data, Size size, FlavorFlags flags);
  virtual ~LDragTask();
  LDragTask(const LDragTask&) = delete;
  LDragTask& operator=(const LDragTask&) = delete;

  // Adds a flavour to an item; the Drag Manager's refusal is thrown.
  void AddFlavor(DragItemRef item, FlavorType flavor, const void* data, Size size, FlavorFlags flags);
  // The rectangle (local to the current port) made global: its one-pixel
  // outline joins the drag region and it becomes the item's bounds.
  void AddRectDragItem(DragItemRef item, const Rect& itemRect);

  // Follows the mouse to the drop: noErr when a receiver took it,
  // dragNotAcceptedErr when none did.
  virtual OSErr DoDrag();

  DragRef GetDragReference() const { return fDrag; }
  RgnHandle GetDragRegion() const { return fRegion; }
  const EventRecord& GetEventRecord() const { return fEvent; }
  // Nothing here is a trash: a drop is always on one of our windows or
  // nowhere.
  Boolean DropLocationIsFinderTrash() const { return false; }

 private:
  DragRef fDrag = nullptr;
  RgnHandle fRegion = nullptr;
  EventRecord fEvent;
};
