// Which window and which part of it lie under a point: the window manager's
// hit testing over a model of the screen's windows that tests (and, later,
// the terminal front end) set up. Windows are kept front to back; a window
// has its frame and content in screen coordinates, frame parts (title bar,
// close box, ...) and controls in its content's local coordinates.
#pragma once

#include <vector>

#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/canvas/Ports.h"

typedef SInt16 WindowPartCode;
typedef SInt16 ControlPartCode;

enum : WindowPartCode {
  inDesk = 0,
  inNoWindow = 0,
  inMenuBar = 1,
  inSysWindow = 2,
  inContent = 3,
  inDrag = 4,
  inGrow = 5,
  inGoAway = 6,
  inZoomIn = 7,
  inZoomOut = 8,
  inCollapseBox = 11,
  inProxyIcon = 12,
  inToolbarButton = 13,
  inStructure = 15,
};

enum : ControlPartCode {
  kControlNoPart = 0,
  kControlButtonPart = 10,
  kControlCheckBoxPart = 11,
};

struct OpaqueControlRef {
  Rect bounds;  // in the window's local coordinates
  ControlPartCode part;
};
typedef OpaqueControlRef* ControlRef;

struct OpaqueWindowPtr {
  GrafPort port;    // the content: its rectangle and screen position
  Rect structure;   // the whole window on the screen
  bool hilited;     // the active window
  struct FramePart {
    Rect bounds;  // screen coordinates
    WindowPartCode part;
  };
  std::vector<FramePart> frameParts;
  std::vector<OpaqueControlRef*> controls;
};
typedef OpaqueWindowPtr* WindowRef;
typedef OpaqueWindowPtr* WindowPtr;

// The part of the screen at a global point and the window there (null for
// the desk and the menu bar). A window's frame outside its parts and its
// content is its drag region.
WindowPartCode FindWindow(Point thePoint, WindowRef* window);
// The control part at a point in the window's local coordinates; 0 when none.
ControlPartCode FindControl(Point testPoint, WindowRef theWindow, ControlRef* theControl);
Boolean IsWindowHilited(WindowRef window);
CGrafPtr GetWindowPort(WindowRef window);
void SetPortWindowPort(WindowRef window);

// Setting up the model.
class WindowHitModel {
 public:
  // A new frontmost window: its frame and its content on the screen.
  static WindowRef AddWindow(const Rect& structure, const Rect& content, bool hilited);
  static void AddFramePart(WindowRef window, const Rect& bounds, WindowPartCode part);
  static ControlRef AddControl(WindowRef window, const Rect& localBounds, ControlPartCode part);
  static void SetHilited(WindowRef window, bool hilited);
  static void SetMenuBarHeight(SInt16 height);
  // Removes every window and the menu bar.
  static void Reset();
};
