// A standard pop-up menu whose items the program inserts and removes while
// the value stays on a sensible item, and which can be quiet: then only the
// user's choices with the mouse broadcast the value message, not the
// values the program sets.
//
// Item texts are literal: metacharacters such as ';', '(', '^' or '!' are
// shown, not read as menu commands.
#pragma once

#include "platform/ui/core/LButtons.h"

class ZStdPopupMenu : public LStdPopupMenu {
 public:
  // The pop-up's stream data, then quiet (one byte).
  explicit ZStdPopupMenu(LStream* stream);
  ~ZStdPopupMenu() override;

  void SetQuiet(Boolean quiet);
  Boolean IsQuiet() const { return fQuiet; }

  // At the end.
  void AppendItem(ConstStr255Param text, Boolean select);
  // Before item `position` (limited to 1 .. count + 1). With select, the new
  // item becomes the value (and broadcasts unless quiet); without, it does
  // so quietly when it goes at or above the current item, and the value
  // stays put when it goes below.
  virtual void InsertItem(ConstStr255Param text, SInt16 position, Boolean select);
  // The value stays on its item, or moves to the one above when the current
  // item goes. A position that names no item does nothing.
  virtual void RemoveItem(SInt16 position);

  void ClickSelf(const SMouseDownEvent& mouseDown) override;

 private:
  Boolean fQuiet = false;
};
