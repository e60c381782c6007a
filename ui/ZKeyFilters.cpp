/*
 * Lets the class library classify editing and command keys first and tests only what it calls
 * input for a hexadecimal digit; the event version unpacks the message and goes through the same
 * test.
 */
#include "ui/ZKeyFilters.h"

EKeyStatus ToolkitEditKeyStatus(UInt16 charCode, UInt16 modifiers) {
  return UKeyFilters::EditKeyStatus(charCode, modifiers);
}

EKeyStatus HexIntegerKeyFilter(LEditField*, UInt16 charCode, UInt8*, UInt16 modifiers) {
  const EKeyStatus status = ToolkitEditKeyStatus(charCode, modifiers);
  if (status != keyStatus_Input) return status;
  // The mask drops the key code: 0x0B42 is tested as 0x42, 'B'.
  return IsHexDigitChar(charCode & 0xFF) ? keyStatus_Input : keyStatus_Reject;
}

EKeyStatus HexIntegerEventKeyFilter(const EventRecord& keyEvent) {
  UInt8 ch = static_cast<UInt8>(keyEvent.message & charCodeMask);
  const UInt16 charCode = static_cast<UInt16>(keyEvent.message & (charCodeMask | keyCodeMask));
  return HexIntegerKeyFilter(nullptr, charCode, &ch, keyEvent.modifiers);
}
