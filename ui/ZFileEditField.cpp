/*
 * Edits text through a key filter that refuses a typed colon.
 */
#include "ui/ZFileEditField.h"

ZFileEditField::ZFileEditField() { SetKeyFilter(&FileNameFilter); }

ZFileEditField::ZFileEditField(LStream* stream) : ZEditField(stream) { SetKeyFilter(&FileNameFilter); }

EKeyStatus ZFileEditField::FileNameFilter(LEditField*, UInt16 charCode, UInt8*, UInt16 modifiers) {
  const EKeyStatus status = UKeyFilters::EditKeyStatus(charCode, modifiers);
  // Only keys otherwise accepted as input are tested, by their low byte.
  if (status == keyStatus_Input && (charCode & 0xFF) == ':') return keyStatus_PassUp;
  return status;
}
