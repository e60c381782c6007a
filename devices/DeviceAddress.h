// The identity a device or volume is passed around with: a 32-bit ID word
// (a bus's device ID word or a volume ID) and the device's registry entry
// (0 for none). Whoever stores an address holds one retain on its entry.
#pragma once

#include "platform/disks/IOKitLib.h"
#include "platform/toolbox/ToolboxTypes.h"

struct DeviceAddress {
  UInt32 idWord = 0;
  io_object_t ioObject = 0;
};
