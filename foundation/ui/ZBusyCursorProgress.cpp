/*
 * Ties progress reports to the busy cursor: each call here first gives the cursor a turn, then
 * updates its numbers, and returns noErr so that the work goes on.
 */
#include "foundation/ui/ZBusyCursorProgress.h"

#include "foundation/ui/ZBusyCursor.h"

OSErr ZBusyCursorProgress::Check() {
  ZBusyCursor::Spin();
  return noErr;
}

OSErr ZBusyCursorProgress::SetMax(UInt32 maximum) {
  ZBusyCursor::Spin();
  fMax = maximum;
  fValue = 0;
  return noErr;
}

OSErr ZBusyCursorProgress::Reset() {
  ZBusyCursor::Spin();
  fValue = 0;
  return noErr;
}

OSErr ZBusyCursorProgress::SetValue(UInt32 value) {
  ZBusyCursor::Spin();
  fValue = value;
  return noErr;
}

OSErr ZBusyCursorProgress::Finish() {
  ZBusyCursor::Spin();
  fValue = fMax;
  return noErr;
}
