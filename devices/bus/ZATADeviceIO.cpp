/*
 * Puts a block store over an ATA device, either one the caller has or one opened here from its ID
 * word and registry object.
 */
#include "devices/bus/ZATADeviceIO.h"

#include <new>

#include "devices/bus/ZATABasicDevice.h"
#include "platform/toolbox/ToolboxException.h"

ZATADeviceIO::ZATADeviceIO(ZBlockedDevice* device) : ZBlockDeviceIO(device) {}

ZATADeviceIO::ZATADeviceIO(UInt32 idWord, io_object_t object, UInt32 flags) : ZBlockDeviceIO(nullptr) {
  ZBasicDevice* device = nullptr;
  // A constructor cannot return the error, so a failed open leaves the store without a device.
  if (ZATABasicDevice::Create(&device, idWord, object, flags) == noErr && device) {
    SetDevice(device);
    device->Release();
  }
}

OSErr ZATADeviceIO::Create(ZBlockedDevice* device, ZBlockDeviceIO** outIO) {
  *outIO = new (std::nothrow) ZATADeviceIO(device);
  return *outIO ? OSErr(noErr) : OSErr(memFullErr);
}

// Reports only a failed allocation; noErr may come with a store whose drive did not open.
OSErr ZATADeviceIO::Create(UInt32 idWord, io_object_t object, UInt32 flags, ZBlockDeviceIO** outIO) {
  *outIO = new (std::nothrow) ZATADeviceIO(idWord, object, flags);
  return *outIO ? OSErr(noErr) : OSErr(memFullErr);
}

ZIO* ZATADeviceIO::NewCopy() { return ThrowIfNil(new (std::nothrow) ZATADeviceIO(fDevice)); }
