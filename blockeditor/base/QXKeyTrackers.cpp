/*
 * Looks up one bit of GetKeys' map: code 58 is byte 7, bit 2.
 */
#include "blockeditor/base/QXKeyTrackers.h"

#include "platform/events/EventModifiers.h"

Boolean IsKeyPressed(UInt8 keyCode) {
  if (keyCode > 127) return false;
  KeyMap keys;
  GetKeys(keys);
  return (keys[keyCode / 8] >> (keyCode % 8)) & 1;
}
