// The byte store of ATA and ATAPI drives.
#pragma once

#include "devices/ZBlockDeviceIO.h"

class ZATADeviceIO : public ZBlockDeviceIO {
 public:
  explicit ZATADeviceIO(ZBlockedDevice* device);
  // Creates and opens the device from its identification; without a
  // device when that fails.
  ZATADeviceIO(UInt32 idWord, io_object_t object, UInt32 flags = 1);

  static OSErr Create(ZBlockedDevice* device, ZBlockDeviceIO** outIO);
  static OSErr Create(UInt32 idWord, io_object_t object, UInt32 flags, ZBlockDeviceIO** outIO);

 protected:
  ZIO* NewCopy() override;
};
