// An entry of the process-wide busy-cursor stack. Entries live in scopes:
// constructing one pushes it, destroying it unlinks it (also when an outer
// entry goes before an inner one). The first entry loads the live cursor
// (cursor 22810, shown over the clickable parts of the active window), the
// last one releases it.
//
// All state is main-thread state without locks.
#pragma once

#include <memory>
#include <vector>

#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/WindowHitModel.h"

// Asked whether a point of the active window's content is live (a click
// there would be taken): answers whether it handled the point, and if so
// sets *live. The point is in the window's local coordinates.
typedef Boolean (*BusyCursorContentHitProc)(WindowRef window, Point localPoint, Boolean* live);

class ZBusyCursorBase {
 public:
  ZBusyCursorBase();
  // Entries are never destroyed through a base pointer.
  ~ZBusyCursorBase();
  ZBusyCursorBase(const ZBusyCursorBase&) = delete;
  ZBusyCursorBase& operator=(const ZBusyCursorBase&) = delete;

  virtual CursHandle GetCursor(SInt16 cursorID);
  virtual void SetCursor(const Cursor* cursor);

  static constexpr SInt16 kLiveCursorID = 22810;

 protected:
  friend class ZBusyCursor;  // works on every entry of the stack

  // The cursor of each frame, kept beside the 'acur' data (whose 4-byte
  // entries cannot hold a handle) and shared by the entries that share the
  // frames. A cursor that another animation (or the live cursor) already
  // uses is borrowed, not owned: it is disposed of by its owner only, and
  // passes to a borrower when its owner goes first.
  struct FrameCursor {
    CursHandle handle = nullptr;
    bool owned = false;
    bool detached = false;  // disposed of as a plain handle
  };
  typedef std::vector<FrameCursor> FrameCursors;

  ZBusyCursorBase* fNext = nullptr;  // the next outer entry
  Handle fFrames = nullptr;          // the 'acur' resource, null without animation
  UInt32 fFrameInterval = 0;
  bool fShared = false;              // the frames belong to another entry
  bool fFollowMouse = false;
  bool fDetached = false;            // frames and cursors detached from their file
  std::shared_ptr<FrameCursors> fFrameCursors;

  // Process-wide state.
  static ZBusyCursorBase* sInnermost;
  static CursHandle sLiveCursor;
  static bool sSpinningAllowed;
  static UInt32 sSpinStartTick;
  static UInt32 sLastFrameTick;
  static bool sLiveCursorShown;
  static UInt32 sLiveCursorTick;
  static Point sLiveCursorMouse;
  static bool sStationaryCheck;
  static BusyCursorContentHitProc sContentHitProc;
};
