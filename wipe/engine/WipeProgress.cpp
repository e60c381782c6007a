/*
 * Tracks a wipe's progress as a 64-bit count, scaled to fit the bar's range. SetMaximum comes
 * first, as it picks the shift and zeroes the count; later updates go through SetCount, which
 * redraws only when the scaled value moves. The free functions reach the window through a plain
 * ZProgress and keep the installed factory and stop reporter.
 */
#include "wipe/engine/WipeProgress.h"

#include <utility>

namespace {

// Built on first call, so it can be set even during static initialization.
ProgressWindowFactory& Factory() {
  static ProgressWindowFactory factory;
  return factory;
}

WipeStopReporter& StopReporter() {
  static WipeStopReporter reporter;
  return reporter;
}

}  // namespace

OSErr WipeProgress::SetMaximum(UInt64 maximum) {
  fMaximum = maximum;
  fValue = 0;
  fShift = 0;
  while ((maximum >> fShift) > kBarRange) fShift++;
  ShowBar(0, Scaled(fMaximum));
  return Check();
}

OSErr WipeProgress::SetCount(UInt64 value) {
  const bool moved = Scaled(value) != Scaled(fValue);
  fValue = value;
  if (moved) ShowBar(Scaled(fValue), Scaled(fMaximum));
  return Check();
}

OSErr WipeProgress::AdvanceBy(UInt64 delta) {
  // A count past 64 bits stays at the top rather than wrapping to nothing.
  const UInt64 value = fValue + delta < fValue ? ~UInt64(0) : fValue + delta;
  return SetCount(value);
}

OSErr WipeProgress::Reset() {
  fValue = 0;
  ShowBar(0, Scaled(fMaximum));
  return Check();
}

// Skips Check, unlike the other updates, so it always answers noErr.
OSErr WipeProgress::Finish() {
  if (fValue < fMaximum) {
    fValue = fMaximum;
    ShowBar(Scaled(fValue), Scaled(fMaximum));
  }
  return noErr;
}

UInt32 WipeProgress::GetPercent() const {
  if (fMaximum == 0) return 0;
  if (fValue >= fMaximum) return 100;
  // Below the maximum: below 100, also where count times 100 would not fit.
  const UInt64 share = fMaximum <= ~UInt64(0) / 100 ? fValue * 100 / fMaximum : fValue / (fMaximum / 100);
  // The divided form can reach 100 just below a huge maximum, because the hundredth is rounded
  // down; hence the cap.
  return UInt32(share < 99 ? share : 99);
}

void NoteWipePass(ZProgress* progress, UInt32 pass, UInt32 passes) {
  // A null progress, or one of another class, is ignored.
  if (auto* window = dynamic_cast<WipeProgress*>(progress)) window->SetPass(pass, passes);
}

void NoteBytesWritten(ZProgress* progress, UInt64 bytes) {
  if (auto* window = dynamic_cast<WipeProgress*>(progress)) window->AddBytes(bytes);
}

void SetProgressWindowFactory(ProgressWindowFactory factory) { Factory() = std::move(factory); }

OSErr CreateProgressWindow(YBObject* object, bool freeSpace, WipeProgress** outWindow) {
  *outWindow = nullptr;
  if (!Factory()) return paramErr;
  OSErr err = Factory()(object, freeSpace, outWindow);
  // A factory may fail after making its window; deleting it here leaves the caller nothing to
  // free.
  if (err != noErr && *outWindow) {
    delete *outWindow;
    *outWindow = nullptr;
  }
  return err;
}

void SetWipeStopReporter(WipeStopReporter reporter) { StopReporter() = std::move(reporter); }

void ReportWipeStopped(YBObject* object, const WipeProgress& window) {
  if (StopReporter()) StopReporter()(object, window);
}
