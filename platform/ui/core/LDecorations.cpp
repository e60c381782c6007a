/*
 * Draws panes that frame, label or point out other panes: a titled group box, an icon, a picture,
 * two kinds of keyboard-focus ring and a default-button outline. Geometry starts from port frames,
 * and the group box, focus box and outline pass through one helper that turns a port frame into a
 * place in a view's image. The focus box is both a pane beside its host and an attachment of it,
 * so a draw message to the host lets the box catch up with a moved host. The focus border instead
 * finds its subpanes by ID at each use and compares the commander with the current target.
 */
#include "platform/ui/core/LDecorations.h"

#include <algorithm>
#include <cstring>

#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/canvas/Pictures.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/URegistrar.h"

namespace {

// Narrows by clamping, so 40000 becomes 32767 instead of wrapping to -25536 and turning a
// rectangle inside out.
SInt16 PinFrameCoord(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

// The port frame of `pane` as a place in `view`'s image.
Boolean FrameInImageOf(const LPane* pane, const LView* view, SInt32& left, SInt32& top, SInt32& width,
                       SInt32& height) {
  // On false the four outputs are left untouched, which is why callers set them to zero first and
  // return.
  if (!pane || !view) return false;
  const SPoint32 at = pane->GetFrameLocation();
  const SPoint32 image = view->GetImageLocation();
  const SDimension16 size = pane->GetFrameSize();
  // Subtracting the image's port origin cancels scrolling: a frame at 120 over an image at 100
  // gives 20.
  left = at.h - image.h;
  top = at.v - image.v;
  width = size.width;
  height = size.height;
  return true;
}

}  // namespace

// ---- LGroupBox -------------------------------------------------------------------

LGroupBox::LGroupBox(LStream* stream) : LView(stream) {
  stream->ReadPString(fTitle);
  bool primary = true;
  *stream >> fTextTraitsID >> primary;
  fPrimary = primary;
}

LGroupBox::LGroupBox(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, ConstStringPtr title, Boolean primary)
    : LView(paneInfo, viewInfo), fPrimary(primary) {
  // The length byte is copied too, hence the + 1: "OK" takes 3 bytes. A null title leaves the
  // empty one from the field's initializer.
  if (title) std::memcpy(fTitle, title, title[0] + 1);
}

StringPtr LGroupBox::GetDescriptor(Str255 outTitle) const {
  std::memcpy(outTitle, fTitle, fTitle[0] + 1);
  return outTitle;
}

// Null leaves the present title alone; an empty Pascal string is what clears it.
void LGroupBox::SetDescriptor(ConstStringPtr title) {
  if (!title) return;
  std::memcpy(fTitle, title, title[0] + 1);
  Refresh();
}

void LGroupBox::DrawSelf() {
  // A view draws in its own image's coordinates, where its frame is not
  // where its superview sees it.
  SInt32 left = 0, top = 0, width = 0, height = 0;
  if (!FrameInImageOf(this, this, left, top, width, height)) return;
  // The sums are made in 64 bits and only then pinned, so a far-off position plus a size can't
  // overflow first.
  auto pin = [](SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); };
  const Rect frame{pin(top), pin(left), pin(SInt64(top) + height), pin(SInt64(left) + width)};
  // The frame's top line runs through the title's middle.
  Rect box = frame;
  // 8 is half the 16-pixel title strip. The minimum keeps a frame shorter than that from getting a
  // top below its bottom.
  box.top = PinFrameCoord(std::min<SInt32>(frame.bottom, frame.top + 8));
  Pattern gray;
  if (!fPrimary) PenPat(GetQDGlobalsGray(&gray));
  FrameRect(&box);
  PenNormal();
  // With no title nothing is erased, so the top line stays unbroken.
  if (fTitle[0] == 0) return;
  // The traits must be set before StringWidth and GetFontInfo, which measure in the port's current
  // font.
  if (fTextTraitsID != 0)
    if (Handle h = GetResource(kTextTraitsType, fTextTraitsID)) {
      SInt16 just = 0;
      SetPortTextTraits(h, &just);
    }
  // Leaves 4 pixels either side of the text: with the frame at 0 and a title 50 wide, the box runs
  // from 8 to 66 and the text from 12 to 62. It stops at the frame's right edge.
  Rect titleBox{frame.top, PinFrameCoord(frame.left + 8), PinFrameCoord(frame.top + 16),
                PinFrameCoord(std::min<SInt32>(frame.right, frame.left + 16 + StringWidth(fTitle)))};
  // Clears the piece of top line behind the title, so it has to follow FrameRect.
  EraseRect(&titleBox);
  FontInfo fi;
  GetFontInfo(&fi);
  MoveTo(PinFrameCoord(titleBox.left + 4), PinFrameCoord(titleBox.top + fi.ascent));
  DrawString(fTitle);
}

// ---- LIconPane ----------------------------------------------------------------------

LIconPane::LIconPane(LStream* stream) : LPane(stream) { *stream >> fIconID; }

LIconPane::LIconPane(const SPaneInfo& info, ResIDT iconID) : LPane(info), fIconID(iconID) {}

void LIconPane::SetIconID(ResIDT iconID) {
  if (iconID == fIconID) return;
  fIconID = iconID;
  Refresh();
}

void LIconPane::DrawSelf() {
  Rect frame;
  if (!CalcLocalFrameRect(frame)) return;
  // Either state being off, disabled or inactive, gives the dimmed icon.
  PlotIconID(&frame, kAlignNone, IsEnabled() && IsActive() ? kTransformNone : kTransformDisabled, fIconID);
}

// ---- LPicture -----------------------------------------------------------------------

LPicture::LPicture(LStream* stream) : LView(stream) {
  *stream >> fPictureID;
  // Needs fPictureID, so it comes after the read.
  AdaptImageToPicture();
}

LPicture::LPicture(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, ResIDT pictureID)
    : LView(paneInfo, viewInfo), fPictureID(pictureID) {
  AdaptImageToPicture();
}

void LPicture::AdaptImageToPicture() {
  // A single nonzero dimension counts as a size given by the layout and keeps both as they are.
  if (fImageSize.width != 0 || fImageSize.height != 0) return;
  PicHandle pict = GetPicture(fPictureID);
  if (!pict) return;
  Rect bounds;
  QDGetPictureBounds(pict, &bounds);
  ReleasePicture(pict);
  ResizeImageTo(std::max<SInt32>(0, bounds.right - bounds.left), std::max<SInt32>(0, bounds.bottom - bounds.top),
                false);
}

// The image keeps its present size; the new picture is fetched at the next draw.
void LPicture::SetPictureID(ResIDT pictureID) {
  fPictureID = pictureID;
  Refresh();
}

void LPicture::DrawSelf() {
  PicHandle pict = GetPicture(fPictureID);
  if (!pict) return;
  Rect bounds;
  QDGetPictureBounds(pict, &bounds);
  // At the image's top-left corner, in the picture's own size.
  Rect dest{0, 0, SInt16(bounds.bottom - bounds.top), SInt16(bounds.right - bounds.left)};
  // Only the size of the bounds is used: top 10, left 20, bottom 110, right 220 draws into 0, 0,
  // 100, 200.
  DrawPicture(pict, &dest);
  ReleasePicture(pict);
}

// ---- LFocusBox ----------------------------------------------------------------------

LFocusBox::LFocusBox() : LAttachment(msg_DrawOrPrint, true) {}

LFocusBox::LFocusBox(LStream* stream) : LPane(stream), LAttachment(msg_DrawOrPrint, true) {}

// Only the execute-host flag is taken from the other box. The pane part starts from defaults and
// fHost stays null, so the copy does nothing on a draw message until AttachPane.
LFocusBox::LFocusBox(const LFocusBox& other)
    : LDeletionWatched(), LAttachable(), LPane(), LAttachment(msg_DrawOrPrint, other.GetExecuteHost()) {}

LFocusBox::~LFocusBox() = default;

void LFocusBox::AttachPane(LPane* host, Boolean refresh) {
  if (!host) return;
  fHost = host;
  // fHost is set before this because ExecuteSelf ignores messages unless fHost and the
  // attachment's owner agree.
  host->AddAttachment(this, nullptr, true);
  PlaceAround(host, refresh);
}

void LFocusBox::PlaceAround(LPane* host, Boolean refresh) {
  LView* super = host ? host->GetSuperView() : nullptr;
  if (!super) return;
  // Joining the superview comes first, since the position read below is relative to that
  // superview's image.
  if (GetSuperView() != super) PutInside(super, false);
  SInt32 left = 0, top = 0, width = 0, height = 0;
  if (!FrameInImageOf(host, super, left, top, width, height)) return;
  // Refreshed before and after the move, so both the old place and the new one are redrawn.
  if (refresh) Refresh();
  const SPoint32 at = GetPositionInSuperImage();
  const SDimension16 size = GetFrameSize();
  const SInt32 wantW = width + 2 * kFocusBoxOutset, wantH = height + 2 * kFocusBoxOutset;
  // MoveBy and ResizeFrameBy take differences. A 100 by 20 host at (50, 30) wants a 106 by 26 box
  // at (47, 27), and the present place and size are subtracted from that.
  MoveBy(left - kFocusBoxOutset - at.h, top - kFocusBoxOutset - at.v, false);
  ResizeFrameBy(PinFrameCoord(wantW - size.width), PinFrameCoord(wantH - size.height), false);
  if (refresh) Refresh();
}

void LFocusBox::ExecuteSelf(MessageT message, void*) {
  // Set ahead of the early returns, so the box never holds back the host's own drawing.
  SetExecuteHost(true);
  if (message != msg_DrawOrPrint || !fHost || fHost != GetOwnerHost()) return;
  // The host moved or changed size since the box was placed.
  LView* super = fHost->GetSuperView();
  SInt32 left = 0, top = 0, width = 0, height = 0;
  if (!FrameInImageOf(fHost, super, left, top, width, height)) return;
  const SPoint32 at = GetPositionInSuperImage();
  const SDimension16 size = GetFrameSize();
  // Compares against the same sums PlaceAround uses; the two must change together, or the box
  // would be placed again at every draw.
  if (GetSuperView() != super || at.h != left - kFocusBoxOutset || at.v != top - kFocusBoxOutset ||
      size.width != width + 2 * kFocusBoxOutset || size.height != height + 2 * kFocusBoxOutset)
    PlaceAround(fHost, false);
}

void LFocusBox::DrawSelf() {
  Rect frame;
  if (!CalcLocalFrameRect(frame)) return;
  // A 2-pixel pen inside the 3-pixel outset leaves a 1-pixel gap around the host.
  PenSize(2, 2);
  FrameRect(&frame);
  PenNormal();
}

// ---- LGAFocusBorder ---------------------------------------------------------------------

LGAFocusBorder::LGAFocusBorder(LStream* stream) : LView(stream) {
  bool paint = false;
  *stream >> fInsetPaneID >> fCommanderPaneID >> paint;
  fPaintFace = paint;
}

LGAFocusBorder::LGAFocusBorder(const SPaneInfo& paneInfo, PaneIDT insetPaneID, PaneIDT commanderPaneID)
    : LView(paneInfo, SViewInfo{}), fInsetPaneID(insetPaneID), fCommanderPaneID(commanderPaneID) {}

LPane* LGAFocusBorder::GetInsetSubPane() const {
  return fInsetPaneID != 0 ? const_cast<LGAFocusBorder*>(this)->FindPaneByID(fInsetPaneID) : nullptr;
}

LCommander* LGAFocusBorder::GetCommanderSubPane() const {
  LPane* p = fCommanderPaneID != 0 ? const_cast<LGAFocusBorder*>(this)->FindPaneByID(fCommanderPaneID) : nullptr;
  // Gives null both for a pane not found and for one that is no commander.
  return dynamic_cast<LCommander*>(p);
}

Boolean LGAFocusBorder::ShowsFocus() const {
  LCommander* c = GetCommanderSubPane();
  // Only the commander itself counts; a target beneath it shows no ring.
  return c && c == LCommander::GetTarget();
}

void LGAFocusBorder::CalcFocusRect(Rect& outPortRect) const {
  outPortRect = Rect{0, 0, 0, 0};
  LPane* inset = GetInsetSubPane();
  if (!inset || !inset->CalcPortFrameRect(outPortRect)) return;
  SInt32 outset = 0;
  GetThemeMetric(kThemeMetricFocusRectOutset, &outset);
  // Negative insets grow the rectangle: with a metric of 3, 10 to 50 becomes 7 to 53.
  InsetRect(&outPortRect, PinFrameCoord(-outset), PinFrameCoord(-outset));
}

void LGAFocusBorder::RefreshFocusBorder() {
  Rect r;
  CalcFocusRect(r);
  if (EmptyRect(&r)) return;
  InsetRect(&r, -1, -1);
  RefreshRect(r);
}

void LGAFocusBorder::DrawBorder() {
  LPane* inset = GetInsetSubPane();
  Rect frame;
  if (!inset || !inset->CalcPortFrameRect(frame)) return;
  Point topLeft{frame.top, frame.left}, bottomRight{frame.bottom, frame.right};
  // The inset's frame comes in port coordinates, but drawing uses this view's local ones.
  PortToLocalPoint(topLeft);
  PortToLocalPoint(bottomRight);
  Rect local{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  InsetRect(&local, -1, -1);
  // Erasing comes before the frame, which would otherwise be wiped out.
  if (fPaintFace) EraseRect(&local);
  DrawThemeEditTextFrame(&local, inset->IsEnabled() && inset->IsActive() ? kThemeStateActive : kThemeStateInactive);
}

void LGAFocusBorder::DrawSelf() {
  PenNormal();
  DrawBorder();
  LPane* inset = GetInsetSubPane();
  // The ring needs the target and an inset that is both enabled and active; the border is drawn
  // regardless.
  if (!ShowsFocus() || !inset || !inset->IsEnabled() || !inset->IsActive()) return;
  // The theme draws the ring outside the rectangle it is given: around the
  // inset pane, it fills CalcFocusRect, which RefreshFocusBorder redraws.
  Rect r;
  if (!inset->CalcPortFrameRect(r)) return;
  Point topLeft{r.top, r.left}, bottomRight{r.bottom, r.right};
  PortToLocalPoint(topLeft);
  PortToLocalPoint(bottomRight);
  Rect local{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  DrawThemeFocusRect(&local, true);
}

// ---- LDefaultOutline ----------------------------------------------------------------------

namespace {

SPaneInfo OutlineInfo(LPane* host) {
  SPaneInfo info;
  LView* super = host ? host->GetSuperView() : nullptr;
  SInt32 left = 0, top = 0, width = 0, height = 0;
  // Without a host or superview the default info is returned, with no superview set.
  if (!FrameInImageOf(host, super, left, top, width, height)) return info;
  info.left = left - kDefaultOutlineOutset;
  info.top = top - kDefaultOutlineOutset;
  info.width = PinFrameCoord(width + 2 * kDefaultOutlineOutset);
  info.height = PinFrameCoord(height + 2 * kDefaultOutlineOutset);
  // Sharing the host's bindings lets the outline follow when the superview is resized. The place
  // itself is worked out once, at construction.
  info.bindings = host->GetFrameBinding();
  info.superView = super;
  return info;
}

}  // namespace

LDefaultOutline::LDefaultOutline(LPane* host) : LPane(OutlineInfo(host)) {}

void LDefaultOutline::DrawSelf() {
  Rect frame;
  if (!CalcLocalFrameRect(frame)) return;
  // The 3-pixel pen within an outset of 4 leaves 1 pixel clear around the button.
  PenSize(3, 3);
  FrameRoundRect(&frame, 16, 16);
  PenNormal();
}

// The focus box and the default outline get no code here; they are built around a host instead.
void RegisterDecorationClasses() {
  URegistrar::RegisterClass<LGroupBox>(FourCC("gbox"));
  URegistrar::RegisterClass<LIconPane>(FourCC("icnp"));
  URegistrar::RegisterClass<LPicture>(FourCC("pict"));
  URegistrar::RegisterClass<LGAFocusBorder>(FourCC("fbrd"));
}
