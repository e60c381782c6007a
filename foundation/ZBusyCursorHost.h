// The busy cursor as the libraries below the user interface see it: long
// disk work starts an animation for a scope, turns it in its loops and
// pauses it while it waits for a person. The user interface installs the
// cursor that shows (ZBusyCursor::InstallHost in foundation/ui, at a
// program's start-up); while none is installed nothing shows.
//
// Main thread only, as the cursor itself.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class ZBusyCursorHost {
 public:
  virtual ~ZBusyCursorHost();

  // Starts the animation of 'acur' `acurID` until the matching End; calls
  // nest, the innermost animation shows.
  virtual void Begin(SInt16 acurID, bool followMouse, UInt32 frameInterval) = 0;
  virtual void End() = 0;
  // Shows the next frame when one is due.
  virtual void Spin() = 0;
  // Shows the arrow until resumed.
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual bool IsSpinning() = 0;

  // The installed host, or one that shows nothing.
  static ZBusyCursorHost& Get();
  // Installs `host` (null: none) and answers the one it replaces.
  static ZBusyCursorHost* Install(ZBusyCursorHost* host);
};

// An animation of the installed host for as long as it lives; it ends on
// the host it began on.
class StBusyCursor {
 public:
  StBusyCursor(SInt16 acurID, bool followMouse, UInt32 frameInterval);
  ~StBusyCursor();
  StBusyCursor(const StBusyCursor&) = delete;
  StBusyCursor& operator=(const StBusyCursor&) = delete;

 private:
  ZBusyCursorHost& fHost;
};
