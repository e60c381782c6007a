/*
 * Steps through the matched FireWire entries and returns the next unit that can be opened.
 */
#include "devices/bus/ZFireWireDeviceIterator.h"

#include "devices/bus/ZFireWireBasicDevice.h"

ZFireWireDeviceIterator::ZFireWireDeviceIterator(UInt8 flags) : ZDeviceIterator(flags) {
  if (MatchFireWireDevices(&fIterator) != 0) {
    ReleaseIOObject(fIterator);
    fIterator = 0;
  }
}

bool ZFireWireDeviceIterator::Next(ZBasicDevice** outDevice) {
  *outDevice = nullptr;
  while (io_object_t entry = NextEntry(NextFireWireDevice)) {
    UInt32 node = 0;
    DeviceInfoGetNodeNumber(entry, &node, kDeviceKindFireWire);
    // Skips units that fail to open, among them those whose node number stayed 0.
    if (ZFireWireBasicDevice::Create(outDevice, node, entry) == noErr && *outDevice) return true;
  }
  return false;
}
