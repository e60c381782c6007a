/*
 * Counts each beep, logs it with its duration, then calls the hook if one is set; count and hook
 * are globals.
 */
#include "platform/ui/canvas/Sound.h"

#include "platform/ui/canvas/DrawLog.h"

namespace {
UInt32 gBeeps = 0;
BeepHook gHook = nullptr;
}  // namespace

void SysBeep(SInt16 duration) {
  ++gBeeps;
  DrawLogEntry e{DrawLogKind::kBeep, "SysBeep", ""};
  e.value = duration;
  LogDraw(std::move(e));
  if (gHook) gHook(duration);
}

UInt32 SysBeepCount() { return gBeeps; }
void SetBeepHook(BeepHook hook) { gHook = hook; }
