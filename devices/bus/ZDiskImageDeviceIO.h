// The byte store of attached disk images.
#pragma once

#include "devices/bus/ZBusDeviceIO.h"
#include "devices/bus/ZDiskImageBasicDevice.h"

class ZDiskImageDeviceIO : public ZBusDeviceIO<ZDiskImageDeviceIO, ZDiskImageBasicDevice> {
 public:
  using ZBusDeviceIO::ZBusDeviceIO;
};
