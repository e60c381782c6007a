// The in-process Drag Manager (Drag.h).
#include "platform/ui/core/Drag.h"

#include <algorithm>
#include <set>
#include <vector>

#include "platform/events/Mouse.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"

namespace {

// Carries typed data from a drag's sender to handlers registered per window or for the whole
// process. The sender makes a drag, adds items with their flavours, and then tracks it until the
// mouse button comes up. Tracking sends enter, within and leave messages as the mouse crosses
// windows, then offers the drag to the receive handlers of the window it ended over. Handlers read
// flavours, mouse, modifiers and attributes back through the same reference. Live drags and both
// handler lists are process-wide, and since a handler may dispose of the drag or close a window,
// both are looked up again after callbacks.
struct DragFlavor {
  FlavorType type;
  FlavorFlags flags;
  std::vector<UInt8> data;
};

// An item comes into being with its first flavour, and its ref is the number the sender chose.
// Bounds stay an empty rectangle until SetDragItemBounds.
struct DragItem {
  DragItemRef ref;
  Rect bounds{0, 0, 0, 0};
  std::vector<DragFlavor> flavors;
};

// What a DragRef points to. NewDrag allocates it and DisposeDrag frees it, along with the drop
// descriptor and the hilite region it owns.
struct DragState {
  std::vector<DragItem> items;
  Point mouse{0, 0};
  Point origin{0, 0};
  SInt16 modifiers = 0;
  DragAttributes attributes = 0;
  AEDesc drop{typeNull, nullptr};
  // True from the first step of TrackDrag until the leave messages are sent; it stops a second
  // TrackDrag on the same drag from starting inside a handler.
  bool tracking = false;
  WindowRef over = nullptr;       // the window the drag is over while tracking
  WindowRef hiliteWindow = nullptr;
  RgnHandle hilite = nullptr;     // the inverted ring, local to hiliteWindow
};

// Identified by proc and window together; refCon is handed back to the procedure but takes no part
// in comparisons.
struct Handler {
  void* proc;
  WindowRef window;  // null: every window
  void* refCon;
};

// The drags alive. A DragRef is checked by membership here, so a disposed reference is recognised
// without reading its memory.
std::set<DragState*>& Drags() {
  static std::set<DragState*> drags;
  return drags;
}
std::vector<Handler>& TrackingHandlers() {
  static std::vector<Handler> handlers;
  return handlers;
}
std::vector<Handler>& ReceiveHandlers() {
  static std::vector<Handler> handlers;
  return handlers;
}

DragState* FindDrag(DragRef ref) {
  auto* d = reinterpret_cast<DragState*>(ref);
  return Drags().count(d) ? d : nullptr;
}

// The pointer goes into the items vector, so it holds only until another item is added.
DragItem* FindDragItem(DragState* d, DragItemRef ref) {
  for (DragItem& item : d->items)
    if (item.ref == ref) return &item;
  return nullptr;
}

DragFlavor* FindFlavor(DragItem* item, FlavorType type) {
  for (DragFlavor& f : item->flavors)
    if (f.type == type) return &f;
  return nullptr;
}

// The item and flavour a flavour call names, or the error it answers.
OSErr Lookup(DragRef ref, DragItemRef itemRef, FlavorType type, DragFlavor** flavor) {
  DragState* d = FindDrag(ref);
  if (!d) return badDragRefErr;
  DragItem* item = FindDragItem(d, itemRef);
  if (!item) return badDragItemErr;
  *flavor = FindFlavor(item, type);
  return *flavor ? OSErr(noErr) : OSErr(badDragFlavorErr);
}

// The same procedure may serve several windows, but a second install for the same window is
// refused even with a different refCon; the first refCon stays.
OSErr Install(std::vector<Handler>& list, void* proc, WindowRef window, void* refCon) {
  if (!proc) return paramErr;
  for (const Handler& h : list)
    if (h.proc == proc && h.window == window) return duplicateHandlerErr;
  list.push_back({proc, window, refCon});
  return noErr;
}

// The window must match exactly: null removes the process-wide entry and leaves the same
// procedure's entries for single windows in place.
OSErr RemoveHandler(std::vector<Handler>& list, void* proc, WindowRef window) {
  auto it = std::find_if(list.begin(), list.end(), [&](const Handler& h) {
    return h.proc == proc && h.window == window;
  });
  if (it == list.end()) return handlerNotFoundErr;
  list.erase(it);
  return noErr;
}

// The handlers that serve a window: its own first, then the process-wide ones.
std::vector<Handler> HandlersFor(const std::vector<Handler>& list, WindowRef window) {
  std::vector<Handler> out;
  // No window means no handlers, not even the process-wide ones, so a drag outside our windows
  // sends nothing.
  if (!window) return out;
  for (const Handler& h : list)
    if (h.window == window) out.push_back(h);
  for (const Handler& h : list)
    if (!h.window) out.push_back(h);
  return out;
}

bool Contains(const std::vector<Handler>& list, const Handler& h) {
  return std::any_of(list.begin(), list.end(),
                     [&](const Handler& o) { return o.proc == h.proc && o.window == h.window; });
}

// Handlers may remove themselves (or others) while called: a handler is
// called only while it is still installed.
void Send(const std::vector<Handler>& handlers, DragTrackingMessage message, WindowRef window, DragRef drag) {
  for (const Handler& h : handlers) {
    // The caller passes a copy of the list, so removals during the loop cannot upset the
    // iteration; this looks in the installed list for what has gone since.
    if (!Contains(TrackingHandlers(), h)) continue;
    if (!IsValidWindowPtr(window) || !FindDrag(drag)) return;
    reinterpret_cast<DragTrackingHandlerProcPtr>(h.proc)(message, window, h.refCon, drag);
  }
}

// Inverting the same region twice restores the pixels, so this both draws and erases the ring. The
// caller's port is put back afterwards.
void InvertIn(WindowRef window, RgnHandle ring) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(window);
  InvertRgn(ring);
  SetPort(saved);
}

// Erases the ring by inverting it again, skipped when its window is gone, and frees the region
// either way. Does nothing when no ring is shown.
void Unhilite(DragState* d) {
  if (!d->hilite) return;
  if (IsValidWindowPtr(d->hiliteWindow)) InvertIn(d->hiliteWindow, d->hilite);
  DisposeRgn(d->hilite);
  d->hilite = nullptr;
  d->hiliteWindow = nullptr;
}

// The window of ours at a global point, whatever its part; null elsewhere.
WindowRef WindowAt(Point where) {
  WindowRef w = nullptr;
  WindowPartCode part = FindWindow(where, &w);
  return part == inDesk || part == inMenuBar ? nullptr : w;
}

// Moves the drag's window from d->over to `next`, with the messages of the
// change: leave window, leave handler, enter handler, enter window.
void ChangeWindow(DragRef ref, DragState* d, WindowRef next) {
  // A window closed under the drag gets no leave messages; the change then runs as if coming from
  // outside.
  WindowRef prev = IsValidWindowPtr(d->over) ? d->over : nullptr;
  std::vector<Handler> before = HandlersFor(TrackingHandlers(), prev);
  std::vector<Handler> after = HandlersFor(TrackingHandlers(), next);
  if (prev) {
    Send(before, kDragTrackingLeaveWindow, prev, ref);
    // Handlers serving both windows get no leave or enter handler message. With G process-wide, a
    // on window A and b on window B, moving from A to B sends leave window to a and G, leave
    // handler to a, enter handler to b, then enter window to b and G.
    std::vector<Handler> leaving;
    for (const Handler& h : before)
      if (!Contains(after, h)) leaving.push_back(h);
    Send(leaving, kDragTrackingLeaveHandler, prev, ref);
    if (FindDrag(ref) && d->hiliteWindow == prev) Unhilite(d);
  }
  if (!FindDrag(ref)) return;
  // Set before the enter messages, so that a handler calling ShowDragHilite on entry draws in the
  // new window.
  d->over = next;
  if (next) {
    std::vector<Handler> entering;
    for (const Handler& h : after)
      if (!Contains(before, h)) entering.push_back(h);
    Send(entering, kDragTrackingEnterHandler, next, ref);
    Send(after, kDragTrackingEnterWindow, next, ref);
  }
}

}  // namespace

DragTrackingHandlerUPP NewDragTrackingHandlerUPP(DragTrackingHandlerProcPtr proc) { return proc; }
DragReceiveHandlerUPP NewDragReceiveHandlerUPP(DragReceiveHandlerProcPtr proc) { return proc; }
void DisposeDragTrackingHandlerUPP(DragTrackingHandlerUPP) {}
void DisposeDragReceiveHandlerUPP(DragReceiveHandlerUPP) {}

OSErr InstallTrackingHandler(DragTrackingHandlerUPP handler, WindowRef theWindow, void* handlerRefCon) {
  // Stored as void* so tracking and receive handlers can share the list code; each is cast back to
  // its own type just before the call.
  return Install(TrackingHandlers(), reinterpret_cast<void*>(handler), theWindow, handlerRefCon);
}
OSErr InstallReceiveHandler(DragReceiveHandlerUPP handler, WindowRef theWindow, void* handlerRefCon) {
  return Install(ReceiveHandlers(), reinterpret_cast<void*>(handler), theWindow, handlerRefCon);
}
OSErr RemoveTrackingHandler(DragTrackingHandlerUPP handler, WindowRef theWindow) {
  return RemoveHandler(TrackingHandlers(), reinterpret_cast<void*>(handler), theWindow);
}
OSErr RemoveReceiveHandler(DragReceiveHandlerUPP handler, WindowRef theWindow) {
  return RemoveHandler(ReceiveHandlers(), reinterpret_cast<void*>(handler), theWindow);
}

OSErr NewDrag(DragRef* theDrag) {
  if (!theDrag) return paramErr;
  auto* d = new DragState;
  Drags().insert(d);
  *theDrag = reinterpret_cast<DragRef>(d);
  return noErr;
}

OSErr DisposeDrag(DragRef theDrag) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  // The ring must come off while the state still holds its region and window.
  Unhilite(d);
  AEDisposeDesc(&d->drop);
  Drags().erase(d);
  delete d;
  return noErr;
}

OSErr AddDragItemFlavor(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, const void* dataPtr,
                        Size dataSize, FlavorFlags theFlags) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  // A flavour with no data is allowed, and its pointer may then be null.
  if (dataSize < 0 || (dataSize > 0 && !dataPtr)) return paramErr;
  DragItem* item = FindDragItem(d, theItemRef);
  // Checked before anything is added, so a refused flavour leaves the drag unchanged.
  if (item && FindFlavor(item, theType)) return duplicateFlavorErr;
  const auto* bytes = static_cast<const UInt8*>(dataPtr);
  DragFlavor flavor{theType, theFlags, dataSize > 0 ? std::vector<UInt8>(bytes, bytes + dataSize) : std::vector<UInt8>{}};
  if (!item) {
    d->items.push_back(DragItem{theItemRef, {0, 0, 0, 0}, {}});
    // Adding may move the vector's storage, so the pointer is taken after the push.
    item = &d->items.back();
  }
  item->flavors.push_back(std::move(flavor));
  return noErr;
}

OSErr SetDragItemBounds(DragRef theDrag, DragItemRef theItemRef, const Rect* itemBounds) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  if (!itemBounds) return paramErr;
  DragItem* item = FindDragItem(d, theItemRef);
  // Bounds can be set only once the item has a flavour, since that is what creates it.
  if (!item) return badDragItemErr;
  item->bounds = *itemBounds;
  return noErr;
}

OSErr GetDragItemBounds(DragRef theDrag, DragItemRef theItemRef, Rect* itemBounds) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  if (!itemBounds) return paramErr;
  DragItem* item = FindDragItem(d, theItemRef);
  if (!item) return badDragItemErr;
  *itemBounds = item->bounds;
  return noErr;
}

OSErr CountDragItems(DragRef theDrag, UInt16* numItems) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  if (!numItems) return paramErr;
  *numItems = UInt16(std::min<size_t>(d->items.size(), 0xFFFF));
  return noErr;
}

OSErr GetDragItemReferenceNumber(DragRef theDrag, UInt16 index, DragItemRef* theItemRef) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  if (!theItemRef) return paramErr;
  // Indexes count from 1, in the order the items were first added.
  if (index < 1 || index > d->items.size()) return badDragItemErr;
  *theItemRef = d->items[index - 1].ref;
  return noErr;
}

OSErr CountDragItemFlavors(DragRef theDrag, DragItemRef theItemRef, UInt16* numFlavors) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  if (!numFlavors) return paramErr;
  DragItem* item = FindDragItem(d, theItemRef);
  if (!item) return badDragItemErr;
  *numFlavors = UInt16(std::min<size_t>(item->flavors.size(), 0xFFFF));
  return noErr;
}

OSErr GetFlavorType(DragRef theDrag, DragItemRef theItemRef, UInt16 index, FlavorType* theType) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  if (!theType) return paramErr;
  DragItem* item = FindDragItem(d, theItemRef);
  if (!item) return badDragItemErr;
  if (index < 1 || index > item->flavors.size()) return badDragFlavorErr;
  *theType = item->flavors[index - 1].type;
  return noErr;
}

OSErr GetFlavorFlags(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, FlavorFlags* theFlags) {
  DragFlavor* f = nullptr;
  // A bad drag, item or flavour is reported ahead of a null result pointer.
  if (OSErr err = Lookup(theDrag, theItemRef, theType, &f)) return err;
  if (!theFlags) return paramErr;
  *theFlags = f->flags;
  return noErr;
}

OSErr GetFlavorDataSize(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, Size* dataSize) {
  DragFlavor* f = nullptr;
  if (OSErr err = Lookup(theDrag, theItemRef, theType, &f)) return err;
  if (!dataSize) return paramErr;
  *dataSize = Size(f->data.size());
  return noErr;
}

OSErr GetFlavorData(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, void* dataPtr, Size* dataSize,
                    UInt32 dataOffset) {
  DragFlavor* f = nullptr;
  if (OSErr err = Lookup(theDrag, theItemRef, theType, &f)) return err;
  // dataSize goes both ways: the buffer's room on entry, the bytes copied on return.
  if (!dataSize || *dataSize < 0 || (*dataSize > 0 && !dataPtr)) return paramErr;
  if (dataOffset > f->data.size()) {
    *dataSize = 0;
    return cantGetFlavorErr;
  }
  // Copies what fits from the offset on. With 10 bytes held, offset 8 and room for 5, it copies 2
  // and answers 2. Offset 10 gives 0 bytes and noErr; offset 11 is an error.
  const size_t n = std::min<size_t>(size_t(*dataSize), f->data.size() - dataOffset);
  if (n) std::copy_n(f->data.data() + dataOffset, n, static_cast<UInt8*>(dataPtr));
  *dataSize = Size(n);
  return noErr;
}

OSErr GetDragMouse(DragRef theDrag, Point* mouse, Point* globalPinnedMouse) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  if (mouse) *mouse = d->mouse;
  // No pinning takes place: both results are the same point, and either pointer may be null.
  if (globalPinnedMouse) *globalPinnedMouse = d->mouse;
  return noErr;
}

OSErr GetDragOrigin(DragRef theDrag, Point* globalInitialMouse) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  if (!globalInitialMouse) return paramErr;
  *globalInitialMouse = d->origin;
  return noErr;
}

OSErr GetDragModifiers(DragRef theDrag, SInt16* modifiers, SInt16* mouseDownModifiers, SInt16* mouseUpModifiers) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  // All three answers are the modifiers of the event that began tracking; keys pressed later in
  // the drag do not show.
  for (SInt16* out : {modifiers, mouseDownModifiers, mouseUpModifiers})
    if (out) *out = d->modifiers;
  return noErr;
}

OSErr GetDragAttributes(DragRef theDrag, DragAttributes* flags) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  if (!flags) return paramErr;
  *flags = d->attributes;
  return noErr;
}

OSErr GetDropLocation(DragRef theDrag, AEDesc* dropLocation) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  if (!dropLocation) return paramErr;
  return AEDuplicateDesc(&d->drop, dropLocation);
}

OSErr SetDropLocation(DragRef theDrag, const AEDesc* dropLocation) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  if (!dropLocation) return paramErr;
  // Copied first, so a failed copy leaves the earlier drop location in place.
  AEDesc copy{typeNull, nullptr};
  if (OSErr err = AEDuplicateDesc(dropLocation, &copy)) return err;
  AEDisposeDesc(&d->drop);
  d->drop = copy;
  return noErr;
}

OSErr ShowDragHilite(DragRef theDrag, RgnHandle hiliteFrame, Boolean inside) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  if (!hiliteFrame) return paramErr;
  WindowRef window = IsValidWindowPtr(d->over) ? d->over : nullptr;
  if (!window) {
    // Away from a tracked window the current port's window is used. Receive handlers come this way
    // too, since TrackDrag has cleared the window by then.
    GrafPtr port = nullptr;
    GetPort(&port);
    window = GetWindowFromPort(port);
  }
  if (!window) return paramErr;
  // A drag shows one ring at most, so the old one is erased before the new one is made.
  Unhilite(d);
  // The ring: two pixels inside the frame, or two just outside it.
  RgnHandle outer = NewRgn();
  RgnHandle inner = NewRgn();
  CopyRgn(hiliteFrame, outer);
  CopyRgn(hiliteFrame, inner);
  // For a frame from 0 to 20 each way, inside cuts out 2 to 18 and leaves a ring within the frame;
  // otherwise the outer edge grows to -2 to 22 and the frame itself is cut out.
  if (inside)
    InsetRgn(inner, 2, 2);
  else
    InsetRgn(outer, -2, -2);
  d->hilite = NewRgn();
  DiffRgn(outer, inner, d->hilite);
  DisposeRgn(outer);
  DisposeRgn(inner);
  d->hiliteWindow = window;
  InvertIn(window, d->hilite);
  return noErr;
}

OSErr HideDragHilite(DragRef theDrag) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  Unhilite(d);
  return noErr;
}

OSErr TrackDrag(DragRef theDrag, const EventRecord* theEvent, RgnHandle) {
  DragState* d = FindDrag(theDrag);
  if (!d) return badDragRefErr;
  if (!theEvent) return paramErr;
  if (d->tracking) return paramErr;  // a handler tracking its own drag again
  // A location left by an earlier tracking of this drag must not be taken for this one's answer.
  AEDisposeDesc(&d->drop);
  d->origin = d->mouse = theEvent->where;
  d->modifiers = SInt16(theEvent->modifiers);
  const WindowRef sender = WindowAt(theEvent->where);
  d->attributes = sender ? kDragInsideSenderApplication | kDragInsideSenderWindow : 0;

  // Steps to a new mouse position: the window changes, then the drag
  // tells the window it is within. Answers false when a handler disposed
  // of the drag.
  auto step = [&](Point where) {
    d->mouse = where;
    WindowRef next = WindowAt(where);
    // Having left the sender's window is remembered for the rest of the drag, while the other two
    // bits are worked out anew at each step. Going from the sender to another of our windows and
    // back ends with all three set.
    DragAttributes a = d->attributes & kDragHasLeftSenderWindow;
    if (next) a |= kDragInsideSenderApplication;
    if (next && next == sender) a |= kDragInsideSenderWindow;
    if (sender && next != sender) a |= kDragHasLeftSenderWindow;
    d->attributes = a;
    // The second test also drops a window that was closed while the drag was over it.
    if (next != d->over || !IsValidWindowPtr(d->over)) ChangeWindow(theDrag, d, next);
    if (!FindDrag(theDrag)) return false;
    if (d->over) Send(HandlersFor(TrackingHandlers(), d->over), kDragTrackingInWindow, d->over, theDrag);
    return FindDrag(theDrag) != nullptr;
  };

  d->tracking = true;
  bool alive = step(theEvent->where);
  while (alive && WaitMouseUp()) {
    Point p = d->mouse;
    GetGlobalMouse(&p);
    alive = step(p);
  }
  if (alive) {
    // The mouse may have moved since the last step, so its position is read once more after the
    // release; this step decides which window receives the drop.
    Point end = d->mouse;
    GetGlobalMouse(&end);
    alive = step(end);
  }
  if (!alive) {  // a handler disposed of it: the gesture still ends here
    while (WaitMouseUp()) {
    }
    return badDragRefErr;
  }

  // Kept before the leave messages, because ChangeWindow sets the drag's window to null.
  const WindowRef target = IsValidWindowPtr(d->over) ? d->over : nullptr;
  ChangeWindow(theDrag, d, nullptr);  // leave window, leave handler
  if (!FindDrag(theDrag)) return badDragRefErr;
  d->tracking = false;
  // Leaving a window erases the ring only if it was drawn there; this catches one in any other
  // window.
  Unhilite(d);
  if (!target) return dragNotAcceptedErr;  // nobody outside our windows
  for (const Handler& h : HandlersFor(ReceiveHandlers(), target)) {
    if (!Contains(ReceiveHandlers(), h)) continue;
    if (!IsValidWindowPtr(target) || !FindDrag(theDrag)) break;
    // The first handler to answer noErr takes the drop and the rest are not asked. An error passes
    // the drag on to the next, the window's own handlers coming before the process-wide ones.
    if (reinterpret_cast<DragReceiveHandlerProcPtr>(h.proc)(target, h.refCon, theDrag) == noErr) return noErr;
  }
  return dragNotAcceptedErr;
}

void ResetDragManager() {
  // Goes through a copy, because DisposeDrag erases from the set.
  for (DragState* d : std::vector<DragState*>(Drags().begin(), Drags().end()))
    DisposeDrag(reinterpret_cast<DragRef>(d));
  TrackingHandlers().clear();
  ReceiveHandlers().clear();
}
