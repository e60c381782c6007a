// What the device layer needs of a volume opened on one of a device's
// partitions: its partition driver (to unmount or eject through it) and a
// way to close the device files it holds. The volume models implement it.
#pragma once

#include "ZSharedObject.h"

class ZPartitionDriver;

class ZPartitionVolume : public ZSharedObject {
 public:
  // The volume's partition driver, null when it reads through another store.
  virtual ZPartitionDriver* GetPartitionDriver() = 0;
  // Closes the descriptors of the volume's device; the next read reopens them.
  virtual void CloseDevice() = 0;
};
