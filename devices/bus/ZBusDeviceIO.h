// The byte store of one bus: a ZBlockDeviceIO whose class names the bus and
// which can open its device from the bus's identification. `Self` is the
// bus's store class, `Basic` its device class, `Extra` the identification
// arguments that bus's device Create takes after the ID word and object.
// A bus whose Create needs more declares its own static OpenDevice.
#pragma once

#include <new>

#include "devices/ZBasicDevice.h"
#include "devices/ZBlockDeviceIO.h"
#include "platform/toolbox/ToolboxException.h"

template <class Self, class Basic, typename... Extra>
class ZBusDeviceIO : public ZBlockDeviceIO {
 public:
  explicit ZBusDeviceIO(ZBlockedDevice* device) : ZBlockDeviceIO(device) {}
  // Creates and opens the device from its identification; without a
  // device when that fails.
  ZBusDeviceIO(UInt32 idWord, io_object_t object, Extra... extra) : ZBlockDeviceIO(nullptr) {
    ZBasicDevice* device = nullptr;
    if (Self::OpenDevice(&device, idWord, object, extra...) == noErr && device) {
      SetDevice(device);
      device->Release();
    }
  }

  static OSErr Create(ZBlockedDevice* device, ZBlockDeviceIO** outIO) {
    *outIO = new (std::nothrow) Self(device);
    return *outIO ? OSErr(noErr) : OSErr(memFullErr);
  }
  static OSErr Create(UInt32 idWord, io_object_t object, Extra... extra, ZBlockDeviceIO** outIO) {
    *outIO = new (std::nothrow) Self(idWord, object, extra...);
    return *outIO ? OSErr(noErr) : OSErr(memFullErr);
  }

  static OSErr OpenDevice(ZBasicDevice** outDevice, UInt32 idWord, io_object_t object, Extra... extra) {
    return Basic::Create(outDevice, idWord, object, extra...);
  }

 protected:
  ZIO* NewCopy() override { return ThrowIfNil(new (std::nothrow) Self(fDevice)); }
};
