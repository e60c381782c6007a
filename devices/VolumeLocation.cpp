/*
 * Gathers what tells apart volumes of one name, taking the partition's node from the driver first
 * and the whole disk's from the device only as a fallback, then looking that node up in the disk
 * table for an image file.
 */
#include "devices/VolumeLocation.h"

#include "devices/ZBasicDevice.h"
#include "devices/ZPartitionDriver.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"

namespace {

// The file behind a node of an attached disk image ("copy.img"); empty for
// any other disk.
std::string ImageFileOfNode(const std::string& node) {
  int number = -1, partition = -1;
  if (node.empty() || !DiskNamespace::ParseBSDName(node, &number, &partition)) return std::string();
  DiskTableData table;
  if (DiskTable::Read(&table) != 0) return std::string();
  const DiskRecord* disk = table.FindDisk(number);
  if (disk == nullptr || disk->kind != DiskRecord::Kind::kImage) return std::string();
  // A backing path without a slash is already a bare file name and is used whole.
  const size_t slash = disk->backing.rfind('/');
  return slash == std::string::npos ? disk->backing : disk->backing.substr(slash + 1);
}

}  // namespace

VolumeLocation LocationOfVolume(ZPartitionDriver* driver, ZBasicDevice* device) {
  VolumeLocation place;
  if (driver != nullptr) {
    // Refreshed before it is read, so the node is not one left from an earlier attachment.
    driver->RefreshBSDName();
    place.node = driver->GetBSDName();
  }
  if (device != nullptr) {
    if (place.node.empty()) place.node = device->GetBSDName();
    if (ConstStringPtr name = device->GetDisplayName())
      place.device.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    // A block size of 0 or less counts as 0, giving a size of 0 bytes.
    place.diskBytes = device->GetBlockCount() * UInt64(device->GetBlockSize() > 0 ? device->GetBlockSize() : 0);
  }
  place.image = ImageFileOfNode(place.node);
  return place;
}
