/*
 * Gives an HFS volume the same switch between the disk's header and a stored one. A change of mode
 * re-reads the primary block, and header writes in faux mode end in memory and in the model,
 * leaving the disk alone.
 */
#include "recovery/engine/JMHFSVolume.h"

#include <new>

OSErr JMHFSVolume::Create(JMHFSVolume** outVolume, ZBlockedDevice* partition) {
  *outVolume = nullptr;
  JMHFSVolume* volume = new (std::nothrow) JMHFSVolume();
  if (volume == nullptr) return memFullErr;
  if (OSErr err = volume->OpenOnDevice(partition)) {
    volume->Release();
    return err;
  }
  *outVolume = volume;
  return noErr;
}

JMHFSVolume::JMHFSVolume() = default;

JMHFSVolume::~JMHFSVolume() = default;

OSErr JMHFSVolume::SetFauxMode(bool faux) {
  if (!ChangeMode(faux)) return noErr;
  UInt8 scratch[kHeaderBlockSize];
  return ReadHeaderBlock(scratch, false);
}

OSErr JMHFSVolume::ReadHeaderBlock(UInt8* block, bool alternate) {
  if (ReadStoredHeader(block)) return noErr;
  return ReadMasterDirectoryBlock(block, alternate);
}

OSErr JMHFSVolume::ReadHeaderInForce(UInt8* block) {
  if (!ReadStoredHeader(block)) return ZHFSVolume::ReadHeaderInForce(block);
  AdoptMasterDirectoryBlock(block);
  return noErr;
}

OSErr JMHFSVolume::WriteHeaderBlock(const UInt8* block, bool alternate) {
  if (!IsFauxMode()) return WriteMasterDirectoryBlock(block, alternate);
  // A failed allocation returns before the adoption, so the model and the stored copy stay in
  // step.
  if (OSErr err = StoreHeader(block)) return err;
  AdoptMasterDirectoryBlock(block);
  return noErr;
}
