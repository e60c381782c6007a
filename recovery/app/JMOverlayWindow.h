// The preview's overlay: a click-through window over the whole screen with
// a tiled, rotated, translucent three-line text saying that what the user
// sees is a preview, not the repaired disk. Redrawn every 60000 ticks while
// shown. In a terminal the compositor shows its glyphs dim where no window
// lies: it is behind the windows.
#pragma once

#include "platform/ui/canvas/Overlay.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/Windows.h"

class JMOverlayWindow : public LPeriodical {
 public:
  static constexpr UInt32 kRedrawTicks = 60000;
  static constexpr long kFirstClickThroughSystem = 0x1020;
  JMOverlayWindow();
  ~JMOverlayWindow() override;
  JMOverlayWindow(const JMOverlayWindow&) = delete;
  JMOverlayWindow& operator=(const JMOverlayWindow&) = delete;

  void Show();
  // Nothing before the window was ever drawn.
  void Hide();
  void SpendTime(const EventRecord& event) override;
  UInt32 TicksUntilDue() const override;
  void Draw();

  bool IsShown() const;
  WindowRef GetWindow() const { return fWindow; }

 private:
  WindowRef fWindow = nullptr;
  bool fCreated = false;
  CGContextRef fContext = nullptr;
};
