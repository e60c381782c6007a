/*
 * Presents attached disk images as devices. Create builds an object and runs Open, which needs
 * only the geometry before Prepare sets the name, finds the disk number and reads the partition
 * map. Clone goes the same way with the stored ID word and object, so a copy is opened afresh
 * rather than duplicated in memory.
 */
#include "devices/bus/ZDiskImageBasicDevice.h"

#include <new>

#include "devices/DeviceInfo.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/bus/BusDeviceNames.h"
#include "devices/bus/ZDiskImageDeviceIterator.h"
#include "platform/disks/DiskNamespace.h"

ZDiskImageBasicDevice::ZDiskImageBasicDevice(UInt32 idWord, io_object_t object) : fSpare(0) {
  fDeviceKind = kBlockedDeviceKindDiskImage;
  fInterleave = 1;
  fTransferBlocks = 1;
  fIDWord = idWord;
  SetIOObject(object);
  (void)fSpare;
}

ZDiskImageBasicDevice::~ZDiskImageBasicDevice() {}

OSErr ZDiskImageBasicDevice::Create(ZBasicDevice** outDevice, UInt32 idWord, io_object_t object) {
  *outDevice = nullptr;
  ZDiskImageBasicDevice* device = new (std::nothrow) ZDiskImageBasicDevice(idWord, object);
  if (device == nullptr) return memFullErr;
  if (OSErr err = device->Open()) {
    device->Release();
    return err;
  }
  *outDevice = device;
  return noErr;
}

OSErr ZDiskImageBasicDevice::Open() {
  if (OSErr err = OSErr(DeviceInfoGetGeometry(fIOObject, &fBlockSize, &fBlockCount, kDeviceKindDiskImage)))
    return err;
  return Prepare();
}

OSErr ZDiskImageBasicDevice::Clone(ZBlockedDevice** outDevice) {
  ZBasicDevice* device = nullptr;
  // On failure Create leaves device null, so the caller gets null together with the error.
  OSErr err = Create(&device, fIDWord, fIOObject);
  *outDevice = device;
  return err;
}

OSErr ZDiskImageBasicDevice::Prepare() {
  Str255 name;
  if (IsAppleRAIDMember()) {
    SetAppleRAIDName(name);
  } else {
    name[0] = 0;
    AppendText(name, "Disk Image");
  }
  if (!SetDisplayName(name)) return memFullErr;
  // The image's number is its disk's (4 for disk4): the information
  // windows of two attached copies of one image tell them apart by it.
  char node[kDeviceBSDNameSize] = {0};
  int number = -1, partition = -1;
  // If a condition fails, fSpare keeps its earlier value, 0 from the constructor. The upper bound
  // stops the cast from wrapping: 65536 would become 0.
  if (GetIOObject() != 0 && DeviceInfoGetBSDName(GetIOObject(), node, SInt16(fDeviceKind)) == 0 &&
      DiskNamespace::ParseBSDName(node, &number, &partition) && number >= 0 && number <= 0xFFFF)
    fSpare = UInt16(number);
  return ReadPartitionMap(false);
}

// Reports ready without asking the image; Open does not set fReady itself.
SInt32 ZDiskImageBasicDevice::CheckReady(bool) {
  fReady = true;
  return 0;
}

bool ZDiskImageBasicDevice::GetDeviceAddress(DeviceAddress* address) {
  *address = GetAddress();
  return fIOObject != 0;
}

void ZDiskImageBasicDevice::GetLocationString(Str255 location) {
  location[0] = 0;
  AppendText(location, "Disk Image");
}

bool ZDiskImageBasicDevice::MatchesKind(io_object_t object, DeviceAddress* address) {
  if (DeviceInfoGetKind(object) != kDeviceKindDiskImage) return false;
  SInt16 unit = 0;
  DeviceInfoGetUnitNumber(object, &unit, kDeviceKindDiskImage);
  // Sign-extended to 32 bits as in the iterator, so both give one image the same ID word; unit -1
  // becomes 0xFFFFFFFF.
  address->idWord = UInt32(SInt32(unit));
  address->ioObject = object;
  return true;
}

OSErr ZDiskImageBasicDevice::AddAllToList(ZBasicDeviceList* list, DiscoveryCallback callback) {
  ZDiskImageDeviceIterator iterator(0);
  ZBasicDevice* device = nullptr;
  while (iterator.Next(&device)) {
    // The iterator returns true with a null device for an image that would not open; it is not
    // listed, but the callback still runs.
    if (device) {
      list->AppendValue(device);
      device->Release();
    }
    if (callback) callback();
  }
  return noErr;
}
