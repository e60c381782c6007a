/*
 * Backs a block store with a FireWire unit, given as a device or opened here by node number.
 */
#include "devices/bus/ZFireWireDeviceIO.h"

#include <new>

#include "devices/bus/ZFireWireBasicDevice.h"
#include "platform/toolbox/ToolboxException.h"

ZFireWireDeviceIO::ZFireWireDeviceIO(ZBlockedDevice* device) : ZBlockDeviceIO(device) {}

ZFireWireDeviceIO::ZFireWireDeviceIO(UInt32 idWord, io_object_t object) : ZBlockDeviceIO(nullptr) {
  ZBasicDevice* device = nullptr;
  // Node 0 or a failed open leaves the store with no device, and the Create that calls this
  // constructor still returns noErr.
  if (ZFireWireBasicDevice::Create(&device, idWord, object) == noErr && device) {
    SetDevice(device);
    device->Release();
  }
}

OSErr ZFireWireDeviceIO::Create(ZBlockedDevice* device, ZBlockDeviceIO** outIO) {
  *outIO = new (std::nothrow) ZFireWireDeviceIO(device);
  return *outIO ? OSErr(noErr) : OSErr(memFullErr);
}

OSErr ZFireWireDeviceIO::Create(UInt32 idWord, io_object_t object, ZBlockDeviceIO** outIO) {
  *outIO = new (std::nothrow) ZFireWireDeviceIO(idWord, object);
  return *outIO ? OSErr(noErr) : OSErr(memFullErr);
}

// Builds the copy on the same fDevice and does not reopen the unit.
ZIO* ZFireWireDeviceIO::NewCopy() { return ThrowIfNil(new (std::nothrow) ZFireWireDeviceIO(fDevice)); }
