#include "platform/ui/canvas/Cursors.h"

#include "platform/resources/ResourceManager.h"

namespace {
const Cursor* gShown = nullptr;
UInt32 gChanges = 0;
constexpr ResType kCursorType = 0x43555253;  // 'CURS'
}  // namespace

void SetCursor(const Cursor* crsr) {
  gShown = crsr;
  ++gChanges;
}

void InitCursor() { SetCursor(nullptr); }

CursHandle GetCursor(SInt16 cursorID) {
  Handle h = GetResource(kCursorType, cursorID);
  return reinterpret_cast<CursHandle>(h);
}

const Cursor* ShownCursor() { return gShown; }
UInt32 CursorChangeCount() { return gChanges; }
