// The byte store of attached disk images.
#pragma once

#include "devices/ZBlockDeviceIO.h"

class ZDiskImageDeviceIO : public ZBlockDeviceIO {
 public:
  explicit ZDiskImageDeviceIO(ZBlockedDevice* device);
  // Creates and opens the device from its identification; without a
  // device when that fails.
  ZDiskImageDeviceIO(UInt32 idWord, io_object_t object);

  static OSErr Create(ZBlockedDevice* device, ZBlockDeviceIO** outIO);
  static OSErr Create(UInt32 idWord, io_object_t object, ZBlockDeviceIO** outIO);

 protected:
  ZIO* NewCopy() override;
};
