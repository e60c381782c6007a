// A field for an item's name: a toolkit edit field, built from the same
// stream data ('Zfed'), whose key filter drops ':' (the path separator of
// the catalog's names) without a beep. The other keys answer as the
// printing-character filter's do.
#pragma once

#include "ui/ZEditField.h"

class ZFileEditField : public ZEditField {
 public:
  static constexpr ClassIDT class_ID = FourCC("Zfed");

  ZFileEditField();
  explicit ZFileEditField(LStream* stream);

  // Delete keys 1, cursor keys 2, the other editing keys 3, ':' 4,
  // non-printing characters 6, every other character 0.
  static EKeyStatus FileNameFilter(LEditField* field, UInt16 charCode, UInt8* charPtr, UInt16 modifiers);
};
