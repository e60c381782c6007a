// Power Manager and the IOKit power-management settings, as a model.
//
// The three sleep settings (display dim, disk spin-down, system sleep, in
// minutes, 0 = never) live in a settings file under the platform root that
// every program of the suite shares; nothing real changes on Linux. The
// battery status comes from the power supplies the kernel lists under
// /sys/class/power_supply (under the platform root).
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

typedef UInt32 mach_port_t;
typedef mach_port_t io_connect_t;
typedef SInt32 kern_return_t;
typedef kern_return_t IOReturn;

constexpr mach_port_t MACH_PORT_NULL = 0;

enum : IOReturn {
  kIOReturnSuccess = 0,
  kIOReturnError = SInt32(0xE00002BC),
  kIOReturnNotPrivileged = SInt32(0xE00002C1),
  kIOReturnBadArgument = SInt32(0xE00002C2),
  kIOReturnNotFound = SInt32(0xE00002F0),
};

// Aggressiveness types.
enum : unsigned long {
  kPMMinutesToDim = 1,
  kPMMinutesToSpinDown = 2,
  kPMMinutesToSleep = 3,
};

kern_return_t IOMasterPort(mach_port_t bootstrapPort, mach_port_t* masterPort);
// The power-management connection; MACH_PORT_NULL when there is none.
io_connect_t IOPMFindPowerManagement(mach_port_t masterPort);
IOReturn IOPMGetAggressiveness(io_connect_t connection, unsigned long type, unsigned long* aggressiveness);
IOReturn IOPMSetAggressiveness(io_connect_t connection, unsigned long type, unsigned long aggressiveness);

#include "platform/system/PowerSpindown.h"

// Status bits of BatteryStatus.
enum : UInt8 {
  kBatteryChargerConnected = 0x01,
};

// status: kBatteryChargerConnected unless the machine runs on its battery (a
// machine without a battery counts as connected). power: the battery's
// charge scaled to 0...255, 255 without a battery.
OSErr BatteryStatus(UInt8* status, UInt8* power);

// Platform extras.

// The settings file, a system path under the platform root: one line
// "<type> <minutes>" per setting. A setting missing from it has its default.
constexpr const char* kPowerSettingsPath = "/etc/halvik/power";
constexpr unsigned long kDefaultDisplayDimMinutes = 10;
constexpr unsigned long kDefaultDiskSpinDownMinutes = 10;
constexpr unsigned long kDefaultSystemSleepMinutes = 30;

// Tests: whether IOPMFindPowerManagement finds the connection (default yes).
void SetPowerManagementAvailable(bool available);
