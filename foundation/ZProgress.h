// The progress interface that long operations report to and learn of a
// cancel from. Values are counts of the caller's units; statuses are Mac OS
// error numbers: 0 goes on, non-zero (normally -128, user cancelled) stops
// the operation, which returns that status to its own caller.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class ZProgress {
 public:
  virtual ~ZProgress();
  // Gives the user interface a chance to run.
  virtual OSErr Check();
  // Starts a new run with this maximum and the value 0.
  virtual OSErr SetMax(UInt32 maximum) = 0;
  virtual OSErr Reset() = 0;
  virtual UInt32 GetMax() = 0;
  virtual UInt32 GetValue() = 0;
  virtual OSErr SetValue(UInt32 value) = 0;
  // SetValue(GetValue() + delta).
  virtual OSErr Advance(UInt32 delta);
  // Value = maximum.
  virtual OSErr Finish() = 0;
  // Four operations the library neither calls nor gives a meaning; a
  // program's own progress window may use them (captions, a second value).
  virtual OSErr Extension1(UInt32 argument);
  virtual OSErr Extension2(UInt32 argument);
  virtual OSErr Extension3(UInt32 argument);
  virtual OSErr Extension4(UInt32 argument);
};
