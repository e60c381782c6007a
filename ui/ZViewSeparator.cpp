/*
 * Draws a draggable bar between two panes and shares out the superview's width or height between
 * them. While the separator is enabled, changes from code, from a drag and from a resized
 * superview all end in SetSplitPosition, which moves the bar and resizes both panes together. The
 * panes' bindings along the moving axis are cleared for that time, so that their own adapting does
 * not compete with AdaptToSuperFrameSize; Disable sets bindings again and leaves resizing to the
 * base class. SetSplit and a drag broadcast the new position, a resize does not.
 */
#include "ui/ZViewSeparator.h"

#include <algorithm>

#include "platform/events/Events.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/ui/Mouse.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/URegistrar.h"

namespace {

// Along-axis accessors: a vertical separator moves along h (left/right),
// a horizontal one along v (top/bottom).
SInt16& Near(Rect& r, bool vertical) { return vertical ? r.left : r.top; }
SInt16& Far(Rect& r, bool vertical) { return vertical ? r.right : r.bottom; }
SInt16& AcrossNear(Rect& r, bool vertical) { return vertical ? r.top : r.left; }
SInt16& AcrossFar(Rect& r, bool vertical) { return vertical ? r.bottom : r.right; }
SInt16 Along(Point p, bool vertical) { return vertical ? p.h : p.v; }
SInt16 Across(Point p, bool vertical) { return vertical ? p.v : p.h; }

// Keeps the low 16 bits and does not saturate (70000 becomes 4464), so sums and products are
// worked out in 32 bits first.
SInt16 Trunc16(SInt32 v) { return SInt16(v); }

// An ID of 0 means no pane. The separator itself and the superview are refused as matches, since a
// split would then resize the bar or its own container.
LPane* FindSeparatedPane(LView* super, PaneIDT id, LPane* self) {
  if (!super || id == 0) return nullptr;
  LPane* found = super->FindPaneByID(id);
  return found == self || found == super ? nullptr : found;
}

// The version is binary-coded decimal, so 0x0110 is 1.1. A failed Gestalt call counts as too old.
Boolean AppearanceAtLeast11() {
  long version = 0;
  return Gestalt(gestaltAppearanceVersion, &version) == noErr && version >= 0x0110;
}

}  // namespace

ZViewSeparator::ZViewSeparator(LStream* stream, Boolean vertical) : LPane(stream), fVertical(vertical) {
  PaneIDT firstID = 0, secondID = 0;
  *stream >> firstID >> secondID >> fCursorID >> fDragCursorID >> fFirstMinimum >> fFirstPercent >>
      fSecondMinimum >> fSecondPercent >> fStyle >> fResizeMode >> fFullLengthBand >> fMessage;
  // The IDs are looked up once, here, so both panes must already be in the superview; one not
  // found stays null until SetFirstView or SetSecondView supplies it.
  fFirstView = FindSeparatedPane(GetSuperView(), firstID, this);
  fSecondView = FindSeparatedPane(GetSuperView(), secondID, this);
  SetUp();
}

ZViewSeparator::ZViewSeparator(const SPaneInfo& info, Boolean vertical, LPane* first, LPane* second)
    : LPane(info), fFirstView(first), fSecondView(second), fVertical(vertical) {
  SetUp();
}

ZViewSeparator::~ZViewSeparator() = default;

// Binds the bar to the far edge only. This matters while it is disabled and the base class adapts
// it; when enabled, the base class is given a change of 0 along this axis.
void ZViewSeparator::SetUp() {
  SBooleanRect b = GetFrameBinding();
  if (fVertical) {
    b.left = false;
    b.right = true;
  } else {
    b.top = false;
    b.bottom = true;
  }
  SetFrameBinding(b);
  SetViewBindings(fFirstView);
  SetViewBindings(fSecondView);
}

// Positions -----------------------------------------------------------------

SInt16 ZViewSeparator::GetSplitPosition() const {
  // The split is the centre of the bar, not its edge: a bar 6 wide at 97 is split at 100. Halving
  // rounds down, and TrackSeparator uses the same half to convert back.
  const SPoint32 at = GetPositionInSuperImage();
  const SDimension16 size = GetFrameSize();
  return fVertical ? Trunc16(at.h + size.width / 2) : Trunc16(at.v + size.height / 2);
}

SInt16 ZViewSeparator::GetSplitExtent() const {
  const LView* super = GetSuperView();
  if (!super) return 0;
  return fVertical ? super->GetFrameSize().width : super->GetFrameSize().height;
}

// Applies no minimums; callers that need them clamp first. Moving from 100 to 120 widens the first
// pane by 20, then narrows the second by 20 and shifts it by 20, so the second pane's far edge
// stays where it was.
void ZViewSeparator::SetSplitPosition(SInt16 position, Boolean refresh) {
  const SInt16 d = Trunc16(SInt32(position) - GetSplitPosition());
  if (d == 0) return;
  const SInt32 dh = fVertical ? d : 0, dv = fVertical ? 0 : d;
  MoveBy(dh, dv, refresh);
  if (fFirstView) fFirstView->ResizeFrameBy(SInt16(dh), SInt16(dv), refresh);
  if (fSecondView) {
    fSecondView->ResizeFrameBy(SInt16(-dh), SInt16(-dv), refresh);
    fSecondView->MoveBy(dh, dv, refresh);
  }
}

// Clears only the bindings along the moving axis; those across it are kept, so the pane can still
// follow the superview in that direction.
void ZViewSeparator::SetViewBindings(LPane* pane) {
  if (!pane) return;
  SBooleanRect b = pane->GetFrameBinding();
  if (fVertical)
    b.left = b.right = false;
  else
    b.top = b.bottom = false;
  pane->SetFrameBinding(b);
}

// Zero or a negative setting means no minimum. A percentage is taken of the extent and rounded
// down: 25 percent of 610 gives 152.
SInt16 ZViewSeparator::FirstMinimumPixels(SInt32 extent) const {
  if (fFirstMinimum <= 0) return 0;
  return fFirstPercent ? Trunc16(extent * fFirstMinimum / 100) : fFirstMinimum;
}

SInt16 ZViewSeparator::SecondMinimumPixels(SInt32 extent) const {
  if (fSecondMinimum <= 0) return 0;
  return fSecondPercent ? Trunc16(extent * fSecondMinimum / 100) : fSecondMinimum;
}

// Broadcasts even when clamping leaves the split where it was.
void ZViewSeparator::SetSplit(SInt16 position, Boolean refresh) {
  SetSplitClamped(position, refresh);
  BroadcastSplit();
}

// The upper limit is applied last, so the second pane's minimum wins when both do not fit: with an
// extent of 100 and minimums of 70 and 60, the split goes to 40.
void ZViewSeparator::SetSplitClamped(SInt16 position, Boolean refresh) {
  const SInt32 extent = GetSplitExtent();
  const SInt32 lower = FirstMinimumPixels(extent);
  const SInt32 upper = extent - SecondMinimumPixels(extent);
  SInt32 p = position;
  if (p < lower) p = lower;
  if (p > upper) p = upper;
  if (p == GetSplitPosition()) return;
  SetSplitPosition(Trunc16(p), refresh);
}

void ZViewSeparator::BroadcastSplit() {
  if (fMessage == 0) return;
  // Listeners get a pointer to this local, so they must copy the number before they return.
  SInt32 position = GetSplitPosition();
  BroadcastMessage(fMessage, &position);
}

// Moves the split only if it now lies below the new minimum, and without a broadcast: 30 percent
// of 500 is 150, so a split at 100 moves to 150 and one at 200 stays.
void ZViewSeparator::SetFirstMinimum(SInt16 minimum, Boolean percent, Boolean refresh) {
  fFirstMinimum = minimum;
  fFirstPercent = percent;
  const SInt32 extent = GetSplitExtent();
  const SInt32 m = percent ? extent * minimum / 100 : minimum;
  if (GetSplitPosition() < m) SetSplitPosition(Trunc16(m), refresh);
}

// Measured back from the far edge: with an extent of 500 and a minimum of 100, a split at 450
// moves to 400.
void ZViewSeparator::SetSecondMinimum(SInt16 minimum, Boolean percent, Boolean refresh) {
  fSecondMinimum = minimum;
  fSecondPercent = percent;
  const SInt32 extent = GetSplitExtent();
  const SInt32 m = percent ? minimum * extent / 100 : minimum;
  if (extent - m < GetSplitPosition()) SetSplitPosition(Trunc16(extent - m), refresh);
}

void ZViewSeparator::SetStyle(UInt8 style) {
  if (style == fStyle) return;
  fStyle = style;
  Refresh();
}

// Takes over the pane's bindings but does not move or resize it; null leaves this side empty.
void ZViewSeparator::SetFirstView(LPane* pane) {
  if (pane == fFirstView) return;
  SetViewBindings(pane);
  fFirstView = pane;
}

void ZViewSeparator::SetSecondView(LPane* pane) {
  if (pane == fSecondView) return;
  SetViewBindings(pane);
  fSecondView = pane;
}

// States ---------------------------------------------------------------------

void ZViewSeparator::Enable() {
  // The state is tested before the base call changes it, so enabling twice does not touch the
  // bindings again.
  if (!IsEnabled()) {
    SetViewBindings(fFirstView);
    SetViewBindings(fSecondView);
  }
  LPane::Enable();
}

// With these bindings the first pane stretches and the bar and second pane follow the far edge, so
// the superview can still be resized while the separator takes no part.
void ZViewSeparator::Disable() {
  if (IsEnabled()) {
    if (fFirstView) {
      SBooleanRect b = fFirstView->GetFrameBinding();
      (fVertical ? b.left : b.top) = true;
      (fVertical ? b.right : b.bottom) = true;
      fFirstView->SetFrameBinding(b);
    }
    if (fSecondView) {
      SBooleanRect b = fSecondView->GetFrameBinding();
      (fVertical ? b.right : b.bottom) = true;
      fSecondView->SetFrameBinding(b);
    }
  }
  LPane::Disable();
}

// DrawSelf dims the bar unless it is both active and enabled, so a change of one state shows only
// when the other holds; these four methods redraw just then.
void ZViewSeparator::ActivateSelf() {
  if (IsEnabled()) Refresh();
}
void ZViewSeparator::DeactivateSelf() {
  if (IsEnabled()) Refresh();
}
void ZViewSeparator::EnableSelf() {
  if (IsActive()) Refresh();
}
void ZViewSeparator::DisableSelf() {
  if (IsActive()) Refresh();
}

void ZViewSeparator::AdaptToSuperFrameSize(SInt32 dWidth, SInt32 dHeight, Boolean refresh) {
  if (!IsEnabled()) {
    LPane::AdaptToSuperFrameSize(dWidth, dHeight, refresh);
    return;
  }
  const SInt32 along = fVertical ? dWidth : dHeight, across = fVertical ? dHeight : dWidth;
  // The change across the bar is ordinary pane resizing. The one along it is passed as 0, or the
  // far-edge binding would move the bar before the split is worked out.
  if (across != 0) LPane::AdaptToSuperFrameSize(fVertical ? 0 : dWidth, fVertical ? dHeight : 0, refresh);
  if (along == 0) return;
  // Products such as 100 x 600 do not fit 16 bits: compute in 32 and keep
  // only the result short.
  const SInt32 p = GetSplitPosition();
  const SInt32 d = Trunc16(along);
  switch (fResizeMode) {
    case kSeparatorResizeProportional: {
      // The superview already has its new size, so g - d is the old extent. Growing from 400 to
      // 600 takes a split at 100 to 100 * 600 / 400 = 150; an old extent of 0 has no ratio and is
      // skipped.
      const SInt32 g = GetSplitExtent();
      if (g - d != 0) SetSplitClamped(Trunc16(p * g / (g - d)), refresh);
      break;
    }
    case kSeparatorResizeKeepFirst:
      // Growth leaves the split alone; shrinking moves it only if the limits demand it. With 400
      // left and a second minimum of 150, a split at 300 goes back to 250.
      if (d < 0) SetSplitClamped(Trunc16(p), refresh);
      break;
    case kSeparatorResizeKeepSecond:
      SetSplitClamped(Trunc16(p + d), refresh);
      break;
    default:
      break;
  }
  // SetSplitPosition holds the second pane's far edge still, so the superview's change is added
  // here. In the 400 to 600 case a second pane of 300 first loses 50, then gains 200, and its 450
  // fills the space after 150.
  if (fSecondView) fSecondView->ResizeFrameBy(fVertical ? SInt16(d) : 0, fVertical ? 0 : SInt16(d), refresh);
}

// Mouse ---------------------------------------------------------------------

void ZViewSeparator::AdjustMouseSelf(Point, const EventRecord&, RgnHandle) {
  if (IsEnabled()) {
    if (CursHandle cursor = GetCursor(fCursorID)) {
      SetCursor(*cursor);
      return;
    }
  }
  // Disabled, or with no such cursor resource, the bar shows the arrow.
  InitCursor();
}

void ZViewSeparator::ClickSelf(const SMouseDownEvent& mouseDown) {
  LView* super = GetSuperView();
  if (!super) return;
  if (fDragCursorID != fCursorID)
    if (CursHandle cursor = GetCursor(fDragCursorID)) SetCursor(*cursor);
  super->FocusDraw();
  PenState saved;
  GetPenState(&saved);
  PenNormal();
  // In this mode painting the same band twice restores the pixels, which is how TrackSeparator
  // erases it.
  PenMode(patXor);
  // In the superview's image coordinates, which FocusDraw made current.
  Rect separatorRect, limitRect;
  CalcLocalFrameRect(separatorRect);
  super->CalcPortFrameRect(limitRect);
  Point topLeft{limitRect.top, limitRect.left}, botRight{limitRect.bottom, limitRect.right};
  super->PortToLocalPoint(topLeft);
  super->PortToLocalPoint(botRight);
  limitRect = Rect{topLeft.v, topLeft.h, botRight.v, botRight.h};
  // True only if the sound really started, so that EndThemeDragSound is called just for a sound
  // that is playing.
  const Boolean sound = AppearanceAtLeast11() && BeginThemeDragSound(FourCC("sbgh")) == noErr;
  TrackSeparator(mouseDown.whereLocal, separatorRect, limitRect, sound);
  SetPenState(&saved);
}

void ZViewSeparator::TrackSeparator(Point mouseDown, const Rect& separatorRect, const Rect& limitRect,
                                    Boolean soundStarted) {
  const bool v = fVertical;
  Rect band = separatorRect;
  Rect limit = limitRect;
  // Only the drawn band is stretched; its size along the axis, and so the split, is unaffected.
  if (fFullLengthBand) {
    AcrossNear(band, v) = AcrossNear(limit, v);
    AcrossFar(band, v) = AcrossFar(limit, v);
  }
  const SInt32 size = SInt32(Far(band, v)) - Near(band, v);
  const SInt32 span = SInt32(Far(limit, v)) - Near(limit, v);
  const SInt32 acrossLow = SInt32(AcrossNear(limit, v)) - kSeparatorDragTolerance;
  const SInt32 acrossHigh = SInt32(AcrossFar(limit, v)) + kSeparatorDragTolerance;
  // The limits are for the band's near edge, with its centre kept in range. For a superview of 0
  // to 400, a bar of 6 and minimums of 50 and 100, they are 47 and 297, which puts the centre
  // between 50 and 300.
  SInt32 low = SInt32(Near(limit, v)) - size / 2;
  SInt32 high = SInt32(Far(limit, v)) - size / 2;
  low += FirstMinimumPixels(span);
  high -= SecondMinimumPixels(span);
  const SInt32 start = Near(band, v);
  auto drawAt = [&](SInt32 nearEdge) {
    Rect r = band;
    Near(r, v) = SInt16(nearEdge);
    Far(r, v) = SInt16(nearEdge + size);
    PaintRect(&r);
  };
  auto candidateFor = [&](Point mouse) -> SInt32 {
    const SInt32 across = Across(mouse, v);
    if (across < acrossLow || across > acrossHigh) return start;  // snaps back
    // Moves by the mouse's distance from the click, so the bar does not jump to the pointer.
    // std::clamp needs low <= high; when the minimums do not both fit, std::min makes them equal
    // and the second pane's wins.
    return std::clamp(start + (SInt32(Along(mouse, v)) - Along(mouseDown, v)), std::min(low, high), high);
  };
  SInt32 drawn = start;
  drawAt(drawn);
  Point mouse = mouseDown;
  while (StillDown()) {
    GetMouse(&mouse);
    const SInt32 candidate = candidateFor(mouse);
    // Redraws only on a real move; the old band must be painted out before the new one goes in.
    if (candidate != drawn) {
      drawAt(drawn);
      drawn = candidate;
      drawAt(drawn);
    }
  }
  drawAt(drawn);
  // The release may land elsewhere than the last poll.
  GetMouse(&mouse);
  drawn = candidateFor(mouse);
  if (soundStarted) EndThemeDragSound();
  // Back at the start nothing is moved or broadcast.
  if (drawn == start) return;
  // Turns the near edge back into a centre; the candidate was already limited, so no clamping is
  // needed.
  SetSplitPosition(Trunc16(drawn + size / 2), true);
  BroadcastSplit();
}

// Drawing ---------------------------------------------------------------------

void ZViewSeparator::DrawSelf() {
  Rect frame;
  CalcLocalFrameRect(frame);
  if (EmptyRect(&frame)) return;
  PenState saved;
  GetPenState(&saved);
  PenNormal();
  ApplyForeAndBackColors();
  const Boolean active = IsActive() && IsEnabled();
  switch (fStyle) {
    case kSeparatorStyleSolid: {
      if (!active) {
        RGBColor fore;
        GetForeColor(&fore);
        // Averages each component with white to dim the colour: 0x0000 becomes 0x7FFF. The sum
        // needs 32 bits, as two 16-bit values can overflow.
        fore.red = UInt16((UInt32(fore.red) + 0xFFFF) >> 1);
        fore.green = UInt16((UInt32(fore.green) + 0xFFFF) >> 1);
        fore.blue = UInt16((UInt32(fore.blue) + 0xFFFF) >> 1);
        RGBForeColor(&fore);
      }
      PaintRect(&frame);
      break;
    }
    case kSeparatorStyleLine: {
      const Point from{frame.top, frame.left};
      Point to = from;
      // The line runs along the longer side, and a square counts as horizontal. It ends one pixel
      // inside because a Rect's right and bottom lie just outside it.
      if (SInt32(frame.right) - frame.left < SInt32(frame.bottom) - frame.top)
        to.v = SInt16(frame.bottom - 1);
      else
        to.h = SInt16(frame.right - 1);
      Draw3DLine(from, to, !active);
      break;
    }
    case kSeparatorStyleGroove: {
      const SInt16 depth = CurrentDeviceDepth();
      GDHandle device = GetGDevice();
      const Boolean color = device && TestDeviceAttribute(device, gdDevType);
      DrawGroove(frame, depth, color, active);
      break;
    }
    case kSeparatorStyleGrey: {
      Pattern pat;
      PenPat(active ? GetQDGlobalsGray(&pat) : GetQDGlobalsLightGray(&pat));
      PaintRect(&frame);
      break;
    }
    default:
      break;
  }
  SetPenState(&saved);
}

void ZViewSeparator::DrawGroove(const Rect& frameIn, SInt16 depth, Boolean color, Boolean active) {
  Rect frame = frameIn;
  // When active, the dark edges start one pixel in, leaving the corners to the light edges;
  // otherwise they run the full length.
  const SInt16 o = active ? 1 : 0;
  auto lightEdges = [&] {
    MoveTo(frame.left, SInt16(frame.bottom - 2));
    LineTo(frame.left, frame.top);
    LineTo(SInt16(frame.right - 2), frame.top);
  };
  auto grey = [](UInt16 g) {
    const RGBColor c{g, g, g};
    RGBForeColor(&c);
  };
  if (AppearanceAtLeast11()) {
    EraseRect(&frame);
    SetThemePen(active ? kThemeBrushBevelActiveLight : kThemeBrushBevelInactiveLight, depth, color);
    lightEdges();
    SetThemePen(active ? kThemeBrushBevelActiveDark : kThemeBrushBevelInactiveDark, depth, color);
  } else if (depth > 4 || (depth == 4 && !color)) {
    EraseRect(&frame);
    if (active) {
      grey(k3DGrayWhite);
      lightEdges();
      grey(k3DGrayMid);
    } else {
      grey(k3DGrayC443);
    }
  } else {
    frame.top += 1;
    frame.left += 1;
    PaintRect(&frame);
    Pattern pat;
    PenPat(active ? GetQDGlobalsGray(&pat) : GetQDGlobalsLightGray(&pat));
  }
  // Draws the bottom and right edges with whatever pen the branch above left set, so each branch
  // must set its pen last.
  MoveTo(SInt16(frame.left + o), SInt16(frame.bottom - 1));
  LineTo(SInt16(frame.right - 1), SInt16(frame.bottom - 1));
  LineTo(SInt16(frame.right - 1), SInt16(frame.top + o));
}
