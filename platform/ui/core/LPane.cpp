/*
 * Holds a rectangular element's place, size, states and mouse handling, and sends port and refresh
 * requests up its chain of superviews. The visible, enabled and active states are each on, latent
 * or off: off is the pane's own setting, latent means wanted but held back by the superview, and
 * the Super calls move a pane between latent and on. Positions are 32-bit, while port rectangles
 * are cut to 16 bits. Drawing runs from Draw through FocusDraw, which sets port, origin and clip,
 * to DrawSelf; a click runs from Click through the attachments to ClickSelf.
 */
#include "platform/ui/core/LPane.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LView.h"

// Shared by all panes: a click raises the count only on the same pane as the last one, so that
// pane is kept beside the count.
SInt16 LPane::sClickCount = 0;
LPane* LPane::sLastClickedPane = nullptr;
UInt32 LPane::sLastClickTime = 0;
Point LPane::sLastClickPoint{0, 0};
LPane* LPane::sPaneUnderMouse = nullptr;
LView* LPane::sDefaultView = nullptr;

namespace {
SInt16 ClampFrame16(SInt64 n) { return SInt16(std::clamp<SInt64>(n, -32768, 32767)); }
// Positions from damaged layouts can be anything: sums stay in range.
SInt32 ClampPosition32(SInt64 n) { return SInt32(std::clamp<SInt64>(n, INT32_MIN, INT32_MAX)); }
}  // namespace

// Mind the order: the arguments start with left, the fields of Rect with top. An edge out of range
// sticks at the limit, so a right of 40000 becomes 32767.
Rect PortRectFrom32(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom) {
  return Rect{ClampFrame16(top), ClampFrame16(left), ClampFrame16(bottom), ClampFrame16(right)};
}

LPane::LPane() { InitPane(SPaneInfo{}); }

LPane::LPane(const SPaneInfo& info) { InitPane(info); }

LPane::LPane(LStream* stream) {
  SPaneInfo info;
  bool visible = true, enabled = true, l = false, t = false, r = false, b = false;
  PaneIDT superID = PaneIDT_Unspecified;
  *stream >> info.paneID >> info.width >> info.height >> visible >> enabled >> l >> t >> r >> b >> info.left >>
      info.top >> info.userCon >> superID;
  info.visible = visible;
  info.enabled = enabled;
  info.bindings = SBooleanRect{l, t, r, b};
  // Three cases: PaneIDT_Unspecified takes the default view, PaneIDT_Undefined leaves the pane
  // without a superview, and another ID is looked up from the top pane and must name a view.
  if (superID == PaneIDT_Unspecified) {
    info.superView = sDefaultView;
  } else if (superID != PaneIDT_Undefined) {
    LPane* found = sDefaultView ? sDefaultView->GetTopPane()->FindPaneByID(superID) : nullptr;
    info.superView = dynamic_cast<LView*>(found);
    if (!info.superView)
      throw ToolboxException(paramErr, "pane " + std::to_string(info.paneID) + ": superview " +
                                           std::to_string(superID) + " is not a view of the layout");
  }
  // Stricter than InitPane, which raises a negative size to 0. Both throws come before InitPane,
  // so no superview has yet been given a pane whose construction fails.
  if (info.width < 0 || info.height < 0)
    throw ToolboxException(paramErr, "pane " + std::to_string(info.paneID) + ": negative frame size");
  InitPane(info);
}

void LPane::InitPane(const SPaneInfo& info) {
  fPaneID = info.paneID;
  fFrameSize = SDimension16{std::max<SInt16>(info.width, 0), std::max<SInt16>(info.height, 0)};
  fPosition = SPoint32{info.left, info.top};
  fBindings = info.bindings;
  fUserCon = info.userCon;
  // A pane without a superview is on when asked to be; in one it follows it.
  fVisible = info.visible ? triState_On : triState_Off;
  fEnabled = info.enabled ? triState_On : triState_Off;
  fActive = triState_On;
  // Last, because PutInside compares the states set above with the superview's: under a hidden
  // superview, a pane asked to be visible goes from on to latent.
  if (info.superView) PutInside(info.superView, false);
}

LPane::~LPane() {
  // The statics outlive the pane, so they must not keep pointing at it; TrackMouseOver also relies
  // on this to notice a deleted pane.
  if (sLastClickedPane == this) sLastClickedPane = nullptr;
  if (sPaneUnderMouse == this) sPaneUnderMouse = nullptr;
  if (fSuperView) fSuperView->RemoveSubPane(this);
}

void LPane::PutInside(LView* view, Boolean) {
  if (view == fSuperView) return;
  if (fSuperView) {
    // Done while still in the old superview, through which the invalidation travels.
    Refresh();
    fSuperView->RemoveSubPane(this);
  }
  if (view) view->AddSubPane(this);
  // States follow the new superview: latent ones come on, on ones wait.
  const bool visibleSuper = SuperVisibleState() == triState_On;
  // For each state at most one of the two lines acts, as they need opposite superview states. A
  // pane that is off stays off.
  if (fVisible == triState_Latent && visibleSuper) SuperShow();
  if (fVisible == triState_On && !visibleSuper) SuperHide();
  const bool enabledSuper = SuperEnabledState() == triState_On;
  if (fEnabled == triState_Latent && enabledSuper) SuperEnable();
  if (fEnabled == triState_On && !enabledSuper) SuperDisable();
  const bool activeSuper = SuperActiveState() == triState_On;
  if (fActive == triState_Latent && activeSuper) SuperActivate();
  if (fActive == triState_On && !activeSuper) SuperDeactivate();
  Refresh();
}

LPane* LPane::FindPaneByID(PaneIDT id) { return id == fPaneID ? this : nullptr; }

LPane* LPane::GetTopPane() {
  LPane* p = this;
  while (p->fSuperView) p = p->fSuperView;
  return p;
}

// A pane without a superview is treated as if under one that is on, so its own setting decides.
// Callers test for on, so a latent superview holds its panes back too.
ETriState LPane::SuperVisibleState() const { return fSuperView ? fSuperView->fVisible : triState_On; }
ETriState LPane::SuperEnabledState() const { return fSuperView ? fSuperView->fEnabled : triState_On; }
ETriState LPane::SuperActiveState() const { return fSuperView ? fSuperView->fActive : triState_On; }

// States --------------------------------------------------------------------

void LPane::Show() {
  if (fVisible != triState_Off) return;
  // Latent first, since SuperShow acts on no other state. Under a hidden superview the pane stays
  // latent until SuperShow is called for it.
  fVisible = triState_Latent;
  if (SuperVisibleState() == triState_On) SuperShow();
}

void LPane::Hide() {
  if (fVisible == triState_On) {
    SuperHide();  // refreshes and runs HideSelf
  }
  // Set after SuperHide, which leaves the pane latent. A pane already latent turns off without a
  // call to HideSelf.
  fVisible = triState_Off;
}

void LPane::SuperShow() {
  if (fVisible != triState_Latent) return;
  // Set before Refresh, which does nothing for a pane that is not visible.
  fVisible = triState_On;
  ShowSelf();
  Refresh();
}

void LPane::SuperHide() {
  if (fVisible != triState_On) return;
  Refresh();  // while still visible, so the area is redrawn without it
  fVisible = triState_Latent;
  HideSelf();
}

void LPane::Enable() {
  if (fEnabled != triState_Off) return;
  fEnabled = triState_Latent;
  if (SuperEnabledState() == triState_On) SuperEnable();
}

void LPane::Disable() {
  if (fEnabled == triState_On) SuperDisable();
  fEnabled = triState_Off;
}

void LPane::SuperEnable() {
  if (fEnabled != triState_Latent) return;
  fEnabled = triState_On;
  EnableSelf();
}

void LPane::SuperDisable() {
  if (fEnabled != triState_On) return;
  fEnabled = triState_Latent;
  DisableSelf();
}

void LPane::Activate() {
  if (fActive != triState_Off) return;
  fActive = triState_Latent;
  if (SuperActiveState() == triState_On) SuperActivate();
}

void LPane::Deactivate() {
  if (fActive == triState_On) SuperDeactivate();
  // Off, unlike latent, outlasts the superview's changes: SuperActivate passes over it until
  // Activate is called.
  fActive = triState_Off;
}

void LPane::SuperActivate() {
  if (fActive != triState_Latent) return;
  fActive = triState_On;
  ActivateSelf();
}

void LPane::SuperDeactivate() {
  if (fActive != triState_On) return;
  fActive = triState_Latent;
  DeactivateSelf();
}

// Frame ---------------------------------------------------------------------

SPoint32 LPane::GetFrameLocation() const {
  if (!fSuperView) return fPosition;
  const SPoint32 image = fSuperView->GetImageLocation();
  return SPoint32{ClampPosition32(SInt64(image.h) + fPosition.h), ClampPosition32(SInt64(image.v) + fPosition.v)};
}

Boolean LPane::CalcPortFrameRect(Rect& outRect) const {
  const SPoint32 at = GetFrameLocation();
  const SInt64 right = SInt64(at.h) + fFrameSize.width, bottom = SInt64(at.v) + fFrameSize.height;
  // The rectangle is cut to 16-bit coordinates, and the result tells whether it fitted. A left of
  // 32000 and a width of 1000 give a right of 33000, stored as 32767, and false.
  outRect = Rect{ClampFrame16(at.v), ClampFrame16(at.h), ClampFrame16(bottom), ClampFrame16(right)};
  return at.h >= -32768 && at.v >= -32768 && right <= 32767 && bottom <= 32767;
}

Boolean LPane::CalcLocalFrameRect(Rect& outRect) const {
  if (!fSuperView) return CalcPortFrameRect(outRect);
  // Local coordinates of a pane are its superview's image coordinates.
  const SInt64 right = SInt64(fPosition.h) + fFrameSize.width, bottom = SInt64(fPosition.v) + fFrameSize.height;
  outRect = Rect{ClampFrame16(fPosition.v), ClampFrame16(fPosition.h), ClampFrame16(bottom), ClampFrame16(right)};
  return fPosition.h >= -32768 && fPosition.v >= -32768 && right <= 32767 && bottom <= 32767;
}

void LPane::PortToLocalPoint(Point& ioPoint) const {
  // A plain pane shares its superview's local coordinates; with no superview, port and local are
  // the same and the point stays as it is.
  if (fSuperView) fSuperView->PortToLocalPoint(ioPoint);
}

void LPane::LocalToPortPoint(Point& ioPoint) const {
  if (fSuperView) fSuperView->LocalToPortPoint(ioPoint);
}

void LPane::GetRevealedRect(Rect& outRect) const {
  Rect frame;
  CalcPortFrameRect(frame);
  Rect outer;
  if (fSuperView) {
    fSuperView->GetRevealedRect(outer);
  } else if (GrafPtr port = GetMacPort()) {
    // Just the size is taken from portRect: SetOrigin shifts its corner, while this rectangle has
    // to stay in port coordinates that start at 0, 0.
    outer = Rect{0, 0, SInt16(port->portRect.bottom - port->portRect.top),
                 SInt16(port->portRect.right - port->portRect.left)};
  } else {
    outer = frame;
  }
  // No overlap gives an all-zero rectangle, which Draw and Refresh recognize with EmptyRect.
  if (!SectRect(&frame, &outer, &outRect)) outRect = Rect{0, 0, 0, 0};
}

void LPane::ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) {
  if (dWidth == 0 && dHeight == 0) return;
  if (refresh) Refresh();
  // Summed in 32 bits and then held to 0 to 32767: a width of 100 with a dWidth of -150 becomes 0.
  fFrameSize.width = ClampFrame16(std::max<SInt32>(SInt32(fFrameSize.width) + dWidth, 0));
  fFrameSize.height = ClampFrame16(std::max<SInt32>(SInt32(fFrameSize.height) + dHeight, 0));
  if (refresh) Refresh();
}

void LPane::ResizeFrameTo(SInt16 width, SInt16 height, Boolean refresh) {
  // Goes through ResizeFrameBy so that its overrides see this change too. Both sizes lie in 0 to
  // 32767, so the difference fits 16 bits.
  ResizeFrameBy(SInt16(std::max<SInt16>(width, 0) - fFrameSize.width),
                SInt16(std::max<SInt16>(height, 0) - fFrameSize.height), refresh);
}

void LPane::MoveBy(SInt32 dh, SInt32 dv, Boolean refresh) {
  if (dh == 0 && dv == 0) return;
  if (refresh) Refresh();
  fPosition.h = ClampPosition32(SInt64(fPosition.h) + dh);
  fPosition.v = ClampPosition32(SInt64(fPosition.v) + dv);
  if (refresh) Refresh();
}

void LPane::PlaceInSuperImageAt(SInt32 h, SInt32 v, Boolean refresh) {
  MoveBy(ClampPosition32(SInt64(h) - fPosition.h), ClampPosition32(SInt64(v) - fPosition.v), refresh);
}

void LPane::PlaceInSuperFrameAt(SInt32 h, SInt32 v, Boolean refresh) {
  SPoint32 scroll{0, 0};
  if (fSuperView) scroll = fSuperView->GetScrollPosition();
  // Adding the scroll position turns a place in the superview's frame into one in its image: 10
  // with a scroll of 200 is 210.
  PlaceInSuperImageAt(ClampPosition32(SInt64(h) + scroll.h), ClampPosition32(SInt64(v) + scroll.v), refresh);
}

void LPane::AdaptToSuperFrameSize(SInt32 dWidth, SInt32 dHeight, Boolean refresh) {
  SInt32 grow[2] = {0, 0}, move[2] = {0, 0};
  // Bound on the right alone, the pane moves with that edge; bound on both sides, it grows;
  // otherwise it stays as it is. With a dWidth of 20, a pane 100 wide at 50 moves to 70 in the
  // first case and becomes 120 wide in the second.
  if (fBindings.right) (fBindings.left ? grow[0] : move[0]) = dWidth;
  if (fBindings.bottom) (fBindings.top ? grow[1] : move[1]) = dHeight;
  if (grow[0] || grow[1]) ResizeFrameBy(ClampFrame16(grow[0]), ClampFrame16(grow[1]), refresh);
  if (move[0] || move[1]) MoveBy(move[0], move[1], refresh);
}

// Port and drawing -----------------------------------------------------------

GrafPtr LPane::GetMacPort() const { return fSuperView ? fSuperView->GetMacPort() : nullptr; }

Boolean LPane::FocusDraw(LPane*) {
  GrafPtr port = GetMacPort();
  if (!port) return false;
  SetPort(port);
  Point origin{0, 0};
  PortToLocalPoint(origin);
  // The local value of port point 0, 0 becomes the origin: if it is -30, -50, local 0, 0 draws at
  // port 30, 50. The revealed rectangle is moved by the same amount, because ClipRect expects
  // local coordinates.
  SetOrigin(origin.h, origin.v);
  Rect revealed;
  GetRevealedRect(revealed);
  OffsetRect(&revealed, origin.h, origin.v);
  ClipRect(&revealed);
  return true;
}

void LPane::Draw(RgnHandle superDrawRgn) {
  if (!IsVisible()) return;
  Rect revealed;
  GetRevealedRect(revealed);
  if (EmptyRect(&revealed)) return;
  if (superDrawRgn && !RectInRgn(&revealed, superDrawRgn)) return;
  if (!FocusDraw()) return;
  if (superDrawRgn) {
    // Draw only where the region asks.
    Point origin{0, 0};
    PortToLocalPoint(origin);
    RgnHandle clip = NewRgn(), area = NewRgn();
    GetClip(clip);
    // A copy is shifted to local coordinates, because superDrawRgn is the caller's and must come
    // back unchanged.
    CopyRgn(superDrawRgn, area);
    OffsetRgn(area, origin.h, origin.v);
    SectRgn(clip, area, clip);
    SetClip(clip);
    DisposeRgn(clip);
    DisposeRgn(area);
  }
  ApplyForeAndBackColors();
  Rect frame;
  CalcLocalFrameRect(frame);
  if (ExecuteAttachments(msg_DrawOrPrint, &frame)) DrawSelf();
}

void LPane::Refresh() {
  if (!IsVisible()) return;
  Rect revealed;
  GetRevealedRect(revealed);
  if (!EmptyRect(&revealed)) InvalPortRect(&revealed);
}

void LPane::RefreshRect(const Rect& portRect) {
  if (!IsVisible()) return;
  Rect revealed, r;
  GetRevealedRect(revealed);
  if (SectRect(&revealed, &portRect, &r)) InvalPortRect(&r);
}

void LPane::DontRefresh() {
  Rect revealed;
  GetRevealedRect(revealed);
  if (!EmptyRect(&revealed)) ValidPortRect(&revealed);
}

void LPane::InvalPortRect(const Rect* portRect) {
  if (fSuperView) fSuperView->InvalPortRect(portRect);
}

void LPane::ValidPortRect(const Rect* portRect) {
  if (fSuperView) fSuperView->ValidPortRect(portRect);
}

void LPane::InvalPortRgn(RgnHandle portRgn) {
  if (fSuperView) fSuperView->InvalPortRgn(portRgn);
}

void LPane::ValidPortRgn(RgnHandle portRgn) {
  if (fSuperView) fSuperView->ValidPortRgn(portRgn);
}

Boolean LPane::PortUpdatePendingIn(const Rect& portRect) const {
  return fSuperView && fSuperView->PortUpdatePendingIn(portRect);
}

void LPane::GetForeAndBackColors(RGBColor* outFore, RGBColor* outBack) const {
  if (fSuperView) {
    fSuperView->GetForeAndBackColors(outFore, outBack);
    return;
  }
  if (outFore) *outFore = RGBColor{0, 0, 0};
  if (outBack) *outBack = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
}

void LPane::ApplyForeAndBackColors() const {
  RGBColor fore, back;
  GetForeAndBackColors(&fore, &back);
  RGBForeColor(&fore);
  RGBBackColor(&back);
}

// Mouse -----------------------------------------------------------------------

void LPane::ResetClickCount() {
  sClickCount = 0;
  sLastClickedPane = nullptr;
}

void LPane::Click(SMouseDownEvent& mouseDown) {
  // A delayed click returns before the count and the last click are touched, so it has no part in
  // a double click.
  if (mouseDown.delaySelect) return;
  mouseDown.whereLocal = mouseDown.wherePort;
  PortToLocalPoint(mouseDown.whereLocal);
  const EventRecord& e = mouseDown.macEvent;
  // Compared with the click just before, not the first of the series, so the count can go on to 3
  // and beyond. The time difference is unsigned, which keeps it right when the tick counter wraps
  // round.
  const bool again = sLastClickedPane == this && sClickCount > 0 && e.when - sLastClickTime <= GetDblTime() &&
                     std::abs(e.where.h - sLastClickPoint.h) <= kDoubleClickDistance &&
                     std::abs(e.where.v - sLastClickPoint.v) <= kDoubleClickDistance;
  sClickCount = again ? SInt16(std::min<SInt32>(sClickCount + 1, 32767)) : 1;
  sLastClickedPane = this;
  sLastClickTime = e.when;
  sLastClickPoint = e.where;
  if (!ExecuteAttachments(msg_Click, &mouseDown)) return;  // vetoed, or the pane is gone
  if (IsEnabled()) ClickSelf(mouseDown);
}

Boolean LPane::PointIsInFrame(SInt32 hPort, SInt32 vPort) const {
  const SPoint32 at = GetFrameLocation();
  // The right and bottom edges are outside: a frame at 10 with a width of 20 takes points 10 to
  // 29.
  return hPort >= at.h && vPort >= at.v && SInt64(hPort) < SInt64(at.h) + fFrameSize.width &&
         SInt64(vPort) < SInt64(at.v) + fFrameSize.height;
}

Boolean LPane::IsHitBy(SInt32 hPort, SInt32 vPort) { return IsVisible() && Contains(hPort, vPort); }

void LPane::AdjustMouse(Point portMouse, const EventRecord& event, RgnHandle outMouseRgn) {
  // The attachments get a pointer they may write through, so they get a copy, and AdjustMouseSelf
  // sees the event as it came.
  EventRecord copy = event;
  if (ExecuteAttachments(msg_AdjustCursor, &copy)) AdjustMouseSelf(portMouse, event, outMouseRgn);
}

void LPane::TrackMouseOver(LPane* top, Point portMouse, const EventRecord& event) {
  LPane* now = nullptr;
  if (top && top->IsHitBy(portMouse.h, portMouse.v)) {
    now = top;
    if (LView* view = dynamic_cast<LView*>(top))
      if (LPane* deep = view->FindDeepSubPaneContaining(portMouse.h, portMouse.v)) now = deep;
  }
  LPane* before = sPaneUnderMouse;
  if (now == before) {
    if (now) now->MouseWithin(portMouse, event);
    return;
  }
  // Recorded before MouseLeave runs: if that call deletes the new pane, the destructor sets the
  // static to null, and the test below then skips MouseEnter on a dead pointer.
  sPaneUnderMouse = now;
  if (before) before->MouseLeave();
  // Leaving may have deleted the new pane's tree; ask again.
  if (now && sPaneUnderMouse == now) now->MouseEnter(portMouse, event);
}

// Value and descriptor --------------------------------------------------------

StringPtr LPane::GetDescriptor(Str255 outDescriptor) const {
  outDescriptor[0] = 0;
  return outDescriptor;
}

CFStringRef LPane::CopyCFDescriptor() const {
  Str255 text;
  GetDescriptor(text);
  // The caller owns the returned string and has to release it.
  return CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingMacRoman);
}

void LPane::SetCFDescriptor(CFStringRef text) {
  Str255 pascal{0};
  // Null text, and text that does not fit a Pascal string in MacRoman (more than 255 bytes, say),
  // both set an empty descriptor.
  if (text && !CFStringGetPascalString(text, pascal, sizeof pascal, kCFStringEncodingMacRoman)) pascal[0] = 0;
  SetDescriptor(pascal);
}

void LPane::FinishCreate() {
  StDeletionWatch watch(this);
  FinishCreateSelf();
  // FinishCreateSelf may delete the pane, so the attachments run only if it is still there.
  if (!watch.Gone()) ExecuteAttachments(msg_FinishCreate, this);
}
