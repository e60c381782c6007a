/*
 * Provides captions that turn a number into text, and one that fits its frame to its text. The
 * number captions keep the value apart from whether it is shown, so it can change while hidden.
 * The resizing caption remembers the left and right bounds it may use; new text, traits or bounds
 * go through Layout, which measures the text and sets the frame within them. DrawSelf shortens
 * text that still does not fit.
 */
#include "ui/ZCaptions.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/PascalStrings.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UDrawingState.h"
#include "ui/ZStaticTextFormat.h"

// ---- integer and time captions ------------------------------------------------------

ZIntegerCaption::ZIntegerCaption(LStream* stream) : LCaption(stream) {
  UInt8 hidden = 0;
  *stream >> fValue >> hidden;
  // The stream byte says hidden while the field says shown, so a byte of 0 displays the value.
  fValueShown = hidden == 0;
}

ZIntegerCaption::ZIntegerCaption(const SPaneInfo& info, SInt32 value, Boolean valueShown, ResIDT textTraitsID)
    : LCaption(info, nullptr, textTraitsID), fValue(value), fValueShown(valueShown) {}

ZIntegerCaption* ZIntegerCaption::CreateFromStream(LStream* stream) {
  return new (std::nothrow) ZIntegerCaption(stream);
}

// The constructors only store the value; the caption gets its first text here.
void ZIntegerCaption::FinishCreateSelf() {
  if (fValueShown) ShowValue();
  else ShowPlaceholder();
}

void ZIntegerCaption::SetValue(SInt32 value) {
  if (value == fValue) return;
  fValue = value;
  // A hidden value is stored without touching the text, and DisplayValue brings it out later.
  if (fValueShown) ShowValue();
}

void ZIntegerCaption::ShowValue() {
  Str255 text;
  ztext::FormatGroupedInteger(fValue, text);
  SetDescriptor(text);
}

void ZIntegerCaption::ShowPlaceholder() {
  const UInt8 empty[1] = {0};
  SetDescriptor(empty);
}

void ZIntegerCaption::DisplayValue() {
  fValueShown = true;
  ShowValue();
}

void ZIntegerCaption::HideValue() {
  fValueShown = false;
  ShowPlaceholder();
}

ZTimeIntervalCaption* ZTimeIntervalCaption::CreateFromStream(LStream* stream) {
  return new (std::nothrow) ZTimeIntervalCaption(stream);
}

void ZTimeIntervalCaption::ShowValue() {
  Str255 text;
  ztext::FormatTimeInterval(fValue, text);
  SetDescriptor(text);
}

void ZTimeIntervalCaption::ShowPlaceholder() {
  Str255 text;
  ztext::FormatTimeIntervalPlaceholder(text);
  SetDescriptor(text);
}

// ---- resizing caption -----------------------------------------------------------------

ZResizingCaption::ZResizingCaption(LStream* stream) : LPane(stream) {
  UInt8 middle = 0;
  *stream >> fTextTraitsID;
  stream->ReadPString(fText);
  *stream >> middle;
  fTruncateMiddle = middle != 0;
  // The bounds start as the frame's own edges and must be recorded before Layout, which may shrink
  // the frame.
  fLeftBound = GetPositionInSuperImage().h;
  fRightBound = fLeftBound + GetFrameSize().width;
  Layout(false);
}

ZResizingCaption::ZResizingCaption(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID,
                                   Boolean truncateMiddle)
    : LPane(info), fTextTraitsID(textTraitsID), fTruncateMiddle(truncateMiddle) {
  if (text) std::memcpy(fText, text, text[0] + 1);
  fLeftBound = GetPositionInSuperImage().h;
  fRightBound = fLeftBound + GetFrameSize().width;
  Layout(false);
}

SInt16 ZResizingCaption::ApplyTraits() const {
  SInt16 just = teFlushDefault;
  // This also leaves the traits set in the current port, where the callers measure or draw with
  // them. Without the resource the port is unchanged and the default justification is answered.
  if (Handle h = GetResource(kTextTraitsType, fTextTraitsID)) SetPortTextTraits(h, &just);
  return just;
}

void ZResizingCaption::Layout(Boolean refresh) {
  StGrafPortSaver savePort;
  StColorPenState savePen;
  StTextState saveText;
  FocusDraw();
  // The traits must be in the port before StringWidth measures; the savers above put the former
  // state back on return.
  fJustification = ApplyTraits();
  fTextWidth = StringWidth(fText);
  const SInt64 available = SInt64(fRightBound) - fLeftBound;
  SInt64 width = available, left = fLeftBound;
  // Text narrower than the bounds gets a frame of its own width. With bounds 10 to 110 and text 60
  // wide, the left edge is 30 when centred, 50 when flush right and 10 otherwise. Wider text takes
  // the whole span.
  if (fTextWidth < available) {
    width = fTextWidth;
    if (fJustification == teCenter) left = fLeftBound + (available - width) / 2;
    else if (fJustification == teFlushRight) left = fRightBound - width;
  }
  width = std::clamp<SInt64>(width, 0, 32767);
  // The first refresh covers the area the caption leaves, the one after the move covers its new
  // place.
  if (refresh) Refresh();
  const SPoint32 at = GetPositionInSuperImage();
  ResizeFrameBy(SInt16(width - GetFrameSize().width), 0, false);
  MoveBy(SInt32(std::clamp<SInt64>(left - at.h, INT32_MIN, INT32_MAX)), 0, false);
  if (refresh) Refresh();
}

StringPtr ZResizingCaption::GetDescriptor(Str255 outText) const {
  std::memcpy(outText, fText, fText[0] + 1);
  return outText;
}

void ZResizingCaption::SetDescriptor(ConstStringPtr text) {
  if (!text || EqualPascalStringsNoCase(text, fText)) return;
  std::memcpy(fText, text, text[0] + 1);
  Layout(true);
}

void ZResizingCaption::SetTextTraits(ResIDT textTraitsID) {
  if (textTraitsID == fTextTraitsID) return;
  fTextTraitsID = textTraitsID;
  Layout(true);
}

void ZResizingCaption::SetTruncateMiddle(Boolean truncateMiddle) {
  if (truncateMiddle == fTruncateMiddle) return;
  fTruncateMiddle = truncateMiddle;
  // Where the cut falls matters only while the text is too wide for the frame.
  if (GetFrameSize().width < fTextWidth) Refresh();
}

void ZResizingCaption::AdaptToSuperFrameSize(SInt32 dWidth, SInt32 dHeight, Boolean refresh) {
  if (fBindings.bottom) {
    if (fBindings.top) ResizeFrameBy(0, SInt16(std::clamp<SInt32>(dHeight, -32768, 32767)), refresh);
    else MoveBy(0, dHeight, refresh);
  }
  // With bounds 10 to 110 and dWidth 20, a caption bound on both sides gets 10 to 130, and one
  // bound only on the right gets 30 to 130. Without a right binding the bounds stay.
  if (fBindings.right && dWidth != 0) {
    fRightBound = SInt32(std::clamp<SInt64>(SInt64(fRightBound) + dWidth, INT32_MIN, INT32_MAX));
    if (!fBindings.left) fLeftBound = SInt32(std::clamp<SInt64>(SInt64(fLeftBound) + dWidth, INT32_MIN, INT32_MAX));
    Layout(refresh);
  }
}

void ZResizingCaption::DrawSelf() {
  Rect frame;
  if (!CalcLocalFrameRect(frame)) return;
  StColorPenState savePen;  // the dimmed colour stays with this caption
  StTextState saveText;
  EraseRect(&frame);
  ApplyTraits();
  ztext::ApplyDimmedTextColor(*this);
  FontInfo fi;
  GetFontInfo(&fi);
  Str255 text;
  std::memcpy(text, fText, fText[0] + 1);
  const SInt16 width = SInt16(frame.right - frame.left);
  // Only the local copy is cut, so fText keeps the whole text for a wider frame later.
  if (StringWidth(text) > width) TruncString(width, text, fTruncateMiddle ? truncMiddle : truncEnd);
  MoveTo(frame.left, SInt16(frame.top + fi.ascent + fi.leading / 2));
  DrawString(text);
}

// This and the next three redraw only while the other state holds: activating a disabled caption,
// or enabling an inactive one, asks for no redraw.
void ZResizingCaption::ActivateSelf() {
  if (IsEnabled()) Refresh();
}

void ZResizingCaption::DeactivateSelf() {
  if (IsEnabled()) Refresh();
}

void ZResizingCaption::EnableSelf() {
  if (IsActive()) Refresh();
}

void ZResizingCaption::DisableSelf() {
  if (IsActive()) Refresh();
}
