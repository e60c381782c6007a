/*
 * Reads the volume header at byte 1024, picks HFS or HFS Plus by its signature, and checks the
 * geometry before opening the volume on a clone of the I/O. Results gather in a local record that
 * is copied to the caller only once both trees are open and the I/O's position is restored. Until
 * then, local holders own the clone and the volume, so an early return or an exception releases
 * them.
 */
#include "blockeditor/base/ProbeVolumeOnIO.h"

#include "formats/HFSFormat.h"
#include "formats/HFSSignatures.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/io/ZIO.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"

namespace {

constexpr UInt64 kHeaderOffset = 1024;
constexpr UInt32 kProbeBytes = kMDBSize;  // 162: every field read here lies within
constexpr UInt32 kSectorSize = 512;

// Holds a shared object and releases it.
template <class T>
struct Held {
  T* object = nullptr;
  ~Held() {
    if (object) object->Release();
  }
};

// Whether the geometry names whole sectors inside the I/O.
bool GeometryFits(UInt32 blockSize, UInt64 firstSector, UInt64 blockCount, UInt64 ioLength) {
  // Zero needs its own test: 0 % 512 is 0, and perBlock would then be a zero divisor below.
  if (blockSize == 0 || blockSize % kSectorSize != 0) return false;
  const UInt64 sectors = ioLength / kSectorSize;
  const UInt64 perBlock = blockSize / kSectorSize;
  // The first comparison keeps the unsigned subtraction from wrapping. With 1000 sectors, blocks
  // of 4096 bytes and a first sector of 16, perBlock is 8 and at most 984 / 8 = 123 blocks fit.
  return firstSector <= sectors && blockCount <= (sectors - firstSector) / perBlock;
}

}  // namespace

OSErr ProbeVolumeOnIO(ZIO* io, QXVolumeProbe* probe) {
  *probe = QXVolumeProbe();
  if (io == nullptr) ThrowOSErr(kErrNilPointer);
  const UInt64 saved = io->GetPosition();
  UInt8 header[kProbeBytes] = {};
  if (OSErr err = io->SetPosition(kHeaderOffset)) return err;
  UInt32 read = 0;
  OSErr err = io->Read(header, kProbeBytes, &read);
  // A short read without an error still fails, or the missing fields would be taken as zeros.
  if (err == noErr && read != kProbeBytes) err = eofErr;
  if (err != noErr) {
    (void)io->SetPosition(saved);
    return err;
  }
  Held<ZIO> clone;
  if (OSErr cloned = io->Clone(&clone.object, false)) {
    (void)io->SetPosition(saved);
    return cloned;
  }

  QXVolumeProbe found;
  // Declared after the clone, so it is destroyed first: the volume is released before the I/O it
  // was opened on.
  Held<ZMacFsVolume> volume;
  const UInt16 signature = GetBE16(header + kMDBSigWord);
  if (signature == kHFSSigWord) {
    found.isHFS = true;
    const UInt32 blockSize = GetBE32(header + kMDBAlBlkSiz);
    found.firstBlockSector = GetBE16(header + kMDBAlBlSt);
    found.blockCount = GetBE16(header + kMDBNmAlBlks);
    // The error is only noted here. It skips the opening below and leaves through the common exit,
    // which restores the position.
    if (!GeometryFits(blockSize, found.firstBlockSector, found.blockCount, io->GetLength())) err = badMDBErr;
    found.sectorsPerBlock = blockSize / kSectorSize;
    ZHFSVolume* hfs = nullptr;
    if (err == noErr) err = ZHFSVolume::CreateOnIO(&hfs, clone.object);
    volume.object = hfs;
  } else if (signature == kHFSPlusSigWord) {
    const UInt32 blockSize = GetBE32(header + kVHBlockSize);
    found.blockCount = GetBE32(header + kVHTotalBlocks);
    // HFS Plus blocks are counted from the start of the volume, so the first sector is 0 and
    // firstBlockSector keeps its default.
    if (!GeometryFits(blockSize, 0, found.blockCount, io->GetLength())) err = badMDBErr;
    found.sectorsPerBlock = blockSize / kSectorSize;
    ZHFSPlusVolume* plus = nullptr;
    if (err == noErr) err = ZHFSPlusVolume::CreateOnIO(&plus, clone.object);
    volume.object = plus;
  } else {
    (void)io->SetPosition(saved);
    ThrowOSErr(FourCC("asrt"));
  }
  if (err != noErr || volume.object == nullptr) {
    (void)io->SetPosition(saved);
    return err != noErr ? err : OSErr(badMDBErr);
  }
  ThrowIfOSErr(volume.object->GetCatalogTree(&found.catalogTree, nullptr));
  ThrowIfOSErr(volume.object->GetExtentsTree(&found.extentsTree, nullptr));
  ThrowIfOSErr(io->SetPosition(saved));
  found.volume = volume.object;
  // Emptying the holder hands its reference to the caller; otherwise the destructor would release
  // the volume just answered.
  volume.object = nullptr;
  *probe = found;
  return noErr;
}
