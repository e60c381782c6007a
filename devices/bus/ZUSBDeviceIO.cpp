/*
 * Gives block access to a USB storage device, given ready-made or opened here from its ID word and
 * registry object. Both Create functions answer memFullErr when the IO object cannot be allocated.
 */
#include "devices/bus/ZUSBDeviceIO.h"

#include <new>

#include "devices/bus/ZUSBBasicDevice.h"
#include "platform/toolbox/ToolboxException.h"

ZUSBDeviceIO::ZUSBDeviceIO(ZBlockedDevice* device) : ZBlockDeviceIO(device) {}

ZUSBDeviceIO::ZUSBDeviceIO(UInt32 idWord, io_object_t object) : ZBlockDeviceIO(nullptr) {
  ZBasicDevice* device = nullptr;
  if (ZUSBBasicDevice::Create(&device, idWord, object) == noErr && device) {
    SetDevice(device);
    // Gives up the reference from Create, after SetDevice has the device.
    device->Release();
  }
}

OSErr ZUSBDeviceIO::Create(ZBlockedDevice* device, ZBlockDeviceIO** outIO) {
  *outIO = new (std::nothrow) ZUSBDeviceIO(device);
  return *outIO ? OSErr(noErr) : OSErr(memFullErr);
}

OSErr ZUSBDeviceIO::Create(UInt32 idWord, io_object_t object, ZBlockDeviceIO** outIO) {
  *outIO = new (std::nothrow) ZUSBDeviceIO(idWord, object);
  return *outIO ? OSErr(noErr) : OSErr(memFullErr);
}

// The copy works on the same fDevice.
ZIO* ZUSBDeviceIO::NewCopy() { return ThrowIfNil(new (std::nothrow) ZUSBDeviceIO(fDevice)); }
