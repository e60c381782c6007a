#include "platform/disks/ApplePartitionMap.h"

#include <cstring>

#include "platform/toolbox/BigEndian.h"

namespace {

constexpr uint16_t kMapSignature = 0x504D;  // 'PM'
constexpr uint32_t kMaxEntries = 256;

std::string FixedText(const uint8_t* p, size_t size) {
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

bool ReadEntry(const ByteReader& read, uint64_t offset, uint8_t entry[512]) {
  return read(offset, entry, 512) == 512 && GetBE16(entry) == kMapSignature;
}

}  // namespace

PartitionMapInfo ReadApplePartitionMap(const ByteReader& read, uint64_t diskSize) {
  PartitionMapInfo info;
  uint8_t entry[512];
  for (uint32_t unit : {512u, 2048u}) {
    if (!ReadEntry(read, unit, entry)) continue;
    uint32_t count = GetBE32(entry + 4);
    if (count == 0 || count > kMaxEntries) continue;
    info.present = true;
    info.mapBlockSize = unit;
    for (uint32_t i = 1; i <= count; ++i) {
      if (i > 1 && !ReadEntry(read, uint64_t(i) * unit, entry)) break;
      MapPartition p;
      p.index = int(i);
      p.start = uint64_t(GetBE32(entry + 8)) * unit;
      p.length = uint64_t(GetBE32(entry + 12)) * unit;
      p.name = FixedText(entry + 16, 32);
      p.type = FixedText(entry + 48, 32);
      if (diskSize != 0) {
        if (p.start >= diskSize) continue;
        if (p.length > diskSize - p.start) {
          p.length = diskSize - p.start;
          p.pastDiskEnd = true;
        }
      }
      info.partitions.push_back(p);
    }
    return info;
  }
  info.wholeHint = VolumeContentHint(read, 0);
  return info;
}

std::string VolumeContentHint(const ByteReader& read, uint64_t volumeStart) {
  uint8_t sig[2];
  if (read(volumeStart + 1024, sig, 2) != 2) return std::string();
  uint16_t s = GetBE16(sig);
  if (s == 0x4244 || s == 0x482B || s == 0x4858) return "Apple_HFS";
  return std::string();
}
