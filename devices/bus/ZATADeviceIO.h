// The byte store of ATA and ATAPI drives.
#pragma once

#include "devices/bus/ZATABasicDevice.h"
#include "devices/bus/ZBusDeviceIO.h"

class ZATADeviceIO : public ZBusDeviceIO<ZATADeviceIO, ZATABasicDevice, UInt32> {
 public:
  using ZBusDeviceIO::ZBusDeviceIO;
  ZATADeviceIO(UInt32 idWord, io_object_t object, UInt32 flags = 1) : ZBusDeviceIO(idWord, object, flags) {}
};
