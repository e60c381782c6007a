/*
 * Builds a Drag Manager drag item by item, gathering the outlines in one region that DoDrag hands
 * to TrackDrag with the original mouse-down. Flavours and outlines must be added before DoDrag.
 */
#include "platform/ui/core/LDragTask.h"

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Ports.h"

LDragTask::LDragTask(const EventRecord& mouseDown) : fEvent(mouseDown) {
  ThrowIfOSErr(NewDrag(&fDrag));
  fRegion = NewRgn();
}

LDragTask::LDragTask(const EventRecord& mouseDown, const Rect& itemRect, DragItemRef item, FlavorType flavor,
                     const void* data, Size size, FlavorFlags flags)
    : LDragTask(mouseDown) {
  // The first constructor has finished by now, so if either call throws, the destructor still runs
  // and frees the drag and region. The flavour comes first because adding it creates the item
  // whose bounds are then set.
  AddFlavor(item, flavor, data, size, flags);
  AddRectDragItem(item, itemRect);
}

LDragTask::~LDragTask() {
  DisposeDrag(fDrag);
  DisposeRgn(fRegion);
}

void LDragTask::AddFlavor(DragItemRef item, FlavorType flavor, const void* data, Size size, FlavorFlags flags) {
  ThrowIfOSErr(AddDragItemFlavor(fDrag, item, flavor, data, size, flags));
}

void LDragTask::AddRectDragItem(DragItemRef item, const Rect& itemRect) {
  Point topLeft{itemRect.top, itemRect.left}, bottomRight{itemRect.bottom, itemRect.right};
  LocalToGlobal(&topLeft);
  LocalToGlobal(&bottomRight);
  const Rect global{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  RgnHandle outer = NewRgn();
  RgnHandle inner = NewRgn();
  RectRgn(outer, &global);
  CopyRgn(outer, inner);
  // A 16 by 40 rectangle leaves 14 by 38 here.
  InsetRgn(inner, 1, 1);
  DiffRgn(outer, inner, outer);
  UnionRgn(fRegion, outer, fRegion);
  DisposeRgn(inner);
  DisposeRgn(outer);
  ThrowIfOSErr(SetDragItemBounds(fDrag, item, &global));
}

OSErr LDragTask::DoDrag() { return TrackDrag(fDrag, &fEvent, fRegion); }
