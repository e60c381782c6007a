#include "recovery/engine/RemountAfterWrite.h"

#include <cstring>
#include <vector>

#include "devices/MountedVolumeIterator.h"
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

OSErr ReadExactly(ZIO* io, UInt64 position, void* buffer, UInt32 length) {
  UInt32 got = 0;
  OSErr err = io->ReadAt(buffer, position, length, &got);
  if (err == noErr && got != length) err = eofErr;
  return err;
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
  if (ReadExactly(io, sector * 512, wanted.data(), kCompareBytes) != noErr) return nullptr;
  const bool plusHeader = HFSHeaderSignature(wanted.data() + kHFSHeaderOffset) == kHFSPlusSigWord ||
                          HFSHeaderSignature(wanted.data() + kHFSHeaderOffset) == kHFSXSigWord;
  MountedVolumeIterator volumes;
  ZPartitionDriver* driver = nullptr;
  std::vector<UInt8> theirs(kCompareBytes);
  while (volumes.Next(&driver)) {
    bool same = false;
    UInt32 done = 0;
    if (driver->IsOnDevice(disk->GetAddress()) && driver->DoReadBlocks(theirs.data(), 0, 10, &done) == noErr) {
      const UInt8* mdb = theirs.data() + kHFSHeaderOffset;
      if (plusHeader && IsHFSWrapperHeader(mdb)) {
        // The volume starts with the wrapper around the embedded volume.
        const UInt64 embedded = EmbeddedVolumeOffset(mdb) / 512;
        std::vector<UInt8> fromWrapper(kCompareBytes);
        same = embedded <= sector && ReadExactly(io, (sector - embedded) * 512, fromWrapper.data(), kCompareBytes) == noErr &&
               fromWrapper == theirs;
      } else {
        same = wanted == theirs;
      }
    }
    if (same) return driver;
    driver->Release();
    driver = nullptr;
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
      const OSErr err = MountQuietly(found, readOnly);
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
      const DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(mapIndex), 0), disk->GetIOObject()};
      ZPartitionDriver driver(address, mapIndex);
      if (!driver.IsMounted()) (void)MountQuietly(&driver, readOnly);
    }
  }
  return err;
}
