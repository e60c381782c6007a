/*
 * Opens ATA and ATAPI drives from their registry object and describes them to the device list.
 * Create and CreateFromDevice construct an object and run Open, which reads strings, geometry and
 * flags, then has Prepare build the display name and, unless fNoAppleMap is set, read the
 * partition map. The ID word supplies the numbers in the name and the sort order. An ATAPI drive
 * holds two extra references on its registry object for as long as the device lives.
 */
#include "devices/bus/ZATABasicDevice.h"

#include <new>

#include "devices/ZBasicDeviceList.h"
#include "devices/bus/BusDeviceNames.h"
#include "devices/bus/ZATADeviceIterator.h"
#include "foundation/PascalStrings.h"

namespace {

void CopyCut(ConstStringPtr source, StringPtr target, UInt8 room) {
  if (source)
    CopyPascalStringMax(source, target, room);
  else
    target[0] = 0;
}

}  // namespace

ZATABasicDevice::ZATABasicDevice(UInt32 idWord, io_object_t object, UInt32 flags) : fFlags(flags), fATAPI(false) {
  fDeviceKind = kBlockedDeviceKindATA;
  fIDWord = idWord;
  SetIOObject(object);
}

// The copy takes its own two references, because its destructor will drop two whatever happens to
// the source.
ZATABasicDevice::ZATABasicDevice(const ZATABasicDevice& source)
    : ZBasicDevice(source), fFlags(source.fFlags), fATAPI(source.fATAPI) {
  if (fATAPI) {
    RetainIOObject(fIOObject);
    RetainIOObject(fIOObject);
  }
}

// Gives back the pair taken in Open or the copy constructor, so fIOObject must not be replaced
// while fATAPI is true.
ZATABasicDevice::~ZATABasicDevice() {
  if (fATAPI) {
    ReleaseIOObject(fIOObject);
    ReleaseIOObject(fIOObject);
  }
}

OSErr ZATABasicDevice::Create(ZBasicDevice** outDevice, UInt32 idWord, io_object_t object, UInt32 flags) {
  *outDevice = nullptr;
  ZATABasicDevice* device = new (std::nothrow) ZATABasicDevice(idWord, object, flags);
  if (device == nullptr) return memFullErr;
  if (OSErr err = device->Open()) {
    device->Release();
    return err;
  }
  *outDevice = device;
  return noErr;
}

OSErr ZATABasicDevice::CreateFromDevice(ZBasicDevice** outDevice, ZATABasicDevice* existing) {
  *outDevice = nullptr;
  ZATABasicDevice* device = new (std::nothrow) ZATABasicDevice(*existing);
  if (device == nullptr) return memFullErr;
  if (OSErr err = device->Open()) {
    device->Release();
    return err;
  }
  *outDevice = device;
  return noErr;
}

// Copies the state as it stands, without the Open that CreateFromDevice runs on its copy.
OSErr ZATABasicDevice::Clone(ZBlockedDevice** outDevice) {
  *outDevice = new (std::nothrow) ZATABasicDevice(*this);
  return *outDevice ? noErr : memFullErr;
}

OSErr ZATABasicDevice::Open() {
  DisposeString(&fVendor);
  DisposeString(&fProduct);
  DisposeString(&fRevision);
  fVendor = NewString(8);
  fProduct = NewString(40);
  fRevision = NewString(8);
  if (!fVendor || !fProduct || !fRevision) return memFullErr;

  StringPtr vendor = nullptr, product = nullptr, revision = nullptr;
  if (OSErr err = OSErr(DeviceInfoGetStrings(fIOObject, &vendor, &product, &revision, kDeviceKindATA))) return err;
  CopyCut(vendor, fVendor, 8);
  CopyCut(product, fProduct, 40);
  CopyCut(revision, fRevision, 8);
  if (OSErr err = OSErr(DeviceInfoGetGeometry(fIOObject, &fBlockSize, &fBlockCount, kDeviceKindATA))) return err;
  // Read into locals first, so a failed query leaves the fields as they were.
  Boolean ejectable = false, atapi = false, cdScheme = false, noAppleMap = false;
  if (OSErr err = OSErr(DeviceInfoGetATAFlags(fIOObject, &ejectable, &atapi, &cdScheme, &noAppleMap))) return err;
  fEjectable = ejectable;
  fIsCD = cdScheme;
  fNoAppleMap = noAppleMap;

  if (OSErr err = AllocateBlockBuffer()) return err;
  // A copy of an ATAPI device arrives here with fATAPI set and its references taken, so the test
  // prevents a second pair. This must come before Prepare, which picks the name by fATAPI.
  if (atapi && !fATAPI) {
    fATAPI = true;
    RetainIOObject(fIOObject);
    RetainIOObject(fIOObject);
  }

  fReady = true;
  OSErr prepared = Prepare();
  // With fNoAppleMap set, Prepare's result ends the open and block 0 is not read here. Otherwise
  // that read decides success.
  if (fNoAppleMap) return prepared;
  if (OSErr err = ReadBlocks(fBlockBuffer, 0, 1, nullptr)) {
    fReady = false;
    return err;
  }
  // Larger blocks, such as 2048 bytes, go one per transfer and skip the trial read.
  if (fBlockSize > 512) {
    fTransferBlocks = 1;
    return noErr;
  }
  fTransferBlocks = 100;
  bool allocated = false;
  // A failed trial counts only if it reports its buffer as allocated; otherwise 100 stays.
  if (TryHundredBlockRead(&allocated) != noErr && allocated) fTransferBlocks = 1;
  return noErr;
}

OSErr ZATABasicDevice::Prepare() {
  fLocked = false;
  Str255 name;
  if (IsAppleRAIDMember()) {
    SetAppleRAIDName(name);
  } else {
    // An ID word of 0x0100 gives "ATA Bus 0, ID 1".
    name[0] = 0;
    AppendText(name, fATAPI ? "ATAPI " : "ATA ");
    AppendText(name, "Bus ");
    AppendNumber(name, SInt32(fIDWord & 0xFF));
    AppendText(name, ", ID ");
    AppendNumber(name, SInt32((fIDWord >> 8) & 0xFF));
  }
  if (!SetDisplayName(name)) return memFullErr;
  if (fNoAppleMap) return noErr;
  return ReadPartitionMap(true);
}

SInt32 ZATABasicDevice::CheckReady(bool) { return fReady ? 0 : 1; }

// Bus first, then unit: 0x0100 (bus 0, unit 1) sorts before 0x0001 (bus 1, unit 0) though it is
// the larger number.
bool ZATABasicDevice::IsIDBefore(UInt32 idWord, io_object_t) {
  UInt32 bus = fIDWord & 0xFF, otherBus = idWord & 0xFF;
  if (bus != otherBus) return bus < otherBus;
  return ((fIDWord >> 8) & 0xFF) < ((idWord >> 8) & 0xFF);
}

bool ZATABasicDevice::GetDeviceAddress(DeviceAddress* address) {
  *address = GetAddress();
  return fIOObject != 0;
}

SInt16 ZATABasicDevice::GetBusNumber() {
  SInt16 bus = -1;
  return DeviceInfoGetBusNumber(fIOObject, &bus, kDeviceKindATA) == 0 ? bus : SInt16(-1);
}

SInt16 ZATABasicDevice::GetUnitNumber() {
  SInt16 unit = -1;
  return DeviceInfoGetUnitNumber(fIOObject, &unit, kDeviceKindATA) == 0 ? unit : SInt16(-1);
}

void ZATABasicDevice::GetLocationString(Str255 location) {
  location[0] = 0;
  AppendNumber(location, GetUnitNumber());
}

// Unit 1 on bus 2 packs to 0x0102; the UInt8 casts keep a negative number from spilling into the
// other bytes. When the kind differs, address is left untouched.
bool ZATABasicDevice::MatchesKind(io_object_t object, DeviceAddress* address) {
  if (DeviceInfoGetKind(object) != kDeviceKindATA) return false;
  SInt16 bus = 0, unit = 0;
  DeviceInfoGetBusNumber(object, &bus, kDeviceKindATA);
  DeviceInfoGetUnitNumber(object, &unit, kDeviceKindATA);
  address->idWord = (UInt32(UInt8(unit)) << 8) | UInt8(bus);
  address->ioObject = object;
  return true;
}

OSErr ZATABasicDevice::AddAllToList(ZBasicDeviceList* list, DiscoveryCallback callback) {
  ZATADeviceIterator iterator(0);
  ZBasicDevice* device = nullptr;
  while (iterator.Next(&device)) {
    OSErr err = list->AppendValue(device);
    device->Release();
    if (err != noErr) break;
    if (callback) callback();
  }
  return noErr;
}
