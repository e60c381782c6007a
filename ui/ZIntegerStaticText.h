// A static text showing a 32-bit integer with thousands separators
// ('Istt'), or an empty placeholder while the value is hidden. Stream
// data: the 'Zstx' data, the value (4 bytes), then a byte whose zero means
// the value is shown.
#pragma once

#include "ui/ZStaticText.h"

class ZIntegerStaticText : public ZStaticText {
 public:
  explicit ZIntegerStaticText(LStream* stream, ClassIDT impID = kZAMStaticTextImpID);
  // The text stays empty until FinishCreate shows the value or placeholder.
  ZIntegerStaticText(const SPaneInfo& info, SInt32 value, Boolean valueShown, ResIDT textTraitsID,
                     UInt8 redrawMode = kStaticTextRedrawRefresh, ClassIDT impID = kZAMStaticTextImpID);

  SInt32 GetValue() const override { return fIntValue; }
  // A different value is stored and, while shown, shown.
  void SetValue(SInt32 value) override;
  virtual void ShowValue();
  virtual void ShowPlaceholder();

  Boolean IsValueShown() const { return fValueShown; }
  // Sets the flag and shows the value; clears it and shows the placeholder.
  void DisplayValue();
  void HideValue();

 protected:
  void FinishCreateSelf() override;

  SInt32 fIntValue = 0;
  Boolean fValueShown = true;
};
