/*
 * Turns a result code into an item of one of two string lists and reads it from the program's
 * resource file: 21007 gives item 8 of list 256.
 */
#include "wipe/engine/WipeErrors.h"

#include "foundation/ZResFileContext.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"

void GetWipeErrorText(OSStatus code, Str255 text) {
  text[0] = 0;
  SInt16 list = 0, item = 0;
  if (code >= 21001 && code <= 21011) {
    list = kWipeErrorListID;
    item = SInt16(code - 20999);
  } else if (code >= 23001 && code <= 23044) {
    list = kBTreeErrorListID;
    item = SInt16(code - 23000);
  } else {
    return;
  }
  ZResFileContext program(LMGetCurApRefNum());
  GetIndString(text, list, item);
}
