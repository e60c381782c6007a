// A field for a four-character code: at most 4 printing characters, no word
// wrap. Only exactly four characters validate.
//
// Stream data ('ZOst'): the 'Zedt' data, whose maximum length, key filter
// and word-wrap bit are replaced.
#pragma once

#include "ui/ZEditField.h"

class ZOSTypeField : public ZEditField {
 public:
  static constexpr ClassIDT class_ID = FourCC("ZOst");

  ZOSTypeField();
  ZOSTypeField(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, Boolean hasBox, LCommander* super,
               MessageT valueMessage);
  ZOSTypeField(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, UInt8 attributes,
               LCommander* super, MessageT valueMessage);
  explicit ZOSTypeField(LStream* stream);

  // The text padded with spaces to four characters, first character highest.
  SInt32 GetValue() const override;
  // The four bytes of the value, highest first.
  void SetValue(SInt32 value) override;

  // Exactly four characters; otherwise the text is selected and the field
  // beeps.
  Boolean ValidateInput() override;

 private:
  void SetUpCodeField();
};
