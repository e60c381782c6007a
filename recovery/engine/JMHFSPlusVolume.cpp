/*
 * Routes header reads and writes of an HFS Plus volume to the disk or, in faux mode, to the stored
 * copy. Each successful write in faux mode, and each primary read from the disk, is adopted by the
 * model at once, so its geometry follows the header in force.
 */
#include "recovery/engine/JMHFSPlusVolume.h"

#include <new>

OSErr JMHFSPlusVolume::Create(JMHFSPlusVolume** outVolume, ZBlockedDevice* partition) {
  *outVolume = nullptr;
  JMHFSPlusVolume* volume = new (std::nothrow) JMHFSPlusVolume();
  if (volume == nullptr) return memFullErr;
  if (OSErr err = volume->OpenOnDevice(partition)) {
    // Drops the new object's reference after a failed open; the caller sees null.
    volume->Release();
    return err;
  }
  *outVolume = volume;
  return noErr;
}

JMHFSPlusVolume::JMHFSPlusVolume() = default;

JMHFSPlusVolume::~JMHFSPlusVolume() = default;

OSErr JMHFSPlusVolume::SetFauxMode(bool faux) {
  if (!ChangeMode(faux)) return noErr;
  UInt8 scratch[kHeaderBlockSize];
  return ReadHeaderBlock(scratch, false);
}

OSErr JMHFSPlusVolume::ReadHeaderBlock(UInt8* block, bool alternate) {
  if (ReadStoredHeader(block)) return noErr;
  if (OSErr err = ReadVolumeHeader(block, alternate)) return err;
  // The model adopts the primary only when it first finds it; a re-read
  // must bring the disk's geometry back (after faux mode, say).
  if (!alternate) AdoptVolumeHeader(block);
  return noErr;
}

OSErr JMHFSPlusVolume::ReadHeaderInForce(UInt8* header) {
  if (!ReadStoredHeader(header)) return ZHFSPlusVolume::ReadHeaderInForce(header);
  AdoptVolumeHeader(header);
  return noErr;
}

OSErr JMHFSPlusVolume::WriteHeaderBlock(const UInt8* block, bool alternate) {
  if (!IsFauxMode()) return WriteVolumeHeader(block, alternate);
  // Stored before adopted: when the copy cannot be allocated, the model keeps its old geometry.
  if (OSErr err = StoreHeader(block)) return err;
  AdoptVolumeHeader(block);
  return noErr;
}
