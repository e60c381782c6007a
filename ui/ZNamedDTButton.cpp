/*
 * Keeps a disclosure triangle's frame just as wide as the title beside it needs. Both constructors
 * end in SetDescriptor, which stores the title, measures it in the text traits and resizes the
 * frame. DrawTitle applies the same traits again, so the drawn text fits the measured width.
 */
#include "ui/ZNamedDTButton.h"

#include <algorithm>
#include <cstring>

#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UControlRegistry.h"
#include "platform/ui/core/UDrawingState.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/ZGADTButtonImp.h"
#include "ui/ZStaticTextFormat.h"

namespace {

constexpr SInt16 kUntitledWidth = 16;
// Serves both as the title's left offset when drawing and as the width added when measuring, so
// the text ends at the frame's right edge.
constexpr SInt16 kTitleIndent = 21;

// With ID 0 or a missing resource the port keeps its current text settings. The justification is
// dropped, since the title starts at a fixed indent.
void ApplyTraits(ResIDT id) {
  if (id == 0) return;
  if (Handle h = GetResource(kTextTraitsType, id)) {
    SInt16 just = 0;
    SetPortTextTraits(h, &just);
  }
}

}  // namespace

ZNamedDTButton::ZNamedDTButton(const SPaneInfo& info, ConstStringPtr title, ResIDT textTraitsID,
                               MessageT valueMessage, SInt32 value)
    : LDisclosureTriangle(info, valueMessage, value, true, kNamedDTButtonImpID), fTextTraitsID(textTraitsID) {
  // SetDescriptor ignores null, so a missing title goes in as an empty string to get the frame
  // sized.
  const UInt8 empty[1] = {0};
  SetDescriptor(title ? title : empty);
}

ZNamedDTButton::ZNamedDTButton(LStream* stream) : LDisclosureTriangle(stream, kNamedDTButtonImpID) {
  Str255 title;
  stream->ReadPString(title);
  *stream >> fTextTraitsID;
  // Must follow the read of the traits ID, which the measuring uses.
  SetDescriptor(title);
}

void ZNamedDTButton::RegisterClasses() {
  URegistrar::RegisterClass<ZNamedDTButton>(FourCC("NDTr"));
  UControlRegistry::RegisterImp<ZGADTButtonImp>(kNamedDTButtonImpID);
}

void ZNamedDTButton::UnregisterClasses() {
  URegistrar::UnregisterClass(FourCC("NDTr"));
  URegistrar::RegisterImp(kNamedDTButtonImpID, nullptr);
}

StringPtr ZNamedDTButton::GetDescriptor(Str255 outTitle) const {
  std::memcpy(outTitle, fTitle, fTitle[0] + 1);
  return outTitle;
}

void ZNamedDTButton::SetDescriptor(ConstStringPtr title) {
  if (!title) return;
  std::memcpy(fTitle, title, title[0] + 1);
  SInt32 width = kUntitledWidth;
  // Measuring needs this pane's port and font; the two savers put back the caller's.
  if (fTitle[0] > 0) {
    StGrafPortSaver savePort;
    StTextState saveText;
    FocusDraw();
    ApplyTraits(fTextTraitsID);
    width = SInt32(StringWidth(fTitle)) + kTitleIndent;
  }
  width = std::min<SInt32>(width, 32767);
  // The change is relative: a 50 pixel title needs 71, so a frame 40 wide grows by 31.
  ResizeFrameBy(SInt16(width - GetFrameSize().width), 0, true);
}

void ZNamedDTButton::SetTextTraitsID(ResIDT textTraitsID) {
  fTextTraitsID = textTraitsID;
  Refresh();
}

void ZNamedDTButton::DrawSelf() {
  LDisclosureTriangle::DrawSelf();
  Rect frame;
  if (CalcLocalFrameRect(frame)) DrawTitle(frame);
}

void ZNamedDTButton::DrawTitle(const Rect& frame) {
  if (fTitle[0] == 0) return;
  StColorPenState savePen;  // the dimmed colour stays with this title
  StTextState saveText;
  PenNormal();
  ApplyTraits(fTextTraitsID);
  ztext::ApplyDimmedTextColor(*this);
  FontInfo fi;
  GetFontInfo(&fi);
  // Centres the text line: frame 0 to 20, ascent 10 and descent 2 give 10 + 8 / 2 = 14.
  const SInt32 v = frame.top + fi.ascent + (SInt32(frame.bottom) - frame.top - fi.ascent - fi.descent) / 2;
  MoveTo(SInt16(std::min<SInt32>(SInt32(frame.left) + kTitleIndent, 32767)), SInt16(std::clamp<SInt32>(v, -32768, 32767)));
  DrawString(fTitle);
}
