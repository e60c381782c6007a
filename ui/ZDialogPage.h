// The page view of a paged dialog: the top view of one page's layout. The
// paged dialog tells it once it has placed and sized it, and asks it before
// switching away from it and before OK.
//
// Stream data ('DlPg'): the view's.
#pragma once

#include "platform/ui/core/LView.h"

class ZPagedDialog;

class ZDialogPage : public LView {
 public:
  ZDialogPage(const SPaneInfo& paneInfo, const SViewInfo& viewInfo);
  explicit ZDialogPage(LStream* stream);

  // Once, after the paged dialog placed and sized the page.
  virtual void PageInstalled(ZPagedDialog* dialog);
  // Whether the dialog may switch away from the page (or take OK).
  virtual Boolean CanLeavePage();
};
