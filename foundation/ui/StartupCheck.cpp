/*
 * Decides at launch whether the program may run, and tells the user when it may not.
 * CheckStartupEnvironment tests for Classic first, then holds the system release against two
 * 'vers' resources; a refusal goes to one of the alert routines, which hand their texts to
 * ParamText before the alert opens. IsKeyDown stands apart and reads the keyboard state directly.
 */
#include "foundation/ui/StartupCheck.h"

#include "foundation/PascalStrings.h"
#include "foundation/ZResFileContext.h"
#include "platform/events/EventModifiers.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/Alerts.h"

namespace {

// The alert texts until the applications' resources carry them.
void InstallAlertTexts() {
  static bool installed = false;
  // Both alert routines call this, since either may be the first to run; the flag keeps the texts
  // from being set twice.
  if (installed) return;
  installed = true;
  SetAlertText(kOSVersionAlertID,
               "This version of the program (^0) does not run on system release ^1. "
               "Use a version of the program made for this release.");
  SetAlertText(kClassicAlertID,
               "The program (version ^0) cannot run in the Classic environment. "
               "Open it outside Classic.");
}

// The first 16 bits of a 'vers' resource of the current file; false when it
// is missing or too short.
bool ReadShortVersion(Handle h, UInt16* value) {
  if (h == nullptr || *h == nullptr || GetHandleSize(h) < 2) return false;
  *value = GetBE16(*h);
  return true;
}

}  // namespace

Boolean IsKeyDown(UInt16 keyCode) {
  if (keyCode > 127) return false;
  KeyMap keys;
  GetKeys(keys);
  // One bit per key, lowest bit first: code 58 is bit 2 of element 7.
  return (keys[keyCode / 8] >> (keyCode % 8)) & 1;
}

Boolean CheckStartupEnvironment() {
  SInt16 appFile = LMGetCurApRefNum();
  ZResFileContext context(appFile > 0 ? appFile : 0);
  if (IsRunningInClassic()) {
    ShowClassicAlert();
    return false;
  }
  UInt16 system = UInt16(GetSystemVersion());
  Handle lowest = Get1Resource('vers', 255);
  Handle beyond = Get1Resource('vers', 256);
  UInt16 low = 0, high = 0;
  // Both limits must be readable, or the program is refused. With limits 0x1030 and 0x1050,
  // release 0x1040 passes and 0x1050 does not.
  bool mayRun = ReadShortVersion(lowest, &low) && ReadShortVersion(beyond, &high) && low <= system &&
                system < high;
  if (lowest) ReleaseResource(lowest);
  if (beyond) ReleaseResource(beyond);
  if (!mayRun) ShowOSVersionAlert(system);
  return mayRun;
}

void ShowClassicAlert() {
  InstallAlertTexts();
  Str255 version;
  GetAppVersionString(version);
  ParamText(version, nullptr, nullptr, nullptr);
  StopAlert(kClassicAlertID, nullptr);
}

void ShowOSVersionAlert(UInt32 systemVersion) {
  InstallAlertTexts();
  Str255 version, release;
  GetAppVersionString(version);
  UInt8 majorBCD = UInt8(systemVersion >> 8);
  // Two decimal digits, one in each half byte: 0x10 gives 1 * 10 + 0 = 10.
  int major = (majorBCD >> 4) * 10 + (majorBCD & 15);
  PascalFormat(release, reinterpret_cast<ConstStr255Param>("\x08%d.%d.%d"), major,
               int((systemVersion >> 4) & 15), int(systemVersion & 15));
  ParamText(version, release, nullptr, nullptr);
  StopAlert(kOSVersionAlertID, nullptr);
}
