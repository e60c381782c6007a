// A swatch of one colour; a click opens the colour picker, placed by the
// system, and a confirmed choice becomes the pane's colour. Stream data after
// the pane's: red, green, blue (2 bytes each).
#pragma once

#include "platform/ui/canvas/QuickDrawTypes.h"
#include "platform/ui/core/LPane.h"

class ZPickColorPane : public LPane {
 public:
  ZPickColorPane();
  ZPickColorPane(const SPaneInfo& info, const RGBColor& color);
  explicit ZPickColorPane(LStream* stream);

  void GetColor(RGBColor& outColor) const { outColor = fColor; }
  // Nothing when the colour is the same; else stored and refreshed.
  virtual void SetColor(const RGBColor& color);
  virtual void DrawColorFrame();

  void DrawSelf() override;
  void ClickSelf(const SMouseDownEvent& mouseDown) override;

 protected:
  void EnableSelf() override;
  void DisableSelf() override;

 private:
  RGBColor fColor{0, 0, 0};
};
