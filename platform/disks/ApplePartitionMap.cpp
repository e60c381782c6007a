/*
 * Finds the partitions of a disk, reading it only through the ByteReader the caller supplies.
 * ReadApplePartitionMap looks for a map first and falls back to IsWholeDiskVolume, which tests for
 * a map again on its own account and turns to HasAlternateHFSHeader when the primary header shows
 * no known signature. Nothing is kept between calls. A short or failed read counts as a structure
 * that is absent, so callers get no separate error.
 */
#include "platform/disks/ApplePartitionMap.h"

#include <cstring>

#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/disks/HFSSpecialForks.h"

namespace {

// Bounds the count taken from the disk, so a garbage first entry cannot drive the loop through
// billions of reads.
constexpr uint32_t kMaxEntries = 256;

// A name that fills its whole field has no terminating NUL, so the scan also stops at `size`.
std::string FixedText(const uint8_t* p, size_t size) {
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

bool ReadEntry(const ByteReader& read, uint64_t offset, uint8_t entry[kMapEntrySize]) {
  return read(offset, entry, kMapEntrySize) == int64_t(kMapEntrySize) && IsMapEntry(entry);
}

// A map whose first entry counts 1 to 256 entries.
bool MapAt(const ByteReader& read, uint64_t offset, uint8_t entry[kMapEntrySize]) {
  if (!ReadEntry(read, offset, entry)) return false;
  const uint32_t count = MapEntryCount(entry);
  return count != 0 && count <= kMaxEntries;
}

}  // namespace

PartitionMapInfo ReadApplePartitionMap(const ByteReader& read, uint64_t diskSize) {
  PartitionMapInfo info;
  uint8_t entry[kMapEntrySize];
  for (uint32_t unit : {512u, 2048u}) {
    if (!MapAt(read, unit, entry)) continue;
    const uint32_t count = MapEntryCount(entry);
    info.present = true;
    info.mapBlockSize = unit;
    for (uint32_t i = 1; i <= count; ++i) {
      // MapAt left entry 1 in the buffer. A later entry that cannot be read or lacks the signature
      // ends the list, and those before it are kept.
      if (i > 1 && !ReadEntry(read, uint64_t(i) * unit, entry)) break;
      MapPartition p;
      // The position in the map, not in `partitions`: if entry 2 is dropped below, the list holds
      // indexes 1 and 3.
      p.index = int(i);
      p.start = uint64_t(MapEntryPhysicalStart(entry)) * unit;
      p.length = uint64_t(MapEntryBlockCount(entry)) * unit;
      p.name = FixedText(entry + kPMPartName, kPMNameSize);
      p.type = FixedText(entry + kPMParType, kPMNameSize);
      // A size of 0 turns the clipping off, and entries are then taken as the map states them.
      if (diskSize != 0) {
        if (p.start >= diskSize) continue;
        // Compared by subtraction so that start plus length is never formed. On a disk of 1000
        // blocks, an entry at 600 of length 500 is cut to 400.
        if (p.length > diskSize - p.start) {
          p.length = diskSize - p.start;
          p.pastDiskEnd = true;
        }
      }
      info.partitions.push_back(p);
    }
    return info;
  }
  if (IsWholeDiskVolume(read, diskSize)) {
    info.wholeVolume = true;
    MapPartition p;
    p.index = kWholeDiskVolumeIndex;
    p.length = diskSize;
    p.name = ReadVolumeName(read, diskSize);
    p.type = "Apple_HFS";
    info.partitions.push_back(p);
  }
  return info;
}

bool IsWholeDiskVolume(const ByteReader& read, uint64_t diskSize) {
  uint8_t block0[kMapEntrySize];
  if (read(0, block0, sizeof block0) != int64_t(sizeof block0) || IsDriverDescriptor(block0)) return false;
  uint8_t entry[kMapEntrySize];
  if (MapAt(read, 512, entry) || MapAt(read, 2048, entry)) return false;
  // The whole header, as every reader of the volume reads it.
  uint8_t header[kHFSHeaderSize];
  if (read(kHFSHeaderOffset, header, sizeof header) == int64_t(sizeof header)) {
    const uint16_t s = HFSHeaderSignature(header);
    if (s == kHFSSigWord || s == kHFSPlusSigWord || s == kHFSXSigWord) return true;
  }
  // A volume whose primary header is damaged is still an HFS volume.
  return HasAlternateHFSHeader(read, 0, diskSize);
}

// Looks at the primary header alone. MountVolume relies on that: an empty answer here with a
// matching alternate header means a damaged volume, not a missing one.
std::string VolumeContentHint(const ByteReader& read, uint64_t volumeStart) {
  uint8_t sig[2];
  if (read(volumeStart + kHFSHeaderOffset, sig, 2) != 2) return std::string();
  uint16_t s = HFSHeaderSignature(sig);
  if (s == kHFSSigWord || s == kHFSPlusSigWord || s == kHFSXSigWord) return "Apple_HFS";
  return std::string();
}

bool HasAlternateHFSHeader(const ByteReader& read, uint64_t volumeStart, uint64_t volumeLength) {
  if (volumeLength < kHFSHeaderOffset + kHFSHeaderSize + kHFSAlternateHeaderFromEnd) return false;
  uint8_t header[kHFSHeaderSize];
  if (read(volumeStart + AlternateHeaderOffset(volumeLength), header, sizeof header) != int64_t(sizeof header))
    return false;
  // The allocation blocks the header counts must end where this volume
  // does (within a block): an alternate header of a volume that ends here
  // but starts elsewhere (the last partition of another scheme) is not it.
  uint64_t blockSize = 0, blocksEnd = 0;
  const uint16_t s = HFSHeaderSignature(header);
  if (s == kHFSPlusSigWord || s == kHFSXSigWord) {
    blockSize = GetBE32(header + kVHBlockSize);
    blocksEnd = blockSize * GetBE32(header + kVHTotalBlocks);
  } else if (s == kHFSSigWord) {
    blockSize = GetBE32(header + kMDBAlBlkSiz);
    // An HFS volume's blocks start after its bitmap and stop short of the alternate header, so
    // both stretches are added; the HFS Plus count already spans the volume.
    blocksEnd = uint64_t(GetBE16(header + kMDBAlBlSt)) * kHFSSectorSize + blockSize * GetBE16(header + kMDBNmAlBlks) +
                kHFSAlternateHeaderFromEnd;
  } else {
    return false;
  }
  if (blockSize < kHFSSectorSize || blockSize % kHFSSectorSize != 0 || blocksEnd == 0) return false;
  // The first test keeps the unsigned subtraction from wrapping. With 100 blocks of 4096 bytes the
  // blocks end at 409600: a volume of 412672 bytes leaves 3072 over and matches, one of 819200
  // does not.
  return blocksEnd <= volumeLength && volumeLength - blocksEnd < blockSize + kHFSAlternateHeaderFromEnd;
}
