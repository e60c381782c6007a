// The byte store of FireWire storage units.
#pragma once

#include "devices/bus/ZBusDeviceIO.h"
#include "devices/bus/ZFireWireBasicDevice.h"

class ZFireWireDeviceIO : public ZBusDeviceIO<ZFireWireDeviceIO, ZFireWireBasicDevice> {
 public:
  using ZBusDeviceIO::ZBusDeviceIO;
};
