/*
 * Puts a button ring at the back of its super view and draws it as a rounded frame. The
 * constructor settles the order among the siblings, and DrawSelf picks the look from the enabled
 * and active states. Each state hook asks for a redraw only when the other state holds, because
 * otherwise the ring was grey and stays grey.
 */
#include "ui/ZDefaultOutline.h"

#include <algorithm>
#include <vector>

#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LView.h"
#include "ui/Z3DUtilities.h"
#include "platform/ui/core/UDrawingState.h"

ZDefaultOutline::ZDefaultOutline(LPane* host, Boolean enable) : LDefaultOutline(host) {
  if (LView* super = GetSuperView()) {
    // The view keeps its subpanes back to front and only appends: take the
    // others out and put them back behind this one.
    std::vector<LPane*> others;
    // Gathered first, so that the subpane list is not changed while it is being walked.
    for (LPane* pane : super->GetSubPanes())
      if (pane != this) others.push_back(pane);
    for (LPane* pane : others) super->RemoveSubPane(pane);
    for (LPane* pane : others) super->AddSubPane(pane);
  }
  if (enable) Enable();
}

void ZDefaultOutline::DrawSelf() {
  Rect frame;
  if (!CalcLocalFrameRect(frame)) return;
  const SInt16 height = SInt16(frame.bottom - frame.top);
  // A 28-pixel-high frame gives (28 - 8) / 2 = 10, raised to 16; a 58-pixel one gives 25.
  const SInt16 diameter = std::max<SInt16>(SInt16((height - 8) / 2), 16);
  StColorPenState saved;
  PenNormal();
  if (IsEnabled() && IsActive()) {
    ApplyForeAndBackColors();
  } else if (Z3DUtilities::CurrentDeviceDepth() > 1) {
    const RGBColor grey{0x8888, 0x8888, 0x8888};
    RGBForeColor(&grey);
  } else {
    // One-bit devices have no grey to set, so a dither pattern takes its place.
    Pattern gray;
    PenPat(GetQDGlobalsGray(&gray));
  }
  PenSize(3, 3);
  FrameRoundRect(&frame, diameter, diameter);
}

void ZDefaultOutline::ActivateSelf() {
  if (IsEnabled()) Refresh();
}

void ZDefaultOutline::DeactivateSelf() {
  if (IsEnabled()) Refresh();
}

void ZDefaultOutline::EnableSelf() {
  if (IsActive()) Refresh();
}

void ZDefaultOutline::DisableSelf() {
  if (IsActive()) Refresh();
}
