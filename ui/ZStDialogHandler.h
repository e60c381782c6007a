// The suite's modal dialog loop: the class library's stack-based handler,
// except that the dialog goes through its own close path when the handler
// ends (so a ZWindow stores its placement before it is deleted), and that
// the cursor stays as it is while a busy cursor spins.
#pragma once

#include "platform/ui/core/StDialogHandler.h"

class ZStDialogHandler : public StDialogHandler {
 public:
  // Makes the dialog from the layout under `super`.
  ZStDialogHandler(ResIDT layoutID, LCommander* super);
  ZStDialogHandler(const UInt8* layout, size_t size, LCommander* super);
  // Closes the dialog through its DoClose.
  ~ZStDialogHandler() override;

  void AdjustCursor(const EventRecord& event) override;

  // Shows the dialog and draws it at once, flushed to the screen.
  void ShowDialogNow();
};
