/*
 * Keeps the shown cursor as either an address or a theme number; setting one clears the other.
 * Every set is counted and logged, even when the cursor stays the same. GetCursor records the IDs
 * that ShownCursorResourceID later finds by address.
 */
#include "platform/ui/canvas/Cursors.h"

#include <map>

#include "platform/resources/ResourceManager.h"
#include "platform/ui/canvas/DrawLog.h"

namespace {
const Cursor* gShown = nullptr;
UInt32 gChanges = 0;
SInt32 gTheme = -1;
constexpr ResType kCursorType = 0x43555253;  // 'CURS'

// The cursors GetCursor loaded, by the address SetCursor is given.
std::map<const Cursor*, SInt16>& Loaded() {
  static std::map<const Cursor*, SInt16> loaded;
  return loaded;
}

void LogCursor(SInt32 value, const char* call) {
  DrawLogEntry e{DrawLogKind::kCursor, call, ""};
  e.value = value;
  LogDraw(std::move(e));
}
}  // namespace

void SetCursor(const Cursor* crsr) {
  gShown = crsr;
  gTheme = -1;
  ++gChanges;
  // Looks the ID up through gShown, so it must follow the assignment; the arrow logs -100000.
  LogCursor(ShownCursorResourceID(), "SetCursor");
}

void InitCursor() { SetCursor(nullptr); }

CursHandle GetCursor(SInt16 cursorID) {
  Handle h = GetResource(kCursorType, cursorID);
  // Keyed by the dereferenced pointer, which SetCursor receives, not by the handle; a later load
  // at that address replaces the ID.
  if (h && *h) Loaded()[reinterpret_cast<const Cursor*>(*h)] = cursorID;
  return reinterpret_cast<CursHandle>(h);
}

const Cursor* ShownCursor() { return gShown; }
UInt32 CursorChangeCount() { return gChanges; }

SInt32 ShownCursorResourceID() {
  if (!gShown) return kNoCursorID;
  auto it = Loaded().find(gShown);
  return it == Loaded().end() ? kNoCursorID : it->second;
}

SInt32 ShownThemeCursor() { return gTheme; }

void SetShownThemeCursor(UInt32 themeCursor) {
  gShown = nullptr;
  gTheme = SInt32(themeCursor);
  ++gChanges;
  LogCursor(gTheme, "SetThemeCursor");
}
