// Linux block devices in the registry, from /sys/block under the platform
// root (tests give a tree of their own). The bus comes from where the
// device sits (its "device" link): libata devices are ATA, USB storage is
// USB, FireWire storage is FireWire, other SCSI hosts are SCSI, and loop
// devices with a backing file are disk images. Other kinds (virtio,
// NVMe, MMC) are not shown. Each shown device is entered in the disk
// namespace when this process may write the disk table (root, the
// helper); otherwise only devices already entered get a BSD name.
#pragma once

#include <set>
#include <vector>

#include "platform/disks/IORegistryNode.h"

class SysfsDeviceProvider {
 public:
  static std::vector<IORegistryNode> Describe(std::set<int>* claimed);
};
