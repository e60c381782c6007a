#include "recovery/engine/RemountAfterWrite.h"

#include <cstring>
#include <vector>

#include "devices/VolumeID.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicPartition.h"
#include "devices/ZPartitionDriver.h"
#include "formats/HFSFormat.h"
#include "recovery/engine/EnginePrompts.h"
#include "recovery/engine/RecoveryHost.h"
#include "storage/io/ZIO.h"

namespace {

constexpr UInt32 kCompareBytes = 5120;

void RemountIdle() { GetRecoveryProgram().EventStep(); }

OSErr ReadForCompare(ZIO* io, UInt64 position, void* buffer, UInt32 length) {
  UInt32 got = 0;
  OSErr err = io->ReadAt(buffer, position, length, &got);
  if (err == noErr && got != length) err = eofErr;
  return err;
}

// Whether the partition's volume is mounted now (a driver made on an
// unmounted-kind address does not know).
bool PartitionMounted(ZBasicDevice* disk, SInt16 mapIndex) {
  return VolumeIDToVRefNum(PartitionAddress(disk, mapIndex)) != 0;
}

OSErr MountQuietly(ZPartitionDriver* driver, bool readOnly) {
  RecoveryProgram& program = GetRecoveryProgram();
  const bool was = program.RemountInProgress();
  program.SetRemountInProgress(true);
  const OSErr err = driver->Mount(RemountIdle, readOnly);
  program.SetRemountInProgress(was);
  return err;
}

}  // namespace

ZPartitionDriver* FindPartitionHolding(ZBasicDevice* disk, ZIO* io, UInt64 sector) {
  if (disk == nullptr || io == nullptr || sector > (1ull << 54)) return nullptr;
  std::vector<UInt8> wanted(kCompareBytes);
  if (ReadForCompare(io, sector * 512, wanted.data(), kCompareBytes) != noErr) return nullptr;
  const bool plusHeader = HFSHeaderSignature(wanted.data() + kHFSHeaderOffset) == kHFSPlusSigWord ||
                          HFSHeaderSignature(wanted.data() + kHFSHeaderOffset) == kHFSXSigWord;
  // The disk's own volume partitions, mounted or not: the mounted-volume
  // walk gives drivers that carry no device, and the volume written to was
  // usually unmounted for the write.
  if (disk->GetPartitions() == nullptr) (void)disk->Refresh();
  ZObjectArray<ZBasicPartition>* records = disk->GetPartitions();
  if (records == nullptr) return nullptr;
  std::vector<UInt8> theirs(kCompareBytes);
  for (UInt32 i = 0; i < records->GetCount(); ++i) {
    const SInt16 mapIndex = records->ValueAt(i)->GetMapIndex();
    if (mapIndex <= 0 || mapIndex > 255) continue;
    auto* driver = new ZPartitionDriver(PartitionAddress(disk, mapIndex), mapIndex);
    bool same = false;
    UInt32 done = 0;
    if (driver->DoReadBlocks(theirs.data(), 0, 10, &done) == noErr && done == 10) {
      const UInt8* mdb = theirs.data() + kHFSHeaderOffset;
      if (plusHeader && IsHFSWrapperHeader(mdb)) {
        // The volume starts with the wrapper around the embedded volume.
        const UInt64 embedded = EmbeddedVolumeOffset(mdb) / 512;
        std::vector<UInt8> fromWrapper(kCompareBytes);
        same = embedded <= sector && ReadForCompare(io, (sector - embedded) * 512, fromWrapper.data(), kCompareBytes) == noErr &&
               fromWrapper == theirs;
      } else {
        same = wanted == theirs;
      }
    }
    if (same) return driver;
    driver->Release();
  }
  return nullptr;
}

OSErr RemountAfterWrite(ZBlockedDevice* device, ZPartitionDriver** partition, ZIO* io, UInt64 sector, bool quiet,
                        bool readOnly) {
  if (device == nullptr || device->GetDeviceKind() == 0) return paramErr;
  if (device->GetDeviceKind() == kBlockedDeviceKindPartition) {
    auto* driver = static_cast<ZPartitionDriver*>(device);
    driver->SetVolumeID(driver->GetAddress());
    return MountQuietly(driver, readOnly);
  }
  auto* disk = dynamic_cast<ZBasicDevice*>(device);
  if (disk == nullptr) return paramErr;
  if (io != nullptr && (partition == nullptr || *partition == nullptr)) {
    if (ZPartitionDriver* found = FindPartitionHolding(disk, io, sector)) {
      // One mounted already has nothing to mount: its driver is bound to it.
      const DeviceAddress address = PartitionAddress(disk, found->GetMapIndex());
      const SInt16 vRefNum = VolumeIDToVRefNum(address);
      OSErr err = noErr;
      if (vRefNum != 0)
        found->SetVolumeID(
            DeviceAddress{MakeVolumeIDWord(kVolumeIDMounted, UInt8(found->GetMapIndex()), vRefNum), address.ioObject});
      else
        err = MountQuietly(found, readOnly);
      if (partition)
        *partition = found;
      else
        found->Release();
      return err;
    }
    if (quiet) return noErr;
  }
  if (RunEnginePrompt(kRemountPromptID) != kPromptOK) return kRemountStoppedErr;
  if (partition && *partition) {
    (*partition)->Release();
    *partition = nullptr;
  }
  const OSErr err = disk->Refresh();
  // Every volume of the disk's map that is not mounted now.
  if (ZObjectArray<ZBasicPartition>* records = disk->GetPartitions()) {
    for (UInt32 i = 0; i < records->GetCount(); ++i) {
      const SInt16 mapIndex = records->ValueAt(i)->GetMapIndex();
      if (mapIndex <= 0 || mapIndex > 255 || PartitionMounted(disk, mapIndex)) continue;
      ZPartitionDriver driver(PartitionAddress(disk, mapIndex), mapIndex);
      (void)MountQuietly(&driver, readOnly);
    }
  }
  return err;
}
