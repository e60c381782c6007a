/*
 * Packs the entries of an array into drag items and runs the whole drag before the constructor
 * returns. The flavours and the drag outline have to be in place before DoDrag, so these steps
 * cannot change order.
 */
#include "ui/ZArrayDragTask.h"

#include <vector>

#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"

ZArrayDragTask::ZArrayDragTask(const EventRecord& mouseDown, const Rect& itemRect, FlavorType flavor,
                               const LArray& items, FlavorFlags flags, DragItemRef firstItem, UInt32 itemStep)
    : LDragTask(mouseDown) {
  const UInt32 count = items.GetCount();
  std::vector<UInt8> buffer(items.GetItemSize());
  for (UInt32 i = 1; i <= count; ++i) {
    items.FetchItemAt(ArrayIndexT(i), buffer.data());
    // Array positions count from 1, but the first entry gets firstItem itself: with firstItem 5
    // and itemStep 2, three entries get 5, 7 and 9.
    AddFlavor(DragItemRef(firstItem + (i - 1) * itemStep), flavor, buffer.data(), Size(buffer.size()), flags);
  }
  if (count > 0) {
    AddRectDragItem(firstItem, itemRect);
  } else {
    // No item to give bounds to: the outline alone is dragged.
    Point topLeft{itemRect.top, itemRect.left}, bottomRight{itemRect.bottom, itemRect.right};
    LocalToGlobal(&topLeft);
    LocalToGlobal(&bottomRight);
    const Rect global{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    RgnHandle outer = NewRgn(), inner = NewRgn();
    RectRgn(outer, &global);
    CopyRgn(outer, inner);
    InsetRgn(inner, 1, 1);
    // Taking away the copy shrunk by one pixel a side leaves a hollow frame.
    DiffRgn(outer, inner, outer);
    UnionRgn(GetDragRegion(), outer, GetDragRegion());
    DisposeRgn(inner);
    DisposeRgn(outer);
  }
  DoDrag();  // the drop's answer is the receiver's affair
}

ZArrayDragTask::~ZArrayDragTask() = default;
