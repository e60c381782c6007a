// The byte store of FireWire storage units.
#pragma once

#include "devices/ZBlockDeviceIO.h"

class ZFireWireDeviceIO : public ZBlockDeviceIO {
 public:
  explicit ZFireWireDeviceIO(ZBlockedDevice* device);
  // Creates and opens the device from its identification; without a
  // device when that fails.
  ZFireWireDeviceIO(UInt32 idWord, io_object_t object);

  static OSErr Create(ZBlockedDevice* device, ZBlockDeviceIO** outIO);
  static OSErr Create(UInt32 idWord, io_object_t object, ZBlockDeviceIO** outIO);

 protected:
  ZIO* NewCopy() override;
};
