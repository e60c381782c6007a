// The panel of an expandable window: a view that the window shows or hides
// as a whole, with up to two separator lines along its top and bottom edges.
#pragma once

#include "platform/ui/core/LView.h"

constexpr ClassIDT kZExpandPanelClassID = FourCC("ZExP");
constexpr PaneIDT kExpandPanelTopLineID = PaneIDT(0x5A5850A0);
constexpr PaneIDT kExpandPanelBottomLineID = PaneIDT(0x5A5850A7);

struct SExpandPanelLines {
  Boolean top = false;
  SInt16 topLeftInset = 0;
  SInt16 topRightInset = 0;
  Boolean bottom = false;
  SInt16 bottomLeftInset = 0;
  SInt16 bottomRightInset = 0;
};

class ZExpandPanel : public LView {
 public:
  explicit ZExpandPanel(LStream* stream);
  ZExpandPanel(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, const SExpandPanelLines& lines);
  // A panel like `source` (its pane and view data), with its lines made anew.
  ZExpandPanel(const ZExpandPanel& source, LView* superView);

  virtual void OnExpand() {}
  virtual void OnCollapse() {}

  void AddSeparatorLine(Boolean bottom, SInt16 leftInset, SInt16 rightInset);

 private:
  void AddLines(const SExpandPanelLines& lines);
};
