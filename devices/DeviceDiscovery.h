// Every device the programs can open, found bus by bus into one list.
#pragma once

#include "devices/ZBasicDevice.h"

class ZBasicDeviceList;

// Whether the devices of attached disk images are listed too.
enum class DiskImages : bool { kLeftOut, kIncluded };

// Appends every device of every bus to `list`, in the order of their kind
// codes (which is also the order IsBefore sorts them): SCSI of every
// peripheral type, ATA, FireWire, USB, then the disk images when asked.
// The callback, when given, is called once after each device. A bus that
// fails hides only its own devices: the later buses are still walked, and
// the first error is answered.
OSErr AddEveryDevice(ZBasicDeviceList* list, DiskImages images, DiscoveryCallback callback = nullptr);

// A new list, the caller's, filled by AddEveryDevice. When the list cannot
// be made `*outList` is null and the error answered; otherwise the list is
// handed out even when a bus failed.
OSErr CollectEveryDevice(ZBasicDeviceList** outList, DiskImages images, DiscoveryCallback callback = nullptr);
