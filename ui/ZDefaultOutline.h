// The toolkit's default-button ring: a thick frame with round corners around
// a host pane, first among its super view's subpanes so that it is drawn
// behind its siblings, grey while not both enabled and active.
#pragma once

#include "platform/ui/core/LDecorations.h"

class ZDefaultOutline : public LDefaultOutline {
 public:
  ZDefaultOutline(LPane* host, Boolean enable);

  void DrawSelf() override;

 protected:
  void ActivateSelf() override;
  void DeactivateSelf() override;
  void EnableSelf() override;
  void DisableSelf() override;
};
