/*
 * Serves the editor's windows with a throttled event step, string-list alerts and lookups about
 * volumes and the system. The callers of YieldToEventsEvery share one deadline, so a yield in one
 * loop also postpones the next one elsewhere.
 */
#include "blockeditor/base/QXEditorUtilities.h"

#include "devices/ZPartitionDriver.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/LApplication.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

bool sYielded = false;  // the deadline is set
UInt32 sDeadline = 0;

constexpr OSType kIconSelector = FourCC("icon");
constexpr long kIconServicesBit = 4;

}  // namespace

Boolean YieldToEventsEvery(UInt32 ticks) {
  const UInt32 now = TickCount();
  // Compared as a difference: the tick count may wrap.
  if (sYielded && SInt32(now - sDeadline) < 0) return false;
  if (LApplication* app = LApplication::GetApplication()) app->ProcessNextEvent();
  // The clock is read again so that time spent in the event does not use up the interval: entered
  // at 100, left at 120, ticks 10 gives 130, not 110. Without an application the deadline still
  // moves.
  sDeadline = TickCount() + ticks;
  sYielded = true;
  return true;
}

void ResetYieldDeadline() { sYielded = false; }

Boolean ShowStringListAlert(SInt16 kind, SInt16 listID, SInt16 index, Boolean useFirstAlert) {
  if (kind < 0 || kind > 2) return false;
  Str255 text = {0};
  GetIndString(text, listID, index);
  static const UInt8 kEmpty[1] = {0};
  ParamText(text, kEmpty, kEmpty, kEmpty);
  const SInt16 alert = useFirstAlert ? kQXStringListAlertID : kQXStringListAlertOtherID;
  DialogItemIndex hit = 0;
  switch (kind) {
    case 0: hit = StopAlert(alert, nullptr); break;
    case 1: hit = CautionAlert(alert, nullptr); break;
    default: hit = NoteAlert(alert, nullptr); break;
  }
  return hit == 1;
}

SInt16 GetPartitionOfMountedVolume(SInt16 vRefNum, ZPartitionDriver** partition) {
  *partition = nullptr;
  ZMacFsVolume* volume = ZMacFsVolume::CreateForVRefNum(vRefNum);
  if (volume == nullptr) return 1;
  ZPartitionDriver* driver = volume->GetPartitionDriver();
  // The caller's reference is taken before the volume is released, as the volume may be the last
  // to hold the driver.
  if (driver != nullptr) driver->Retain();
  volume->Release();
  if (driver == nullptr) return 1;
  *partition = driver;
  return 0;
}

Boolean HasIconServices() {
  static const Boolean kAnswer = [] {
    long response = 0;
    return Gestalt(kIconSelector, &response) == noErr && ((response >> kIconServicesBit) & 1) != 0;
  }();
  return kAnswer;
}
