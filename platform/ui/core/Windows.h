// The Window Manager: the program's windows in z-order, by layer (document
// windows at the bottom, then floating windows, modal windows, and overlays
// above everything), their activation, update regions and the activate and
// update events that reach the event loop through the event queue's window
// source (platform/events/EventQueue.h), titles, sizes and zoom states, and
// FindWindow. WindowDefinition.h gives each kind its frame.
//
// Each window has two canvas ports: its content port (GetWindowPort; local
// coordinates as the program sets its origin, the content's top-left corner
// on the screen at globalTopLeft) and its structure port, which holds the
// whole frame (the content's pixels are in the content port). A window's
// buffers are its own, so uncovering a window needs no redrawing: update
// regions come from invalidation, showing a window and resizing it (a new
// buffer starts white, so the whole content becomes invalid). They hold
// only what the screens show of the window (widened to whole cells), so a
// window costs no more than the screens whatever size it says: when a move
// or a change of the screens brings another part on, the buffer is made
// again and what it holds of the content becomes invalid.
//
// Activation: the active window is the frontmost visible window of the
// document and modal layers that accepts activation; it is the hilited one,
// and the user focus of Carbon events is its target. Floating windows are
// hilited while visible; overlays never are. The active window is worked out
// again after every change of order or visibility.
//
// Events: activate events come first, deactivations before activations,
// each for the window's latest state (a window that goes active and back
// before the loop looked gets none); update events come for the frontmost
// visible window with a non-empty update region, again and again until
// BeginUpdate / EndUpdate (or validation) empties it. An event's message is
// the window's event number (GetWindowFromEventMessage), never a pointer:
// an event for a window that is gone answers no window. Before the classic
// event, a Carbon window event (kEventWindowActivated, ...Deactivated,
// ...Update, direct object the window) goes to the window's target; when a
// handler takes it, the classic event is not delivered.
#pragma once

#include "platform/events/CarbonEvents.h"
#include "platform/text/CFString.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/WindowDefinition.h"

struct OpaqueWindowPtr;
typedef OpaqueWindowPtr* WindowRef;
typedef OpaqueWindowPtr* WindowPtr;
typedef WindowRef WindowPeek;

typedef UInt16 WindowRegionCode;
enum : WindowRegionCode {
  kWindowTitleBarRgn = 0,
  kWindowTitleTextRgn = 1,
  kWindowCloseBoxRgn = 2,
  kWindowZoomBoxRgn = 3,
  kWindowDragRgn = 5,
  kWindowGrowRgn = 6,
  kWindowStructureRgn = 32,
  kWindowContentRgn = 33,
  kWindowUpdateRgn = 34,
  kWindowGlobalPortRgn = 40,
};

// `behind` of the creation calls: in front of every window of the layer, or
// behind them all.
#define kFirstWindowOfClass (reinterpret_cast<WindowRef>(-1))
#define kLastWindowOfClass (static_cast<WindowRef>(nullptr))

// Window kinds of GetWindowKind.
enum : SInt16 { dialogKind = 2, userKind = 8 };

// Carbon window events besides those of CarbonEvents.h.
enum : UInt32 { kEventWindowDrawContent = 2 };

// Errors.
enum : OSStatus { errInvalidWindowRef = -5600, errWindowRegionCodeInvalid = -5617 };

// Creation. The bounds are the content's, in global coordinates.
// From 'WIND' `windowID` (null when it is missing or damaged).
WindowRef GetNewCWindow(SInt16 windowID, void* wStorage, WindowRef behind);
WindowRef NewCWindow(void* wStorage, const Rect* boundsRect, ConstStr255Param title, Boolean visible,
                     SInt16 procID, WindowRef behind, Boolean goAwayFlag, SInt32 refCon);
// Created hidden, in front of its layer. paramErr for a null rectangle or
// out pointer.
OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow);
void DisposeWindow(WindowRef window);

// Order and visibility.
void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
void ShowHide(WindowRef window, Boolean showFlag);
// Brings the window to the front of its layer and works out the active
// window again (a document window stays below a modal one).
void SelectWindow(WindowRef window);
void BringToFront(WindowRef window);
// Behind `behindWindow` (null: behind every window of its layer). A window
// of another layer keeps its layer.
void SendBehind(WindowRef window, WindowRef behindWindow);
// The frontmost visible window, and the frontmost visible window of the
// document and modal layers.
WindowRef FrontWindow();
WindowRef FrontNonFloatingWindow();
// Every window front to back, hidden ones too; null after the last.
WindowRef GetWindowList();
WindowRef GetNextWindow(WindowRef window);
Boolean IsValidWindowPtr(WindowRef window);
Boolean IsWindowVisible(WindowRef window);
// The active window (null when none).
WindowRef ActiveNonFloatingWindow();
Boolean IsWindowActive(WindowRef window);
void HiliteWindow(WindowRef window, Boolean fHilite);
Boolean IsWindowHilited(WindowRef window);

// Showing and hiding with an effect (drawn at once here).
typedef UInt32 WindowTransitionEffect;
typedef UInt32 WindowTransitionAction;
enum : WindowTransitionEffect { kWindowZoomTransitionEffect = 1, kWindowSheetTransitionEffect = 2 };
enum : WindowTransitionAction { kWindowShowTransitionAction = 1, kWindowHideTransitionAction = 2 };
OSStatus TransitionWindow(WindowRef window, WindowTransitionEffect effect, WindowTransitionAction action,
                          const Rect* rect);

// Place and size. MoveWindow puts the content's top-left corner at (h, v);
// SizeWindow sets the content's size (the content becomes invalid).
void MoveWindow(WindowRef window, SInt16 hGlobal, SInt16 vGlobal, Boolean front);
void SizeWindow(WindowRef window, SInt16 w, SInt16 h, Boolean fUpdate);
// Tracking with the mouse (until the button goes up): the window moves by
// whole cells (8 across, 16 down), so a window on the grid stays there; a
// drag ending outside `boundsRect` (global) leaves it. DragWindow selects the
// window unless the Command key is down.
void DragWindow(WindowRef window, Point startPt, const Rect* boundsRect);
// The new content size, height in the high word and width in the low one,
// by whole cells and within `sizeRect` (minimum width and height as left and
// top, maximum as right and bottom); 0 when the size stays.
long GrowWindow(WindowRef window, Point startPt, const Rect* sizeRect);
// Whether the button went up inside the close box, or the zoom box.
Boolean TrackGoAway(WindowRef window, Point thePt);
Boolean TrackBox(WindowRef window, Point thePt, WindowPartCode partCode);

// Zoom states: inZoomOut goes to the standard state (remembering the user
// state), inZoomIn back to the user state. The standard state is the main
// screen's available area less the frame, in whole cells, unless set.
void ZoomWindow(WindowRef window, WindowPartCode partCode, Boolean front);
OSStatus GetWindowStandardState(WindowRef window, Rect* rect);
OSStatus SetWindowStandardState(WindowRef window, const Rect* rect);
OSStatus GetWindowUserState(WindowRef window, Rect* rect);
OSStatus SetWindowUserState(WindowRef window, const Rect* rect);
// `idealSize` (null: the standard state's) gives the standard state's size
// at the content's top-left corner.
Boolean IsWindowInStandardState(WindowRef window, Point* idealSize, Rect* idealStandardState);

// Bounds in global coordinates: structure, content (the port's rectangle
// on the screen), and the frame parts. Setting the structure or the
// content moves and sizes the window.
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds);
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode regionCode, const Rect* globalBounds);
// The region in global coordinates; the update region too.
OSStatus GetWindowRegion(WindowRef window, WindowRegionCode regionCode, RgnHandle region);
Rect* GetWindowPortBounds(WindowRef window, Rect* bounds);

// Ports.
CGrafPtr GetWindowPort(WindowRef window);
void SetPortWindowPort(WindowRef window);
// The window whose content port (or structure port) this is; null otherwise.
WindowRef GetWindowFromPort(CGrafPtr port);
// The port the frame is drawn into (local (0, 0) the structure's top-left).
CGrafPtr GetWindowStructurePort(WindowRef window);

// Update regions, in the window port's local coordinates.
OSStatus InvalWindowRect(WindowRef window, const Rect* bounds);
OSStatus ValidWindowRect(WindowRef window, const Rect* bounds);
OSStatus InvalWindowRgn(WindowRef window, RgnHandle region);
OSStatus ValidWindowRgn(WindowRef window, RgnHandle region);
// Whether the window's update region holds anything.
Boolean IsWindowUpdatePending(WindowRef window);
// Drawing is clipped to the update region, which is emptied; EndUpdate
// restores the port's visible region.
void BeginUpdate(WindowRef window);
void EndUpdate(WindowRef window);

// Titles.
void SetWTitle(WindowRef window, ConstStr255Param title);
void GetWTitle(WindowRef window, Str255 title);
OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title);
// A new string the caller releases.
OSStatus CopyWindowTitleAsCFString(WindowRef window, CFStringRef* title);

// Kind, class, attributes, reference constant.
SInt32 GetWRefCon(WindowRef window);
void SetWRefCon(WindowRef window, SInt32 refCon);
SInt16 GetWindowKind(WindowRef window);
void SetWindowKind(WindowRef window, SInt16 kind);
OSStatus GetWindowClass(WindowRef window, WindowClass* outClass);
OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes);
// Setting kWindowStandardHandlerAttribute installs the standard handler.
OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes setTheseAttributes,
                                WindowAttributes clearTheseAttributes);
// The window definition ID it was made with (its class's for CreateNewWindow).
SInt16 GetWindowDefinitionID(WindowRef window);

// The window's Carbon event target (its parent: the application's). With
// kWindowStandardHandlerAttribute it has the standard handler, which takes
// update events: BeginUpdate, the content erased to the window's background,
// kEventWindowDrawContent sent to the window, EndUpdate.
EventTargetRef GetWindowEventTarget(WindowRef window);

// The window's port takes the brush as its background; with `update` the
// content is erased to it.
OSStatus SetThemeWindowBackground(WindowRef window, ThemeBrush brush, Boolean update);
// The grow box in the content's bottom-right cell, when the window has one.
void DrawGrowIcon(WindowRef window);
// Draws the frame again (after a change the manager cannot see).
void DrawWindowFrame(WindowRef window);

// The part of the screen at a global point and the window there (null for
// the desk and the menu bar). The menu bar is the main screen's top row;
// windows that ignore clicks are passed through.
WindowPartCode FindWindow(Point thePoint, WindowRef* window);

// Events: the number an activate or update event carries, and back.
UInt32 GetWindowEventMessage(WindowRef window);
WindowRef GetWindowFromEventMessage(UInt32 message);

// Tests: every window disposed, the window source set again.
void ResetWindows();
