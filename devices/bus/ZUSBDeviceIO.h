// The byte store of USB mass storage devices.
#pragma once

#include "devices/ZBlockDeviceIO.h"

class ZUSBDeviceIO : public ZBlockDeviceIO {
 public:
  explicit ZUSBDeviceIO(ZBlockedDevice* device);
  // Creates and opens the device from its identification; without a
  // device when that fails.
  ZUSBDeviceIO(UInt32 idWord, io_object_t object);

  static OSErr Create(ZBlockedDevice* device, ZBlockDeviceIO** outIO);
  static OSErr Create(UInt32 idWord, io_object_t object, ZBlockDeviceIO** outIO);

 protected:
  ZIO* NewCopy() override;
};
