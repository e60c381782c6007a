// The List Manager: a grid of cells (row, column) of bytes with a selection,
// shown through a list definition in a rectangle of a port, scrolled by
// whole cells. Cells are drawn by the definition: the standard text one
// (ListDefinitionText.cpp) or the caller's own procedure.
//
// Cell data live in blocks of rows (ListsCellStore.h), so inserting,
// deleting, finding a row and drawing what is visible cost what is visible
// and little more, not the list's length; only column edits visit every row.
//
// Bounds are 16-bit as in the record: a list holds at most 32,767 rows and
// 32,767 columns. Pixel positions of cells far from the visible ones are
// pinned to the 16-bit range.
//
// Scroll bars: the record keeps whether the list has each bar, its rectangle
// (outside the view, laid out when the view moves or changes size; a caller
// may shorten one for a grow box) and its value and range, exact at every
// change. The Control Manager attaches the real controls
// through ListScrollBarHost below; without a host, clicks on a bar do nothing.
#pragma once

#include "platform/events/Events.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/canvas/Ports.h"

struct ListRec;
typedef ListRec* ListPtr;
typedef ListPtr* ListHandle;
typedef Point Cell;
typedef Rect ListBounds;
typedef char DataArray[32001];
typedef char* DataPtr;
typedef UInt32 OptionBits;

struct OpaqueControlRef;
typedef OpaqueControlRef* ControlRef;

// List definition messages.
enum : SInt16 {
  lInitMsg = 0,
  lDrawMsg = 1,
  lHiliteMsg = 2,
  lCloseMsg = 3,
};

// Selection flags (selFlags).
enum : SInt8 {
  lOnlyOne = -128,  // 0x80: one selected cell at most
  lExtendDrag = 0x40,  // a plain drag extends the selection as Shift does
  lNoDisjoint = 0x20,  // Command-click acts as a plain click
  lNoExtend = 0x10,  // Shift-click toggles the one cell, as Command does
  lNoRect = 0x08,  // an extending drag adds the cells it passes, not a rectangle
  lUseSense = 0x04,  // Shift takes the new state of the clicked cell instead of always selecting
  lNoNilHilite = 0x02,  // clicks never select an empty cell
};

// List flags (listFlags).
enum : SInt8 {
  lDrawingModeOff = 0x08,
  lDoVAutoscroll = 0x02,
  lDoHAutoscroll = 0x01,
};

typedef void (*ListDefProcPtr)(SInt16 lMessage, Boolean lSelect, Rect* lRect, Cell lCell, SInt16 lDataOffset,
                               SInt16 lDataLen, ListHandle lHandle);
typedef ListDefProcPtr ListDefUPP;
typedef Boolean (*ListClickLoopProcPtr)();
typedef ListClickLoopProcPtr ListClickLoopUPP;
inline ListDefUPP NewListDefUPP(ListDefProcPtr p) { return p; }
inline void DisposeListDefUPP(ListDefUPP) {}
inline ListClickLoopUPP NewListClickLoopUPP(ListClickLoopProcPtr p) { return p; }
inline void DisposeListClickLoopUPP(ListClickLoopUPP) {}

typedef UInt32 ListDefType;
enum : ListDefType {
  kListDefUserProcType = 0,
  kListDefStandardTextType = 1,
};
struct ListDefSpec {
  ListDefType defType;
  union {
    ListDefUPP userProc;
  } u;
};

// One scroll bar as the list lays it out: present or not, its rectangle in
// the port, its range and value (the first visible row or column, counted
// from the data bounds' start), and the control once one is attached.
struct ListScrollBar {
  bool present = false;
  Rect bounds{0, 0, 0, 0};
  SInt16 value = 0;
  SInt16 minimum = 0;
  SInt16 maximum = 0;
  bool active = false;
  ControlRef control = nullptr;
};

namespace lists {
class CellStore;
}

struct ListRec {
  Rect rView;               // the cells' area in the port's local coordinates
  GrafPtr port;
  Point indent;             // where the text definition draws in a cell
  Point cellSize;
  ListBounds visible;       // cells in view: top-left first, bottom-right one past (not cut to the data)
  ListScrollBar vScrollBar;
  ListScrollBar hScrollBar;
  SInt8 selFlags;
  Boolean lActive;
  SInt8 listFlags;
  Boolean hasGrow;
  UInt32 clikTime;          // tick of the last click's release
  Point clikLoc;
  Point mouseLoc;
  ListClickLoopUPP lClickLoop;
  Cell lastClick;           // (-1, -1) before any click on a cell
  SInt32 refCon;
  ListDefSpec listDef;
  Handle userHandle;
  ListBounds dataBounds;    // always (0, 0, rows, columns)
  lists::CellStore* cells;  // the cell data and their selection
};

// Creates a list over `port` (a window's or any canvas port). A zero cell
// height takes the port font's line height, a zero width the view's width
// over the columns (the view's width with none). Answers paramErr for a
// missing definition, procedure or result, or an unknown definition type.
OSStatus CreateCustomList(const Rect* rView, const ListBounds* dataBounds, Point cellSize, const ListDefSpec* theSpec,
                          GrafPtr port, Boolean drawIt, Boolean hasGrow, Boolean scrollHoriz, Boolean scrollVert,
                          ListHandle* outList);
void LDispose(ListHandle lHandle);

// Rows and columns. LAddRow / LAddColumn insert `count` empty, unselected
// rows before rowNum (at the end when rowNum lies past it) and answer the
// first new row; a count of 0 or less, or one that would pass 32,767, adds
// nothing and answers -1. LDelRow / LDelColumn with count 0 delete all.
SInt16 LAddRow(SInt16 count, SInt16 rowNum, ListHandle lHandle);
void LDelRow(SInt16 count, SInt16 rowNum, ListHandle lHandle);
SInt16 LAddColumn(SInt16 count, SInt16 colNum, ListHandle lHandle);
void LDelColumn(SInt16 count, SInt16 colNum, ListHandle lHandle);

// Cell data. Cells outside the data bounds and negative lengths change
// nothing. LGetCell copies at most *dataLen bytes and sets *dataLen to the
// number copied (0 outside the data bounds).
void LSetCell(const void* dataPtr, SInt16 dataLen, Cell theCell, ListHandle lHandle);
void LAddToCell(const void* dataPtr, SInt16 dataLen, Cell theCell, ListHandle lHandle);
void LClrCell(Cell theCell, ListHandle lHandle);
void LGetCell(void* dataPtr, SInt16* dataLen, Cell theCell, ListHandle lHandle);
// Each cell keeps its bytes in its own block, so the offset is 0 and the
// length the cell's; both are -1 outside the data bounds. The bytes
// themselves: LGetCell, or LGetCellDataPointer.
void LGetCellDataLocation(SInt16* offset, SInt16* len, Cell theCell, ListHandle lHandle);
// The cell's bytes, valid until the list next changes; null outside.
const UInt8* LGetCellDataPointer(Cell theCell, ListHandle lHandle, SInt16* len);

// Selection. LGetSelect with next false answers whether the cell is
// selected; with next true it finds the first selected cell at or after
// *theCell (row by row) and moves *theCell there, answering false and
// leaving it when there is none.
void LSetSelect(Boolean setIt, Cell theCell, ListHandle lHandle);
Boolean LGetSelect(Boolean next, Cell* theCell, ListHandle lHandle);
// Moves to the next cell across (hNext) or down (vNext), row by row when
// both; false past the end.
Boolean LNextCell(Boolean hNext, Boolean vNext, Cell* theCell, ListHandle lHandle);

// A mouse-down at a local point with the event's modifiers: selects as the
// selection flags say, tracks the mouse while the button stays down
// (scrolling when it leaves the view and the list autoscrolls) and answers
// true for a double click: a second click on the same cell as the last
// within the double-click time. A point outside the view and the scroll
// bars does nothing.
Boolean LClick(Point pt, UInt16 modifiers, ListHandle lHandle);
// The cell of the last click, or the last the drag after it reached; the
// point's cell (outside the data) when it hit none.
Cell LLastClick(ListHandle lHandle);

// Scrolling, pinned so the first visible cell lies between the data's start
// and the place where the last row (column) is fully in view.
void LScroll(SInt16 dCols, SInt16 dRows, ListHandle lHandle);
// Scrolls the first selected cell to the top-left when it is not in view.
void LAutoScroll(ListHandle lHandle);

// Geometry. LSize keeps the view's top-left (negative sizes are 0) and lays
// the scroll bars out again; cell sizes of 0 or less take the defaults of
// CreateCustomList.
void LSize(SInt16 listWidth, SInt16 listHeight, ListHandle lHandle);
void LCellSize(Point cSize, ListHandle lHandle);
// The cell's rectangle in the port (it may lie outside the view); empty
// (0, 0, 0, 0) outside the data bounds.
void LRect(Rect* cellRect, Cell theCell, ListHandle lHandle);

// Drawing. LUpdate draws the visible cells that meet the region (local
// coordinates; null: all). LSetDrawingMode(true) draws nothing by itself.
void LUpdate(RgnHandle theRgn, ListHandle lHandle);
void LDraw(Cell theCell, ListHandle lHandle);
void LActivate(Boolean act, ListHandle lHandle);
void LSetDrawingMode(Boolean drawIt, ListHandle lHandle);

// Accessors.
GrafPtr GetListPort(ListHandle list);
ControlRef GetListVerticalScrollBar(ListHandle list);
ControlRef GetListHorizontalScrollBar(ListHandle list);
Boolean GetListActive(ListHandle list);
UInt32 GetListClickTime(ListHandle list);
SInt32 GetListRefCon(ListHandle list);
void SetListRefCon(ListHandle list, SInt32 refCon);
ListClickLoopUPP GetListClickLoop(ListHandle list);
void SetListClickLoop(ListHandle list, ListClickLoopUPP clickLoop);
Handle GetListUserHandle(ListHandle list);
void SetListUserHandle(ListHandle list, Handle userHandle);
OptionBits GetListFlags(ListHandle list);
void SetListFlags(ListHandle list, OptionBits listFlags);
OptionBits GetListSelectionFlags(ListHandle list);
void SetListSelectionFlags(ListHandle list, OptionBits selectionFlags);
Rect* GetListViewBounds(ListHandle list, Rect* view);
// Moves or sizes the view; the scroll bars follow it.
void SetListViewBounds(ListHandle list, const Rect* view);
Point* GetListCellIndent(ListHandle list, Point* indent);
void SetListCellIndent(ListHandle list, Point* indent);
Point* GetListCellSize(ListHandle list, Point* size);
ListBounds* GetListVisibleCells(ListHandle list, ListBounds* visible);
ListBounds* GetListDataBounds(ListHandle list, ListBounds* bounds);
Point* GetListClickLocation(ListHandle list, Point* click);
Point* GetListMouseLocation(ListHandle list, Point* mouse);
void SetListPort(ListHandle list, GrafPtr port);
void SetListLastClick(ListHandle list, Cell* lastClick);

// Where the Control Manager attaches the scroll bars. `Sync` is called
// after every change of a bar's presence, rectangle, range, value or
// activity (the host creates the control on first use, and also when the
// list goes away with `dispose` true); `Click` is offered clicks on a bar's
// rectangle and answers whether it took them (scrolling with LScroll).
class ListScrollBarHost {
 public:
  virtual ~ListScrollBarHost() = default;
  virtual void Sync(ListHandle list, bool vertical, bool dispose) = 0;
  virtual bool Click(ListHandle list, bool vertical, Point pt, UInt16 modifiers) = 0;
};
void SetListScrollBarHost(ListScrollBarHost* host);
ListScrollBarHost* GetListScrollBarHost();

// The keyboard of a list of one column, for programs that give it keys:
// Up and Down move the selection (with nothing selected, to the first
// row; Shift extends it where the list takes more than one; Command goes
// to an end), Home, End, Page Up and Page Down scroll without selecting,
// and typed letters select the first row that begins with them (letters
// typed within a second make one prefix). The selection is scrolled into
// view. False for a key that is none of these.
Boolean LHandleKey(const EventRecord* event, ListHandle list);
// A step of the mouse wheel (positive: up) at a global point: three rows,
// when the point is over the list or its scroll bar.
Boolean LHandleWheel(Point global, SInt32 delta, ListHandle list);
// Forgets what was typed into the list (it is disposed of).
void LForgetTyping(ListHandle list);

// The standard text definition: Mac Roman text at the indent, selected
// cells inverted in the highlight colour.
void ListDefinitionText(SInt16 lMessage, Boolean lSelect, Rect* lRect, Cell lCell, SInt16 lDataOffset,
                        SInt16 lDataLen, ListHandle lHandle);
