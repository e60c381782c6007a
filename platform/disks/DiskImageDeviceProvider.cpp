/*
 * Turns disks of the shared table into registry trees: a device, its storage and driver, and the
 * media from DiskMediaDescription at the bottom. Describe picks the disks and has ImageDevice
 * build each chain.
 */
#include "platform/disks/DiskImageDeviceProvider.h"

#include "platform/disks/DiskMediaDescription.h"
#include "platform/disks/DiskNamespace.h"

IORegistryNode DiskImageDeviceProvider::ImageDevice(const DiskRecord& disk, const std::string& key) {
  IORegistryNode device(key, IOClassChain("IODiskImageDevice"));
  device.Set("image-type", std::string(disk.readOnly ? "read-only disk image" : "read/write disk image"))
      .Set("unit-number", int64_t(disk.unit))
      .Set("vendor", std::string("Linux"))
      .Set("model", std::string("Disk Image"))
      .Set("revision", std::string("1.0"));
  // Each level is added through the reference the level above answered, so the chain has to be
  // built from the top down.
  IORegistryNode& storage = device.Add(IORegistryNode("storage", IOClassChain("IOBlockStorageDevice")));
  IORegistryNode& driver = storage.Add(IORegistryNode("driver", IOClassChain("IOBlockStorageDriver")));
  driver.Add(DiskMediaDescription::WholeMedia(disk));
  return device;
}

std::vector<IORegistryNode> DiskImageDeviceProvider::Describe(const std::set<int>& claimed) {
  std::vector<IORegistryNode> out;
  for (const DiskRecord& d : DiskNamespace::Disks()) {
    // Only block devices are left out by kind, so plug-in disks are shown here beside image files.
    if (d.kind == DiskRecord::Kind::kBlock || claimed.count(d.number)) continue;
    out.push_back(ImageDevice(d, "image:" + std::to_string(d.number)));
  }
  return out;
}
