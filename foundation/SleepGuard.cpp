/*
 * Reads and sets three power-management timeouts and holds them at 0 (never) while a guard is
 * active. Starting a guard saves the current minutes in one process-wide state and then writes the
 * zeros. Ending it reads the settings again and writes the saved minutes back only if they still
 * look as the guard left them. Getters, setters and guard share one connection, which is looked up
 * at first use.
 */
#include "foundation/SleepGuard.h"

namespace {

io_connect_t gConnection = MACH_PORT_NULL;

struct GuardState {
  // The saved minutes below mean something only while this is true or while EndSleepGuard is
  // finishing.
  bool active = false;
  bool allowDisplayDim = false;
  UInt8 dim = 0;
  UInt8 spinDown = 0;
  UInt8 sleep = 0;
};
GuardState gGuard;

UInt8 GetMinutes(unsigned long type) {
  io_connect_t connection = GetPowerManagementConnection();
  if (connection == MACH_PORT_NULL) return 0;
  unsigned long value = 0;
  // A failed read looks the same as "never", so the guard neither changes nor restores that
  // setting.
  if (IOPMGetAggressiveness(connection, type, &value) != kIOReturnSuccess) return 0;
  return UInt8(value);
}

IOReturn SetMinutes(unsigned long type, UInt8 minutes) {
  io_connect_t connection = GetPowerManagementConnection();
  if (connection == MACH_PORT_NULL) return 0;
  return IOPMSetAggressiveness(connection, type, minutes > 60 ? 60 : minutes);
}

}  // namespace

UInt8 GetDisplayDimMinutes() { return GetMinutes(kPMMinutesToDim); }
UInt8 GetDiskSpinDownMinutes() { return GetMinutes(kPMMinutesToSpinDown); }
UInt8 GetSystemSleepMinutes() { return GetMinutes(kPMMinutesToSleep); }

IOReturn SetDisplayDimMinutes(UInt8 minutes) { return SetMinutes(kPMMinutesToDim, minutes); }
IOReturn SetDiskSpinDownMinutes(UInt8 minutes) { return SetMinutes(kPMMinutesToSpinDown, minutes); }
IOReturn SetSystemSleepMinutes(UInt8 minutes) { return SetMinutes(kPMMinutesToSleep, minutes); }

io_connect_t GetPowerManagementConnection() {
  if (gConnection == MACH_PORT_NULL) {
    mach_port_t master = MACH_PORT_NULL;
    // A failed lookup leaves the variable null, so the next call tries again.
    if (IOMasterPort(MACH_PORT_NULL, &master) == kIOReturnSuccess) gConnection = IOPMFindPowerManagement(master);
  }
  return gConnection;
}

void BeginSleepGuard(Boolean allowDisplayDim) {
  if (gGuard.active) {
    // Only the display changes: dimming now allowed or now refused.
    if (allowDisplayDim && !gGuard.allowDisplayDim) {
      if (gGuard.dim != 0) SetDisplayDimMinutes(gGuard.dim);
    } else if (!allowDisplayDim && gGuard.allowDisplayDim) {
      if (gGuard.dim != 0) SetDisplayDimMinutes(0);
    }
    return;
  }
  // All three values are read before any zero is written; reading later would save the guard's own
  // zeros as the user's settings. A saved 0 needs no change now and no restoring later.
  gGuard.dim = GetDisplayDimMinutes();
  gGuard.spinDown = GetDiskSpinDownMinutes();
  gGuard.sleep = GetSystemSleepMinutes();
  if (!allowDisplayDim && gGuard.dim != 0) SetDisplayDimMinutes(0);
  if (gGuard.spinDown != 0) SetDiskSpinDownMinutes(0);
  if (gGuard.sleep != 0) SetSystemSleepMinutes(0);
  gGuard.allowDisplayDim = allowDisplayDim;
  gGuard.active = true;
}

void EndSleepGuard() {
  if (!gGuard.active) return;
  // Cleared first, so a further End does nothing even when the settings are left alone below.
  gGuard.active = false;
  UInt8 dim = GetDisplayDimMinutes();
  UInt8 spinDown = GetDiskSpinDownMinutes();
  UInt8 sleep = GetSystemSleepMinutes();
  // A setting the user changed meanwhile wins: then nothing is put back.
  if (spinDown != 0 || sleep != 0 || (dim != 0 && dim != gGuard.dim)) return;
  if (dim == 0 && gGuard.dim != 0) SetDisplayDimMinutes(gGuard.dim);
  if (gGuard.spinDown != 0) SetDiskSpinDownMinutes(gGuard.spinDown);
  if (gGuard.sleep != 0) SetSystemSleepMinutes(gGuard.sleep);
}

void ResetSleepGuard() {
  // Drops the saved minutes without writing them back, so end an active guard first.
  gGuard = GuardState();
  gConnection = MACH_PORT_NULL;
}
