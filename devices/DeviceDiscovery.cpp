/*
 * Runs each bus's own list filler over one shared list, keeping the first error while the later
 * buses still run.
 */
#include "devices/DeviceDiscovery.h"

#include "devices/ZBasicDeviceList.h"
#include "devices/bus/ZATABasicDevice.h"
#include "devices/bus/ZDiskImageBasicDevice.h"
#include "devices/bus/ZFireWireBasicDevice.h"
#include "devices/bus/ZSCSIBasicDevice.h"
#include "devices/bus/ZUSBBasicDevice.h"

OSErr AddEveryDevice(ZBasicDeviceList* list, DiskImages images, DiscoveryCallback callback) {
  if (list == nullptr) return paramErr;
  OSErr first = noErr;
  // Once `first` holds an error, later results no longer change it.
  const auto note = [&first](OSErr err) {
    if (first == noErr) first = err;
  };
  note(ZSCSIBasicDevice::AddAllToList(list, -1, callback));
  note(ZATABasicDevice::AddAllToList(list, callback));
  note(ZFireWireBasicDevice::AddAllToList(list, callback));
  note(ZUSBBasicDevice::AddAllToList(list, callback));
  if (images == DiskImages::kIncluded) note(ZDiskImageBasicDevice::AddAllToList(list, callback));
  return first;
}

OSErr CollectEveryDevice(ZBasicDeviceList** outList, DiskImages images, DiscoveryCallback callback) {
  *outList = nullptr;
  ZBasicDeviceList* list = nullptr;
  if (OSErr err = ZBasicDeviceList::Create(&list)) return err;
  *outList = list;
  // `*outList` is already set here, so an error from a bus still leaves the caller with a list to
  // dispose of.
  return AddEveryDevice(list, images, callback);
}
