/*
 * Opens FireWire storage units and describes them to the device list. Create refuses a zero node
 * number, then has OpenUnit read the geometry, run Prepare and try a large read to settle the
 * transfer size. The display name is the location string, except for an AppleRAID member. Clone
 * repeats Create with the stored ID word and object.
 */
#include "devices/bus/ZFireWireBasicDevice.h"

#include <new>

#include "devices/ZBasicDeviceList.h"
#include "devices/bus/BusDeviceNames.h"
#include "devices/bus/ZFireWireDeviceIterator.h"

ZFireWireBasicDevice::ZFireWireBasicDevice(UInt32 idWord, io_object_t object) : fNumber(0) {
  fDeviceKind = kBlockedDeviceKindFireWire;
  fInterleave = 1;
  fIDWord = idWord;
  SetIOObject(object);
}

ZFireWireBasicDevice::~ZFireWireBasicDevice() {}

OSErr ZFireWireBasicDevice::Create(ZBasicDevice** outDevice, UInt32 idWord, io_object_t object) {
  *outDevice = nullptr;
  if (idWord == 0) return kDeviceErrUnsupported;
  ZFireWireBasicDevice* device = new (std::nothrow) ZFireWireBasicDevice(idWord, object);
  if (device == nullptr) return memFullErr;
  if (OSErr err = device->OpenUnit()) {
    device->Release();
    return err;
  }
  *outDevice = device;
  return noErr;
}

// An error returned from any step, the trial read included, makes Create release the unit.
OSErr ZFireWireBasicDevice::OpenUnit() {
  if (OSErr err = OSErr(DeviceInfoGetGeometry(fIOObject, &fBlockSize, &fBlockCount, kDeviceKindFireWire)))
    return err;
  if (OSErr err = Prepare()) return err;
  fTransferBlocks = 100;
  bool allocated = false;
  OSErr err = TryHundredBlockRead(&allocated);
  // Without a buffer the trial tells nothing about the unit, so the open succeeds and keeps 100.
  if (!allocated) return noErr;
  if (err != noErr) fTransferBlocks = 1;
  return err;
}

OSErr ZFireWireBasicDevice::Clone(ZBlockedDevice** outDevice) {
  ZBasicDevice* device = nullptr;
  OSErr err = Create(&device, fIDWord, fIOObject);
  *outDevice = device;
  return err;
}

OSErr ZFireWireBasicDevice::Prepare() {
  Str255 name;
  if (IsAppleRAIDMember())
    SetAppleRAIDName(name);
  else
    GetLocationString(name);
  if (!SetDisplayName(name)) return memFullErr;
  return ReadPartitionMap(true);
}

// Answers ready without contacting the unit.
SInt32 ZFireWireBasicDevice::CheckReady(bool) {
  fReady = true;
  return 0;
}

bool ZFireWireBasicDevice::GetDeviceAddress(DeviceAddress* address) {
  *address = GetAddress();
  return fIOObject != 0;
}

void ZFireWireBasicDevice::GetLocationString(Str255 location) {
  SInt16 unit = -1;
  if (DeviceInfoGetUnitNumber(fIOObject, &unit, kDeviceKindFireWire) != 0) unit = -1;
  location[0] = 0;
  AppendText(location, "FireWire Device ");
  // A failed query or a negative unit falls back to the ID word: with node 3 the text is "FireWire
  // Device 3".
  AppendNumber(location, unit < 0 ? SInt32(fIDWord) : SInt32(unit));
}

bool ZFireWireBasicDevice::MatchesKind(io_object_t object, DeviceAddress* address) {
  if (DeviceInfoGetKind(object) != kDeviceKindFireWire) return false;
  // Stays 0 if the query yields nothing, and Create would refuse that address.
  UInt32 node = 0;
  DeviceInfoGetNodeNumber(object, &node, kDeviceKindFireWire);
  address->idWord = node;
  address->ioObject = object;
  return true;
}

OSErr ZFireWireBasicDevice::AddAllToList(ZBasicDeviceList* list, DiscoveryCallback callback) {
  ZFireWireDeviceIterator iterator(0);
  ZBasicDevice* device = nullptr;
  while (iterator.Next(&device)) {
    OSErr err = list->AppendValue(device);
    // The iterator's reference is dropped even when the append failed, so leaving the loop below
    // leaks nothing.
    device->Release();
    if (err != noErr) break;
    if (callback) callback();
  }
  return noErr;
}
