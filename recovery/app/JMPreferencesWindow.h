// The recovery preferences window (layout 137): "scan past a node's record
// count" (pane 1000) and "do not show the overlay" (pane 1001, the inverse of
// the stored byte). OK stores both and shows or hides the overlay window
// while a preview is shown; Cancel changes nothing.
#pragma once

#include "ui/ZDialogBox.h"

class LControl;

class JMPreferencesWindow : public ZDialogBox {
 public:
  static constexpr ClassIDT class_ID = FourCC("JMpf");
  static constexpr PaneIDT kScanPastPane = 1000;
  static constexpr PaneIDT kHideOverlayPane = 1001;
  explicit JMPreferencesWindow(LStream* stream);

  void FinishCreateSelf() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  LControl* fScanPast = nullptr;
  LControl* fHideOverlay = nullptr;
};
