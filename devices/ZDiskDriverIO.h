// The byte store of a partition driver: one partition of a device, or one
// mounted volume.
#pragma once

#include "devices/ZBlockDeviceIO.h"

class ZDiskDriverIO : public ZBlockDeviceIO {
 public:
  ZDiskDriverIO();
  explicit ZDiskDriverIO(ZBlockedDevice* device);
  // A new driver for the volume ID and registry entry when either is non-zero.
  ZDiskDriverIO(UInt32 volumeID, io_object_t object);
  explicit ZDiskDriverIO(SInt16 vRefNum);

  static OSErr Create(UInt32 volumeID, io_object_t object, ZBlockDeviceIO** outIO);
  static OSErr Create(ZBlockedDevice* device, ZBlockDeviceIO** outIO);

  // Keeps the driver when it already has this ID word and entry; otherwise
  // a new driver (none when both are 0).
  virtual void SetVolumeID(UInt32 volumeID, io_object_t object);
  // The mounted volume with this reference number.
  virtual void SetVolumeRefNum(SInt16 vRefNum);

 protected:
  ZIO* NewCopy() override;
};
