// The power-management settings and the sleep guard, which keeps the
// machine, its disks and (unless allowed) its display awake during a long
// operation and afterwards puts back the user's settings, but only when the
// user has not changed them in the meantime.
#pragma once

#include "platform/system/PowerManagement.h"
#include "platform/toolbox/ToolboxTypes.h"

// Minutes (0 = never); 0 also when there is no power-management connection
// or the setting cannot be read.
UInt8 GetDisplayDimMinutes();
UInt8 GetDiskSpinDownMinutes();
UInt8 GetSystemSleepMinutes();
// Values above 60 are set as 60. The system's result; 0 (and nothing done)
// without a connection.
IOReturn SetDisplayDimMinutes(UInt8 minutes);
IOReturn SetDiskSpinDownMinutes(UInt8 minutes);
IOReturn SetSystemSleepMinutes(UInt8 minutes);

// Found once and kept; MACH_PORT_NULL while there is none.
io_connect_t GetPowerManagementConnection();

// The guard is one state for the process, not a counter: a second Begin
// only changes whether the display may dim, and the first End ends it.
void BeginSleepGuard(Boolean allowDisplayDim);
void EndSleepGuard();

// Tests: no guard, and the connection is looked up again.
void ResetSleepGuard();
