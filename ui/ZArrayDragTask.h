// A drag of several items at once: one drag item per entry of an array (the
// selected entries of a browser, say), each carrying the entry's bytes in
// one flavour. Constructing the task performs the whole drag; what the
// drop side does with the items is the receiver's business.
#pragma once

#include "platform/ui/core/LArray.h"
#include "platform/ui/core/LDragTask.h"

class ZArrayDragTask : public LDragTask {
 public:
  // Item i (from 1) gets reference firstItem + (i - 1) * itemStep. The
  // rectangle, local to the current port, outlines the first item. A
  // refusal of the Drag Manager is thrown as the toolbox exception.
  ZArrayDragTask(const EventRecord& mouseDown, const Rect& itemRect, FlavorType flavor, const LArray& items,
                 FlavorFlags flags, DragItemRef firstItem, UInt32 itemStep);
  ~ZArrayDragTask() override;
};
