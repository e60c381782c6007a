// A small reader of Apple partition maps, enough for the disk namespace to
// name partitions (diskNsM, M = the entry's index in the map) and window
// them. The map is looked for in 512-byte blocks (block 1), then in
// 2048-byte blocks (the CD layout). A disk without a map that is one HFS or
// HFS Plus volume from its first byte presents that volume as partition 1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MapPartition {
  int index = 0;           // 1 for the map's first entry
  uint64_t start = 0;      // bytes from the disk's start
  uint64_t length = 0;     // bytes
  std::string name;
  std::string type;        // "Apple_HFS", "Apple_partition_map", ...
  bool pastDiskEnd = false;  // the entry claims more than the disk holds: length cut at its end
};

struct PartitionMapInfo {
  bool present = false;    // a map was found
  uint32_t mapBlockSize = 0;
  std::vector<MapPartition> partitions;
  // No map, and the disk is one volume (IsWholeDiskVolume): `partitions`
  // holds the one partition it presents.
  bool wholeVolume = false;
};

// Reads `count` bytes at `offset`; answers the bytes read (short at the end).
using ByteReader = std::function<int64_t(uint64_t offset, void* buf, size_t count)>;

// The map of a disk of `diskSize` bytes; entries running past the disk's
// end are cut at it, entries starting past it are dropped.
PartitionMapInfo ReadApplePartitionMap(const ByteReader& read, uint64_t diskSize);

// The map index of the partition a whole-disk volume presents.
constexpr int kWholeDiskVolumeIndex = 1;

// Whether a disk of `diskSize` bytes is one HFS or HFS Plus volume from its
// first byte (a partition copied off its disk, or a volume formatted onto a
// bare disk or file): no driver descriptor in block 0, no map entry in
// block 1 of 512 or of 2048 bytes, and the volume's header at byte 1024
// ('BD', a wrapper among them, 'H+' or 'HX', all 512 bytes of it on the
// disk), or, that header damaged, an alternate one that counts the disk's
// blocks. Such a disk presents one
// partition, entry 1 of type "Apple_HFS" over the whole disk, named after
// the volume; nothing is ever written to make it so.
bool IsWholeDiskVolume(const ByteReader& read, uint64_t diskSize);

// "Apple_HFS" when bytes 1024.. of a volume start with 'BD', 'H+' or 'HX'.
std::string VolumeContentHint(const ByteReader& read, uint64_t volumeStart);

// Whether the second-last sector of a volume of `volumeLength` bytes holds
// an alternate HFS or HFS Plus header whose allocation blocks end there: the
// volume is an HFS one even when its primary header is damaged.
bool HasAlternateHFSHeader(const ByteReader& read, uint64_t volumeStart, uint64_t volumeLength);
