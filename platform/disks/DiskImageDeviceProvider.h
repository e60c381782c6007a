// Attached disk images in the registry: for each, a disk-image device
// ("image-type", "unit-number", "vendor", "model", "revision"), its block
// storage device and driver, and the media below the driver.
#pragma once

#include <set>
#include <vector>

#include "platform/disks/DiskTable.h"
#include "platform/disks/IORegistryNode.h"

class DiskImageDeviceProvider {
 public:
  // Images of the table whose numbers are not in `claimed` (shown by
  // another provider).
  static std::vector<IORegistryNode> Describe(const std::set<int>& claimed);
  // The chain for one disk shown as a disk image, under the given key.
  static IORegistryNode ImageDevice(const DiskRecord& disk, const std::string& key);
};
