// The progress window as the wipes see it: the progress operations, with
// counts kept in 64 bits (a secure wipe of a large disk counts far beyond 32
// bits), plus the window's item count and item text. The program's progress
// window implements it; the wipes never see the window itself.
//
// The bar shows the counts scaled down by one power of two, the smallest
// that brings the maximum within kBarRange. The 32-bit operations of
// ZProgress answer the bar's scaled value and maximum, so that a test of
// "value below maximum" asked through them compares like with like.
#pragma once

#include <functional>

#include "foundation/ZProgress.h"
#include "platform/toolbox/ToolboxTypes.h"

class YBObject;

class WipeProgress : public ZProgress {
 public:
  static constexpr UInt32 kBarRange = 0x7FFFFFFF;

  // Value back to 0, the bar emptied and given its maximum, then a check.
  OSErr SetMaximum(UInt64 maximum);
  // The bar follows when its scaled value changes; then a check.
  OSErr SetCount(UInt64 value);
  OSErr AdvanceBy(UInt64 delta);
  UInt64 GetMaximum() const { return fMaximum; }
  UInt64 GetCount() const { return fValue; }

  OSErr SetMax(UInt32 maximum) override { return SetMaximum(maximum); }
  // Value and bar back to 0, then a check.
  OSErr Reset() override;
  UInt32 GetMax() override { return Scaled(fMaximum); }
  UInt32 GetValue() override { return Scaled(fValue); }
  OSErr SetValue(UInt32 value) override { return SetCount(value); }
  OSErr Advance(UInt32 delta) override { return AdvanceBy(delta); }
  // A value below the maximum becomes the maximum, bar and all; no check.
  OSErr Finish() override;

  // What the window says beside the bar: the pass under way (from 1, of
  // `passes`; 0 passes: the wipe has none to tell) and the bytes written
  // so far. Neither runs a check: the wipe's next advance does.
  void SetPass(UInt32 pass, UInt32 passes) {
    fPass = pass;
    fPasses = passes;
  }
  void AddBytes(UInt64 bytes) { fBytes = fBytes + bytes < fBytes ? ~UInt64(0) : fBytes + bytes; }
  UInt32 GetPass() const { return fPass; }
  UInt32 GetPassCount() const { return fPasses; }
  UInt64 GetBytes() const { return fBytes; }
  // The count's share of the maximum in whole percent, at most 100.
  UInt32 GetPercent() const;

  // The number the window shows as its item count; setting it runs a check.
  virtual UInt32 GetItemCount() = 0;
  virtual OSErr SetItemCount(UInt32 count) = 0;
  // The item text (a file's name), then a check.
  virtual OSErr SetItemText(ConstStr255Param text) = 0;
  virtual OSErr SetItemText(const HFSUniStr255& text) = 0;

 protected:
  // Draws the bar: both values are at most kBarRange.
  virtual void ShowBar(UInt32 value, UInt32 maximum) = 0;

 private:
  UInt32 Scaled(UInt64 count) const { return UInt32(count >> fShift); }

  UInt64 fMaximum = 0;
  UInt64 fValue = 0;
  UInt8 fShift = 0;
  UInt32 fPass = 0;
  UInt32 fPasses = 0;
  UInt64 fBytes = 0;
};

// The pass under way and the bytes written, told to the program's window
// (any other ZProgress knows neither).
void NoteWipePass(ZProgress* progress, UInt32 pass, UInt32 passes);
void NoteBytesWritten(ZProgress* progress, UInt64 bytes);

// Makes the progress window for a wipe of the object (a free-space wipe of
// a volume when asked); the caller deletes it, which closes it. The program
// installs its window maker; without one there is no window (paramErr).
using ProgressWindowFactory = std::function<OSErr(YBObject* object, bool freeSpace, WipeProgress** outWindow)>;
void SetProgressWindowFactory(ProgressWindowFactory factory);
OSErr CreateProgressWindow(YBObject* object, bool freeSpace, WipeProgress** outWindow);

// Told when a wipe stopped on a cancel, with its window as it stood then,
// so that the program can say what was wiped. The program installs it;
// without one nothing is told.
using WipeStopReporter = std::function<void(YBObject* object, const WipeProgress& window)>;
void SetWipeStopReporter(WipeStopReporter reporter);
void ReportWipeStopped(YBObject* object, const WipeProgress& window);
