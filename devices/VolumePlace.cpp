/*
 * Finds where a store's or device's bytes lie on a disk and, from that place, which mounted volume
 * they belong to.
 */
#include "devices/VolumePlace.h"

#include "devices/VolumeID.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBlockDeviceIO.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZChunkedWithOffsetIO.h"

// Offsets of nested windows add up: a window at 1024 over one at 4096, on a file whose place
// starts at 0, gives 5120. The sum is added only once the bottom of the chain has filled in the
// place. A chain that ends in null answers false.
bool PlaceOfStore(ZIO* store, DiskPlace* place) {
  UInt64 offset = 0;
  while (store != nullptr) {
    if (auto* window = dynamic_cast<ZChunkedWithOffsetIO*>(store)) {
      offset += window->GetByteOffset();
      store = window->GetProxy();
    } else if (auto* chunked = dynamic_cast<ZChunkedIO*>(store)) {
      store = chunked->GetProxy();
    } else if (auto* file = dynamic_cast<ZBSDFileIO*>(store)) {
      if (file->GetDescriptor() < 0 || !PlaceOfDescriptor(file->GetDescriptor(), place)) return false;
      place->offset += offset;
      return true;
    } else if (auto* device = dynamic_cast<ZBlockDeviceIO*>(store)) {
      if (!PlaceOfDevice(dynamic_cast<ZBasicDevice*>(device->GetDevice()), place)) return false;
      place->offset += offset;
      return true;
    } else {
      return false;
    }
  }
  return false;
}

bool PlaceOfDevice(ZBasicDevice* device, DiskPlace* place) {
  return device != nullptr && device->GetBSDName() != nullptr && device->GetBSDName()[0] != 0 &&
         PlaceOfDiskNode(device->GetBSDName(), place);
}

// No mount point answers 0 without asking the File Manager.
SInt16 MountedVolumeAtPlace(const DiskPlace& place) {
  const std::string mountPoint = MountPointAtPlace(place);
  return mountPoint.empty() ? 0 : VolumeAtMountPoint(mountPoint);
}
