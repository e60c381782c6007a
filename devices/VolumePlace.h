// Whether a volume read from a store or a partition record is mounted, told
// by where its bytes lie rather than by its header's dates: an image and
// its copy agree in every header field, and only one of them may be the
// mounted volume.
#pragma once

#include "platform/disks/DiskPlace.h"
#include "platform/toolbox/ToolboxTypes.h"

class ZBasicDevice;
class ZIO;

// Byte 0 of a store: windows at an offset are followed down to a device's
// store or a descriptor. False where the chain holds anything else (memory,
// a fork the File Manager serves, a list of ranges).
bool PlaceOfStore(ZIO* store, DiskPlace* place);
// The first byte of a device's disk; false for one with no node.
bool PlaceOfDevice(ZBasicDevice* device, DiskPlace* place);
// The reference number of the volume mounted from the node that starts at
// the place, 0 when none is.
SInt16 MountedVolumeAtPlace(const DiskPlace& place);
