// Writes an Apple partition map in 512-byte blocks: the driver descriptor
// record in block 0 (no drivers), the map's own entry first, then the
// partitions in the order given, and the rest of the disk as free space.
// Field layout as published; big-endian throughout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

class ZIO;

class ApplePartitionMapWriter {
 public:
  static constexpr UInt32 kBlockSize = 512;
  // The map's own partition: blocks 1 to 63.
  static constexpr UInt32 kMapBlocks = 63;

  explicit ApplePartitionMapWriter(UInt64 diskBlocks) : fDiskBlocks(diskBlocks) {}

  // Start and count in 512-byte blocks; answers the partition's map index
  // (the map's own entry is 1). Partitions must not overlap the map.
  int AddPartition(const std::string& name, const std::string& type, UInt32 start, UInt32 count);
  // The first block after the map and every partition added so far.
  UInt32 NextFreeBlock() const;

  // Writes block 0 and the map's blocks. paramErr for partitions that
  // overlap each other, the map or the disk's end, or for more entries than
  // the map holds.
  OSErr Write(ZIO* disk) const;

 private:
  struct Entry {
    std::string name, type;
    UInt32 start, count;
    UInt32 status;
  };
  UInt64 fDiskBlocks;
  std::vector<Entry> fEntries;
};
