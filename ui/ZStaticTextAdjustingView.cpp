/*
 * Fits an upper and a lower pane around a static text by shifting the boundary between them.
 * Creation finds out which pane holds the text; later a new text or a new width leads to Adjust,
 * which measures through TextHeightChange. Adjust resizes the two outer panes, so the text's frame
 * must follow the pane around it for the next measurement to come out as no change.
 */
#include "ui/ZStaticTextAdjustingView.h"

#include <algorithm>

#include "foundation/ui/TextMeasuring.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/core/LControlImp.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UDrawingState.h"

ZStaticTextAdjustingView::ZStaticTextAdjustingView(LStream* stream) : LView(stream) {
  *stream >> fTextPaneID >> fUpperPaneID >> fLowerPaneID;
}

LPane* ZStaticTextAdjustingView::FindPart(PaneIDT id) const {
  if (id == 0) return nullptr;
  LPane* pane = const_cast<ZStaticTextAdjustingView*>(this)->FindPaneByID(id);
  // A part ID equal to this view's own would otherwise make Adjust resize the whole view.
  return pane == this ? nullptr : pane;
}

LStaticText* ZStaticTextAdjustingView::GetTextPane() const {
  LPane* part = FindPart(fInverted ? fLowerPaneID : fUpperPaneID);
  return part ? dynamic_cast<LStaticText*>(part->FindPaneByID(fTextPaneID)) : nullptr;
}

void ZStaticTextAdjustingView::FinishCreateSelf() {
  // The upper pane is tried first. The flag stays set only when the text is found in the lower
  // pane; with the text in neither, Adjust has nothing to do.
  fInverted = false;
  if (!GetTextPane()) {
    fInverted = true;
    if (!GetTextPane()) fInverted = false;
  }
  Adjust(IsVisible());
}

SInt32 ZStaticTextAdjustingView::TextHeightChange(LStaticText* text) const {
  // The measurement depends on the port's font, so the pane is focused and its traits applied
  // first; the saver puts the port back.
  StGrafPortSaver savePort;
  text->FocusDraw();
  if (LControlImp* imp = text->GetControlImp())
    if (imp->GetTextTraitsID() != 0)
      if (Handle h = GetResource(kTextTraitsType, imp->GetTextTraitsID())) {
        SInt16 just = 0;
        SetPortTextTraits(h, &just);
      }
  Str255 descriptor;
  text->GetDescriptor(descriptor);
  const SInt16 height = MeasureTextHeight(descriptor + 1, descriptor[0], text->GetFrameSize().width, true);
  return SInt32(height) - text->GetFrameSize().height;
}

void ZStaticTextAdjustingView::Adjust(Boolean refresh) {
  LStaticText* text = GetTextPane();
  if (!text) return;
  SInt32 change = TextHeightChange(text);
  // From here the change is the shift of the boundary. A text in the upper pane needing 12 more
  // gives 12: the upper pane grows, the lower shrinks and moves down. In the lower pane the same
  // need gives -12, so that pane starts 12 higher and grows by 12.
  if (fInverted) change = -change;
  if (change == 0) return;
  // Limited to 32767 either way, so that -d fits 16 bits too.
  const SInt16 d = SInt16(std::clamp<SInt32>(change, -32767, 32767));
  if (LPane* upper = FindPart(fUpperPaneID)) upper->ResizeFrameBy(0, d, refresh);
  if (LPane* lower = FindPart(fLowerPaneID)) {
    lower->ResizeFrameBy(0, SInt16(-d), refresh);
    lower->MoveBy(0, d, refresh);
  }
}

StringPtr ZStaticTextAdjustingView::GetDescriptor(Str255 outDescriptor) const {
  if (LStaticText* text = GetTextPane()) return text->GetDescriptor(outDescriptor);
  outDescriptor[0] = 0;
  return outDescriptor;
}

void ZStaticTextAdjustingView::SetDescriptor(ConstStringPtr text) {
  LStaticText* pane = GetTextPane();
  if (!pane || !text) return;
  pane->SetDescriptor(text);
  Adjust(true);
}

void ZStaticTextAdjustingView::ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) {
  if (dWidth == 0 || !GetTextPane()) {
    LView::ResizeFrameBy(dWidth, dHeight, refresh);
    return;
  }
  // The old and the new area are refreshed once each, and the steps between them stay silent.
  if (refresh) Refresh();
  LView::ResizeFrameBy(dWidth, dHeight, false);
  Adjust(false);
  if (refresh) Refresh();
}
