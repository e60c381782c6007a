// ZBasicDevice: which map entry, and which device of a list, holds a volume.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "devices/VolumeID.h"
#include "devices/WholeDiskVolume.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZBasicPartition.h"
#include "devices/ZBlockDeviceIORef.h"
#include "devices/ZDiskDriverIO.h"
#include "devices/ZPartitionDriver.h"
#include "devices/ZPartitionVolume.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/io/ZIO.h"

namespace {

constexpr UInt32 kCompareBytes = kHFSHeaderOffset + kHFSHeaderSize;  // boot blocks and the volume header
constexpr UInt32 kDriftLimit = 10;      // write counts and dates of one volume mounted since

// A zeroed buffer of the Memory Manager, freed when it goes.
class Buffer {
 public:
  // A failed allocation leaves a null pointer, so Get must be checked before use.
  explicit Buffer(Size size) : fPtr(NewPtrClear(size)) {}
  ~Buffer() {
    if (fPtr) DisposePtr(fPtr);
  }
  // A copy would dispose of the same block a second time.
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  UInt8* Get() const { return reinterpret_cast<UInt8*>(fPtr); }

 private:
  Ptr fPtr;
};

// The smaller value is taken from the larger, so the unsigned difference cannot wrap. 5 and 14 are
// near, 5 and 15 are not.
bool Near(UInt32 a, UInt32 b) { return (a > b ? a - b : b - a) < kDriftLimit; }

}  // namespace

// Finds the map entry whose partition starts with the same boot blocks and volume header as the
// volume. No match is not an error: the result can be noErr with index 0, so callers must test
// both.
OSErr ZBasicDevice::FindPartitionOfVolume(ZPartitionVolume* volume, SInt16* outMapIndex, UInt8* outEntry) {
  *outMapIndex = 0;
  if (outEntry) std::memset(outEntry, 0, kMapEntrySize);
  if (fNoAppleMap || volume == nullptr) return noErr;

  ZPartitionDriver* driver = volume->GetPartitionDriver();
  bool haveNode = false;
  if (driver) {
    SInt64 node = GetPrivateWholeFileDevice(driver);
    if (node >= 0) {
      haveNode = true;
      // A driver whose node belongs to another disk rules this device out before its map is read.
      // If the node is on this disk, the address test in the loop is not needed.
      if (!ContainsBSDDevice(this, SInt32(node))) return noErr;
    }
  }

  UInt8 entry[kMapEntrySize];
  // This read matters for its error: a disk whose header sector cannot be read ends the search
  // here. The bytes themselves are replaced before the loop looks at them.
  if (OSErr err = ReadSector512(entry, kHFSHeaderSector)) return err;
  // A disk that is one volume: its entry, not read from the disk.
  const bool synthesised =
      WholeDiskVolumeEntry(DeviceSectorReader(*this), fBlockCount * UInt64(std::max<SInt32>(fBlockSize, 0)), entry);

  ZIO* store = volume->GetIO();
  if (store == nullptr) return noErr;
  // Room for a whole device block when that is larger than the 1536 bytes compared, as with
  // 2048-byte blocks.
  Size room = Size(fBlockSize > SInt32(kCompareBytes) ? UInt32(fBlockSize) : kCompareBytes);
  Buffer mine(room), theirs(room);
  if (mine.Get() == nullptr || theirs.Get() == nullptr) return memFullErr;
  UInt32 moved = 0;
  if (OSErr err = store->ReadAt(mine.Get(), 0, kCompareBytes, &moved)) return err;
  if (moved != kCompareBytes) return eofErr;
  UInt32 myDate = 0, myCount = 0;
  NormalizeVolumeHeaderForCompare(mine.Get(), &myDate, &myCount);

  ZBlockDeviceIORef deviceStore(this);
  if (deviceStore.Get() == nullptr) return noErr;
  const UInt64 mapBlockSize = fMapBlockSize > 0 ? UInt64(fMapBlockSize) : 512;
  DeviceAddress address;
  GetDeviceAddress(&address);
  OSErr lastErr = noErr;
  UInt32 count = 1;
  // Entry 1 replaces the starting count of 1 with the one it announces. That number is not clamped
  // when taken, so the limit is tested beside it.
  for (UInt32 i = 1; i <= count && i <= kMapEntryCountLimit; ++i) {
    if (!synthesised) {
      OSErr err = ReadSector512(entry, UInt64(i) * mapBlockSize / 512);
      if (err != noErr) {
        lastErr = err;
        break;
      }
    }
    if (!IsMapEntry(entry)) break;
    if (i == 1) count = MapEntryCount(entry);
    UInt64 start = UInt64(MapEntryPhysicalStart(entry)) * mapBlockSize;
    // Reading through the store allows a length that is not a whole number of device blocks, such
    // as 1536 bytes on 2048-byte blocks.
    OSErr err = deviceStore->ReadAt(theirs.Get(), start, kCompareBytes, &moved);
    if (err == noErr && moved != kCompareBytes) err = eofErr;
    if (err != noErr) {
      lastErr = err;  // this entry only
      continue;
    }
    UInt32 date = 0, writes = 0;
    NormalizeVolumeHeaderForCompare(theirs.Get(), &date, &writes);
    // The masked bytes must be identical, while date and write count may each differ by up to 9.
    if (std::memcmp(mine.Get(), theirs.Get(), kCompareBytes) != 0 || !Near(date, myDate) || !Near(writes, myCount))
      continue;
    // A copy of the disk passes the comparison too. Where no node has settled the device, the
    // driver's address has to.
    if (!haveNode && driver && !driver->IsOnDevice(address)) continue;
    *outMapIndex = SInt16(i);
    if (outEntry) std::memcpy(outEntry, entry, kMapEntrySize);
    return noErr;
  }
  return lastErr;
}

// Returns the first device of the list that holds the volume, retained, so the caller must release
// it. A given driver is attached to that device in either case; `attach` governs just whether the
// record keeps the volume.
ZBasicDevice* LocatePartitionOnDevices(ZPartitionDriver* driver, ZBasicDeviceList* list, ZPartitionVolume* volume,
                                       SInt16* outMapIndex, bool attach) {
  *outMapIndex = 0;
  if (list == nullptr) return nullptr;
  for (UInt32 d = 0; d < list->GetCount(); ++d) {
    ZBasicDevice* device = list->ValueAt(d);
    if (device->GetPartitions() == nullptr) device->ReadPartitionMap(false);
    SInt16 index = 0;
    // A device that fails to read is treated like one without the volume, and the search goes on.
    if (device->FindPartitionOfVolume(volume, &index, nullptr) != noErr || index == 0) continue;
    ZObjectArray<ZBasicPartition>* records = device->GetPartitions();
    if (records == nullptr) continue;
    // The matching map entry may have no record, since ReadPartitionMap leaves out entries that
    // are neither HFS nor in a set. The next device is then tried.
    for (UInt32 r = 0; r < records->GetCount(); ++r) {
      ZBasicPartition* record = records->ValueAt(r);
      SInt16 mapIndex = record->GetMapIndex();
      if (mapIndex != index) continue;
      if (driver) driver->AttachToDevice(mapIndex, device);
      device->Retain();
      if (attach) record->SetVolume(volume);
      if (driver) record->SetVRefNum(VolumeIDRefNum(driver->GetIDWord()));
      *outMapIndex = mapIndex;
      return device;
    }
  }
  return nullptr;
}

// The index is narrowed to 8 bits, so it must be from 1 to 255: 256 would become 0.
// UnmountedPartitionIndexes hands out indexes in that range.
DeviceAddress PartitionAddress(ZBasicDevice* device, SInt16 mapIndex) {
  return DeviceAddress{MakeVolumeIDWord(kVolumeIDPartition, UInt8(mapIndex), 0), device->GetIOObject()};
}

std::vector<SInt16> UnmountedPartitionIndexes(ZBasicDevice* device) {
  std::vector<SInt16> indexes;
  // An earlier reading's records are used as they stand. An error is dropped, and whatever was
  // recorded before it still counts.
  if (device->GetPartitions() == nullptr) (void)device->ReadPartitionMap(true);
  ZObjectArray<ZBasicPartition>* records = device->GetPartitions();
  const UInt32 count = records != nullptr ? records->GetCount() : 0;
  for (UInt32 i = 0; i < count; ++i) {
    ZBasicPartition* record = records->ValueAt(i);
    // Both tests are needed: a mounted volume has a reference number but no volume object when no
    // factory is installed.
    if (record == nullptr || record->GetVolume() != nullptr || record->GetVRefNum() != 0 || record->IsSetMember())
      continue;
    const SInt16 mapIndex = record->GetMapIndex();
    if (mapIndex > 0 && mapIndex <= 255) indexes.push_back(mapIndex);
  }
  return indexes;
}

// Looks for the volume's device through its partition driver, then through a driver under its
// store, and lastly as the store's own device. The device returned is retained for the caller.
ZBasicDevice* FindDeviceOfVolume(ZPartitionVolume* volume, ZBasicDeviceList* list) {
  if (volume == nullptr) return nullptr;
  ZIO* base = volume->GetIO() ? volume->GetIO()->GetBaseStore() : nullptr;
  ZPartitionDriver* driver = volume->GetPartitionDriver();
  if (driver == nullptr)
    if (auto* diskDriverStore = dynamic_cast<ZDiskDriverIO*>(base))
      driver = dynamic_cast<ZPartitionDriver*>(diskDriverStore->GetDevice());
  if (driver) {
    SInt16 index = 0;
    // With a driver the list is the sole way to the device, so a null list gives null.
    return list ? LocatePartitionOnDevices(driver, list, volume, &index, true) : nullptr;
  }
  if (auto* blockStore = dynamic_cast<ZBlockDeviceIO*>(base))
    if (auto* device = dynamic_cast<ZBasicDevice*>(blockStore->GetDevice())) {
      device->Retain();
      return device;
    }
  return nullptr;
}
