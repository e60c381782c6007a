/*
 * Implements a pane that holds other panes over a 32-bit scrollable image, and the special views
 * built on it. Drawing, clicks and state changes enter at a view and pass down to its subpanes;
 * the loop most of them share survives panes being deleted on the way. Frame location and scroll
 * position together give the mapping between port and local coordinates. Invalidations travel the
 * other way: a view with a superview hands them to LPane, while a top view gathers them in
 * fUpdateRgn until UpdatePort takes that region and draws it.
 */
#include "platform/ui/core/LView.h"

#include <algorithm>
#include <cstdlib>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Offscreen.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UDrawingState.h"
#include "platform/ui/core/UReanimator.h"

namespace {
// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and put
// the point on the far side of the port.
SInt16 Clamp16(SInt64 n) { return SInt16(std::clamp<SInt64>(n, -32768, 32767)); }
SInt32 Clamp32(SInt64 n) { return SInt32(std::clamp<SInt64>(n, INT32_MIN, INT32_MAX)); }
}  // namespace

LView::LView() = default;

LView::LView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo) : LPane(paneInfo) { InitView(viewInfo); }

LView::LView(LStream* stream) : LPane(stream) {
  SViewInfo info;
  bool reconcile = false;
  *stream >> info.imageSize.width >> info.imageSize.height >> info.scrollPos.h >> info.scrollPos.v >>
      info.scrollUnit.h >> info.scrollUnit.v >> reconcile;
  info.reconcileOverhang = reconcile;
  InitView(info);
}

void LView::InitView(const SViewInfo& info) {
  // Negative sizes become 0, which the pinning and reconcile arithmetic relies on. The scroll
  // position is taken as given, not pinned to the image, and nothing is redrawn.
  fImageSize = SDimension32{std::max<SInt32>(info.imageSize.width, 0), std::max<SInt32>(info.imageSize.height, 0)};
  fScrollPos = info.scrollPos;
  SetScrollUnit(info.scrollUnit);
  fReconcileOverhang = info.reconcileOverhang;
}

LView::~LView() {
  if (GetDefaultView() == this) SetDefaultView(nullptr);
  // Subpanes must go while fSubPanes still exists, since each one takes itself out of it. The
  // update region is freed after them because an invalidation from a departing pane would create
  // or extend it.
  DeleteAllSubPanes();
  if (fUpdateRgn) DisposeRgn(fUpdateRgn);
}

void LView::SetScrollUnit(const SPoint32& unit) {
  // Both units stay at 1 or more, so code that divides a distance by the unit cannot divide by
  // zero.
  fScrollUnit = SPoint32{std::max<SInt32>(unit.h, 1), std::max<SInt32>(unit.v, 1)};
}

// Subpanes ----------------------------------------------------------------------

void LView::AddSubPane(LPane* sub) {
  // Null and a pane already listed are ignored, so a pane is in the list once at the most and is
  // deleted once. A new pane goes to the end, which is the front.
  if (!sub || std::find(fSubPanes.begin(), fSubPanes.end(), sub) != fSubPanes.end()) return;
  fSubPanes.push_back(sub);
  sub->fSuperView = this;
}

void LView::RemoveSubPane(LPane* sub) {
  auto at = std::find(fSubPanes.begin(), fSubPanes.end(), sub);
  // A pane that is not ours keeps its fSuperView, which may name another view. Removing does not
  // delete: whoever removes the pane owns it from then on.
  if (at == fSubPanes.end()) return;
  fSubPanes.erase(at);
  sub->fSuperView = nullptr;
}

void LView::DeleteAllSubPanes() {
  // Each subpane takes itself out as it goes.
  while (!fSubPanes.empty()) {
    LPane* sub = fSubPanes.back();
    const size_t before = fSubPanes.size();
    delete sub;
    // An unchanged size means that the pane did not take itself out. Dropping the entry here keeps
    // the next turn from deleting the same pointer again.
    if (fSubPanes.size() == before) fSubPanes.pop_back();
  }
}

// Calls f on each subpane while allowing f to add, remove or delete panes, this view included.
// With A, B and C listed, if the call for A deletes B, then B is skipped and C still gets its
// call. A pane added during the walk is not visited.
template <typename F>
void LView::ForEachSubPane(F f) {
  StDeletionWatch watch(this);
  // The walk uses a copy because a change to fSubPanes would invalidate an iterator into it.
  const std::vector<LPane*> subs = fSubPanes;
  for (LPane* sub : subs) {
    // Compares pointers only; the pane may be deleted already and must not be touched before it is
    // found in the live list.
    if (std::find(fSubPanes.begin(), fSubPanes.end(), sub) == fSubPanes.end()) continue;
    f(sub);
    // Has to come before the next turn, which reads fSubPanes, a member of a view that may no
    // longer exist.
    if (watch.Gone()) return;
  }
}

// Searches depth first, starting with the view itself, so when an ID occurs twice the first one in
// back-to-front order is found.
LPane* LView::FindPaneByID(PaneIDT id) {
  if (id == fPaneID) return this;
  for (LPane* sub : fSubPanes)
    if (LPane* found = sub->FindPaneByID(id)) return found;
  return nullptr;
}

LPane* LView::FindSubPaneHitBy(SInt32 hPort, SInt32 vPort) {
  // The list runs back to front, so it is read from its end: where two panes overlap, the one
  // drawn last gets the hit.
  for (auto it = fSubPanes.rbegin(); it != fSubPanes.rend(); ++it)
    if ((*it)->IsHitBy(hPort, vPort)) return *it;
  return nullptr;
}

// Follows the frontmost hit at each level and falls back to that hit when nothing inside it is
// under the point. It does not try siblings behind the hit.
LPane* LView::FindDeepSubPaneContaining(SInt32 hPort, SInt32 vPort) {
  LPane* hit = FindSubPaneHitBy(hPort, vPort);
  if (LView* view = dynamic_cast<LView*>(hit))
    if (LPane* deeper = view->FindDeepSubPaneContaining(hPort, vPort)) return deeper;
  return hit;
}

// Image -------------------------------------------------------------------------

SPoint32 LView::GetImageLocation() const {
  const SPoint32 frame = GetFrameLocation();
  // With the frame at h 100 and a scroll position of 30, the image starts at port h 70. The
  // subtraction is done in 64 bits because two 32-bit values can overflow it.
  return SPoint32{Clamp32(SInt64(frame.h) - fScrollPos.h), Clamp32(SInt64(frame.v) - fScrollPos.v)};
}

SPoint32 LView::GetPortOrigin() const {
  const SPoint32 image = GetImageLocation();
  // The negated image location: an image at port h 70 gives -70, so port h 120 is local h 50. The
  // clamp covers the lowest 32-bit value, whose negative does not fit.
  return SPoint32{Clamp32(-SInt64(image.h)), Clamp32(-SInt64(image.v))};
}

void LView::PortToLocalPoint(Point& ioPoint) const {
  const SPoint32 o = GetPortOrigin();
  ioPoint.h = Clamp16(SInt64(ioPoint.h) + o.h);
  ioPoint.v = Clamp16(SInt64(ioPoint.v) + o.v);
}

// The inverse of PortToLocalPoint, except where either conversion had to saturate at the 16-bit
// limits.
void LView::LocalToPortPoint(Point& ioPoint) const {
  const SPoint32 o = GetPortOrigin();
  ioPoint.h = Clamp16(SInt64(ioPoint.h) - o.h);
  ioPoint.v = Clamp16(SInt64(ioPoint.v) - o.v);
}

void LView::ScrollImageBy(SInt32 dh, SInt32 dv, Boolean refresh) {
  if (dh == 0 && dv == 0) return;
  Rect revealed;
  GetRevealedRect(revealed);
  // Pixels are shifted only when some of them stay in view and the area has no update pending. A
  // pending area would have its stale pixels moved while its update region stayed behind, leaving
  // them on screen. In the other cases the position changes and the whole view is refreshed if
  // asked.
  const bool moveBits = refresh && IsVisible() && !EmptyRect(&revealed) && GetMacPort() &&
                        std::abs(SInt64(dh)) < revealed.right - revealed.left &&
                        std::abs(SInt64(dv)) < revealed.bottom - revealed.top && !PortUpdatePendingIn(revealed);
  if (moveBits) {
    StGrafPortSaver savePort;
    // Focus and local coordinates are taken before fScrollPos changes, since ScrollRect works on
    // pixels drawn at the old position.
    FocusDraw();
    Point origin{0, 0};
    PortToLocalPoint(origin);
    Rect local = revealed;
    OffsetRect(&local, origin.h, origin.v);
    RgnHandle uncovered = NewRgn();
    // Scrolling the image forward moves its pixels back, hence the minus signs. The casts fit
    // because the test above keeps both distances below the size of a 16-bit rectangle.
    ScrollRect(&local, SInt16(-dh), SInt16(-dv), uncovered);
    // ScrollRect reports the uncovered strip in local coordinates. It goes back to port
    // coordinates by the same old origin, as InvalPortRgn expects.
    OffsetRgn(uncovered, SInt16(-origin.h), SInt16(-origin.v));
    fScrollPos.h = Clamp32(SInt64(fScrollPos.h) + dh);
    fScrollPos.v = Clamp32(SInt64(fScrollPos.v) + dv);
    InvalPortRgn(uncovered);
    DisposeRgn(uncovered);
    return;
  }
  fScrollPos.h = Clamp32(SInt64(fScrollPos.h) + dh);
  fScrollPos.v = Clamp32(SInt64(fScrollPos.v) + dv);
  if (refresh) Refresh();
}

void LView::ScrollImageTo(SInt32 h, SInt32 v, Boolean refresh) {
  // Goes through the virtual ScrollImageBy, so an override of that one method sees absolute
  // scrolling too.
  ScrollImageBy(Clamp32(SInt64(h) - fScrollPos.h), Clamp32(SInt64(v) - fScrollPos.v), refresh);
}

Boolean LView::ScrollPinnedImageBy(SInt32 dh, SInt32 dv, Boolean refresh) {
  auto pin = [](SInt32 pos, SInt32 delta, SInt32 image, SInt32 frame) {
    const SInt64 maxPos = std::max<SInt64>(SInt64(image) - frame, 0);
    // The limits stretch to include the present position, so one already outside may come back but
    // not go further. With image 500 and frame 200 the furthest position is 300: from 250 a delta
    // of 100 yields 50, while from 340 a delta of 10 yields 0 and -20 yields -20.
    const SInt64 lo = std::min<SInt64>(0, pos), hi = std::max<SInt64>(maxPos, pos);
    return Clamp32(std::clamp<SInt64>(SInt64(pos) + delta, lo, hi) - pos);
  };
  const SInt32 h = pin(fScrollPos.h, dh, fImageSize.width, fFrameSize.width);
  const SInt32 v = pin(fScrollPos.v, dv, fImageSize.height, fFrameSize.height);
  if (h == 0 && v == 0) return false;
  ScrollImageBy(h, v, refresh);
  return true;
}

void LView::ResizeImageBy(SInt32 dWidth, SInt32 dHeight, Boolean refresh) {
  if (dWidth == 0 && dHeight == 0) return;
  fImageSize.width = Clamp32(std::max<SInt64>(SInt64(fImageSize.width) + dWidth, 0));
  fImageSize.height = Clamp32(std::max<SInt64>(SInt64(fImageSize.height) + dHeight, 0));
  // The position is corrected first, so that the refresh shows the image where it ends up.
  ReconcileFrameAndImage(refresh);
  if (refresh) Refresh();
}

void LView::ResizeImageTo(SInt32 width, SInt32 height, Boolean refresh) {
  ResizeImageBy(Clamp32(SInt64(std::max(width, 0)) - fImageSize.width),
                Clamp32(SInt64(std::max(height, 0)) - fImageSize.height), refresh);
}

void LView::ReconcileFrameAndImage(Boolean refresh) {
  if (!fReconcileOverhang) return;
  auto back = [](SInt32 pos, SInt32 image, SInt32 frame) -> SInt32 {
    // Image 300, frame 200 and position 250 would show 150 units past the edge, so the position
    // becomes 100. An image smaller than the frame gives 0. Positions at or before 0 are left
    // alone.
    if (pos <= 0 || SInt64(pos) + frame <= image) return pos;
    return Clamp32(std::max<SInt64>(SInt64(image) - frame, 0));
  };
  ScrollImageTo(back(fScrollPos.h, fImageSize.width, fFrameSize.width),
                back(fScrollPos.v, fImageSize.height, fFrameSize.height), refresh);
}

void LView::ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) {
  if (dWidth == 0 && dHeight == 0) return;
  // The order matters: the frame changes first, the subpanes then adapt to it, and the overhang is
  // worked out last from the new frame size.
  LPane::ResizeFrameBy(dWidth, dHeight, refresh);
  ForEachSubPane([&](LPane* sub) { sub->AdaptToSuperFrameSize(dWidth, dHeight, refresh); });
  ReconcileFrameAndImage(refresh);
}

// States ------------------------------------------------------------------------

void LView::SuperShow() {
  // Only a latent view comes on with its superview, and only then do its subpanes hear of it. A
  // view switched off itself stops the news here. The enable and activate pairs below follow the
  // same rule.
  if (fVisible != triState_Latent) return;
  LPane::SuperShow();
  ForEachSubPane([](LPane* sub) { sub->SuperShow(); });
}

void LView::SuperHide() {
  // Only a view that is on passes this down; for a latent or off view there is no change to tell
  // the subpanes.
  if (fVisible != triState_On) return;
  LPane::SuperHide();
  ForEachSubPane([](LPane* sub) { sub->SuperHide(); });
}

void LView::SuperEnable() {
  if (fEnabled != triState_Latent) return;
  LPane::SuperEnable();
  ForEachSubPane([](LPane* sub) { sub->SuperEnable(); });
}

void LView::SuperDisable() {
  if (fEnabled != triState_On) return;
  LPane::SuperDisable();
  ForEachSubPane([](LPane* sub) { sub->SuperDisable(); });
}

void LView::SuperActivate() {
  if (fActive != triState_Latent) return;
  LPane::SuperActivate();
  ForEachSubPane([](LPane* sub) { sub->SuperActivate(); });
}

void LView::SuperDeactivate() {
  if (fActive != triState_On) return;
  LPane::SuperDeactivate();
  ForEachSubPane([](LPane* sub) { sub->SuperDeactivate(); });
}

// Drawing and mouse -----------------------------------------------------------

GrafPtr LView::GetMacPort() const { return fPort ? fPort : LPane::GetMacPort(); }

void LView::Draw(RgnHandle superDrawRgn) {
  if (!IsVisible()) return;
  StDeletionWatch watch(this);
  // The view's own part is drawn first and the subpanes over it, back to front. Drawing may run
  // code that deletes the view, so the watch is asked before fSubPanes is read.
  LPane::Draw(superDrawRgn);
  if (watch.Gone()) return;
  ForEachSubPane([&](LPane* sub) { sub->Draw(superDrawRgn); });
}

void LView::Click(SMouseDownEvent& mouseDown) {
  // Each view passes the click one level down, so it ends at the deepest frontmost pane; the view
  // handles it itself only where no subpane is hit.
  if (LPane* hit = FindSubPaneHitBy(mouseDown.wherePort.h, mouseDown.wherePort.v))
    hit->Click(mouseDown);
  else
    LPane::Click(mouseDown);
}

void LView::AdjustMouse(Point portMouse, const EventRecord& event, RgnHandle outMouseRgn) {
  if (LPane* hit = FindSubPaneHitBy(portMouse.h, portMouse.v))
    hit->AdjustMouse(portMouse, event, outMouseRgn);
  else
    LPane::AdjustMouse(portMouse, event, outMouseRgn);
}

void LView::FinishCreate() {
  StDeletionWatch watch(this);
  // Subpanes finish first, so that the view's own finishing code finds everything below it ready.
  ForEachSubPane([](LPane* sub) { sub->FinishCreate(); });
  if (!watch.Gone()) LPane::FinishCreate();
}

// Top of a tree -------------------------------------------------------------------

void LView::SetMacPort(GrafPtr port) { fPort = port; }

void LView::InvalPortRect(const Rect* portRect) {
  if (fSuperView || !portRect) {
    LPane::InvalPortRect(portRect);
    return;
  }
  // For a top view the rectangle becomes a region, so that InvalPortRgn stays the one place that
  // adds to fUpdateRgn.
  RgnHandle r = NewRgn();
  RectRgn(r, portRect);
  InvalPortRgn(r);
  DisposeRgn(r);
}

void LView::ValidPortRect(const Rect* portRect) {
  if (fSuperView || !portRect) {
    LPane::ValidPortRect(portRect);
    return;
  }
  RgnHandle r = NewRgn();
  RectRgn(r, portRect);
  ValidPortRgn(r);
  DisposeRgn(r);
}

void LView::InvalPortRgn(RgnHandle portRgn) {
  if (fSuperView) {
    LPane::InvalPortRgn(portRgn);
    return;
  }
  if (!fPort || !portRgn) return;
  // The region is made on first need; a null fUpdateRgn stands for nothing pending, which
  // UpdatePort and PortUpdatePendingIn rely on.
  if (!fUpdateRgn) fUpdateRgn = NewRgn();
  UnionRgn(fUpdateRgn, portRgn, fUpdateRgn);
}

void LView::ValidPortRgn(RgnHandle portRgn) {
  if (fSuperView) {
    LPane::ValidPortRgn(portRgn);
    return;
  }
  if (!fUpdateRgn || !portRgn) return;
  DiffRgn(fUpdateRgn, portRgn, fUpdateRgn);
  // An emptied region is dropped to bring back the null state, else UpdatePort would draw for
  // nothing.
  if (EmptyRgn(fUpdateRgn)) {
    DisposeRgn(fUpdateRgn);
    fUpdateRgn = nullptr;
  }
}

Boolean LView::PortUpdatePendingIn(const Rect& portRect) const {
  if (fSuperView) return LPane::PortUpdatePendingIn(portRect);
  return fUpdateRgn && RectInRgn(&portRect, fUpdateRgn);
}

void LView::UpdatePort() {
  if (fSuperView) {
    // Only the top of the tree holds the region, so a nested view passes the request up to it.
    if (LView* top = dynamic_cast<LView*>(GetTopPane())) top->UpdatePort();
    return;
  }
  if (!fPort || !fUpdateRgn) return;
  // From here this call owns the region and must dispose it on every way out, the exception
  // included.
  RgnHandle area = fUpdateRgn;
  fUpdateRgn = nullptr;  // what drawing invalidates anew waits for the next update
  StGrafPortSaver savePort(fPort);
  // Panes move the port's origin and clip as they focus, so both are kept and put back for the
  // port's owner. Point holds v before h, hence top first.
  const Point oldOrigin{fPort->portRect.top, fPort->portRect.left};
  RgnHandle oldClip = NewRgn();
  GetClip(oldClip);
  StDeletionWatch watch(this);
  try {
    Draw(area);
  } catch (...) {
    DisposeRgn(area);
    DisposeRgn(oldClip);
    throw;
  }
  DisposeRgn(area);
  // fPort is a member and must not be read once drawing has deleted the view; the two regions are
  // locals and are freed either way.
  if (!watch.Gone()) {
    SetPort(fPort);
    SetOrigin(oldOrigin.h, oldOrigin.v);
    SetClip(oldClip);
  }
  DisposeRgn(oldClip);
}

// LPlaceHolder ----------------------------------------------------------------------

LPlaceHolder::LPlaceHolder(LStream* stream) : LView(stream) { *stream >> fAlignment; }

void LPlaceHolder::InstallOccupant(LPane* pane) {
  if (!pane) return;
  pane->PutInside(this);
  const SDimension16 size = pane->GetFrameSize();
  // A zero low nibble centres the pane: a width of 120 in a frame of 200 lands at 40. A pane wider
  // than the frame gets a negative offset and sticks out on both sides.
  if ((fAlignment & 0x0F) == 0)
    pane->PlaceInSuperFrameAt((fFrameSize.width - size.width) / 2, (fFrameSize.height - size.height) / 2, true);
  else
    pane->PlaceInSuperFrameAt(0, 0, true);
}

// LOffscreenView ----------------------------------------------------------------------

LOffscreenView::LOffscreenView(LStream* stream) : LView(stream) {}
LOffscreenView::LOffscreenView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo) : LView(paneInfo, viewInfo) {}

void LOffscreenView::Draw(RgnHandle superDrawRgn) {
  GrafPtr port = GetMacPort();
  Rect revealed;
  GetRevealedRect(revealed);
  // A null superDrawRgn means no restriction, so the region test is skipped and the whole revealed
  // area is drawn.
  if (!IsVisible() || !port || EmptyRect(&revealed) || (superDrawRgn && !RectInRgn(&revealed, superDrawRgn)))
    return;
  // A world the size of the port, so that port coordinates match; the
  // view and its subpanes draw there, then the result is copied in one go.
  const Rect bounds{0, 0, SInt16(port->portRect.bottom - port->portRect.top),
                    SInt16(port->portRect.right - port->portRect.left)};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr || !world) {
    LView::Draw(superDrawRgn);  // no memory for it: draw straight to the port
    return;
  }
  StGrafPortSaver savePort;
  {
    // Start from what the port shows, so undrawn parts stay as they are.
    SetPort(port);
    // With the origin at 0, 0 local and port coordinates agree, so one rectangle serves as source
    // and destination of the copy.
    SetOrigin(0, 0);
    ClipRect(&revealed);
    CopyBits(GetPortBitMapForCopyBits(port), GetPortBitMapForCopyBits(world), &revealed, &revealed, srcCopy,
             nullptr);
  }
  GrafPtr saved = fPort;
  // GetMacPort answers fPort when it is set, which is what turns the drawing of this view towards
  // the world. It must be put back before the world is disposed, or later drawing would use a dead
  // port.
  fPort = world;
  StDeletionWatch watch(this);
  try {
    LView::Draw(superDrawRgn);
  } catch (...) {
    if (!watch.Gone()) fPort = saved;
    DisposeGWorld(world);
    throw;
  }
  if (watch.Gone()) {
    DisposeGWorld(world);
    return;
  }
  fPort = saved;
  // Drawing left the world's origin where the last pane wanted it.
  SetPort(world);
  SetOrigin(0, 0);
  SetPort(port);
  SetOrigin(0, 0);
  RgnHandle clip = NewRgn();
  RectRgn(clip, &revealed);
  // The copy back is held to the area being updated, so pixels outside it are not overwritten.
  if (superDrawRgn) SectRgn(clip, superDrawRgn, clip);
  SetClip(clip);
  CopyBits(GetPortBitMapForCopyBits(world), GetPortBitMapForCopyBits(port), &revealed, &revealed, srcCopy, nullptr);
  DisposeRgn(clip);
  DisposeGWorld(world);
}

// LMultiPanelView ----------------------------------------------------------------------

LMultiPanelView::LMultiPanelView(LStream* stream) : LView(stream) {
  SInt16 initial = 1;
  UInt16 count = 0;
  *stream >> fSwitchMessage >> initial >> count;
  for (UInt16 i = 0; i < count; ++i) {
    SInt16 id = 0;
    *stream >> id;
    fPanelIDs.push_back(id);
  }
  // Runs parallel to fPanelIDs: a slot stays null until SwitchToPanel builds its panel.
  fPanels.assign(fPanelIDs.size(), nullptr);
  // A start index below 1 becomes 1. One above the panel count is kept, and SwitchToPanel then
  // ignores it, so no panel is shown at first.
  fInitialIndex = UInt16(std::max<SInt16>(initial, 1));
  fPanelCommander = LCommander::GetDefaultCommander();
  if (fPanelCommander) fPanelCommanderWatch = std::make_unique<StDeletionWatch>(fPanelCommander);
}

LMultiPanelView::~LMultiPanelView() = default;

LView* LMultiPanelView::GetPanel(UInt16 index) const {
  // Indexes count from 1. The 0 that fCurrentIndex starts with is refused here, so GetCurrentPanel
  // answers null before the first switch.
  if (index < 1 || index > fPanels.size()) return nullptr;
  LView* panel = fPanels[index - 1];
  // A panel deleted from outside is no longer ours.
  return std::find(fSubPanes.begin(), fSubPanes.end(), panel) != fSubPanes.end() ? panel : nullptr;
}

LView* LMultiPanelView::GetCurrentPanel() const { return GetPanel(fCurrentIndex); }

void LMultiPanelView::SwitchToPanel(UInt16 index, Boolean refresh) {
  if (index < 1 || index > fPanelIDs.size() || index == fCurrentIndex) return;
  LView* panel = GetPanel(index);
  if (!panel) {
    // Panels can be built long after the view was made, so the remembered commander is used only
    // while its watch says it still exists.
    LCommander* commander = fPanelCommanderWatch && !fPanelCommanderWatch->Gone() ? fPanelCommander : nullptr;
    panel = UReanimator::CreateView(fPanelIDs[index - 1], this, commander);
    if (panel && panel->GetSuperView() != this) panel->PutInside(this);  // ours to keep, whatever its data said
    fPanels[index - 1] = panel;
  }
  // The old panel has to be fetched before fCurrentIndex moves, as GetCurrentPanel looks it up by
  // that index.
  if (LView* old = GetCurrentPanel()) old->Hide();
  fCurrentIndex = index;
  if (panel) panel->Show();
  if (refresh) Refresh();
}

void LMultiPanelView::FinishCreateSelf() { SwitchToPanel(fInitialIndex, false); }

void LMultiPanelView::ListenToMessage(MessageT message, void* ioParam) {
  // Clamped before narrowing: 65537 cast straight to 16 bits would select panel 1, whereas 65535
  // is refused by SwitchToPanel unless there are that many panels.
  if (message == fSwitchMessage && ioParam) SwitchToPanel(UInt16(std::clamp<SInt32>(*static_cast<SInt32*>(ioParam), 0, 65535)));
}

// LPrintout -----------------------------------------------------------------------------

LPrintout::LPrintout(LStream* stream) {
  // This data holds no pane or view fields, so the default LView constructor is used and the frame
  // size is set from the two values read here.
  SInt16 width = 0, height = 0;
  *stream >> width >> height >> fAttributes >> fUserCon;
  fFrameSize = SDimension16{std::max<SInt16>(width, 0), std::max<SInt16>(height, 0)};
}
