/*
 * Keeps the linked stack of busy-cursor entries and the state they share. The constructor pushes
 * before any derived constructor body runs, and the destructor unlinks after the derived one has
 * finished, so ZBusyCursor finds itself in the stack in both.
 */
#include "foundation/ui/ZBusyCursorBase.h"

#include "platform/resources/ResourceManager.h"

ZBusyCursorBase* ZBusyCursorBase::sInnermost = nullptr;
CursHandle ZBusyCursorBase::sLiveCursor = nullptr;
bool ZBusyCursorBase::sSpinningAllowed = true;
UInt32 ZBusyCursorBase::sSpinStartTick = 0;
UInt32 ZBusyCursorBase::sLastFrameTick = 0;
bool ZBusyCursorBase::sLiveCursorShown = false;
UInt32 ZBusyCursorBase::sLiveCursorTick = 0;
Point ZBusyCursorBase::sLiveCursorMouse = {0, 0};
bool ZBusyCursorBase::sStationaryCheck = false;
BusyCursorContentHitProc ZBusyCursorBase::sContentHitProc = nullptr;

ZBusyCursorBase::ZBusyCursorBase() {
  if (sInnermost == nullptr) {
    // Asked before the push, while an empty stack still marks the first entry. Within this
    // constructor the call reaches the base GetCursor, not an override.
    sLiveCursor = GetCursor(kLiveCursorID);
    if (sLiveCursor) HLockHi(reinterpret_cast<Handle>(sLiveCursor));
  }
  fNext = sInnermost;
  sInnermost = this;
}

ZBusyCursorBase::~ZBusyCursorBase() {
  if (sInnermost == this) {
    sInnermost = fNext;
    // The entry now innermost may show its frame at the next Spin. Unlinking an outer entry leaves
    // the rhythm alone.
    sLastFrameTick = 0;
  } else {
    for (ZBusyCursorBase* e = sInnermost; e; e = e->fNext) {
      if (e->fNext == this) {
        e->fNext = fNext;
        break;
      }
    }
  }
  if (sInnermost == nullptr) {
    // The live cursor goes with the last entry, and so does the memory of
    // having shown it: the next busy cursor starts over with the arrow.
    sLiveCursorShown = false;
    sStationaryCheck = false;
    if (sLiveCursor) {
      Handle h = reinterpret_cast<Handle>(sLiveCursor);
      sLiveCursor = nullptr;
      HUnlock(h);
      ReleaseResource(h);
    }
  }
}

CursHandle ZBusyCursorBase::GetCursor(SInt16 cursorID) { return ::GetCursor(cursorID); }

void ZBusyCursorBase::SetCursor(const Cursor* cursor) { ::SetCursor(cursor); }
