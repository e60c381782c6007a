// The byte store of SCSI devices.
#pragma once

#include "devices/bus/ZBusDeviceIO.h"
#include "devices/bus/ZSCSIBasicDevice.h"

class ZSCSIDeviceIO : public ZBusDeviceIO<ZSCSIDeviceIO, ZSCSIBasicDevice, SInt16> {
 public:
  using ZBusDeviceIO::ZBusDeviceIO;
  ZSCSIDeviceIO(UInt32 idWord, io_object_t object, SInt16 wantedType = -1)
      : ZBusDeviceIO(idWord, object, wantedType) {}

  // The device's Create with the flags every SCSI store opens with.
  static OSErr OpenDevice(ZBasicDevice** outDevice, UInt32 idWord, io_object_t object, SInt16 wantedType) {
    return ZSCSIBasicDevice::Create(outDevice, idWord, object, 3, wantedType);
  }
};
