/*
 * Gives block access to a SCSI device, either one the caller already holds or one opened here from
 * an ID word and registry object. Both Create functions answer memFullErr when the IO object
 * itself cannot be allocated.
 */
#include "devices/bus/ZSCSIDeviceIO.h"

#include <new>

#include "devices/bus/ZSCSIBasicDevice.h"
#include "platform/toolbox/ToolboxException.h"

ZSCSIDeviceIO::ZSCSIDeviceIO(ZBlockedDevice* device) : ZBlockDeviceIO(device) {}

ZSCSIDeviceIO::ZSCSIDeviceIO(UInt32 idWord, io_object_t object, SInt16 wantedType) : ZBlockDeviceIO(nullptr) {
  ZBasicDevice* device = nullptr;
  if (ZSCSIBasicDevice::Create(&device, idWord, object, 3, wantedType) == noErr && device) {
    SetDevice(device);
    // SetDevice comes first; this then gives up the local reference.
    device->Release();
  }
}

OSErr ZSCSIDeviceIO::Create(ZBlockedDevice* device, ZBlockDeviceIO** outIO) {
  *outIO = new (std::nothrow) ZSCSIDeviceIO(device);
  return *outIO ? OSErr(noErr) : OSErr(memFullErr);
}

OSErr ZSCSIDeviceIO::Create(UInt32 idWord, io_object_t object, SInt16 wantedType, ZBlockDeviceIO** outIO) {
  *outIO = new (std::nothrow) ZSCSIDeviceIO(idWord, object, wantedType);
  return *outIO ? OSErr(noErr) : OSErr(memFullErr);
}

// The copy uses the same fDevice, not a clone.
ZIO* ZSCSIDeviceIO::NewCopy() { return ThrowIfNil(new (std::nothrow) ZSCSIDeviceIO(fDevice)); }
