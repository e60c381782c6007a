// A view that keeps two panes laid out around a static text whose height
// follows its text ('TxAV'): the text sits in the upper pane, which grows
// with it while the lower pane shrinks and moves down; with the text in
// the lower pane (inverted) the lower pane grows upward instead. Stream
// data: the view's, then the pane IDs of the text, the upper and the lower
// pane (4 bytes each).
#pragma once

#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LView.h"

class ZStaticTextAdjustingView : public LView {
 public:
  explicit ZStaticTextAdjustingView(LStream* stream);

  StringPtr GetDescriptor(Str255 outDescriptor) const override;
  // Sets the text pane's text and adjusts.
  void SetDescriptor(ConstStringPtr text) override;
  // A width change re-wraps the text: the panes adjust.
  void ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) override;

  // The panes are found by their IDs at each use, so that one a program
  // deletes is never touched again.
  LStaticText* GetTextPane() const;
  Boolean IsInverted() const { return fInverted; }

 protected:
  void FinishCreateSelf() override;

 private:
  // The upper or lower pane, inside this view (never the view itself).
  LPane* FindPart(PaneIDT id) const;
  SInt32 TextHeightChange(LStaticText* text) const;
  void Adjust(Boolean refresh);

  PaneIDT fTextPaneID = 0, fUpperPaneID = 0, fLowerPaneID = 0;
  Boolean fInverted = false;
};
