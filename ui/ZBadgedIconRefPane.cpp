/*
 * Draws a badge over the main icon and looks after the badge's reference. fBadge holds one
 * reference, obtained through GetIconRef or AcquireIconRef and given back when the badge is
 * replaced or the pane is deleted. The setters ask for a redraw only when the change could show,
 * and DrawSelf works out the badge's place afresh from the frame and the percentages.
 */
#include "ui/ZBadgedIconRefPane.h"

#include <algorithm>

#include "platform/ui/core/LStream.h"

namespace {

UInt8 Percent(UInt8 value) { return std::min<UInt8>(value, 100); }

OSErr LookUpBadge(OSType type, OSType creator, IconRef* outIcon) {
  *outIcon = nullptr;
  const OSErr err = ::GetIconRef(kOnSystemDisk, creator, type, outIcon);
  // The output is null after a failure, so callers can store it without looking at the error.
  if (err != noErr) *outIcon = nullptr;
  return err;
}

}  // namespace

ZBadgedIconRefPane::ZBadgedIconRefPane(LStream* stream) : ZNewIconRefPane(stream) {
  UInt32 type = 0, creator = 0;
  UInt8 horizontal = 0, vertical = 0, size = 0;
  *stream >> type >> creator >> horizontal >> vertical >> size;
  fHorizontalOffset = Percent(horizontal);
  fVerticalOffset = Percent(vertical);
  fSize = Percent(size);
  // The codes are kept only when the lookup succeeds; after a failure they stay 0 and there is no
  // badge.
  if (LookUpBadge(type, creator, &fBadge) == noErr) {
    fBadgeType = type;
    fBadgeCreator = creator;
  }
}

ZBadgedIconRefPane::ZBadgedIconRefPane(const SPaneInfo& info, OSType type, OSType creator,
                                       IconAlignmentType alignment, IconTransformType transform, OSType badgeType,
                                       OSType badgeCreator, UInt8 horizontalOffset, UInt8 verticalOffset, UInt8 size)
    : ZNewIconRefPane(info, type, creator, alignment, transform),
      fHorizontalOffset(Percent(horizontalOffset)),
      fVerticalOffset(Percent(verticalOffset)),
      fSize(Percent(size)) {
  if (LookUpBadge(badgeType, badgeCreator, &fBadge) == noErr) {
    fBadgeType = badgeType;
    fBadgeCreator = badgeCreator;
  }
}

ZBadgedIconRefPane::ZBadgedIconRefPane(const SPaneInfo& info, IconRef icon, IconAlignmentType alignment,
                                       IconTransformType transform, IconRef badge, UInt8 horizontalOffset,
                                       UInt8 verticalOffset, UInt8 size)
    : ZNewIconRefPane(info, icon, alignment, transform),
      fHorizontalOffset(Percent(horizontalOffset)),
      fVerticalOffset(Percent(verticalOffset)),
      fSize(Percent(size)) {
  // A badge that cannot be acquired is left out, so the destructor releases only a reference the
  // pane really holds.
  if (badge && AcquireIconRef(badge) == noErr) fBadge = badge;
}

ZBadgedIconRefPane::~ZBadgedIconRefPane() {
  if (fBadge) ReleaseIconRef(fBadge);
}

void ZBadgedIconRefPane::RefreshForBadge() {
  if (fIcon && fSize != 0) Refresh();
}

OSErr ZBadgedIconRefPane::SetBadgeIconRef(IconRef badge) {
  if (badge == fBadge) return noErr;
  OSErr err = noErr;
  if (badge) {
    // The new reference is taken before the old one is released. If that fails, the pane ends up
    // without a badge and the error is returned.
    err = AcquireIconRef(badge);
    if (err != noErr) badge = nullptr;
  }
  if (fBadge) ReleaseIconRef(fBadge);
  fBadge = badge;
  // An icon given directly has no known type and creator; clearing them keeps SetBadgeTypeCreator
  // from taking the former codes as still current.
  fBadgeType = fBadgeCreator = 0;
  RefreshForBadge();
  return err;
}

OSErr ZBadgedIconRefPane::SetBadgeTypeCreator(OSType type, OSType creator) {
  if (type == fBadgeType && creator == fBadgeCreator) return noErr;
  IconRef badge = nullptr;
  const OSErr err = LookUpBadge(type, creator, &badge);
  const IconRef old = fBadge;
  // The lookup already gave the pane a reference of its own, so nothing is acquired here.
  fBadge = badge;
  if (old) ReleaseIconRef(old);
  fBadgeType = type;
  fBadgeCreator = creator;
  if (badge != old) RefreshForBadge();
  return err;
}

void ZBadgedIconRefPane::SetBadgeOffset(UInt8 horizontal, UInt8 vertical) {
  if (horizontal == fHorizontalOffset && vertical == fVerticalOffset) return;
  fHorizontalOffset = horizontal;
  fVerticalOffset = vertical;
  if (fIcon && fBadge && fSize != 0) Refresh();
}

void ZBadgedIconRefPane::SetBadgeSize(UInt8 percent) {
  if (percent == fSize) return;
  fSize = percent;
  if (fIcon && fBadge) Refresh();
}

// A 32 by 32 frame with size 50 and both offsets 50 gives a 16 by 16 badge moved 16 right and 16
// down, which fills the lower right quarter.
void ZBadgedIconRefPane::CalcBadgeRect(const Rect& frame, Rect& outRect) const {
  // 32-bit arithmetic: the setters take percentages above 100.
  const SInt32 width = frame.right - frame.left;
  const SInt32 height = frame.bottom - frame.top;
  SInt32 left = frame.left, top = frame.top, right = frame.right, bottom = frame.bottom;
  if (fSize != 100) {
    right = left + width * fSize / 100;
    bottom = top + height * fSize / 100;
  }
  const SInt32 dh = fHorizontalOffset ? width * fHorizontalOffset / 100 : 0;
  const SInt32 dv = fVerticalOffset ? height * fVerticalOffset / 100 : 0;
  auto pin = [](SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); };
  outRect = Rect{pin(top + dv), pin(left + dh), pin(bottom + dv), pin(right + dh)};
}

void ZBadgedIconRefPane::DrawSelf() {
  if (!fIcon) return;
  ZNewIconRefPane::DrawSelf();
  if (!fBadge || fSize == 0) return;
  Rect frame;
  if (!CalcLocalFrameRect(frame)) return;
  Rect badge;
  CalcBadgeRect(frame, badge);
  // The look's flags are joined to the pane's own transform at each draw and are not stored.
  const auto transform = IconTransformType(fTransform | LookTransform());
  PlotIconRef(&badge, kAlignNone, transform, kIconServicesNormalUsageFlag, fBadge);
}
