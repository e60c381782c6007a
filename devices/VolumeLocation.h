// Where a volume lies, as the programs tell volumes of one name apart: the
// node of its partition ("disk3s2"), its drive's name ("Disk Image"), the
// image file a disk image reads, and the whole disk's size.
#pragma once

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

class ZBasicDevice;
class ZPartitionDriver;

struct VolumeLocation {
  std::string node;    // empty when the disk is not known
  std::string device;  // the drive's display name
  std::string image;   // a disk image's file name (no folders); empty for a drive
  UInt64 diskBytes = 0;
};

// Where the volume lies on the driver's partition of the device (either
// may be null: what it would tell stays empty).
VolumeLocation LocationOfVolume(ZPartitionDriver* driver, ZBasicDevice* device);
