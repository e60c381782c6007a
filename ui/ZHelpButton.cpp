/*
 * Gives a bevel button the system's help icon and passes a click on the viewer variant to a help
 * callback. The icon source, the callback and the help book location are state shared by the whole
 * program. A button asks for its icon while it is constructed, so a source set later does not
 * change it, whereas the callback is looked up at each click.
 */
#include "ui/ZHelpButton.h"

#include <cstring>

#include "platform/resources/ResourceManager.h"
#include "platform/ui/core/LStream.h"

namespace {

SystemIconRefSource sIconSource = nullptr;
HelpAnchorViewer sHelpViewer = nullptr;

struct HelpBookLocation {
  SInt16 volume = 0;
  SInt32 folder = 0;
  UInt8 kind = 0;
} sHelpBook;

}  // namespace

void SetSystemIconRefSource(SystemIconRefSource source) { sIconSource = source; }

// The caller receives a reference and releases it, so a replacement source must hand out one that
// can be released, as GetIconRef does.
OSErr GetSystemIconRef(OSType iconType, IconRef* outIcon) {
  if (sIconSource) return sIconSource(iconType, outIcon);
  return GetIconRef(kOnSystemDisk, kSystemIconsCreator, iconType, outIcon);
}

void SetHelpAnchorViewer(HelpAnchorViewer viewer) { sHelpViewer = viewer; }

void ShowHelpAnchor(ConstStringPtr anchor) {
  if (sHelpViewer && anchor) sHelpViewer(anchor);
}

void SetHelpBookLocation(SInt16 volume, SInt32 folder, UInt8 kind) { sHelpBook = {volume, folder, kind}; }

void GetHelpBookLocation(SInt16* volume, SInt32* folder, UInt8* kind) {
  if (volume) *volume = sHelpBook.volume;
  if (folder) *folder = sHelpBook.folder;
  if (kind) *kind = sHelpBook.kind;
}

// ---- help button ----------------------------------------------------------------------

// The platform's bevel button takes its size (0-2) as the variant of its look.
ZHelpButton::ZHelpButton(const SPaneInfo& info, MessageT valueMessage, SInt16 bevelSize, ClassIDT impID)
    : LBevelButton(info, valueMessage, bevelSize, kControlBehaviorPushbutton, nullptr, impID) {
  // Must come before SetHelpIcon, which replaces the content only when it finds an icon.
  SetContentInfo(ControlButtonContentInfo{kControlContentIconSuiteRes, {kHelpButtonIconSuite}});
  SetHelpIcon();
}

ZHelpButton::ZHelpButton(LStream* stream, ClassIDT impID) : LBevelButton(stream, impID) { SetHelpIcon(); }

// Balances the reference taken in SetHelpIcon; the icon is null when a resource supplied the
// content.
ZHelpButton::~ZHelpButton() {
  if (fHelpIcon) ReleaseIconRef(fHelpIcon);
}

void ZHelpButton::SetHelpIcon() {
  IconRef icon = nullptr;
  if (GetSystemIconRef(FourCC("help"), &icon) == noErr && icon) {
    fHelpIcon = icon;
    ControlButtonContentInfo content{kControlContentIconRef, {0}};
    content.u.iconRef = icon;
    SetContentInfo(content);
    return;
  }
  if (GetResource(FourCC("ics#"), kHelpIconFallback))
    SetContentInfo(ControlButtonContentInfo{kControlContentIconSuiteRes, {kHelpIconFallback}});
}

// ---- help viewer button ----------------------------------------------------------------

ZHelpViewerButton::ZHelpViewerButton(const SPaneInfo& info, ConstStringPtr anchor, SInt16 bevelSize,
                                     ClassIDT impID)
    : ZHelpButton(info, 0, bevelSize, impID) {
  // The extra byte is the length byte: an anchor of 5 characters copies 6 bytes, and the longest,
  // 255, just fills the Str255. A null or empty anchor leaves the member empty.
  if (anchor && anchor[0] > 0) std::memcpy(fAnchor, anchor, anchor[0] + 1);
}

ZHelpViewerButton::ZHelpViewerButton(LStream* stream, ClassIDT impID) : ZHelpButton(stream, impID) {
  stream->ReadPString(fAnchor);
}

StringPtr ZHelpViewerButton::GetHelpAnchor(Str255 outAnchor) const {
  std::memcpy(outAnchor, fAnchor, fAnchor[0] + 1);
  return outAnchor;
}

// The callback gets a pointer into this button, so it must copy an anchor it wants to keep, and
// the button must outlive the call because the base is called on it afterwards.
void ZHelpViewerButton::HotSpotResult(SInt16 hotSpot) {
  if (fAnchor[0] > 0) ShowHelpAnchor(fAnchor);
  ZHelpButton::HotSpotResult(hotSpot);
}
