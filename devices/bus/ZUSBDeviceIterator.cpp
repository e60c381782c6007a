/*
 * Walks the registry's USB devices and hands each one out opened, with an ID word made from its
 * bus and address. A failed match leaves fIterator at 0.
 */
#include "devices/bus/ZUSBDeviceIterator.h"

#include "devices/bus/ZUSBBasicDevice.h"

ZUSBDeviceIterator::ZUSBDeviceIterator(UInt8 flags) : ZDeviceIterator(flags) {
  if (MatchUSBDevices(&fIterator) != 0) {
    ReleaseIOObject(fIterator);
    fIterator = 0;
  }
}

bool ZUSBDeviceIterator::Next(ZBasicDevice** outDevice) {
  *outDevice = nullptr;
  while (io_object_t entry = NextEntry(NextUSBDevice)) {
    // Bus and address: distinct for every device plugged in at one time.
    SInt16 bus = 0, address = 0;
    DeviceInfoGetBusNumber(entry, &bus, kDeviceKindUSB);
    DeviceInfoGetUnitNumber(entry, &address, kDeviceKindUSB);
    UInt32 idWord = (UInt32(UInt8(bus < 0 ? 0 : bus)) << 8) | UInt8(address < 0 ? 0 : address);
    // A device that fails to open is passed over, and the loop tries the next entry.
    if ((idWord != 0 || entry != 0) && ZUSBBasicDevice::Create(outDevice, idWord, entry) == noErr && *outDevice)
      return true;
  }
  return false;
}
