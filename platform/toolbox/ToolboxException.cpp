/*
 * Turns Memory Manager failures into exceptions, and exception codes into 16-bit results.
 */
#include "platform/toolbox/ToolboxException.h"

#include "platform/toolbox/MemoryManager.h"

void ThrowIfMemError() {
  OSErr err = MemError();
  if (err != noErr) throw ToolboxException(err);
}

OSErr ExceptionToOSErr(SInt32 code) {
  // Four-character codes lie outside this range.
  if (code >= -32768 && code <= 32767) return OSErr(code);
  if (code == kErrNilPointer) return memFullErr;
  return paramErr;
}
