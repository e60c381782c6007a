/*
 * Reads HFS and HFS Plus headers through a ZIO, turns extent lists into byte ranges, compares the
 * starts of two stores and probes a device for the spacing of its partition map entries. Header
 * reads share one helper that refuses short reads, and following a wrapper replaces the header in
 * the caller's buffer with that of the volume inside. Volume starts are counted in 512-byte
 * sectors, ranges in bytes. Nothing is kept between calls, but comparing stores moves their
 * positions.
 */
#include "recovery/engine/HeaderHelpers.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "devices/ZBlockedDevice.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "storage/btree/ExtentLists.h"
#include "storage/io/ZIO.h"

namespace {

constexpr UInt32 kCompareSectors = 256;  // 128 KB

// (firstSector + sectorsPerBlock x block) x 512 and sectorsPerBlock x count
// x 512; false when either leaves 64 bits.
bool ByteRange(UInt64 firstSector, UInt32 sectorsPerBlock, UInt32 block, UInt32 count, IORange* range) {
  // With firstSector 100, 8 sectors per block, block 3 and count 2, the range starts at sector
  // 124, byte 63488, and is 8192 bytes long. The product of sectorsPerBlock and count needs no
  // check, since two 32-bit factors fit in 64 bits.
  UInt64 sector = 0, start = 0, length = 0;
  if (__builtin_mul_overflow(UInt64(sectorsPerBlock), UInt64(block), &sector) ||
      __builtin_add_overflow(sector, firstSector, &sector) ||
      __builtin_mul_overflow(sector, UInt64(kHFSSectorSize), &start) ||
      __builtin_mul_overflow(UInt64(sectorsPerBlock) * count, UInt64(kHFSSectorSize), &length) ||
      start + length < start)
    return false;
  range->start = start;
  range->length = length;
  return true;
}

// Serves both extent list types. On failure the output is left empty, so a caller cannot take a
// half-converted list for a whole one.
template <class Pair>
OSErr ListToRanges(const Pair* pairs, UInt32 count, std::vector<IORange>* outRanges, UInt64 firstSector,
                   UInt32 sectorsPerBlock) {
  outRanges->clear();
  try {
    outRanges->resize(count);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  for (UInt32 i = 0; i < count; ++i)
    if (!ByteRange(firstSector, sectorsPerBlock, pairs[i].startBlock, pairs[i].blockCount, &(*outRanges)[i])) {
      outRanges->clear();
      return paramErr;
    }
  return noErr;
}

// A read that succeeds but comes up short is an eofErr, so noErr means the whole header was
// filled.
OSErr ReadHeaderAt(ZIO* io, UInt64 offset, UInt8* header) {
  UInt32 moved = 0;
  if (OSErr err = io->ReadAt(header, offset, kHFSHeaderSize, &moved)) return err;
  return moved == kHFSHeaderSize ? OSErr(noErr) : OSErr(eofErr);
}

// A wrapper's embedded volume: its byte offset in the store and its first
// sector (drAlBlSt + drEmbedExtent.startBlock x drAlBlkSiz / 512).
UInt64 EmbeddedStartSector(const UInt8* mdb) {
  // With drAlBlSt 16, start block 10 and 4096-byte allocation blocks this is 16 + 10 x 4096 / 512
  // = 96.
  return UInt64(GetBE16(mdb + kMDBAlBlSt)) +
         UInt64(GetBE16(mdb + kMDBEmbedExtent + kHFSExtentStartBlock)) * GetBE32(mdb + kMDBAlBlkSiz) / kHFSSectorSize;
}

// A header that is no wrapper's stays as it is and counts as success. The inner header read is the
// primary one, even when the wrapper was recognised by its alternate.
OSErr FollowWrapper(ZIO* io, UInt8* header, bool followWrapper) {
  if (!followWrapper || !IsHFSWrapperHeader(header)) return noErr;
  // At most 2^16 x 512 + 2^16 x 2^32 + 1024: well inside 64 bits.
  return ReadHeaderAt(io, EmbeddedVolumeOffset(header) + kHFSHeaderOffset, header);
}

// Returns 0 when the block size is below one sector, which the map probe takes as size unknown. A
// count too large for 64 bits becomes the largest value instead of wrapping to a small one.
UInt64 DeviceSectors(ZBlockedDevice* device) {
  SInt32 blockSize = device->GetBlockSize();
  if (blockSize < SInt32(kHFSSectorSize)) return 0;
  UInt64 perBlock = UInt64(blockSize) / kHFSSectorSize;
  UInt64 blocks = device->GetBlockCount();
  if (blocks > std::numeric_limits<UInt64>::max() / perBlock) return std::numeric_limits<UInt64>::max();
  return blocks * perBlock;
}

}  // namespace

OSErr SmallExtentListToRanges(Handle list, std::vector<IORange>* outRanges, UInt64 firstSector,
                              UInt32 sectorsPerBlock) {
  // A Handle that is not null can still hold a null pointer, as after a purge, so both levels are
  // checked.
  if (list == nullptr || *list == nullptr) return paramErr;
  return ListToRanges(GetSmallExtents(list), GetSmallExtentCount(list), outRanges, firstSector, sectorsPerBlock);
}

OSErr LargeExtentListToRanges(Handle list, std::vector<IORange>* outRanges, UInt64 firstSector,
                              UInt32 sectorsPerBlock) {
  if (list == nullptr || *list == nullptr) return paramErr;
  return ListToRanges(GetLargeExtents(list), GetLargeExtentCount(list), outRanges, firstSector, sectorsPerBlock);
}

OSErr ReadPrimaryHeader(ZIO* io, UInt8* header, bool followWrapper) {
  if (io == nullptr) return paramErr;
  if (OSErr err = ReadHeaderAt(io, kHFSHeaderOffset, header)) return err;
  return FollowWrapper(io, header, followWrapper);
}

OSErr ReadAlternateHeader(ZIO* io, UInt8* header, bool followWrapper) {
  if (io == nullptr) return paramErr;
  UInt64 length = io->GetLength();
  // A store too short to hold boot blocks, a header and an alternate.
  if (length < kHFSHeaderOffset + kHFSHeaderSize + kHFSAlternateHeaderFromEnd) return eofErr;
  // The place is counted from the store's end, so io must end where the volume does.
  if (OSErr err = ReadHeaderAt(io, AlternateHeaderOffset(length), header)) return err;
  return FollowWrapper(io, header, followWrapper);
}

// Returns true for HFS Plus, plain or wrapped, and false for plain HFS or an unreadable header.
// The start and count stay 0 unless a wrapper is found.
bool GetWrapperInfo(ZIO* io, bool* isWrapper, UInt64* startSector, UInt64* sectorCount) {
  *isWrapper = false;
  *startSector = 0;
  *sectorCount = 0;
  if (io == nullptr) return false;
  UInt8 mdb[kHFSHeaderSize];
  if (ReadHeaderAt(io, kHFSHeaderOffset, mdb) != noErr) return false;
  const UInt16 signature = HFSHeaderSignature(mdb);
  bool hfsPlus = signature == kHFSPlusSigWord || GetBE16(mdb + kMDBEmbedSigWord) == kHFSPlusSigWord;
  *isWrapper = hfsPlus && signature == kHFSSigWord;
  if (*isWrapper) {
    *startSector = EmbeddedStartSector(mdb);
    *sectorCount =
        UInt64(GetBE16(mdb + kMDBEmbedExtent + kHFSExtentBlockCount)) * GetBE32(mdb + kMDBAlBlkSiz) / kHFSSectorSize;
  }
  return hfsPlus;
}

void GetEmbeddedVolumeStart(ZIO* io, UInt64* startSector) {
  if (io == nullptr) return;
  UInt8 mdb[kHFSHeaderSize];
  // The wrapper is not followed here, because the start is computed from the outer header's own
  // fields. If neither copy is a wrapper's, *startSector keeps the caller's value.
  bool wrapper = ReadPrimaryHeader(io, mdb, false) == noErr && IsHFSWrapperHeader(mdb);
  if (!wrapper) wrapper = ReadAlternateHeader(io, mdb, false) == noErr && IsHFSWrapperHeader(mdb);
  if (wrapper) *startSector = EmbeddedStartSector(mdb);
}

// True only when all 256 sectors were read from both stores and match; an error or a store shorter
// than that gives false.
bool SameVolumeStart(ZIO* a, ZIO* b) {
  if (a == nullptr || b == nullptr) return false;
  UInt8 first[kHFSSectorSize], second[kHFSSectorSize];
  for (UInt32 sector = 0; sector < kCompareSectors; ++sector) {
    const UInt64 at = UInt64(sector) * kHFSSectorSize;
    UInt32 movedA = 0, movedB = 0;
    if (a->SetPosition(at) != noErr || b->SetPosition(at) != noErr) return false;
    if (a->Read(first, sizeof first, &movedA) != noErr || b->Read(second, sizeof second, &movedB) != noErr)
      return false;
    if (movedA != sizeof first || movedB != sizeof second) return false;
    if (std::memcmp(first, second, sizeof first) != 0) return false;
  }
  return true;
}

// Returns the distance between map entries in bytes, or 0 when no consistent map is found.
UInt32 ProbeMapEntrySpacing(ZBlockedDevice* device) {
  if (device == nullptr) return 0;
  UInt8 sector[kHFSSectorSize];
  if (device->ReadSector512(sector, 0) != noErr) return 0;
  const UInt32 blockSize = GetBE16(sector + kDDBlkSize);
  // Both candidate spacings are then the same, so no entry is read to choose between them.
  if (blockSize == kMapEntrySize) return kMapEntrySize;
  if (blockSize == 0 || blockSize % kMapEntrySize != 0) return 0;
  const UInt64 blockSpacing = blockSize / kMapEntrySize;
  const UInt64 deviceSectors = DeviceSectors(device);

  // Entry 1 right after block 0, else one block further.
  UInt64 spacing = 1;
  if (device->ReadSector512(sector, 1) != noErr || !IsMapEntry(sector)) {
    spacing = blockSpacing;
    if (device->ReadSector512(sector, spacing) != noErr || !IsMapEntry(sector)) return 0;
  }
  for (;;) {
    // The map's own count, but never more entries than the device holds.
    UInt64 count = MapEntryCount(sector);
    // A device of 4000 sectors with a spacing of 4 limits the count to 1000, so a damaged count
    // cannot run the loop far past the end.
    if (deviceSectors != 0) count = std::min<UInt64>(count, deviceSectors / spacing);
    bool restart = false;
    for (UInt64 i = 2; i < count; ++i) {
      if (device->ReadSector512(sector, spacing * i) != noErr) return 0;
      if (IsMapEntry(sector)) continue;
      // The block-size spacing is the last candidate, so a bad entry there ends the probe. It is
      // at least 2 here, which means the outer loop restarts at most once.
      if (spacing != 1) return 0;
      // Entries 0 and 1 at 512 bytes were chance: try the block size.
      spacing = blockSpacing;
      // This also reloads entry 1 into the buffer, from which the next pass takes its count.
      if (device->ReadSector512(sector, spacing) != noErr || !IsMapEntry(sector)) return 0;
      restart = true;
      break;
    }
    if (!restart) return UInt32(spacing * kMapEntrySize);
  }
}
