// The Drag Manager, in process: a drag of typed items follows the mouse over
// the program's windows, telling their tracking handlers as it enters, moves
// within and leaves each one, and gives the drop to the receive handlers of
// the window it ends over. There is no other program to drop on: a drop
// outside our windows is received by no one, its location stays 'null' and
// TrackDrag answers dragNotAcceptedErr, so a sender that deletes moved data
// only on success keeps it.
//
// Handlers are installed for one window or, with a null window, for every
// window; a window's own handlers are asked before the process-wide ones.
// TrackDrag follows the scripted mouse as the other tracking calls do
// (StillDown / WaitMouseUp): a test posts the whole drag, mouse-up included.
#pragma once

#include "platform/events/AppleEvents.h"
#include "platform/events/Events.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/canvas/QuickDrawTypes.h"
#include "platform/ui/core/Windows.h"

typedef struct OpaqueDragRef* DragRef;
typedef UInt32 DragItemRef;
typedef OSType FlavorType;
typedef UInt32 FlavorFlags;
typedef UInt32 DragAttributes;
typedef SInt16 DragTrackingMessage;

enum : OSErr {
  badDragRefErr = -1850,
  badDragItemErr = -1851,
  badDragFlavorErr = -1852,
  duplicateFlavorErr = -1853,
  cantGetFlavorErr = -1854,
  duplicateHandlerErr = -1855,
  handlerNotFoundErr = -1856,
  dragNotAcceptedErr = -1857,
};

enum : FlavorFlags {
  flavorSenderOnly = 1,
  flavorSenderTranslated = 2,
  flavorNotSaved = 4,
  flavorSystemTranslated = 0x100,
  flavorDataPromised = 0x200,
};

enum : DragAttributes {
  kDragHasLeftSenderWindow = 1,
  kDragInsideSenderApplication = 2,
  kDragInsideSenderWindow = 4,
};

enum : DragTrackingMessage {
  kDragTrackingEnterHandler = 1,
  kDragTrackingEnterWindow = 2,
  kDragTrackingInWindow = 3,
  kDragTrackingLeaveWindow = 4,
  kDragTrackingLeaveHandler = 5,
};

typedef OSErr (*DragTrackingHandlerProcPtr)(DragTrackingMessage message, WindowRef theWindow, void* handlerRefCon,
                                            DragRef theDrag);
typedef OSErr (*DragReceiveHandlerProcPtr)(WindowRef theWindow, void* handlerRefCon, DragRef theDrag);
typedef DragTrackingHandlerProcPtr DragTrackingHandlerUPP;
typedef DragReceiveHandlerProcPtr DragReceiveHandlerUPP;

DragTrackingHandlerUPP NewDragTrackingHandlerUPP(DragTrackingHandlerProcPtr proc);
DragReceiveHandlerUPP NewDragReceiveHandlerUPP(DragReceiveHandlerProcPtr proc);
void DisposeDragTrackingHandlerUPP(DragTrackingHandlerUPP upp);
void DisposeDragReceiveHandlerUPP(DragReceiveHandlerUPP upp);

// A null window installs for every window. The same handler twice for one
// window is duplicateHandlerErr; removing one not installed handlerNotFoundErr.
OSErr InstallTrackingHandler(DragTrackingHandlerUPP handler, WindowRef theWindow, void* handlerRefCon);
OSErr InstallReceiveHandler(DragReceiveHandlerUPP handler, WindowRef theWindow, void* handlerRefCon);
OSErr RemoveTrackingHandler(DragTrackingHandlerUPP handler, WindowRef theWindow);
OSErr RemoveReceiveHandler(DragReceiveHandlerUPP handler, WindowRef theWindow);

OSErr NewDrag(DragRef* theDrag);
// A drag not made by NewDrag, or disposed, is badDragRefErr everywhere.
OSErr DisposeDrag(DragRef theDrag);

// Adds a flavour to an item (the item is made by its first flavour). The
// bytes are copied; a negative size, null data for a non-empty flavour and a
// flavour the item already has are refused.
OSErr AddDragItemFlavor(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, const void* dataPtr,
                        Size dataSize, FlavorFlags theFlags);
// Item bounds are global.
OSErr SetDragItemBounds(DragRef theDrag, DragItemRef theItemRef, const Rect* itemBounds);
OSErr GetDragItemBounds(DragRef theDrag, DragItemRef theItemRef, Rect* itemBounds);

OSErr CountDragItems(DragRef theDrag, UInt16* numItems);
// Items and flavours are counted from 1, in the order they were added.
OSErr GetDragItemReferenceNumber(DragRef theDrag, UInt16 index, DragItemRef* theItemRef);
OSErr CountDragItemFlavors(DragRef theDrag, DragItemRef theItemRef, UInt16* numFlavors);
OSErr GetFlavorType(DragRef theDrag, DragItemRef theItemRef, UInt16 index, FlavorType* theType);
OSErr GetFlavorFlags(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, FlavorFlags* theFlags);
OSErr GetFlavorDataSize(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, Size* dataSize);
// Copies at most *dataSize bytes from dataOffset and answers in *dataSize
// how many were copied; an offset past the end is cantGetFlavorErr.
OSErr GetFlavorData(DragRef theDrag, DragItemRef theItemRef, FlavorType theType, void* dataPtr, Size* dataSize,
                    UInt32 dataOffset);

// The mouse and the pinned mouse, global (no pinning: both the same).
OSErr GetDragMouse(DragRef theDrag, Point* mouse, Point* globalPinnedMouse);
// Where the drag started, global.
OSErr GetDragOrigin(DragRef theDrag, Point* globalInitialMouse);
OSErr GetDragModifiers(DragRef theDrag, SInt16* modifiers, SInt16* mouseDownModifiers, SInt16* mouseUpModifiers);
OSErr GetDragAttributes(DragRef theDrag, DragAttributes* flags);
// A copy of the drop location (the caller disposes it): 'null' until a
// receiver sets one, and after a drop outside the program's windows.
OSErr GetDropLocation(DragRef theDrag, AEDesc* dropLocation);
OSErr SetDropLocation(DragRef theDrag, const AEDesc* dropLocation);

// Draws a two-pixel hilite along the frame (local to the window the drag is
// over; outside the drag, the current port's window), inside or just outside
// it. It is inverted, so that hiding draws it again and restores the pixels;
// the drag hides it itself when it leaves the window or drops.
OSErr ShowDragHilite(DragRef theDrag, RgnHandle hiliteFrame, Boolean inside);
OSErr HideDragHilite(DragRef theDrag);

// Follows the mouse from the mouse-down until it goes up, then drops. The
// drag region is not drawn (no screen of our own to draw it on). Answers
// noErr when a receive handler took the drop, dragNotAcceptedErr otherwise.
OSErr TrackDrag(DragRef theDrag, const EventRecord* theEvent, RgnHandle theRegion);

// Tests: every drag disposed, every handler removed.
void ResetDragManager();
