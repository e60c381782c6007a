/*
 * Builds names piece by piece: text and numbers become Pascal strings, then join the target's end.
 */
#include "devices/bus/BusDeviceNames.h"

#include <cstring>

#include "foundation/PascalStrings.h"
#include "platform/text/TextUtilities.h"

void AppendText(StringPtr target, const char* text) {
  Str255 piece;
  CToPascalString(text, piece);
  AppendPascalString(piece, target);
}

void AppendNumber(StringPtr target, SInt32 value) {
  Str255 digits;
  NumToString(value, digits);
  AppendPascalString(digits, target);
}

void SetAppleRAIDName(StringPtr target) {
  // Zero length first, because AppendText keeps what the target holds.
  target[0] = 0;
  AppendText(target, "AppleRAID ");
}
