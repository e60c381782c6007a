#include "devices/bus/ZSCSIDeviceIterator.h"

#include "devices/bus/ZSCSIBasicDevice.h"

ZSCSIDeviceIterator::ZSCSIDeviceIterator(UInt8 flags, SInt16 wantedType)
    : ZDeviceIterator(flags), fWantedType(wantedType) {
  if (MatchSCSIDevices(&fIterator, &fSpare) != 0) {
    ReleaseIOObject(fIterator);
    fIterator = 0;
  }
}

bool ZSCSIDeviceIterator::Next(ZBasicDevice** outDevice) {
  *outDevice = nullptr;
  while (io_object_t entry = NextEntry(NextSCSIDevice)) {
    // The bus as the reader found it, so that disks on two buses never
    // share an ID word.
    SInt16 bus = 0, unit = 0, lun = 0;
    DeviceInfoGetBusNumber(entry, &bus, kDeviceKindSCSI);
    DeviceInfoGetUnitNumber(entry, &unit, kDeviceKindSCSI);
    DeviceInfoGetLUN(entry, &lun, kDeviceKindSCSI);
    UInt32 idWord = (UInt32(UInt8(bus)) << 16) | (UInt32(UInt8(unit)) << 8) | UInt8(lun);
    if (ZSCSIBasicDevice::Create(outDevice, idWord, entry, 3, fWantedType) == noErr && *outDevice) return true;
  }
  return false;
}
