// The byte store of USB mass storage devices.
#pragma once

#include "devices/bus/ZBusDeviceIO.h"
#include "devices/bus/ZUSBBasicDevice.h"

class ZUSBDeviceIO : public ZBusDeviceIO<ZUSBDeviceIO, ZUSBBasicDevice> {
 public:
  using ZBusDeviceIO::ZBusDeviceIO;
};
