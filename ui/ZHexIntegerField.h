// A field for a value of 1 to 4 bytes in hexadecimal, two digits a byte,
// zero-padded when validated (1F in a two-byte field becomes 001F). An
// unframed field is drawn on a light grey background.
//
// Stream data ('Zhex'): the 'Zint' data; the field has the hexadecimal key
// filter and 8 digits whatever the stream says.
#pragma once

#include "platform/ui/canvas/QuickDrawTypes.h"
#include "ui/ZIntegerField.h"

class ZHexIntegerField : public ZIntegerField {
 public:
  static constexpr ClassIDT class_ID = FourCC("Zhex");

  // The caller passes the key filter, normally HexIntegerKeyFilter.
  ZHexIntegerField(const SPaneInfo& info, SInt32 value, ResIDT textTraitsID, Boolean hasBox, LCommander* super,
                   SInt32 minValue, SInt32 maxValue, TEKeyFilterFunc keyFilter, MessageT valueMessage,
                   SInt16 byteCount);
  ZHexIntegerField(const SPaneInfo& info, SInt32 value, ResIDT textTraitsID, UInt8 attributes, LCommander* super,
                   SInt32 minValue, SInt32 maxValue, TEKeyFilterFunc keyFilter, MessageT valueMessage,
                   SInt16 byteCount);
  explicit ZHexIntegerField(LStream* stream);

  // The last eight digits as a number (an empty text is 0).
  SInt32 GetValue() const override;
  // Eight upper-case digits.
  void SetValue(SInt32 value) override;
  SInt64 GetWideValue() const override;

  // The digit count (maximum characters) becomes 2 x bytes, bytes 1-4.
  virtual void SetByteCount(SInt16 byteCount);
  SInt16 GetDigitCount() const { return GetMaxChars(); }

  // Too many digits: invalid, nothing corrected. Else the range check, and
  // a valid short text is padded with '0' to the digit count.
  Boolean ValidateInput() override;

  void FinishCreateSelf() override;
  void DrawSelf() override;

  const RGBColor& GetBackgroundColor() const { return fBackColor; }

 private:
  RGBColor fBackColor{0xFFFF, 0xFFFF, 0xFFFF};
};
