/*
 * Reads the field's text as a decimal number and holds it to a range. GetWideValue parses, and
 * ValidateRange compares the result and corrects the text through SetValue; both calls are
 * virtual, so a subclass that overrides the pair can use another notation. The constructors do not
 * check the value against the range, which is left to validation.
 */
#include "ui/ZIntegerField.h"

#include "platform/ui/core/LStream.h"
#include "platform/ui/core/TextEdit.h"

namespace {

// Far beyond 32 bits, so that any longer number stays out of every range.
constexpr SInt64 kWideLimit = SInt64(1) << 40;

}  // namespace

ZIntegerField::ZIntegerField(const SPaneInfo& info, SInt32 value, ResIDT textTraitsID, Boolean hasBox,
                             LCommander* super, SInt32 minValue, SInt32 maxValue, TEKeyFilterFunc keyFilter,
                             MessageT valueMessage)
    : ZEditField(info, nullptr, textTraitsID, kMaxIntegerChars, hasBox, true, keyFilter, super, valueMessage) {
  SetRange(minValue, maxValue);
  SetValue(value);
}

ZIntegerField::ZIntegerField(const SPaneInfo& info, SInt32 value, ResIDT textTraitsID, UInt8 attributes,
                             LCommander* super, SInt32 minValue, SInt32 maxValue, TEKeyFilterFunc keyFilter,
                             MessageT valueMessage)
    : ZEditField(info, nullptr, textTraitsID, kMaxIntegerChars, static_cast<UInt8>(attributes | editAttr_WordWrap),
                 keyFilter, super, valueMessage) {
  SetRange(minValue, maxValue);
  SetValue(value);
}

ZIntegerField::ZIntegerField(LStream* stream) : ZEditField(stream) {
  SInt32 minValue = 0, maxValue = 0;
  *stream >> minValue >> maxValue;
  SetRange(minValue, maxValue);
  // A smaller limit from the stream is kept; 11 is just enough for -2147483648.
  if (GetMaxChars() > kMaxIntegerChars) SetMaxChars(kMaxIntegerChars);
  TERec& te = **GetTextHandle();
  // A negative crOnly means that TextEdit breaks lines only at returns; 0 turns word wrap on, as
  // in the other constructors.
  if (te.crOnly < 0) {
    te.crOnly = 0;
    AlignTextEditRects();
  }
}

void ZIntegerField::SetRange(SInt32 minValue, SInt32 maxValue) {
  if (minValue == 0 && maxValue == 0) {
    minValue = INT32_MIN;
    maxValue = INT32_MAX;
  }
  fMinValue = minValue;
  fMaxValue = maxValue;
  const TEKeyFilterFunc filter = GetKeyFilter();
  // Tests the stored minimum, so a range of (0, 0), widened above, also lets the minus sign
  // through.
  if (fMinValue < 0 && filter == &UKeyFilters::IntegerField) SetKeyFilter(&UKeyFilters::NegativeIntegerField);
  else if (fMinValue >= 0 && filter == &UKeyFilters::NegativeIntegerField) SetKeyFilter(&UKeyFilters::IntegerField);
}

SInt64 ZIntegerField::GetWideValue() const {
  const std::vector<UInt8> text = GetText();
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative || (i < text.size() && text[i] == '+')) ++i;
  SInt64 value = 0;
  // Stops at the first character that is no digit: " -12x" gives -12, and a text without digits
  // gives 0.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Pinned at each digit, so the next multiplication by 10 stays far inside 64 bits however long
    // the text is.
    if (value > kWideLimit) value = kWideLimit;
  }
  return negative ? -value : value;
}

// With a range of 1 to 100, a text of 250 becomes 100 and the answer is false; validating again
// then succeeds.
Boolean ZIntegerField::ValidateRange() {
  const SInt64 value = GetWideValue();
  Boolean valid = true;
  if (value < fMinValue) {
    SetValue(fMinValue);
    valid = false;
  } else if (value > fMaxValue) {
    SetValue(fMaxValue);
    valid = false;
  }
  if (!valid) SelectAll();
  return valid;
}

Boolean ZIntegerField::ValidateInput() { return ValidateRange(); }
