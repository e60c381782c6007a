// The class library's focus box; with theme drawing it is one pixel
// narrower and shorter than the base makes it and draws the theme's focus
// ring inside its frame inset by 3. No class ID; stream data: the pane's.
#pragma once

#include "platform/ui/core/LDecorations.h"

class ZFocusBox : public LFocusBox {
 public:
  explicit ZFocusBox(LStream* stream);
  void PlaceAround(LPane* host, Boolean refresh) override;
  void DrawSelf() override;
};
