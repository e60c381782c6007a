/*
 * Holds one counted icon reference for a pane and plots it into the frame. The reference comes
 * from a lookup by type and creator, or from the caller, in which case it is acquired first; the
 * setters and the destructor release it. The drawn look depends on the active and enabled states
 * together, so the four state hooks redraw only when that look changes.
 */
#include "ui/ZNewIconRefPane.h"

#include "platform/ui/core/LStream.h"

namespace {

// An icon looked up by creator and type on the system disk; null on failure.
OSErr LookUp(OSType type, OSType creator, IconRef* outIcon) {
  *outIcon = nullptr;
  // Icon Services takes the creator before the type, the reverse of this function's own order.
  // Success hands over a reference that the pane must release.
  const OSErr err = ::GetIconRef(kOnSystemDisk, creator, type, outIcon);
  if (err != noErr) *outIcon = nullptr;
  return err;
}

}  // namespace

ZNewIconRefPane::ZNewIconRefPane(LStream* stream) : LPane(stream) {
  UInt32 type = 0, creator = 0;
  SInt16 alignment = 0, transform = 0;
  *stream >> type >> creator >> alignment >> transform;
  fAlignment = alignment;
  fTransform = transform;
  // After a failed lookup both codes stay 0, so a later SetIconTypeCreator with this pair looks
  // again.
  if (LookUp(type, creator, &fIcon) == noErr) {
    fType = type;
    fCreator = creator;
  }
}

ZNewIconRefPane::ZNewIconRefPane(const SPaneInfo& info, OSType type, OSType creator, IconAlignmentType alignment,
                                 IconTransformType transform)
    : LPane(info), fAlignment(alignment), fTransform(transform) {
  if (LookUp(type, creator, &fIcon) == noErr) {
    fType = type;
    fCreator = creator;
  }
}

ZNewIconRefPane::ZNewIconRefPane(const SPaneInfo& info, IconRef icon, IconAlignmentType alignment,
                                 IconTransformType transform)
    : LPane(info), fAlignment(alignment), fTransform(transform) {
  if (icon && AcquireIconRef(icon) == noErr) fIcon = icon;
}

ZNewIconRefPane::~ZNewIconRefPane() {
  if (fIcon) ReleaseIconRef(fIcon);
}

OSErr ZNewIconRefPane::SetIconRef(IconRef icon) {
  if (icon == fIcon) return noErr;
  OSErr err = noErr;
  if (icon) {
    err = AcquireIconRef(icon);
    // One that cannot be held is not kept: the pane would draw a reference
    // it does not own.
    if (err != noErr) icon = nullptr;
  }
  if (fIcon) ReleaseIconRef(fIcon);
  fIcon = icon;
  // This icon came without codes, so the old pair must not make SetIconTypeCreator skip its
  // lookup.
  fType = fCreator = 0;
  Refresh();
  return err;
}

OSErr ZNewIconRefPane::SetIconTypeCreator(OSType type, OSType creator) {
  if (type == fType && creator == fCreator) return noErr;
  IconRef icon = nullptr;
  const OSErr err = LookUp(type, creator, &icon);
  const IconRef old = fIcon;
  // The new icon goes in before the old one is released, so the member never names a released
  // reference.
  fIcon = icon;
  if (old) ReleaseIconRef(old);
  fType = type;
  fCreator = creator;
  // The lookup can answer the icon already shown, and then there is nothing to redraw.
  if (icon != old) Refresh();
  return err;
}

void ZNewIconRefPane::SetAlignment(IconAlignmentType alignment) {
  if (alignment == fAlignment) return;
  fAlignment = alignment;
  // An empty pane draws nothing, so the change needs no redraw.
  if (fIcon) Refresh();
}

void ZNewIconRefPane::SetTransform(IconTransformType transform) {
  if (transform == fTransform) return;
  fTransform = transform;
  if (fIcon) Refresh();
}

IconTransformType ZNewIconRefPane::LookTransform() const {
  return (IsActive() && IsEnabled()) ? kTransformNone : kTransformDisabled;
}

void ZNewIconRefPane::DrawSelf() { DrawWithTransform(LookTransform(), kTransformNone); }

void ZNewIconRefPane::DrawWithTransform(IconTransformType addTransform, IconTransformType removeTransform) {
  if (!fIcon) return;
  Rect frame;
  if (!CalcLocalFrameRect(frame)) return;
  // Bits are removed before others are added, so a bit in both ends up set: kept 5, remove 1, add
  // 2 gives 6.
  const auto transform = IconTransformType((fTransform & ~removeTransform) | addTransform);
  PlotIconRef(&frame, fAlignment, transform, kIconServicesNormalUsageFlag, fIcon);
}

// A disabled pane is dimmed whether active or not, so only an enabled one changes its look here.
void ZNewIconRefPane::ActivateSelf() {
  if (IsEnabled()) Refresh();
}

void ZNewIconRefPane::DeactivateSelf() {
  if (IsEnabled()) Refresh();
}

// An inactive pane stays dimmed when enabled, so only an active one is redrawn.
void ZNewIconRefPane::EnableSelf() {
  if (IsActive()) Refresh();
}

void ZNewIconRefPane::DisableSelf() {
  if (IsActive()) Refresh();
}
