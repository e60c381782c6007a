// One snapshot of one volume: opens or creates the three snapshot files at
// the volume's root, lets the index pick the current volume file, saves
// the volume's structures into it and records where it lies in the index.
// Every step is logged with the volume's name.
#pragma once

#include <memory>

#include "snapshot/KwIndexFile.h"
#include "snapshot/KwVolumeSaverFile.h"

class ZBasicDeviceList;
class ZHFSPlusVolume;
class ZHFSVolume;
class ZMacFsVolume;

// The snapshot files at a volume's root, as length-prefixed names.
extern const unsigned char kKwIndexFileName[];
extern const unsigned char kKwVolumeFileName[];
extern const unsigned char kKwVolumeFile2Name[];

class VolumeSnapshot {
 public:
  // The index turns snapshots off for the volume.
  static constexpr OSErr kSnapshotsDisabledErr = -9;
  // SaveLowLevelInfo's results when the disk has no low-level part to save;
  // all -1, as the save goes on without that part whichever it was.
  static constexpr OSErr kNoDeviceErr = -1;              // no device holds the volume
  static constexpr OSErr kNoDriverDescriptorErr = -1;    // block 0 is no driver descriptor
  static constexpr OSErr kNoPartitionMapErr = -1;        // no map entry where the map begins
  static constexpr OSErr kPartitionMapTooLargeErr = -1;  // the map's count runs past the device
  static constexpr OSErr kNoMapBufferErr = -1;           // no memory for the map
  // Driver partitions are copied through a buffer of this size.
  static constexpr UInt32 kDriverBufferSize = 262144;
  // Real driver partitions hold tens to hundreds of KB. One longer than
  // this is a damaged map entry, not a driver, and the driver data of a
  // disk is never let grow past the second bound: neither may fill the
  // protected volume. A partition past either is skipped and logged.
  static constexpr UInt64 kMaxDriverPartitionBytes = 4ull << 20;
  static constexpr UInt64 kMaxDriverDataBytes = 16ull << 20;
  static constexpr const char* kDriverSkippedText = "Driver partition too large on";
  // Whether a driver partition of that many blocks is copied after
  // `copiedBytes` of driver data.
  static bool ShouldCopyDriverPartition(UInt64 blocks, UInt32 blockSize, UInt64 copiedBytes);
  static constexpr UInt32 kVolumeNameSize = 28;

  // The volume is retained; the device list is the caller's.
  VolumeSnapshot(ZMacFsVolume* volume, ZBasicDeviceList* devices);
  ~VolumeSnapshot();
  VolumeSnapshot(const VolumeSnapshot&) = delete;
  VolumeSnapshot& operator=(const VolumeSnapshot&) = delete;

  // 0, 18501 (saved, but the volume file is too fragmented to be listed in
  // its header), -9 (disabled) or an error.
  OSErr Run();
  OSErr OpenFiles();
  OSErr OpenCurrentVolumeFile();

  // The volume's catalog leaf chain checked before anything is saved: a
  // snapshot of a broken catalog must not replace a sound one. A failure
  // is logged with what failed and returned (a B-tree error).
  OSErr CheckCatalog();
  // The save sequence into the current volume file.
  OSErr SaveVolume();
  // Block 0, the partition map and the driver partitions: best effort.
  OSErr SaveLowLevelInfo();
  OSErr SaveHFS(ZHFSVolume* volume);
  OSErr SaveHFSPlus(ZHFSPlusVolume* volume);
  // The HFS wrapper around an embedded HFS Plus volume; 0 when there is none.
  OSErr SaveWrapper(ZHFSPlusVolume* volume);

  void Log(const char* text);
  void LogMessage(int index);
  void LogError(OSErr error);

  const char* GetVolumeName() const { return fVolumeName; }
  KwIndexFile* GetIndexFile() const { return fIndexFile.get(); }
  KwVolumeSaverFile* GetVolumeFile() const { return fVolumeFile.get(); }

 private:
  // Boot sector, both master directory blocks, bitmap and trees of an HFS
  // volume (or wrapper).
  OSErr SaveHFSStructures(ZHFSVolume* volume);
  OSErr MakeSpec(const unsigned char* name, FSSpec* spec);

  std::unique_ptr<KwIndexFile> fIndexFile;
  std::unique_ptr<KwVolumeSaverFile> fVolumeFile;
  ZMacFsVolume* fVolume;
  ZBasicDeviceList* fDeviceList;
  char fVolumeName[kVolumeNameSize];
};
