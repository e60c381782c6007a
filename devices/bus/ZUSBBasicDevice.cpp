/*
 * Represents one USB storage device, from finding it in the registry to reading its partition map.
 * Create builds the object, has Open fetch the geometry and call Prepare for the name and map,
 * then probes how many blocks one transfer may carry. AddAllToList does this for each device the
 * iterator yields.
 */
#include "devices/bus/ZUSBBasicDevice.h"

#include <new>

#include "devices/ZBasicDeviceList.h"
#include "devices/bus/BusDeviceNames.h"
#include "devices/bus/ZUSBDeviceIterator.h"
#include "platform/toolbox/MemoryManager.h"

ZUSBBasicDevice::ZUSBBasicDevice(UInt32 idWord, io_object_t object) : fNumber(SInt16(idWord)) {
  fDeviceKind = kBlockedDeviceKindUSB;
  fInterleave = 1;
  fIDWord = idWord;
  SetIOObject(object);
}

ZUSBBasicDevice::~ZUSBBasicDevice() {}

OSErr ZUSBBasicDevice::Create(ZBasicDevice** outDevice, UInt32 idWord, io_object_t object) {
  *outDevice = nullptr;
  ZUSBBasicDevice* device = new (std::nothrow) ZUSBBasicDevice(idWord, object);
  if (device == nullptr) return memFullErr;
  OSErr err = device->Open();
  // Open must run first, because the probe needs fBlockSize. The probe returns nothing, so err
  // still holds Open's result.
  device->ProbeTransferSize();
  if (err != noErr) {
    device->Release();
    return err;
  }
  *outDevice = device;
  return noErr;
}

OSErr ZUSBBasicDevice::Open() {
  DeviceInfoGetGeometry(fIOObject, &fBlockSize, &fBlockCount, kDeviceKindUSB);
  return Prepare();
}

void ZUSBBasicDevice::ProbeTransferSize() {
  fTransferBlocks = 1;
  if (fBlockSize <= 0) return;
  Ptr scratch = NewPtr(Size(fBlockSize));
  if (scratch == nullptr) return;
  OSErr err = ReadBlocks(scratch, 0, 1, nullptr);
  DisposePtr(scratch);
  // A device whose block 0 cannot be read, or with blocks over 512 bytes, stays at one block per
  // transfer.
  if (err != noErr || fBlockSize > 512) return;
  fTransferBlocks = 100;
  bool allocated = false;
  // Only a failure with the buffer allocated counts against the device; if memory was short, 100
  // stands.
  if (TryHundredBlockRead(&allocated) != noErr && allocated) fTransferBlocks = 1;
}

OSErr ZUSBBasicDevice::Clone(ZBlockedDevice** outDevice) {
  ZBasicDevice* device = nullptr;
  OSErr err = Create(&device, fIDWord, fIOObject);
  *outDevice = device;
  return err;
}

OSErr ZUSBBasicDevice::Prepare() {
  Str255 name;
  if (IsAppleRAIDMember()) {
    SetAppleRAIDName(name);
  } else {
    name[0] = 0;
    AppendText(name, "USB Device ");
    AppendNumber(name, fNumber);
  }
  if (!SetDisplayName(name)) return memFullErr;
  return ReadPartitionMap(true);
}

SInt32 ZUSBBasicDevice::CheckReady(bool) {
  fReady = true;
  return 0;
}

bool ZUSBBasicDevice::GetDeviceAddress(DeviceAddress* address) {
  *address = GetAddress();
  return fIOObject != 0;
}

void ZUSBBasicDevice::GetLocationString(Str255 location) {
  location[0] = 0;
  AppendText(location, "USB Device ");
  AppendNumber(location, SInt32(fIDWord));
}

bool ZUSBBasicDevice::MatchesKind(io_object_t object, DeviceAddress* address) {
  if (DeviceInfoGetKind(object) != kDeviceKindUSB) return false;
  SInt16 bus = 0, usbAddress = 0;
  DeviceInfoGetBusNumber(object, &bus, kDeviceKindUSB);
  DeviceInfoGetUnitNumber(object, &usbAddress, kDeviceKindUSB);
  // Bus 1, address 5 gives 0x0105; negative numbers count as 0. ZUSBDeviceIterator::Next builds
  // the same word, so the two must change together.
  address->idWord = (UInt32(UInt8(bus < 0 ? 0 : bus)) << 8) | UInt8(usbAddress < 0 ? 0 : usbAddress);
  address->ioObject = object;
  return true;
}

OSErr ZUSBBasicDevice::AddAllToList(ZBasicDeviceList* list, DiscoveryCallback callback) {
  ZUSBDeviceIterator iterator(0);
  ZBasicDevice* device = nullptr;
  OSErr result = noErr;
  while (iterator.Next(&device)) {
    result = list->AppendValue(device);
    // Released before the result is tested, so a failed append does not leak the device.
    device->Release();
    if (result != noErr) break;
    if (callback) callback();
  }
  return result;
}
