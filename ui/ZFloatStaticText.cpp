/*
 * Shows a number as formatted text, or a placeholder in its place. The setters store their value
 * and redraw only if it is the part now on display. ShowValue and ShowPlaceholder both end in
 * SetDescriptor, and fValueShown decides between them.
 */
#include "ui/ZFloatStaticText.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/core/LStream.h"
#include "ui/ZStaticTextFormat.h"

namespace {

constexpr UInt8 kMaxPlaceholderLength = 31;

// Copies at most cap characters and adds a NUL, so target needs cap + 2 bytes: 33 for a cap of 31.
// A null source gives an empty string.
void CopyCut(ConstStringPtr source, UInt8* target, UInt8 cap) {
  const UInt8 n = source ? std::min(source[0], cap) : 0;
  target[0] = n;
  if (n > 0) std::memcpy(target + 1, source + 1, n);
  target[n + 1] = 0;  // the format also serves as a C string
}

}  // namespace

ZFloatStaticText::ZFloatStaticText(LStream* stream, ClassIDT impID) : ZStaticText(stream, impID) {
  stream->ReadPString(fFormat, ztext::kMaxFloatFormatLength);
  fFormat[fFormat[0] + 1] = 0;
  stream->ReadPString(fPlaceholder, kMaxPlaceholderLength);
  fPlaceholder[fPlaceholder[0] + 1] = 0;
  UInt8 shown = 0;
  *stream >> shown;
  fValueShown = shown != 0;
}

ZFloatStaticText::ZFloatStaticText(const SPaneInfo& info, double value, ConstStringPtr format,
                                   ConstStringPtr placeholder, Boolean valueShown, ResIDT textTraitsID,
                                   UInt8 redrawMode, ClassIDT impID)
    : ZStaticText(info, nullptr, textTraitsID, redrawMode, impID), fFloatValue(value), fValueShown(valueShown) {
  CopyCut(format, fFormat, ztext::kMaxFloatFormatLength);
  CopyCut(placeholder, fPlaceholder, kMaxPlaceholderLength);
}

void ZFloatStaticText::FinishCreateSelf() {
  if (fValueShown) ShowValue();
  else ShowPlaceholder();
}

std::string ZFloatStaticText::FormatText() const {
  return std::string(reinterpret_cast<const char*>(fFormat + 1), fFormat[0]);
}

void ZFloatStaticText::SetFloatValue(double value) {
  // NaN differs even from itself, so setting it again redraws the text.
  if (value == fFloatValue) return;
  fFloatValue = value;
  if (fValueShown && fFormat[0] != 0) ShowValue();
}

void ZFloatStaticText::ShowValue() {
  Str255 text{0};
  // An empty format skips the formatting and leaves the text empty. When the format is refused,
  // fValueShown stays true, so a later valid format brings the value back.
  if (fFormat[0] != 0 && !ztext::FormatFloat(FormatText(), fFloatValue, text)) {
    ShowPlaceholder();
    return;
  }
  SetDescriptor(text);
}

void ZFloatStaticText::ShowPlaceholder() { SetDescriptor(fPlaceholder); }

void ZFloatStaticText::SetFormat(ConstStringPtr format) {
  CopyCut(format, fFormat, ztext::kMaxFloatFormatLength);
  if (fValueShown) ShowValue();
}

StringPtr ZFloatStaticText::GetFormat(Str255 outFormat) const {
  // The extra byte is the length byte; the closing NUL is not copied.
  std::memcpy(outFormat, fFormat, fFormat[0] + 1);
  return outFormat;
}

void ZFloatStaticText::SetPlaceholder(ConstStringPtr placeholder) {
  CopyCut(placeholder, fPlaceholder, kMaxPlaceholderLength);
  if (!fValueShown) ShowPlaceholder();
}

StringPtr ZFloatStaticText::GetPlaceholder(Str255 outPlaceholder) const {
  std::memcpy(outPlaceholder, fPlaceholder, fPlaceholder[0] + 1);
  return outPlaceholder;
}

void ZFloatStaticText::DisplayValue() {
  fValueShown = true;
  ShowValue();
}

void ZFloatStaticText::HideValue() {
  fValueShown = false;
  ShowPlaceholder();
}
