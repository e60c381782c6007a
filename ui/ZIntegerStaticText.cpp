/*
 * Keeps the number apart from its text, so hiding clears only the text and DisplayValue can format
 * the number again later.
 */
#include "ui/ZIntegerStaticText.h"

#include "platform/ui/core/LStream.h"
#include "ui/ZStaticTextFormat.h"

ZIntegerStaticText::ZIntegerStaticText(LStream* stream, ClassIDT impID) : ZStaticText(stream, impID) {
  UInt8 hidden = 0;
  *stream >> fIntValue >> hidden;
  fValueShown = hidden == 0;
}

ZIntegerStaticText::ZIntegerStaticText(const SPaneInfo& info, SInt32 value, Boolean valueShown,
                                       ResIDT textTraitsID, UInt8 redrawMode, ClassIDT impID)
    : ZStaticText(info, nullptr, textTraitsID, redrawMode, impID), fIntValue(value), fValueShown(valueShown) {}

// Runs after construction, so ShowValue and ShowPlaceholder reach a subclass's overrides, which
// calls from the constructor would not.
void ZIntegerStaticText::FinishCreateSelf() {
  if (fValueShown) ShowValue();
  else ShowPlaceholder();
}

void ZIntegerStaticText::SetValue(SInt32 value) {
  // An equal value leaves the text alone, so the first text has to come from FinishCreateSelf. A
  // new value set while hidden is stored and appears with DisplayValue.
  if (value == fIntValue) return;
  fIntValue = value;
  if (fValueShown) ShowValue();
}

void ZIntegerStaticText::ShowValue() {
  Str255 text;
  ztext::FormatGroupedInteger(fIntValue, text);
  SetDescriptor(text);
}

void ZIntegerStaticText::ShowPlaceholder() {
  const UInt8 empty[1] = {0};
  SetDescriptor(empty);
}

void ZIntegerStaticText::DisplayValue() {
  fValueShown = true;
  ShowValue();
}

void ZIntegerStaticText::HideValue() {
  fValueShown = false;
  ShowPlaceholder();
}
