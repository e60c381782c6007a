// The busy cursor: while it lives, ZBusyCursor::Spin (called from progress
// checks and long loops) shows the frames of an 'acur' resource one after
// another, no sooner than 60 ticks after the animation started and at most
// one frame per interval. Entries with the same 'acur' share its frames.
// Over a live part of the active window (a control, a frame part, or a
// content point the content-hit callback calls live) the live cursor shows
// instead; after 120 ticks of it, the animation comes back for as long as
// the mouse stays within 2 pixels.
#pragma once

#include "foundation/ui/ZBusyCursorBase.h"

class ZBusyCursor : public ZBusyCursorBase {
 public:
  ZBusyCursor(SInt16 acurID, bool followMouse, UInt32 frameInterval);
  ZBusyCursor(SInt16 acurID, bool followMouse, UInt32 frameInterval, bool spinningAllowed, bool detach);
  virtual ~ZBusyCursor();

  // Loads the frames' cursors into the side array (the frame counter is reset).
  virtual void LoadFrames(bool detach);

  static void Spin();
  // Stops the animation and shows the arrow, until resumed or a new busy cursor starts.
  static void PauseSpinning();
  static void ResumeSpinning();
  static bool IsSpinning();
  static BusyCursorContentHitProc SetContentHitCallback(BusyCursorContentHitProc callback);
  // Makes this cursor the one the libraries below the user interface turn
  // (foundation/ZBusyCursorHost.h): each Begin a new entry, End the latest.
  static void InstallHost();

  static constexpr UInt32 kStartDelay = 60;
  static constexpr UInt32 kLiveCursorHold = 120;
  static constexpr SInt16 kStationarySlop = 2;

 private:
  void Start(SInt16 acurID, bool followMouse, UInt32 frameInterval, bool spinningAllowed, bool detach);
  // The frame count of an 'acur' that its handle can really hold.
  static UInt16 FrameCount(Handle frames);
  // Whether another frame set of the stack, or the live cursor, uses the cursor.
  bool UsedElsewhere(CursHandle cursor) const;
  // Disposes of the cursors this entry owns, or hands them to a borrower.
  void ReleaseFrameCursors();
  static bool IsLivePart(Point mouse);
};
