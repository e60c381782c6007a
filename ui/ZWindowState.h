// A window's saved placement as a preferences item: type 'Wrct', the window
// resource ID as its ID. A program's window class keeps its placements by
// overriding the window's hooks with these:
//
//   void SaveWindowState(ResIDT id, const UInt8* block, UInt32 size) override {
//     SaveWindowStateItem(MyPrefs(), id, block, size);
//   }
//   Boolean LoadWindowState(ResIDT id, UInt8* block, UInt32& ioSize) override {
//     return LoadWindowStateItem(MyPrefs(), id, block, ioSize);
//   }
#pragma once

#include "appframework/ZPreferences.h"
#include "ui/ZWindow.h"

// Writes the block (at most kMaxWindowStateSize bytes) as item 'Wrct' `windID`.
// paramErr for no block or an ID that is not positive (a preferences file
// gives negative IDs a fresh one, so they could never be read back).
OSErr SaveWindowStateItem(ZPreferences& prefs, ResIDT windID, const UInt8* block, UInt32 size);

// Reads item 'Wrct' `windID` into the block: `ioSize` in is the room, out the
// bytes read (the item's size when smaller). False when there is no item.
Boolean LoadWindowStateItem(ZPreferences& prefs, ResIDT windID, UInt8* outBlock, UInt32& ioSize);
