/*
 * Holds the in-memory header copy that both preview volume classes share, and opens the right
 * class on a partition. StoreHeader fills the copy, ReadStoredHeader gives it out only in faux
 * mode, and ChangeMode flips the flag without dropping the copy, so an earlier copy answers again
 * when the mode returns. JmCreateFauxVolume classifies the primary header, then the alternate, and
 * creates the matching volume.
 */
#include "recovery/engine/JMFauxVolume.h"

#include <cstring>
#include <limits>
#include <new>

#include "devices/ZBlockedDevice.h"
#include "formats/HFSFormat.h"
#include "recovery/engine/JMHFSPlusVolume.h"
#include "recovery/engine/JMHFSVolume.h"

JMFauxVolume::JMFauxVolume() : fFauxMode(false) {}

JMFauxVolume::~JMFauxVolume() = default;

bool JMFauxVolume::ReadStoredHeader(UInt8* block) const {
  if (!fFauxMode || fStoredHeader == nullptr) return false;
  std::memcpy(block, fStoredHeader.get(), kHeaderBlockSize);
  return true;
}

OSErr JMFauxVolume::StoreHeader(const UInt8* block) {
  if (fStoredHeader == nullptr) {
    fStoredHeader.reset(new (std::nothrow) UInt8[kHeaderBlockSize]);
    if (fStoredHeader == nullptr) return memFullErr;
  }
  std::memcpy(fStoredHeader.get(), block, kHeaderBlockSize);
  return noErr;
}

bool JMFauxVolume::ChangeMode(bool faux) {
  if (faux == fFauxMode) return false;
  fFauxMode = faux;
  return true;
}

namespace {

enum class FauxKind { kNone, kHFS, kHFSPlus };

// An intact HFS signature is settled first, so the embedded test for a damaged one runs only when
// neither signature is recognised.
FauxKind KindOfHeader(const UInt8* sector, bool wrapperAsHFSPlus) {
  const UInt16 signature = HFSHeaderSignature(sector);
  if (signature == kHFSSigWord) {
    // A wrapper's embedded extent is not looked at: its signature is enough.
    bool embedded = GetBE16(sector + kMDBEmbedSigWord) == kHFSPlusSigWord;
    return wrapperAsHFSPlus && embedded ? FauxKind::kHFSPlus : FauxKind::kHFS;
  }
  if (signature == kHFSPlusSigWord) return FauxKind::kHFSPlus;
  // A damaged signature: a plausible embedded extent still names the
  // wrapped volume (the sum is taken wider than its 16-bit fields).
  if (wrapperAsHFSPlus && PassesEmbeddedTest(sector)) return FauxKind::kHFSPlus;
  return FauxKind::kNone;
}

// 512-byte sectors of the partition; 0 when unknown.
UInt64 PartitionSectors(ZBlockedDevice* device) {
  SInt32 blockSize = device->GetBlockSize();
  if (blockSize < SInt32(kHFSSectorSize)) return 0;
  UInt64 perBlock = UInt64(blockSize) / kHFSSectorSize;
  UInt64 blocks = device->GetBlockCount();
  // Saturates where the product would overflow, so a huge device does not come out as a tiny one.
  if (blocks > std::numeric_limits<UInt64>::max() / perBlock) return std::numeric_limits<UInt64>::max();
  return blocks * perBlock;
}

}  // namespace

ZMacFsVolume* JmCreateFauxVolume(ZBlockedDevice* partition, bool wrapperAsHFSPlus) {
  if (partition == nullptr) return nullptr;
  UInt8 sector[kHFSSectorSize];
  if (partition->ReadSector512(sector, kHFSHeaderSector) != noErr) return nullptr;
  FauxKind kind = KindOfHeader(sector, wrapperAsHFSPlus);
  if (kind == FauxKind::kNone) {
    // The alternate copy; a partition too small to have one has none.
    UInt64 sectors = PartitionSectors(partition);
    // Below 4 sectors, count - 2 would land before sector 2 or wrap around; with 4 it is sector 2
    // again.
    if (sectors < 4 || partition->ReadSector512(sector, sectors - 2) != noErr) return nullptr;
    kind = KindOfHeader(sector, wrapperAsHFSPlus);
  }
  if (kind == FauxKind::kHFSPlus) {
    JMHFSPlusVolume* volume = nullptr;
    // Create leaves the pointer null on failure, so a failed open returns null here.
    JMHFSPlusVolume::Create(&volume, partition);
    return volume;
  }
  if (kind == FauxKind::kHFS) {
    JMHFSVolume* volume = nullptr;
    JMHFSVolume::Create(&volume, partition);
    return volume;
  }
  return nullptr;
}
