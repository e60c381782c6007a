/*
 * Turns scroll bar messages into image scrolling, and the image's state back into bar values. A
 * bar broadcasts to the scroller, whose ListenToMessage picks the arrow, page or thumb path; that
 * path scrolls the installed view and then calls AdjustScrollBars, so the bars are reset from
 * where the image really ended up. While the bars are being set, fAdjusting makes the scroller
 * ignore what they broadcast. ScrollPaneIntoView works from outside instead, walking up from a
 * pane and scrolling the views that enclose it.
 */
#include "platform/ui/core/LScrollerView.h"

#include <algorithm>

#include "platform/ui/core/LControlImp.h"
#include "platform/ui/core/LStream.h"

namespace {

SControlImpInfo BarInfo(Boolean live) {
  SControlImpInfo info;
  info.kind = live ? 1 : 0;
  return info;
}

// Saturates rather than wraps, since a bar value times a scroll unit can pass 32 bits:
// 3,000,000,000 becomes 2,147,483,647.
SInt32 ClampScroll32(SInt64 v) { return SInt32(std::clamp<SInt64>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// ---- LScrollBar -----------------------------------------------------------------

LScrollBar::LScrollBar(LStream* stream, ClassIDT impID) : LControlPane(stream) {
  // Read as a bool, so a nonzero byte of whatever value counts as live.
  bool live = false;
  *stream >> live;
  fLive = live;
  // Must follow the assignment to fLive, which the info for the imp is built from.
  MakeControlImp(impID, BarInfo(fLive));
}

LScrollBar::LScrollBar(const SPaneInfo& info, MessageT valueMessage, SInt32 value, SInt32 minValue,
                       SInt32 maxValue, Boolean liveTracking, ClassIDT impID)
    : LControlPane(info, valueMessage, value, minValue, maxValue), fLive(liveTracking) {
  MakeControlImp(impID, BarInfo(fLive));
}

// The action lives on the stack, so a listener may use the pointer only until the broadcast
// returns. The value argument is not passed on; ListenToMessage asks the bar for it.
void LScrollBar::DoTrackAction(SInt16 hotSpot, SInt32) {
  SScrollBarAction action{this, hotSpot};
  BroadcastMessage(msg_ScrollBarAction, &action);
}

void LScrollBar::SetViewSize(SInt32 viewSize) {
  // A negative size counts as 0, the same as none given.
  viewSize = std::max<SInt32>(viewSize, 0);
  if (viewSize == fViewSize) return;
  fViewSize = viewSize;
  Refresh();
}

void LScrollBar::HotSpotResult(SInt16 hotSpot) {
  // The cast fixes which pointer type travels through the void* parameter: ListenToMessage casts
  // back to LControl*, and the two must match.
  if (hotSpot == kControlIndicatorPart) BroadcastMessage(msg_ControlClicked, static_cast<LControl*>(this));
}

// ---- LScrollerView ----------------------------------------------------------------

LScrollerView::LScrollerView(LStream* stream) : LView(stream) {
  SInt16 hLeft = 0, hRight = 0, vTop = 0, vBottom = 0, thickness = 16;
  bool live = false;
  *stream >> hLeft >> hRight >> vTop >> vBottom >> thickness >> fScrollingViewID >> live;
  // Only the bars are made here. The view to scroll is known just by its ID until FinishCreateSelf
  // looks it up.
  MakeScrollBars(hLeft, hRight, vTop, vBottom, thickness, live);
}

LScrollerView::LScrollerView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, SInt16 horizLeftIndent,
                             SInt16 horizRightIndent, SInt16 vertTopIndent, SInt16 vertBottomIndent,
                             SInt16 barThickness, LView* scrollingView, Boolean liveScrolling)
    : LView(paneInfo, viewInfo) {
  MakeScrollBars(horizLeftIndent, horizRightIndent, vertTopIndent, vertBottomIndent, barThickness, liveScrolling);
  // Needs the bars to exist already, because installing a view sets their ranges. Inside a
  // constructor this call reaches this class's InstallView, not an override.
  if (scrollingView) InstallView(scrollingView);
}

LScrollerView::~LScrollerView() {
  fScrollingView = nullptr;
  fHorizBar = fVertBar = nullptr;
}

void LScrollerView::MakeScrollBars(SInt16 hLeft, SInt16 hRight, SInt16 vTop, SInt16 vBottom, SInt16 thickness,
                                   Boolean live) {
  thickness = std::max<SInt16>(thickness, 1);
  const SInt32 width = fFrameSize.width, height = fFrameSize.height;
  // The left indent alone decides whether this bar exists; a negative right indent merely counts
  // as 0. The vertical bar treats top and bottom the same way.
  if (hLeft >= 0) {
    SPaneInfo info;
    // A frame 200 wide with indents 0 and 15 gives a bar 185 wide; indents larger than the frame
    // give 0, not a negative width.
    info.width = SInt16(std::max<SInt32>(0, width - hLeft - std::max<SInt16>(hRight, 0)));
    info.height = thickness;
    info.left = hLeft;
    info.top = height - thickness;
    info.bindings = {true, false, true, true};
    info.superView = this;
    // The range starts empty because no image is known yet; AdjustScrollBars fills it in.
    fHorizBar = new LScrollBar(info, msg_Nothing, 0, 0, 0, live);
    fHorizBar->AddListener(this);
  }
  if (vTop >= 0) {
    SPaneInfo info;
    info.width = thickness;
    info.height = SInt16(std::max<SInt32>(0, height - vTop - std::max<SInt16>(vBottom, 0)));
    info.left = width - thickness;
    info.top = vTop;
    info.bindings = {false, true, true, true};
    info.superView = this;
    fVertBar = new LScrollBar(info, msg_Nothing, 0, 0, 0, live);
    fVertBar->AddListener(this);
  }
}

// A view installed earlier wins over the ID from the stream, and an ID of 0 names none. If the ID
// finds no LView, or finds the scroller itself, nothing is installed.
void LScrollerView::FinishCreateSelf() {
  if (fScrollingView || fScrollingViewID == 0) return;
  if (LView* view = dynamic_cast<LView*>(FindPaneByID(fScrollingViewID)); view && view != this) InstallView(view);
}

// Null is accepted and leaves both bars with an empty range.
void LScrollerView::InstallView(LView* scrollingView) {
  fScrollingView = scrollingView;
  AdjustScrollBars();
}

// Drops the matching pointer before the base class removes the pane, so later adjusting or
// scrolling cannot reach a pane that has left.
void LScrollerView::RemoveSubPane(LPane* sub) {
  if (sub == fScrollingView) fScrollingView = nullptr;
  if (sub == fHorizBar) fHorizBar = nullptr;
  if (sub == fVertBar) fVertBar = nullptr;
  LView::RemoveSubPane(sub);
}

void LScrollerView::AdjustScrollBars() {
  // Kept and put back at the end, so that a nested call does not lift the guard while the outer
  // one is still setting bars.
  const Boolean wasAdjusting = fAdjusting;
  fAdjusting = true;
  // Converts one axis from image distance to whole units, rounding the range up so the last
  // partial unit can be reached. Image 1000, frame 300, unit 16: 700 is left over, (700 + 15) / 16
  // gives a maximum of 44, and position 160 shows as 10.
  auto adjust = [&](LScrollBar* bar, SInt32 image, SInt32 frame, SInt32 pos, SInt32 unit) {
    if (!bar) return;
    unit = std::max<SInt32>(unit, 1);
    const SInt64 over = std::max<SInt64>(SInt64(image) - frame, 0);
    // A position beyond the image's edge still shows on the bar.
    const SInt32 maxUnits = ClampScroll32(std::max<SInt64>((over + unit - 1) / unit, SInt64(pos) / unit));
    // The range goes in before the value, so the value meets the new limits and not the old ones.
    bar->SetMinValue(0);
    bar->SetMaxValue(maxUnits);
    bar->SetValue(ClampScroll32(SInt64(std::max(pos, 0)) / unit));
  };
  if (fScrollingView) {
    const SDimension32 image = fScrollingView->GetImageSize();
    const SDimension16 frame = fScrollingView->GetFrameSize();
    const SPoint32 pos = fScrollingView->GetScrollPosition();
    const SPoint32 unit = fScrollingView->GetScrollUnit();
    adjust(fHorizBar, image.width, frame.width, pos.h, unit.h);
    adjust(fVertBar, image.height, frame.height, pos.v, unit.v);
  } else {
    for (LScrollBar* bar : {fHorizBar, fVertBar})
      if (bar) {
        bar->SetMinValue(0);
        bar->SetMaxValue(0);
      }
  }
  fAdjusting = wasAdjusting;
}

// Frame 300 with unit 16 holds 18 whole units, so a page is 17. Frame 20 holds one, which would
// leave a page of 0, hence the minimum. Other parts give 0, which the callers take as nothing to
// do.
SInt32 LScrollerView::StepsForPart(SInt16 part, SInt32 frame, SInt32 unit) {
  unit = std::max<SInt32>(unit, 1);
  const SInt32 page = std::max<SInt32>(frame / unit - 1, 1);
  switch (part) {
    case kControlUpButtonPart: return -1;
    case kControlDownButtonPart: return 1;
    case kControlPageUpPart: return -page;
    case kControlPageDownPart: return page;
    default: return 0;
  }
}

void LScrollerView::HorizScroll(SInt16 part) {
  if (!fScrollingView) return;
  const SInt32 unit = std::max<SInt32>(fScrollingView->GetScrollUnit().h, 1);
  const SInt32 steps = StepsForPart(part, fScrollingView->GetFrameSize().width, unit);
  if (steps == 0) return;
  fScrollingView->ScrollPinnedImageBy(ClampScroll32(SInt64(steps) * unit), 0, true);
  // Read back from the image, because pinning may have moved it less than was asked.
  AdjustScrollBars();
}

void LScrollerView::VertScroll(SInt16 part) {
  if (!fScrollingView) return;
  const SInt32 unit = std::max<SInt32>(fScrollingView->GetScrollUnit().v, 1);
  const SInt32 steps = StepsForPart(part, fScrollingView->GetFrameSize().height, unit);
  if (steps == 0) return;
  fScrollingView->ScrollPinnedImageBy(0, ClampScroll32(SInt64(steps) * unit), true);
  AdjustScrollBars();
}

void LScrollerView::ThumbScroll(LScrollBar* bar, SInt32 value) {
  if (!fScrollingView || !bar) return;
  const SPoint32 pos = fScrollingView->GetScrollPosition();
  const SPoint32 unit = fScrollingView->GetScrollUnit();
  // Starting from the present position keeps the other axis where it is, even when that is not a
  // whole number of units.
  SInt64 h = pos.h, v = pos.v;
  // Value 44 at unit 16 gives 704; with image 1000 and frame 300 the clamp below brings it back to
  // 700.
  if (bar == fHorizBar) h = SInt64(value) * std::max<SInt32>(unit.h, 1);
  if (bar == fVertBar) v = SInt64(value) * std::max<SInt32>(unit.v, 1);
  // The last unit may reach past the image's edge: stop at the edge.
  const SDimension32 image = fScrollingView->GetImageSize();
  const SDimension16 frame = fScrollingView->GetFrameSize();
  if (bar == fHorizBar) h = std::clamp<SInt64>(h, 0, std::max<SInt64>(SInt64(image.width) - frame.width, 0));
  if (bar == fVertBar) v = std::clamp<SInt64>(v, 0, std::max<SInt64>(SInt64(image.height) - frame.height, 0));
  fScrollingView->ScrollImageTo(ClampScroll32(h), ClampScroll32(v), true);
  AdjustScrollBars();
}

void LScrollerView::ListenToMessage(MessageT message, void* ioParam) {
  if (fAdjusting || !ioParam) return;
  if (message == msg_ScrollBarAction) {
    const SScrollBarAction* action = static_cast<SScrollBarAction*>(ioParam);
    if (action->part == kControlIndicatorPart) {
      ThumbScroll(action->scrollBar, action->scrollBar->GetValue());
    } else if (action->scrollBar == fHorizBar) {
      HorizScroll(action->part);
    } else if (action->scrollBar == fVertBar) {
      VertScroll(action->part);
    }
  } else if (message == msg_ControlClicked) {
    // Compared as an LControl first and cast down to a bar only after it proves to be one of the
    // scroller's own.
    LControl* control = static_cast<LControl*>(ioParam);
    if (control == fHorizBar || control == fVertBar)
      ThumbScroll(static_cast<LScrollBar*>(control), control->GetValue());
  }
}

void LScrollerView::ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) {
  // Goes first, so the bars are worked out from the sizes the resize leaves behind.
  LView::ResizeFrameBy(dWidth, dHeight, refresh);
  AdjustScrollBars();
}

namespace {

// How far a view's frame [viewStart, viewStart + viewLength) moves down to
// show [start, start + length), the least it can, in whole units.
SInt64 RevealDelta(SInt64 start, SInt64 length, SInt64 viewStart, SInt64 viewLength, SInt32 unit) {
  SInt64 delta = 0;
  if (start < viewStart || length > viewLength)
    delta = start - viewStart;
  else if (start + length > viewStart + viewLength)
    delta = start + length - (viewStart + viewLength);
  const SInt64 u = std::max<SInt32>(unit, 1);
  // Rounds away from zero on both sides: 220 down at unit 16 becomes 224, 10 up becomes -16. The
  // negative case is negated first because integer division truncates towards zero.
  return delta >= 0 ? (delta + u - 1) / u * u : -((-delta + u - 1) / u * u);
}

}  // namespace

void ScrollPaneIntoView(LPane* pane) {
  if (pane == nullptr) return;
  for (LView* view = pane->GetSuperView(); view != nullptr; view = view->GetSuperView()) {
    auto* scroller = dynamic_cast<LScrollerView*>(view->GetSuperView());
    // A view may sit in a scroller without being the one it scrolls; the bars then say nothing
    // about it, and it is treated as a plain view.
    if (scroller != nullptr && scroller->GetScrollingView() != view) scroller = nullptr;
    // A view whose image outgrows its frame scrolls too, with or without
    // bars of its own (a page of rows wider than the window).
    const SDimension32 image = view->GetImageSize();
    const SDimension16 shown = view->GetFrameSize();
    if (scroller == nullptr && image.width <= shown.width && image.height <= shown.height) continue;
    // Read afresh for each enclosing view, since scrolling an inner one may have moved the pane.
    const SPoint32 at = pane->GetFrameLocation(), frame = view->GetFrameLocation();
    const SDimension16 size = pane->GetFrameSize(), room = view->GetFrameSize();
    const SPoint32 unit = view->GetScrollUnit();
    // Across, as near the image's left edge as shows the pane: a row's
    // captions stay in view where they can.
    const SInt64 imageLeft = SInt64(at.h) - view->GetImageLocation().h;
    const SInt64 unitH = std::max<SInt32>(unit.h, 1);
    // The smallest scroll position that shows the pane's right edge. A pane at 400, 100 wide, in a
    // view 300 wide needs 200, which rounds up to 208 at unit 16.
    SInt64 left = std::max<SInt64>(imageLeft + size.width - room.width, 0);
    left = (left + unitH - 1) / unitH * unitH;
    // If rounding went past the pane's left edge, or the pane is too wide, the left edge wins and
    // is rounded down. A pane at 5, 299 wide, in 300 would get 16; it gets 0 instead.
    if (left > imageLeft || size.width > room.width) left = std::max<SInt64>(imageLeft, 0) / unitH * unitH;
    const SInt64 dh = left - view->GetScrollPosition().h;
    const SInt64 dv = RevealDelta(at.v, size.height, frame.v, room.height, unit.v);
    if (dh == 0 && dv == 0) continue;
    // Drawn again whole: the view's panes may have drawn past what the
    // bits moved would carry.
    if (view->ScrollPinnedImageBy(ClampScroll32(dh), ClampScroll32(dv), false)) view->Refresh();
    // This scroll did not pass through the scroller's own handlers, so its bars must be told.
    if (scroller != nullptr) scroller->AdjustScrollBars();
  }
}
