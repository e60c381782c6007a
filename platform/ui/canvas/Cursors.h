// Cursors: which cursor is shown. Until the terminal front end draws one,
// the shown cursor is a model that tests read: the cursor last set (by its
// address) or the arrow, and how many times the cursor changed. The front
// end shows the busy cursor as a spinner: it reads the resource ID of the
// shown cursor (recorded when GetCursor loaded it) or the theme cursor.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

typedef UInt16 Bits16[16];

// A cursor as its 'CURS' resource holds it (68 bytes, big-endian); a cursor
// handle is the resource's handle.
struct Cursor {
  Bits16 data;
  Bits16 mask;
  Point hotSpot;
};
typedef Cursor* CursPtr;
typedef CursPtr* CursHandle;

void SetCursor(const Cursor* crsr);
// Shows the arrow.
void InitCursor();
// The 'CURS' resource of that ID (from the resource chain); null when missing.
CursHandle GetCursor(SInt16 cursorID);

// Model: the cursor shown (null for the arrow), and the number of changes so far.
const Cursor* ShownCursor();
UInt32 CursorChangeCount();
// The 'CURS' ID of the shown cursor; kNoCursorID for the arrow, a theme
// cursor or a cursor that did not come from GetCursor.
constexpr SInt32 kNoCursorID = -100000;
SInt32 ShownCursorResourceID();
// The theme cursor shown (SetThemeCursor), or -1 when the cursor was set otherwise.
SInt32 ShownThemeCursor();
void SetShownThemeCursor(UInt32 themeCursor);
