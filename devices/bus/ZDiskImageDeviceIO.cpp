/*
 * Puts a block store over a disk image device, either one passed in or one opened from its ID word
 * and registry object.
 */
#include "devices/bus/ZDiskImageDeviceIO.h"

#include <new>

#include "devices/bus/ZDiskImageBasicDevice.h"
#include "platform/toolbox/ToolboxException.h"

ZDiskImageDeviceIO::ZDiskImageDeviceIO(ZBlockedDevice* device) : ZBlockDeviceIO(device) {}

ZDiskImageDeviceIO::ZDiskImageDeviceIO(UInt32 idWord, io_object_t object) : ZBlockDeviceIO(nullptr) {
  ZBasicDevice* device = nullptr;
  if (ZDiskImageBasicDevice::Create(&device, idWord, object) == noErr && device) {
    // This comes before Release, which could otherwise destroy the device before the store has it.
    SetDevice(device);
    device->Release();
  }
}

OSErr ZDiskImageDeviceIO::Create(ZBlockedDevice* device, ZBlockDeviceIO** outIO) {
  *outIO = new (std::nothrow) ZDiskImageDeviceIO(device);
  return *outIO ? OSErr(noErr) : OSErr(memFullErr);
}

OSErr ZDiskImageDeviceIO::Create(UInt32 idWord, io_object_t object, ZBlockDeviceIO** outIO) {
  *outIO = new (std::nothrow) ZDiskImageDeviceIO(idWord, object);
  return *outIO ? OSErr(noErr) : OSErr(memFullErr);
}

// The copy is built on the same fDevice, so the image is not opened again.
ZIO* ZDiskImageDeviceIO::NewCopy() { return ThrowIfNil(new (std::nothrow) ZDiskImageDeviceIO(fDevice)); }
