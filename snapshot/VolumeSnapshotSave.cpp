// What one snapshot saves: the disk's block 0, partition map and driver
// partitions (best effort), then the volume's own structures, and for an
// embedded HFS Plus volume its HFS wrapper's.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "devices/ZBasicDevice.h"
#include "devices/ZBlockDeviceIO.h"
#include "formats/PartitionMapFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "snapshot/VolumeSnapshot.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"

namespace {

// The partition types whose contents are the disk's drivers.
const char* const kDriverPartitionTypes[] = {"Apple_Driver", "Apple_Driver43", "Apple_Driver_ATA", "Apple_Patches",
                                             "FWB Driver Components"};

struct FreeBuffer {
  void operator()(void* p) const { std::free(p); }
};
typedef std::unique_ptr<UInt8, FreeBuffer> Buffer;

// Whether the driver descriptor lists a Mac OS driver.
bool ListsMacOSDriver(const UInt8* block0) {
  // Only the entries the sector holds.
  const UInt32 count = DriverDescriptorCount(block0, 512);
  for (UInt32 i = 0; i < count; ++i) {
    const UInt16 type = DriverType(DriverDescriptorAt(block0, i));
    if (type == kDriverTypeSCSI || type == kDriverTypeMacOS || type == kDriverTypeATA) return true;
  }
  return false;
}

bool IsDriverPartition(const UInt8* entry) {
  for (const char* name : kDriverPartitionTypes)
    if (MapEntryTypeIs(entry, name)) return true;
  return false;
}

}  // namespace

// Dividing the limit avoids an overflow from a damaged block count: with 512-byte blocks, 4 MiB /
// 512 allows 8192 blocks. The running total is tested before the subtraction, which would
// otherwise wrap. After 14 MiB of copied data a 3 MiB partition is refused, since 2 MiB remain,
// while one of exactly 2 MiB passes.
bool VolumeSnapshot::ShouldCopyDriverPartition(UInt64 blocks, UInt32 blockSize, UInt64 copiedBytes) {
  if (blockSize == 0 || blocks > kMaxDriverPartitionBytes / blockSize) return false;
  const UInt64 bytes = blocks * blockSize;
  return copiedBytes <= kMaxDriverDataBytes && bytes <= kMaxDriverDataBytes - copiedBytes;
}

OSErr VolumeSnapshot::SaveVolume() {
  LogMessage(4);
  KwVolumeSaverFile* file = fVolumeFile.get();
  const UInt8 kind = fVolume->IsHFSPlus() ? 1 : 0;
  if (OSErr err = file->BeginSave(kind)) return err;
  (void)SaveLowLevelInfo();
  // This error stands if the volume's class does not match the kind given to BeginSave, as no save
  // method is then reached.
  OSErr err = wrgVolTypErr;
  if (kind == 0) {
    if (auto* hfs = dynamic_cast<ZHFSVolume*>(fVolume)) err = SaveHFS(hfs);
  } else if (auto* plus = dynamic_cast<ZHFSPlusVolume*>(fVolume)) {
    err = SaveHFSPlus(plus);
  }
  // A failed step leaves the begin-save header, which no reader takes for
  // a finished snapshot.
  if (err != noErr) return err;
  return file->FinishSave();
}

// Saves block 0, then the map, then the drivers, and returns at the first failure up to the map,
// so block 0 may be in the file without a map. SaveVolume discards the result and goes on to the
// volume's own structures.
OSErr VolumeSnapshot::SaveLowLevelInfo() {
  KwVolumeSaverFile* file = fVolumeFile.get();
  ZBasicDevice* device = file->GetDevice();
  if (device == nullptr) return kNoDeviceErr;
  TSharedRef<ZBasicDevice> hold(device);
  LogMessage(5);

  const UInt32 blockSize = device->GetBlockSize() > 0 ? UInt32(device->GetBlockSize()) : 512;
  const UInt32 sectorsPerBlock = blockSize / 512 > 0 ? blockSize / 512 : 1;
  UInt8 block0[512] = {};
  if (OSErr err = device->ReadSector512(block0, 0)) return err;
  if (!IsDriverDescriptor(block0)) return kNoDriverDescriptorErr;
  if (OSErr err = file->SaveBlock0(block0)) return err;
  const bool hasDriver = ListsMacOSDriver(block0);

  // The first map entry: one sector after block 0, or one device block.
  UInt8 entry[512] = {};
  UInt32 spacing = 1;
  if (OSErr err = device->ReadSector512(entry, spacing)) return err;
  // Doubles the distance until an entry turns up or a whole device block is reached. With
  // 2048-byte blocks, sectorsPerBlock is 4 and sectors 1, 2 and 4 are tried; with 512-byte blocks
  // only sector 1 is. The distance found also serves as the gap between entries below.
  while (!IsMapEntry(entry) && spacing < sectorsPerBlock) {
    spacing *= 2;
    std::memset(entry, 0, sizeof entry);
    if (OSErr err = device->ReadSector512(entry, spacing)) return err;
  }
  if (!IsMapEntry(entry)) return kNoPartitionMapErr;

  // The map's own count decides how much is read: never more than the device holds.
  const UInt64 entries = MapEntryCount(entry);
  const UInt64 mapBytes = entries * spacing * 512;
  const UInt64 deviceBytes = device->GetBlockCount() * blockSize;
  // The added spacing * 512 is the space before the map: 63 entries at spacing 4 make 129024 bytes
  // and need a device of at least 131072. The second test keeps the size within the 32 bits it is
  // cast to below.
  if (mapBytes + UInt64(spacing) * 512 > deviceBytes || mapBytes > 0xFFFFFFFFull) return kPartitionMapTooLargeErr;
  // The extra byte keeps the request above zero when the entry count is 0, where calloc may return
  // null and look like a lack of memory.
  Buffer map(static_cast<UInt8*>(std::calloc(size_t(mapBytes) + 1, 1)));
  if (!map) return kNoMapBufferErr;
  // Entries one device block apart start at block 1 and fill a block each, so the entry count is
  // the block count. Closer entries begin inside block 0: at spacing 1 on 2048-byte blocks the map
  // starts at byte 512, so it is read by byte offset.
  if (spacing == sectorsPerBlock) {
    if (OSErr err = device->ReadBlocks(map.get(), 1, UInt32(entries), nullptr)) return err;
  } else {
    ZBlockDeviceIO* raw = nullptr;
    if (OSErr err = ZBlockDeviceIO::CreateForDevice(device, &raw)) return err;
    ZIORef store;
    store.Adopt(raw);
    UInt32 got = 0;
    OSErr err = store->ReadAt(map.get(), UInt64(spacing) * 512, UInt32(mapBytes), &got);
    if (err == noErr && got != mapBytes) err = eofErr;
    if (err != noErr) return err;
  }
  if (OSErr err = file->SavePartitionMap(map.get(), UInt32(mapBytes))) return err;

  OSErr status = noErr;
  if (hasDriver) {
    Buffer chunk(static_cast<UInt8*>(std::malloc(kDriverBufferSize)));
    if (chunk) {
      const UInt32 chunkBlocks = kDriverBufferSize / blockSize > 0 ? kDriverBufferSize / blockSize : 1;
      UInt64 copiedBytes = 0;
      for (UInt32 j = 0; j < entries; ++j) {
        const UInt8* e = map.get() + size_t(j) * spacing * 512;
        if (!IsDriverPartition(e)) continue;
        UInt64 block = MapEntryPhysicalStart(e);
        UInt64 left = MapEntryBlockCount(e);
        // A refused partition adds nothing to copiedBytes, so a smaller one later in the map may
        // still fit.
        if (!ShouldCopyDriverPartition(left, blockSize, copiedBytes)) {
          Log(kDriverSkippedText);
          continue;
        }
        copiedBytes += left * blockSize;
        while (left > 0) {
          const UInt32 count = left < chunkBlocks ? UInt32(left) : chunkBlocks;
          status = device->ReadBlocks(chunk.get(), block, count, nullptr);
          if (status == noErr) status = file->AppendDriverData(chunk.get(), count * blockSize);
          if (status != noErr) break;
          block += count;
          left -= count;
        }
        file->MarkPartitionSaved(j);
      }
    }
  }
  return status;
}

OSErr VolumeSnapshot::SaveHFS(ZHFSVolume* volume) {
  LogMessage(6);
  return SaveHFSStructures(volume);
}

OSErr VolumeSnapshot::SaveHFSStructures(ZHFSVolume* volume) {
  KwVolumeSaverFile* file = fVolumeFile.get();
  UInt8 sector[512] = {};
  if (OSErr err = volume->ReadFirstSector(sector)) return err;
  if (OSErr err = file->SaveHFSBootSector(sector)) return err;
  // Cleared so that no bytes of the boot sector can pass for part of the block read next.
  std::memset(sector, 0, sizeof sector);
  if (OSErr err = volume->ReadMasterDirectoryBlock(sector, false)) return err;
  if (OSErr err = file->SaveMDB(sector, false)) return err;
  std::memset(sector, 0, sizeof sector);
  if (OSErr err = volume->ReadMasterDirectoryBlock(sector, true)) return err;
  if (OSErr err = file->SaveMDB(sector, true)) return err;

  if (OSErr err = volume->LoadAllocationBitmap()) return err;
  Handle bitmap = nullptr;
  // This result is held until the bitmap has been disposed of, so a failed save does not skip that
  // step.
  OSErr err = volume->GetAllocationBitmap(&bitmap, false);
  if (err == noErr) err = file->SaveHFSBitmap(bitmap, volume->GetBitmapSectorCount() * 512);
  (void)volume->DisposeAllocationBitmap(false);
  if (err != noErr) return err;

  if (OSErr e = file->SaveHFSExtentsTree()) return e;
  return file->SaveHFSCatalogTree();
}

OSErr VolumeSnapshot::SaveHFSPlus(ZHFSPlusVolume* volume) {
  LogMessage(7);
  KwVolumeSaverFile* file = fVolumeFile.get();
  UInt8 header[512] = {};
  if (OSErr err = volume->ReadVolumeHeader(header, false)) return err;
  if (OSErr err = file->SaveHFSPlusHeader(header, false)) return err;
  std::memset(header, 0, sizeof header);
  if (OSErr err = volume->ReadVolumeHeader(header, true)) return err;
  if (OSErr err = file->SaveHFSPlusHeader(header, true)) return err;

  if (OSErr err = volume->LoadAllocationBitmap()) return err;
  Handle bitmap = nullptr;
  OSErr err = volume->GetAllocationBitmap(&bitmap, false);
  if (err == noErr) err = file->SaveHFSPlusAllocation(bitmap, volume->GetBitmapSectorCount() * 512);
  (void)volume->DisposeAllocationBitmap(false);
  if (err != noErr) return err;

  if (OSErr e = file->SaveHFSPlusExtentsTree()) return e;
  if (OSErr e = file->SaveHFSPlusCatalogTree()) return e;
  // Comes last because it moves the file to another volume for a while; an error here fails the
  // whole save, and FinishSave is not reached.
  return SaveWrapper(volume);
}

OSErr VolumeSnapshot::SaveWrapper(ZHFSPlusVolume* volume) {
  // A volume that starts at 0 has no wrapper around it, so there is nothing more to save.
  if (volume->GetVolumeStart() == 0) return noErr;
  ZHFSVolume* raw = nullptr;
  if (OSErr err = ZHFSVolume::CreateWrapperOf(&raw, volume)) return err;
  ZHFSVolumeRef wrapper(raw);
  LogMessage(8);
  KwVolumeSaverFile* file = fVolumeFile.get();
  // The tree saves take no volume argument, so the file must be set to the wrapper while
  // SaveHFSStructures runs.
  file->SetVolume(wrapper);
  OSErr err = SaveHFSStructures(wrapper);
  // Put back even after an error: the file is used again once this method returns, when the local
  // wrapper reference is gone.
  file->SetVolume(volume);
  wrapper->CloseTrees();
  return err;
}
