// The byte store of SCSI devices.
#pragma once

#include "devices/ZBlockDeviceIO.h"

class ZSCSIDeviceIO : public ZBlockDeviceIO {
 public:
  explicit ZSCSIDeviceIO(ZBlockedDevice* device);
  // Creates and opens the device from its identification; without a
  // device when that fails.
  ZSCSIDeviceIO(UInt32 idWord, io_object_t object, SInt16 wantedType = -1);

  static OSErr Create(ZBlockedDevice* device, ZBlockDeviceIO** outIO);
  static OSErr Create(UInt32 idWord, io_object_t object, SInt16 wantedType, ZBlockDeviceIO** outIO);

 protected:
  ZIO* NewCopy() override;
};
