/*
 * Writes and reads window placement blocks as preferences items, turning away null blocks and
 * non-positive IDs before the preferences are touched.
 */
#include "ui/ZWindowState.h"

#include <algorithm>

OSErr SaveWindowStateItem(ZPreferences& prefs, ResIDT windID, const UInt8* block, UInt32 size) {
  if (!block || windID <= 0) return paramErr;
  return prefs.WriteData(kWindowStatePrefType, windID, block, Size(std::min(size, kMaxWindowStateSize)));
}

Boolean LoadWindowStateItem(ZPreferences& prefs, ResIDT windID, UInt8* outBlock, UInt32& ioSize) {
  if (!outBlock || windID <= 0) return false;
  Size full = 0;
  if (!prefs.ReadData(kWindowStatePrefType, windID, outBlock, Size(ioSize), &full)) return false;
  // With room for 40 bytes, a `full` of 100 is reported as 40.
  ioSize = UInt32(std::clamp<Size>(full, 0, Size(ioSize)));
  return true;
}
