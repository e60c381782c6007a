// The wipe of a whole physical device from the device dialog: every block
// of the device overwritten, after its volumes were unmounted. A device
// that stays in use (a volume that will not unmount, a file system the
// system mounted from it, the system's own disk) is refused before
// anything is written.
#pragma once

#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

class WipeSubject;
class ZBasicDevice;
class ZPartitionDriver;

// The partition drivers of the device's mounted volumes, each bound to its
// map entry of the device (the caller releases them).
std::vector<ZPartitionDriver*> CollectDevicePartitionDrivers(ZBasicDevice* device);
// The progress maximum of a device wipe: its blocks, three times when secure.
UInt64 DeviceWipeMaximum(UInt64 blockCount, bool secure);
// Wipes the device (secure by the preference default) with the object's
// progress window: -44 for a write-protected device, 21007 (alert shown)
// for one in use, -128 when cancelled. No volume is mounted afterwards.
OSErr WipeDevice(ZBasicDevice* device, WipeSubject* deviceObject);
