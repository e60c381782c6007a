// Our window definition: each kind of window, its structure as an outset of
// its content on the 8 x 16 grid (one terminal cell), the parts of its frame,
// and how the frame is drawn into the window's structure port.
//
// Frames (C is the content rectangle; outsets are left, top, right, bottom):
//
//   frame     outsets          parts
//   titled    0, 16, 0, 0      the title row [C.top - 16, C.top) over the
//                              content's width:
//                                close box  the row's second cell
//                                           [C.left + 8, C.left + 16)
//                                zoom box   its second cell from the right
//                                           [C.right - 16, C.right - 8)
//                                drag       the rest of the row; the title is
//                                           centred between the boxes, on a
//                                           cell boundary, cut with an ellipsis
//   bordered  8, 16, 8, 16     one cell round the content, not a part of its
//                              own (inStructure); the frame line runs through
//                              the middle of the border cells, so the cell
//                              sampler shows it as box-drawing characters
//   plain     0, 0, 0, 0       nothing
//
//   grow box  the content's bottom-right cell [C.right - 8, C.right) x
//             [C.bottom - 16, C.bottom), for resizable windows
//
// A box is left out when the content is too narrow to hold it beside the
// other (close box from 16 pixels, zoom box from 32, grow box from 8 x 16).
//
// Drawing (titled): the row in grey 0xDDDD when the window is hilited, 0xEEEE
// when not; the title in the theme's window title colours (black, or grey
// 0x7777 inactive); the boxes only while hilited: the close box a framed
// square, the zoom box a framed square holding a smaller one. Bordered: the
// border in dialog grey with a black frame line (grey 0x8888 inactive).
// The grow box (DrawGrowIcon, drawn in the content port) is a framed square
// in the cell while hilited; the cell is erased when not.
#pragma once

#include <string>

#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/canvas/Ports.h"

typedef UInt32 WindowClass;
typedef UInt32 WindowAttributes;
typedef SInt16 WindowPartCode;

enum : WindowClass {
  kAlertWindowClass = 1,
  kMovableAlertWindowClass = 2,
  kModalWindowClass = 3,
  kMovableModalWindowClass = 4,
  kFloatingWindowClass = 5,
  kDocumentWindowClass = 6,
  kUtilityWindowClass = 8,
  kHelpWindowClass = 10,
  kSheetWindowClass = 11,
  kToolbarWindowClass = 12,
  kPlainWindowClass = 13,
  kOverlayWindowClass = 14,
  kSheetAlertWindowClass = 15,
  kAltPlainWindowClass = 16,
  kDrawerWindowClass = 20,
};

enum : WindowAttributes {
  kWindowNoAttributes = 0,
  kWindowCloseBoxAttribute = 1u << 0,
  kWindowHorizontalZoomAttribute = 1u << 1,
  kWindowVerticalZoomAttribute = 1u << 2,
  kWindowFullZoomAttribute = kWindowHorizontalZoomAttribute | kWindowVerticalZoomAttribute,
  kWindowCollapseBoxAttribute = 1u << 3,
  kWindowResizableAttribute = 1u << 4,
  kWindowSideTitlebarAttribute = 1u << 5,
  kWindowNoUpdatesAttribute = 1u << 16,
  kWindowNoActivatesAttribute = 1u << 17,
  kWindowNoShadowAttribute = 1u << 21,
  kWindowStandardHandlerAttribute = 1u << 25,
  kWindowIgnoreClicksAttribute = 1u << 29,
  kWindowStandardDocumentAttributes =
      kWindowCloseBoxAttribute | kWindowFullZoomAttribute | kWindowCollapseBoxAttribute | kWindowResizableAttribute,
  kWindowStandardFloatingAttributes = kWindowCloseBoxAttribute | kWindowCollapseBoxAttribute,
};

// Window definition IDs of 'WIND' resources and NewCWindow.
enum : SInt16 {
  documentProc = 0,
  dBoxProc = 1,
  plainDBox = 2,
  altDBoxProc = 3,
  noGrowDocProc = 4,
  movableDBoxProc = 5,
  zoomDocProc = 8,
  zoomNoGrow = 12,
  kWindowDocumentProc = 1024,  // 1024-1031: bit 0 grow, bits 1-2 zoom
  kWindowGrowDocumentProc = 1025,
  kWindowFullZoomGrowDocumentProc = 1031,
  kWindowPlainDialogProc = 1040,
  kWindowShadowDialogProc = 1041,
  kWindowModalDialogProc = 1042,
  kWindowMovableModalDialogProc = 1043,
  kWindowAlertProc = 1044,
  kWindowMovableAlertProc = 1045,
  kWindowMovableModalGrowProc = 1046,
  kWindowFloatProc = 1057,
  kWindowFloatGrowProc = 1059,
};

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

enum class WindowFrameKind { kTitled, kBordered, kPlain };

// Where a window lies among the others: each layer is above the one before.
enum class WindowLayer { kDocument = 0, kFloating = 1, kModal = 2, kOverlay = 3 };

struct WindowKind {
  WindowClass windowClass = kDocumentWindowClass;
  WindowAttributes attributes = kWindowNoAttributes;
};

namespace windowdef {

constexpr SInt16 kCellWidth = 8;
constexpr SInt16 kCellHeight = 16;

// The class and attributes of a window definition ID; `goAway` gives the
// close box to the kinds that can have one. An unknown ID is a plain
// document window.
WindowKind KindOfDefinitionID(SInt16 procID, bool goAway);
WindowFrameKind FrameOf(WindowClass windowClass);
WindowLayer LayerOf(WindowClass windowClass);
// Windows whose class can be the active window (not floating or overlay).
bool ClassTakesActivation(WindowClass windowClass);
bool IsMovable(WindowClass windowClass);

struct Outsets {
  SInt16 left, top, right, bottom;
};
Outsets OutsetsOf(WindowFrameKind frame);
// The structure around a content rectangle (any coordinates).
Rect StructureOf(WindowFrameKind frame, const Rect& content);

// The frame parts of a window, from its content rectangle; an empty
// rectangle for a part it does not have.
struct FrameParts {
  Rect titleBar{0, 0, 0, 0};
  Rect closeBox{0, 0, 0, 0};
  Rect zoomBox{0, 0, 0, 0};
  Rect growBox{0, 0, 0, 0};
};
FrameParts PartsOf(WindowFrameKind frame, WindowAttributes attributes, const Rect& content);

// The part at a point (same coordinates as `content`), or inNoWindow outside
// the structure. The zoom box answers inZoomIn in the standard state (a
// click zooms back in) and inZoomOut otherwise.
WindowPartCode HitTest(WindowFrameKind frame, WindowAttributes attributes, const Rect& content, Point pt,
                       bool inStandardState);

// Draws the frame into `port`, whose local coordinates have the structure's
// top-left corner at (0, 0). The current port is kept.
struct FrameLook {
  WindowFrameKind frame = WindowFrameKind::kTitled;
  WindowAttributes attributes = kWindowNoAttributes;
  Rect content{0, 0, 0, 0};  // relative to the structure's top-left corner
  std::u32string title;
  bool hilited = false;
};
void DrawFrame(GrafPtr port, const FrameLook& look);

// The grow box in the current port: `cell` in its local coordinates.
void DrawGrowBox(const Rect& cell, bool hilited);

}  // namespace windowdef
