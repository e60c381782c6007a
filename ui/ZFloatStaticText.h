// A static text showing a double through a printf format, or a placeholder
// while the value is hidden. No class ID of its own. Stream data: the
// 'Zstx' data, the format (length-prefixed, at most 30 characters kept),
// the placeholder (at most 31 kept), value shown (1 byte); the value starts
// at 0.0.
//
// The format comes from a layout, so it is checked before it is used: only
// a format with exactly one floating-point conversion is given to printf
// (anything else shows the placeholder), and the text is cut at 255
// characters however long the value makes it.
#pragma once

#include <string>

#include "ui/ZStaticText.h"

class ZFloatStaticText : public ZStaticText {
 public:
  explicit ZFloatStaticText(LStream* stream, ClassIDT impID = kZAMStaticTextImpID);
  // The text stays empty until FinishCreate shows the value or placeholder.
  ZFloatStaticText(const SPaneInfo& info, double value, ConstStringPtr format, ConstStringPtr placeholder,
                   Boolean valueShown, ResIDT textTraitsID, UInt8 redrawMode = kStaticTextRedrawRefresh,
                   ClassIDT impID = kZAMStaticTextImpID);

  double GetFloatValue() const { return fFloatValue; }
  // A different value is stored and, while shown with a format, shown.
  virtual void SetFloatValue(double value);
  // Empty format: an empty text. A format that is not one floating-point
  // conversion: the placeholder.
  virtual void ShowValue();
  virtual void ShowPlaceholder();

  // Cut at 30 characters; a shown value is shown again in it.
  void SetFormat(ConstStringPtr format);
  StringPtr GetFormat(Str255 outFormat) const;
  // Cut at 31 characters; shown at once while the value is hidden.
  void SetPlaceholder(ConstStringPtr placeholder);
  StringPtr GetPlaceholder(Str255 outPlaceholder) const;

  Boolean IsValueShown() const { return fValueShown; }
  void DisplayValue();
  void HideValue();

 protected:
  void FinishCreateSelf() override;

 private:
  std::string FormatText() const;

  double fFloatValue = 0.0;
  UInt8 fFormat[32]{0};
  UInt8 fPlaceholder[33]{0};  // 31 characters and a NUL
  Boolean fValueShown = true;
};
