/*
 * Builds byte stores over partition drivers, from a device object, a volume ID with a registry
 * entry, or a mounted volume's reference number. The last two routes meet in SetVolumeID, which
 * makes the driver and hands it to SetDevice.
 */
#include "devices/ZDiskDriverIO.h"

#include <new>

#include "devices/VolumeID.h"
#include "devices/ZPartitionDriver.h"
#include "platform/toolbox/ToolboxException.h"

ZDiskDriverIO::ZDiskDriverIO() : ZBlockDeviceIO(nullptr) {}

ZDiskDriverIO::ZDiskDriverIO(ZBlockedDevice* device) : ZBlockDeviceIO(device) {}

ZDiskDriverIO::ZDiskDriverIO(UInt32 volumeID, io_object_t object) : ZBlockDeviceIO(nullptr) {
  SetVolumeID(volumeID, object);
}

ZDiskDriverIO::ZDiskDriverIO(SInt16 vRefNum) : ZBlockDeviceIO(nullptr) { SetVolumeRefNum(vRefNum); }

OSErr ZDiskDriverIO::Create(UInt32 volumeID, io_object_t object, ZBlockDeviceIO** outIO) {
  *outIO = new (std::nothrow) ZDiskDriverIO(volumeID, object);
  return *outIO ? OSErr(noErr) : OSErr(memFullErr);
}

OSErr ZDiskDriverIO::Create(ZBlockedDevice* device, ZBlockDeviceIO** outIO) {
  *outIO = new (std::nothrow) ZDiskDriverIO(device);
  return *outIO ? OSErr(noErr) : OSErr(memFullErr);
}

void ZDiskDriverIO::SetVolumeID(UInt32 volumeID, io_object_t object) {
  if (fDevice && fDevice->GetIDWord() == volumeID && fDevice->GetIOObject() == object) return;
  ZPartitionDriver* driver = nullptr;
  if (volumeID != 0 || object != 0) driver = new (std::nothrow) ZPartitionDriver(DeviceAddress{volumeID, object}, -1);
  // A null driver, from two zero arguments or a failed allocation, leaves the store without a
  // device.
  SetDevice(driver);
  if (driver) driver->Release();  // the store holds the only reference
}

void ZDiskDriverIO::SetVolumeRefNum(SInt16 vRefNum) {
  DeviceAddress mounted = MakeMountedVolumeID(vRefNum);
  // When no ID word comes back, the store keeps the driver it had.
  if (mounted.idWord != 0) SetVolumeID(mounted.idWord, 0);
}

// The copy is a second store over the same device object, which it retains; the driver is not
// cloned.
ZIO* ZDiskDriverIO::NewCopy() { return ThrowIfNil(new (std::nothrow) ZDiskDriverIO(fDevice)); }
