// A field for a signed 32-bit integer within a range. The range (0, 0) is
// the full 32-bit range. The text is read in 64 bits, so a number beyond
// 32 bits counts as beyond the range instead of wrapping into it.
//
// Stream data ('Zint'): the 'Zedt' data, then minimum (32), maximum (32).
#pragma once

#include "ui/ZEditField.h"

class ZIntegerField : public ZEditField {
 public:
  static constexpr ClassIDT class_ID = FourCC("Zint");
  static constexpr SInt16 kMaxIntegerChars = 11;  // ten digits and a sign

  // Built with empty text, 11 characters and word wrap on, then the range,
  // then the value.
  ZIntegerField(const SPaneInfo& info, SInt32 value, ResIDT textTraitsID, Boolean hasBox, LCommander* super,
                SInt32 minValue, SInt32 maxValue, TEKeyFilterFunc keyFilter, MessageT valueMessage);
  ZIntegerField(const SPaneInfo& info, SInt32 value, ResIDT textTraitsID, UInt8 attributes, LCommander* super,
                SInt32 minValue, SInt32 maxValue, TEKeyFilterFunc keyFilter, MessageT valueMessage);
  explicit ZIntegerField(LStream* stream);

  // (0, 0) becomes the full range. A negative minimum turns the integer
  // filter into the integer-with-minus one; a minimum of 0 or more turns it
  // back; any other filter stays.
  void SetRange(SInt32 minValue, SInt32 maxValue);
  SInt32 GetMinValue() const { return fMinValue; }
  SInt32 GetMaxValue() const { return fMaxValue; }

  // The text as a number in 64 bits (saturated far beyond 32 bits).
  virtual SInt64 GetWideValue() const;

  // Below the minimum: the minimum, invalid; above the maximum: the
  // maximum, invalid. An invalid field has its whole text selected.
  Boolean ValidateInput() override;

 protected:
  // The range check of ValidateInput.
  Boolean ValidateRange();

 private:
  SInt32 fMinValue = INT32_MIN;
  SInt32 fMaxValue = INT32_MAX;
};
