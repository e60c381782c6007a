/*
 * Walks the matched ATA registry entries and hands each drive that opens to the caller, who must
 * release it.
 */
#include "devices/bus/ZATADeviceIterator.h"

#include "devices/bus/ZATABasicDevice.h"

ZATADeviceIterator::ZATADeviceIterator(UInt8 flags) : ZDeviceIterator(flags) {
  if (MatchATADevices(&fIterator, &fSpare) != 0) {
    ReleaseIOObject(fIterator);
    // Cleared so that the released handle does not stay in the member.
    fIterator = 0;
  }
}

bool ZATADeviceIterator::Next(ZBasicDevice** outDevice) {
  *outDevice = nullptr;
  while (io_object_t entry = NextEntry(NextATADevice)) {
    SInt16 unit = 0, bus = 0;
    DeviceInfoGetUnitNumber(entry, &unit, kDeviceKindATA);
    DeviceInfoGetBusNumber(entry, &bus, kDeviceKindATA);
    UInt32 idWord = (UInt32(UInt8(unit)) << 8) | UInt8(bus);
    // A drive that fails to open is passed over, so false means the entries have run out.
    if (ZATABasicDevice::Create(outDevice, idWord, entry, 1) == noErr && *outDevice) return true;
  }
  return false;
}
