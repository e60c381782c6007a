/*
 * Opens SCSI devices and describes them to the device list. Create may first look up the bus, then
 * runs Open, which takes identity and type from the inquiry data, builds the name, and lets
 * Prepare read the geometry and partition map before trying a hundred-block read. Open can succeed
 * with present false, which Create turns into an error. fFlags changes on the way: a failed read
 * clears its first-block bit, so later Prepare calls skip that read.
 */
#include "devices/bus/ZSCSIBasicDevice.h"

#include <cstring>
#include <new>

#include "devices/ZBasicDeviceList.h"
#include "devices/bus/BusDeviceNames.h"
#include "devices/bus/ZSCSIDeviceIterator.h"
#include "platform/text/TextUtilities.h"

namespace {

constexpr UInt32 kFlagReadFirstBlock = 0x1;
constexpr UInt32 kFlagResolveBus = 0x2;

// Copies exactly length bytes, padding included, so target must have room for length + 1.
void SetFixed(StringPtr target, const UInt8* bytes, UInt8 length) {
  target[0] = length;
  std::memcpy(target + 1, bytes, length);
}

// The bus of the SCSI device whose unit number is `unit`: its address and entry.
OSErr ResolveBus(UInt32* idWord, io_object_t* object) {
  io_iterator_t iterator = 0;
  io_object_t spare = 0;
  if (MatchSCSIDevices(&iterator, &spare) != 0) return nsDrvErr;
  OSErr result = nsDrvErr;
  for (;;) {
    io_object_t entry = 0;
    io_iterator_t partitions = 0;
    SInt32 err = NextSCSIDevice(iterator, &partitions, &entry);
    // A zero entry ends the walk whatever err says, while an entry that comes with an error is
    // only passed over.
    if (entry == 0) break;
    if (err != 0) continue;
    SInt16 unit = -1, bus = 0;
    if (DeviceInfoGetUnitNumber(entry, &unit, kDeviceKindSCSI) != 0 || UInt8(unit) != (*idWord & 0xFF)) continue;
    DeviceInfoGetBusNumber(entry, &bus, kDeviceKindSCSI);
    *idWord = (*idWord & 0xFF00FF00u) | (UInt32(UInt8(bus)) << 16) | UInt8(unit);
    *object = entry;
    result = noErr;
    break;
  }
  ReleaseIOObject(spare);
  ReleaseIOObject(iterator);
  return result;
}

}  // namespace

ZSCSIBasicDevice::ZSCSIBasicDevice(UInt32 idWord, io_object_t object, UInt32 flags)
    : fFlags(flags), fPeripheralType(0) {
  fDeviceKind = kBlockedDeviceKindSCSI;
  fIDWord = idWord;
  SetIOObject(object);
}

ZSCSIBasicDevice::ZSCSIBasicDevice(const ZSCSIBasicDevice& source)
    : ZBasicDevice(source), fFlags(source.fFlags), fPeripheralType(source.fPeripheralType) {}

ZSCSIBasicDevice::~ZSCSIBasicDevice() {}

OSErr ZSCSIBasicDevice::Create(ZBasicDevice** outDevice, UInt32 idWord, io_object_t object, UInt32 flags,
                               SInt16 wantedType) {
  *outDevice = nullptr;
  // ResolveBus overwrites the local idWord and object, so the device is built on the entry it
  // found.
  if ((flags & kFlagResolveBus) && ((idWord >> 16) & 0xFF) == 0xFF)
    if (OSErr err = ResolveBus(&idWord, &object)) return err;
  ZSCSIBasicDevice* device = new (std::nothrow) ZSCSIBasicDevice(idWord, object, flags);
  if (device == nullptr) return memFullErr;
  bool present = false;
  OSErr err = device->Open(&present, wantedType);
  if (err == noErr && !present) err = kDeviceErrNoDevice;
  if (err != noErr) {
    device->Release();
    return err;
  }
  *outDevice = device;
  return noErr;
}

// Copies without calling Open, so the inquiry is not repeated and the type is not checked again.
OSErr ZSCSIBasicDevice::CreateFromDevice(ZBasicDevice** outDevice, ZSCSIBasicDevice* existing) {
  *outDevice = new (std::nothrow) ZSCSIBasicDevice(*existing);
  return *outDevice ? noErr : memFullErr;
}

OSErr ZSCSIBasicDevice::Clone(ZBlockedDevice** outDevice) {
  *outDevice = new (std::nothrow) ZSCSIBasicDevice(*this);
  return *outDevice ? noErr : memFullErr;
}

OSErr ZSCSIBasicDevice::Open(bool* present, SInt16 wantedType) {
  *present = false;
  DisposeString(&fVendor);
  DisposeString(&fProduct);
  DisposeString(&fRevision);
  fVendor = NewString(8);
  fProduct = NewString(16);
  fRevision = NewString(4);
  if (!fVendor || !fProduct || !fRevision) return memFullErr;

  UInt8 inquiry[36] = {};
  if (OSErr err = OSErr(DeviceInfoGetInquiry(fIOObject, inquiry))) return err;
  // The whole byte is kept, so the qualifier in its top three bits must be 0: 0x7F, for instance,
  // fails the test below.
  fPeripheralType = SInt16(inquiry[0]);
  if (fPeripheralType != 0 && fPeripheralType != 4 && fPeripheralType != 5 && fPeripheralType != 7)
    return kDeviceErrUnsupported;
  // Wanting 5 and finding 0 ends here with noErr and present still false; Create then returns
  // kDeviceErrNoDevice.
  if (wantedType != -1 && wantedType != fPeripheralType) return noErr;
  *present = true;
  // The top bit of byte 1 marks a removable medium.
  fEjectable = (inquiry[1] & 0x80) != 0;
  SetFixed(fVendor, inquiry + 8, 8);
  SetFixed(fProduct, inquiry + 16, 16);
  SetFixed(fRevision, inquiry + 32, 4);

  Str255 name;
  if (IsAppleRAIDMember()) {
    SetAppleRAIDName(name);
  } else {
    // An ID word of 0x00020300 gives "SCSI Bus 2, ID 3, LUN 0". The name is set here and not in
    // Prepare, so preparing again keeps it.
    name[0] = 0;
    AppendText(name, "SCSI Bus ");
    AppendNumber(name, SInt32((fIDWord >> 16) & 0xFF));
    AppendText(name, ", ID ");
    AppendNumber(name, SInt32((fIDWord >> 8) & 0xFF));
    AppendText(name, ", LUN ");
    AppendNumber(name, SInt32(fIDWord & 0xFF));
  }
  if (!SetDisplayName(name)) return memFullErr;

  OSErr err = OSErr(CheckReady(true));
  // A device that is not ready but gives no error still opens, with zero size and without Prepare.
  if (err != noErr || !fReady) {
    fBlockCount = 0;
    fBlockSize = 0;
    fLocked = false;
    return err;
  }

  err = Prepare();
  fTransferBlocks = 100;
  // Prepare also returns noErr for a block size it passes over, such as 520, so the size is tested
  // again before the trial.
  if (err == noErr && fBlockSize > 0 && fBlockSize % 512 == 0) {
    bool allocated = false;
    if (TryHundredBlockRead(&allocated) != noErr && allocated) {
      // The first failure drops the first-block flag and tries once more; only a second one lowers
      // the transfer to single blocks.
      fFlags &= ~kFlagReadFirstBlock;
      if (TryHundredBlockRead(&allocated) != noErr && allocated) fTransferBlocks = 1;
    }
  }
  return err;
}

OSErr ZSCSIBasicDevice::Prepare() {
  if (OSErr err = OSErr(DeviceInfoGetGeometry(fIOObject, &fBlockSize, &fBlockCount, kDeviceKindNone))) return err;
  // No mode data is asked of the device: a reply without the interleave field gives 1.
  fInterleave = 1;
  // A size such as 520 stops here, with no block buffer allocated and no partition map read.
  if (fBlockSize % 512 != 0) return noErr;
  if (OSErr err = AllocateBlockBuffer()) return err;
  if (fPeripheralType == 5) {
    // A CD-ROM; its table of contents comes back empty, so the medium
    // counts as data.
    fIsCD = true;
    fLocked = true;
  } else if (fPeripheralType != 0 && fPeripheralType != 7) {
    // Open lets only types 0, 4, 5 and 7 through, so this is type 4.
    fLocked = true;
  }
  if (fFlags & kFlagReadFirstBlock) {
    OSErr err = ReadBlocks(fBlockBuffer, 0, 1, nullptr);
    if (err != noErr) {
      fFlags &= ~kFlagReadFirstBlock;
      // The second read decides the result; the flag stays cleared even if it works.
      err = ReadBlocks(fBlockBuffer, 0, 1, nullptr);
    }
    if (err != noErr) return err;
  }
  return ReadPartitionMap(true);
}

// Does not ask the device, so a drive without a medium counts as ready too.
SInt32 ZSCSIBasicDevice::CheckReady(bool) {
  fReady = true;
  return 0;
}

// Returns true even when fIOObject is 0, unlike the other device classes here.
bool ZSCSIBasicDevice::GetDeviceAddress(DeviceAddress* address) {
  *address = GetAddress();
  return true;
}

void ZSCSIBasicDevice::GetLocationString(Str255 location) {
  Intl0Separators separators;
  // A comma stands in when the separators cannot be had or the thousands separator is 0;
  // 0x00010203 then gives "1,2,3".
  UInt8 separator = GetIntl0Separators(&separators) && separators.thousSep ? separators.thousSep : UInt8(',');
  location[0] = 0;
  AppendNumber(location, SInt32((fIDWord >> 16) & 0xFF));
  // The length byte of a Pascal string ends at 255; one more would wrap it to 0.
  if (location[0] < 255) location[++location[0]] = separator;
  AppendNumber(location, SInt32((fIDWord >> 8) & 0xFF));
  if (location[0] < 255) location[++location[0]] = separator;
  AppendNumber(location, SInt32(fIDWord & 0xFF));
}

bool ZSCSIBasicDevice::MatchesKind(io_object_t object, DeviceAddress* address) {
  if (DeviceInfoGetKind(object) != kDeviceKindSCSI) return false;
  SInt16 bus = 0, unit = 0, lun = 0;
  DeviceInfoGetBusNumber(object, &bus, kDeviceKindSCSI);
  DeviceInfoGetUnitNumber(object, &unit, kDeviceKindSCSI);
  DeviceInfoGetLUN(object, &lun, kDeviceKindSCSI);
  // Bus 1, unit 2 and LUN 3 pack to 0x00010203; the UInt8 casts hold each number to its own byte,
  // so -1 becomes 0xFF.
  address->idWord = (UInt32(UInt8(bus)) << 16) | (UInt32(UInt8(unit)) << 8) | UInt8(lun);
  address->ioObject = object;
  return true;
}

// Stops at the first failed append and returns its error; finding no devices gives noErr.
OSErr ZSCSIBasicDevice::AddAllToList(ZBasicDeviceList* list, SInt16 wantedType, DiscoveryCallback callback) {
  ZSCSIDeviceIterator iterator(0, wantedType);
  ZBasicDevice* device = nullptr;
  OSErr result = noErr;
  while (iterator.Next(&device)) {
    result = list->AppendValue(device);
    device->Release();
    if (result != noErr) break;
    if (callback) callback();
  }
  return result;
}
