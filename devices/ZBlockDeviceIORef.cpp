/*
 * Owns one reference to the store that the factory makes for a device; when it makes none, fIO is
 * null and the holder is empty.
 */
#include "devices/ZBlockDeviceIORef.h"

ZBlockDeviceIORef::ZBlockDeviceIORef(ZBlockedDevice* device) : fIO(nullptr) {
  ZBlockDeviceIO::CreateForDevice(device, &fIO);
}

ZBlockDeviceIORef::~ZBlockDeviceIORef() {
  if (fIO) fIO->Release();
}

void ZBlockDeviceIORef::SetDevice(ZBlockedDevice* device) {
  if (fIO && fIO->GetDevice() == device) return;
  ZBlockDeviceIO* io = nullptr;
  ZBlockDeviceIO::CreateForDevice(device, &io);
  if (fIO) fIO->Release();
  fIO = io;
}
