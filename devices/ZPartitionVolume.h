// What the device layer needs of a volume opened on one of a device's
// partitions: its partition driver (to unmount or eject through it), a way
// to close the device files it holds, and its store and name (to find the
// map entry it lives in). The volume models implement it.
#pragma once

#include "foundation/ZSharedObject.h"
#include "platform/toolbox/ToolboxTypes.h"

class ZIO;
class ZPartitionDriver;

class ZPartitionVolume : public ZSharedObject {
 public:
  // The volume's partition driver, null when it reads through another store.
  virtual ZPartitionDriver* GetPartitionDriver() = 0;
  // Closes the descriptors of the volume's device; the next read reopens them.
  virtual void CloseDevice() = 0;
  // The byte store the volume is read through (not retained), null when none.
  virtual ZIO* GetIO() { return nullptr; }
  // The volume's name; empty by default.
  virtual OSErr GetName(Str255 name) {
    name[0] = 0;
    return noErr;
  }
};
