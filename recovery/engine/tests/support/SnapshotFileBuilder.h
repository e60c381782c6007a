// Disks in memory for the snapshot search and restore tests: an Apple
// partition map with a driver partition and one volume made by our
// formatter, and the snapshot volume file of that volume laid out the way
// the snapshot tool saves one (block 0, the map, the drivers, then the
// volume's structures, trees reduced to node 0 and their used nodes).
#pragma once

#include <string>
#include <vector>

#include "snapshot/KwExtent.h"
#include "snapshot/KwVolumeHeader.h"
#include "volumes/hfs/HFSFormatter.h"

namespace enginetest {

struct TestDisk {
  std::vector<UInt8> bytes;
  UInt64 volumeOffset = 0;  // the volume's partition, in bytes
  UInt64 volumeBytes = 0;
  int driverIndex = 0;      // map entries
  int volumeIndex = 0;
  UInt64 driverOffset = 0;
  UInt64 driverBytes = 0;
  HFSFormatResult formatted;
};

constexpr UInt32 kDriverStart = 64;
constexpr UInt32 kDriverBlocks = 64;
constexpr UInt32 kVolumeStart = 128;

// `volumeBytes` of the given kind after a 64-block driver partition of
// known bytes; 512-byte blocks and map spacing.
TestDisk MakeTestDisk(HFSVolumeKind kind, UInt64 volumeBytes, const std::string& name = "Restored");

struct SnapshotOptions {
  bool lowLevel = true;
  // The snapshot file's own extents, in the volume's allocation blocks (the
  // embedded volume's for a wrapped one). Empty: ten blocks at two thirds.
  std::vector<KwExtent> fileExtents;
  UInt32 saveStart = 0x7A000000;
  UInt32 saveFinish = 0x7A000100;
};

// The snapshot file's bytes (header and runs).
std::vector<UInt8> MakeSnapshotFile(const TestDisk& disk, const SnapshotOptions& options = {});

// Where each special file's bytes lie on the disk: the catalog and extents
// trees of the volume (the embedded one for a wrapper), in disk bytes.
struct TreePlace {
  UInt64 offset = 0;  // first extent
  UInt64 bytes = 0;   // of the first extent
};
TreePlace CatalogPlace(const TestDisk& disk);
TreePlace ExtentsPlace(const TestDisk& disk);

// The sector of the disk where the saved volume begins (a).
UInt64 SavedVolumeSector(const TestDisk& disk);

}  // namespace enginetest
