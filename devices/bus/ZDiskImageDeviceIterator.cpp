/*
 * Turns each matched disk image entry into one result, whether or not the image opens.
 */
#include "devices/bus/ZDiskImageDeviceIterator.h"

#include "devices/bus/ZDiskImageBasicDevice.h"

ZDiskImageDeviceIterator::ZDiskImageDeviceIterator(UInt8 flags) : ZDeviceIterator(flags) {
  if (MatchDiskImageDevices(&fIterator) != 0) {
    ReleaseIOObject(fIterator);
    fIterator = 0;
  }
}

bool ZDiskImageDeviceIterator::Next(ZBasicDevice** outDevice) {
  *outDevice = nullptr;
  io_object_t entry = NextEntry(NextDiskImageDevice);
  if (entry == 0) return false;
  SInt16 unit = 0;
  DeviceInfoGetUnitNumber(entry, &unit, kDeviceKindDiskImage);
  UInt32 idWord = UInt32(SInt32(unit));
  // Create's error is not passed on: it leaves the caller's pointer null and Next still returns
  // true, so one failing image does not end the walk.
  ZDiskImageBasicDevice::Create(outDevice, idWord, entry);
  return true;
}
