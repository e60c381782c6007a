/*
 * Runs the two scroll bars around the template view. The sector bar maps a 64-bit sector number
 * onto a control by a whole-number scale, so SetMaxValue64, which fixes that scale, has to come
 * before SetValue64. A track action becomes a sector, Move offers it to the client view, and a
 * refusal puts the thumb back at the sector the view still shows. The scroller swaps the
 * horizontal bar of its layout for a sector bar and sets its vertical bar in scroll units through
 * TemplateScrollRange.
 */
#include "blockeditor/templates/QXTemplateScroller.h"

#include <algorithm>

#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/LStream.h"

namespace {

constexpr SInt32 kControlTop = 0x7FFF;
constexpr SInt16 kStepRefusedBeep = 4;

SInt32 CeilDiv(SInt32 a, SInt32 b) { return b <= 0 ? 0 : (a + b - 1) / b; }

}  // namespace

// Sector bar ------------------------------------------------------------------

QXTemplateHScroller::QXTemplateHScroller(LStream* stream) : LScrollBar(stream) {}

QXTemplateHScroller::QXTemplateHScroller(const SPaneInfo& info)
    : LScrollBar(info, 0, 0, 0, 0, false, FourCC("isba")) {}

QXSectorBarClient* QXTemplateHScroller::GetTemplateView() const {
  // A client set by hand wins. Otherwise the bar climbs two levels, to the scroller and then the
  // window. On null the moves and steps do nothing.
  if (fClient != nullptr) return fClient;
  LView* window = GetSuperView() != nullptr ? GetSuperView()->GetSuperView() : nullptr;
  if (window == nullptr) return nullptr;
  return dynamic_cast<QXSectorBarClient*>(window->FindPaneByID(kTemplateViewPaneID));
}

// With maximum 100000 the scale is 99999 / 32768 + 1 = 4, and the last sector, 99999, lands on
// control value 24999. Up to 0x7FFF the scale is 1 and control values are sector numbers.
void QXTemplateHScroller::SetMaxValue64(UInt64 maximum) {
  fMaximum = maximum;
  fScaled = maximum > UInt64(kControlTop);
  // The smallest scale that brings (maximum - 1) onto the control: a
  // scale of maximum / 32766 leaves sectors the thumb cannot reach.
  fScale = fScaled ? (maximum - 1) / (UInt64(kControlTop) + 1) + 1 : 1;
  SetMinValue(0);
  SetMaxValue(fScaled ? kControlTop : SInt32(maximum));
}

void QXTemplateHScroller::SetValue64(UInt64 sector) {
  const UInt64 value = fScaled ? sector / fScale : sector;
  SetValue(SInt32(std::min<UInt64>(value, UInt64(GetMaxValue()))));
  // The arrows step from here: the next track action counts from this value.
  fLastThumb = GetValue();
  Refresh();
}

// Gives the first sector of the group a value stands for: at scale 4, value 10 covers sectors 40
// to 43 and gives 40. The top value gives the exact maximum, which a multiple of the scale could
// miss.
UInt64 QXTemplateHScroller::SectorOfValue(SInt32 value) const {
  if (value < 0) return 0;
  if (!fScaled) return UInt64(value);
  if (value >= kControlTop) return fMaximum;
  return UInt64(value) * fScale;
}

void QXTemplateHScroller::Move(UInt64 sector) {
  QXSectorBarClient* view = GetTemplateView();
  if (view == nullptr) return;
  if (!view->GoToBlock(sector, false)) SetValue64(view->GetLastSector());
}

void QXTemplateHScroller::StepBackSectors(UInt64 n) {
  QXSectorBarClient* view = GetTemplateView();
  if (view == nullptr) return;
  // Counts from the sector field, not from the thumb: on a scaled bar one thumb value covers
  // several sectors.
  const UInt64 sector = view->GetSectorFieldValue();
  // Before the first sector there is nothing: a beep, never a wrap.
  if (GetValue() < 0 || sector < n) {
    SysBeep(kStepRefusedBeep);
    SetValue64(view->GetLastSector());
    return;
  }
  Move(sector - n);
}

void QXTemplateHScroller::StepForwardSectors(UInt64 n) {
  QXSectorBarClient* view = GetTemplateView();
  if (view == nullptr) return;
  const UInt64 sector = view->GetSectorFieldValue();
  // Compares with the largest 64-bit number less n, since sector + n itself would wrap to a low
  // sector.
  if (sector > ~0ull - n) {
    SysBeep(kStepRefusedBeep);
    SetValue64(view->GetLastSector());
    return;
  }
  Move(sector + n);
}

void QXTemplateHScroller::StepBackPages(UInt64 n) { StepBackSectors(n * UInt64(std::max<SInt32>(fPageStep, 1))); }

void QXTemplateHScroller::StepForwardPages(UInt64 n) {
  StepForwardSectors(n * UInt64(std::max<SInt32>(fPageStep, 1)));
}

// For the arrows, the distance from the last thumb value is the number of steps, at least 1: from
// 7 to 5 is two steps back, and with a page step of 8 that is 16 sectors. The page parts and the
// thumb go straight to the sector the value stands for.
void QXTemplateHScroller::DoTrackAction(SInt16 part, SInt32 value) {
  const SInt32 b = value;
  const UInt64 position = SectorOfValue(b);
  switch (part) {
    case kControlUpButtonPart: {
      const UInt64 n = UInt64(std::max<SInt32>(fLastThumb - b, 1));
      fPageStep < 1 ? StepBackSectors(n) : StepBackPages(n);
      break;
    }
    case kControlDownButtonPart: {
      const UInt64 n = UInt64(std::max<SInt32>(b - fLastThumb, 1));
      fPageStep < 1 ? StepForwardSectors(n) : StepForwardPages(n);
      break;
    }
    case kControlPageUpPart:
    case kControlPageDownPart:
    case kControlIndicatorPart:
      Move(position);
      break;
    default:
      break;
  }
  fLastThumb = b;
}

// Vertical bar ------------------------------------------------------------------

QXTemplateScrollRange TemplateScrollRange(SInt32 unit, SInt32 position, SInt32 imageHeight, SInt32 frameHeight) {
  // With unit 16, position 32, image 400 and frame 200, 168 pixels remain below. The range is 32 +
  // 168 = 200, so maximum 13, value 2 and page size 13.
  QXTemplateScrollRange r;
  if (unit <= 0) unit = 1;
  const SInt32 v = position;
  const SInt32 absV = v < 0 ? -v : v;
  const SInt32 extra = imageHeight - v - frameHeight;
  // The range starts as the distance to the present position, so the bar can still hold that
  // position when the image ends above the frame's bottom. A negative position shows as value 0.
  SInt32 range = absV;
  if (extra > 0 && v >= 0)
    range = absV + extra;
  else if (extra > 0 && v < 0 && extra > absV)
    range = extra;
  r.maximum = range <= 0 ? 0 : CeilDiv(range, unit);
  r.value = v > 0 ? CeilDiv(v, unit) : 0;
  r.pageSize = CeilDiv(frameHeight, unit);
  return r;
}

// Scroller ----------------------------------------------------------------------

QXTemplateScroller::QXTemplateScroller(LStream* stream) : ZAcceleratingScroller(stream) {
  // The indents are measured first, because MakeSectorBar deletes this bar. In a scroller 500
  // wide, a bar 385 wide at 100 leaves a right indent of 15.
  if (LScrollBar* bar = GetHorizScrollBar()) {
    const SInt32 left = bar->GetPositionInSuperImage().h - GetPositionInSuperImage().h;
    SDimension16 size = bar->GetFrameSize();
    SDimension16 mine = GetFrameSize();
    MakeSectorBar(SInt16(left), SInt16(mine.width - left - size.width));
  }
}

void QXTemplateScroller::MakeSectorBar(SInt16 leftIndent, SInt16 rightIndent) {
  if (LScrollBar* old = GetHorizScrollBar()) {
    RemoveSubPane(old);
    delete old;
  }
  if (fSectorBar != nullptr) {
    // RemoveSubPane sets fSectorBar to null, so the pointer is kept here for the delete.
    LPane* old = fSectorBar;
    RemoveSubPane(old);
    delete old;
  }
  SPaneInfo info;
  info.paneID = kSectorBarPaneID;
  info.width = SInt16(GetFrameSize().width - leftIndent - rightIndent);
  info.height = 16;
  info.left = leftIndent;
  info.top = GetFrameSize().height - 16;
  info.bindings = SBooleanRect{true, false, true, true};
  info.superView = this;
  fSectorBar = new QXTemplateHScroller(info);
  fSectorBar->FinishCreate();
  fSectorBar->Activate();
  fSectorBar->AddListener(this);
}

void QXTemplateScroller::RemoveSubPane(LPane* sub) {
  if (sub == fSectorBar) fSectorBar = nullptr;
  ZAcceleratingScroller::RemoveSubPane(sub);
}

void QXTemplateScroller::AdjustScrollBars() {
  LScrollBar* bar = GetVertScrollBar();
  if (bar == nullptr) return;
  LView* view = GetScrollingView();
  fAdjusting = true;
  if (view == nullptr) {
    bar->SetMinValue(0);
    bar->SetMaxValue(0);
    bar->SetViewSize(0);
  } else {
    SPoint32 position = view->GetScrollPosition();
    const QXTemplateScrollRange r = TemplateScrollRange(view->GetScrollUnit().v, position.v,
                                                        view->GetImageSize().height, GetFrameSize().height);
    bar->SetMinValue(0);
    bar->SetMaxValue(r.maximum);
    bar->SetValue(r.value);
    bar->SetViewSize(r.pageSize);
  }
  fAdjusting = false;
}

void QXTemplateScroller::DrawSelf() {
  Rect frame;
  if (!CalcLocalFrameRect(frame)) return;
  InsetRect(&frame, 1, 1);
  DrawThemeListBoxFrame(&frame, IsActive() && IsEnabled() ? kThemeStateActive : kThemeStateInactive);
}

void QXTemplateScroller::RefreshFrameEdges() {
  // The list-box frame lies just outside the rectangle DrawSelf gives it:
  // on the outermost pixels of this pane's own frame.
  Rect frame;
  if (!CalcPortFrameRect(frame)) return;
  RefreshRect(Rect{frame.top, frame.left, SInt16(frame.top + 1), frame.right});
  RefreshRect(Rect{SInt16(frame.bottom - 1), frame.left, frame.bottom, frame.right});
  RefreshRect(Rect{frame.top, frame.left, frame.bottom, SInt16(frame.left + 1)});
  RefreshRect(Rect{frame.top, SInt16(frame.right - 1), frame.bottom, frame.right});
}

// Click attachment ----------------------------------------------------------------

QXClickAttachment::QXClickAttachment(SInt32 value) : LAttachment(msg_Click, true), fValue(value) {}

void QXClickAttachment::ExecuteSelf(MessageT, void*) { SetExecuteHost(true); }
