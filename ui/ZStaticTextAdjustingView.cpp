#include "ui/ZStaticTextAdjustingView.h"

#include <algorithm>

#include "foundation/TextMeasuring.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/core/LControlImp.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UDrawingState.h"

ZStaticTextAdjustingView::ZStaticTextAdjustingView(LStream* stream) : LView(stream) {
  *stream >> fTextPaneID >> fUpperPaneID >> fLowerPaneID;
}

void ZStaticTextAdjustingView::FinishCreateSelf() {
  fUpperPane = fUpperPaneID != 0 ? FindPaneByID(fUpperPaneID) : nullptr;
  fLowerPane = fLowerPaneID != 0 ? FindPaneByID(fLowerPaneID) : nullptr;
  if (fUpperPane && fUpperPane != this)
    fTextPane = dynamic_cast<LStaticText*>(fUpperPane->FindPaneByID(fTextPaneID));
  if (!fTextPane && fLowerPane && fLowerPane != this) {
    fTextPane = dynamic_cast<LStaticText*>(fLowerPane->FindPaneByID(fTextPaneID));
    fInverted = fTextPane != nullptr;
  }
  Adjust(IsVisible());
}

SInt32 ZStaticTextAdjustingView::TextHeightChange() const {
  if (!fTextPane) return 0;
  StGrafPortSaver savePort;
  fTextPane->FocusDraw();
  if (LControlImp* imp = fTextPane->GetControlImp())
    if (imp->GetTextTraitsID() != 0)
      if (Handle h = GetResource(kTextTraitsType, imp->GetTextTraitsID())) {
        SInt16 just = 0;
        SetPortTextTraits(h, &just);
      }
  Str255 text;
  fTextPane->GetDescriptor(text);
  const SInt16 height = MeasureTextHeight(text + 1, text[0], fTextPane->GetFrameSize().width, true);
  return SInt32(height) - fTextPane->GetFrameSize().height;
}

void ZStaticTextAdjustingView::Adjust(Boolean refresh) {
  SInt32 change = TextHeightChange();
  if (fInverted) change = -change;
  if (change == 0) return;
  const SInt16 d = SInt16(std::clamp<SInt32>(change, -32767, 32767));
  if (fUpperPane && fUpperPane != this) fUpperPane->ResizeFrameBy(0, d, refresh);
  if (fLowerPane && fLowerPane != this) {
    fLowerPane->ResizeFrameBy(0, SInt16(-d), refresh);
    fLowerPane->MoveBy(0, d, refresh);
  }
}

StringPtr ZStaticTextAdjustingView::GetDescriptor(Str255 outDescriptor) const {
  if (fTextPane) return fTextPane->GetDescriptor(outDescriptor);
  outDescriptor[0] = 0;
  return outDescriptor;
}

void ZStaticTextAdjustingView::SetDescriptor(ConstStringPtr text) {
  if (!fTextPane || !text) return;
  fTextPane->SetDescriptor(text);
  Adjust(true);
}

void ZStaticTextAdjustingView::ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) {
  if (dWidth == 0 || !fTextPane) {
    LView::ResizeFrameBy(dWidth, dHeight, refresh);
    return;
  }
  if (refresh) Refresh();
  LView::ResizeFrameBy(dWidth, dHeight, false);
  Adjust(false);
  if (refresh) Refresh();
}
