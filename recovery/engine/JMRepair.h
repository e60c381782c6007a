// Writes the structures saved in a snapshot volume file back onto the disk:
// block 0, the partition map and the driver partitions; then an HFS
// volume's boot sector, master directory blocks, bitmap and trees, or an
// HFS Plus volume's headers, trees, allocation and startup files followed
// by its wrapper. Trees are rebuilt node by node: used nodes from the file,
// zeros for the others.
//
// A snapshot found by raw search on a damaged disk may be damaged itself,
// so Run first goes through every pass without writing: each destination
// must lie inside the volume (or the device, for block 0, the map and the
// drivers), off the snapshot file's own extents, and each saved structure
// must fit where it goes. Only when the whole plan passes does Run unmount
// anything, and then every write is held to the ranges the plan checked.
#pragma once

#include <memory>
#include <vector>

#include "recovery/engine/JmSnapshotSearch.h"
#include "snapshot/KwVolumeHeader.h"
#include "storage/io/ZIO.h"
#include "storage/io/ZMultiRangeIO.h"

class KwVolumeSaverFile;
class RecoveryRepairWindow;
class ZBasicDevice;
class ZIOBTree;
class ZMacFsVolume;
class ZPartitionDriver;
class JMRepairTarget;

class JMRepair {
 public:
  // Refused: a snapshot whose saved structures do not fit the target.
  static constexpr OSErr kRefusedErr = fnfErr;
  // The largest extents tree kept in memory to look overflow extents up.
  static constexpr UInt64 kMaxExtentsTreeBytes = 64ull << 20;
  // The largest saved partition map taken.
  static constexpr UInt64 kMaxMapBytes = 4ull << 20;
  static constexpr UInt32 kDriverChunk = 262144;
  static constexpr UInt32 kStreamBuffer = 131072;

  JMRepair(const VsResult& entry, ZMacFsVolume* volume, ZBasicDevice* disk);
  ~JMRepair();
  JMRepair(const JMRepair&) = delete;
  JMRepair& operator=(const JMRepair&) = delete;

  // Reads only: the reader on the file, the header copy.
  OSErr Open();
  // Checks the whole restore, then unmounts and writes.
  OSErr Run();
  OSErr GetResult() const { return fResult; }
  void Idle();

  // The check alone (Run does it first): 0 when every pass fits.
  OSErr Validate();

  // Passes. Each writes through the current targets (or, while checking,
  // records what it would write).
  OSErr RestoreLowLevelInfo();
  OSErr RestoreHFS(bool relative);
  OSErr RestoreHFSBootSector();
  OSErr RestoreMDBs();
  // The size in bytes of the partition the pass writes into.
  OSErr FindAlternateLocation(UInt64* partitionBytes);
  OSErr RestoreHFSBitmap();
  OSErr RestoreHFSExtentsTree();
  OSErr RestoreHFSCatalogTree();
  OSErr RestoreHFSPlus();
  OSErr RestoreVolumeHeaders();
  OSErr RestoreHFSPlusExtentsTree();
  OSErr RestoreAllocationFile();
  OSErr RestoreHFSPlusTree(UInt32 fileID, KwRun bitmapRun, KwRun nodesRun);
  OSErr RestoreStartupFile();
  OSErr RestoreWrapper();

  // Stores over a special file on the volume target: its extents (from the
  // saved header's extent record) cut to `fileBytes`.
  OSErr MakeSmallForkIO(const UInt8* extentRecord, UInt64 fileBytes, ZIO** outIO);
  OSErr MakeLargeForkIO(const UInt8* forkData, ZIO** outIO);
  // Byte ranges (in the base store) of an extent list relative to the pass.
  std::vector<IORange> ExtentListToRanges(Handle list, bool large, UInt64 firstSector, UInt32 blockSize,
                                          UInt64 fileBytes);
  OSErr MakeExtentListIO(Handle list, bool large, UInt64 firstSector, UInt32 blockSize, UInt64 fileBytes,
                         ZIO** outIO);

  // What the checks found out (for callers and tests).
  UInt64 GetVolumeStart() const { return fVolumeStart; }
  UInt64 GetRegionStart() const { return fRegionStart; }
  UInt64 GetRegionEnd() const { return fRegionEnd; }
  bool InPartitionMode() const { return fPartitionMode; }
  bool SkippedDrivers() const { return fSkippedDrivers; }
  const KwVolumeHeader& GetHeader() const { return fHeader; }
  // What the check allowed, in bytes of the base store (volume passes) and
  // of the device store (block 0, map, drivers).
  std::vector<IORange> GetCheckedVolumeRanges() const;
  std::vector<IORange> GetCheckedDeviceRanges() const;

 private:
  OSErr Prepare();
  OSErr RunPasses(bool lowLevel);
  OSErr ComputeRegion();
  OSErr CheckRunsInsideFile();
  OSErr RestoreTree(ZIO* treeFile, KwRun bitmapRun, KwRun nodesRun);
  OSErr ReadRun(KwRun run, UInt64 offset, void* buffer, UInt32 length);
  // The extents tree of the snapshot, rebuilt in memory, for overflow lookups.
  OSErr OpenSavedExtentsTree(bool small, KwRun bitmapRun, KwRun nodesRun, std::unique_ptr<ZIOBTree>* outTree);
  OSErr WriteVolume(UInt64 sector, const void* buffer, UInt32 length);
  OSErr WriteRunTo(JMRepairTarget* target, UInt64 position, KwRun run, UInt64 length);
  bool SavedMapEntryAt(UInt64 startSector, UInt64* partitionBytes);
  void CollectFileRanges();

  VsResult fEntry;
  ZMacFsVolume* fVolume;
  ZBasicDevice* fDisk;
  ZPartitionDriver* fPartition;
  OSErr fResult;
  std::unique_ptr<KwVolumeSaverFile> fReader;
  KwVolumeHeader fHeader;
  ZIO* fBaseIO;
  ZIO* fDeviceIO;
  ZIO* fPartitionIO;
  std::unique_ptr<RecoveryRepairWindow> fRepairWindow;

  // The saved geometry.
  UInt32 fAllocationBlockSize;
  UInt32 fAllocationStart;  // sectors
  UInt32 fHFSBitmapSector;
  UInt32 fPlusBlockSize;
  bool fPartitionMode;
  UInt64 fEmbeddedOffset;  // bytes

  // Where things are, in bytes of the base store.
  UInt64 fVolumeStart;   // the saved volume's first sector (a)
  UInt64 fRegionStart;   // the partition holding it
  UInt64 fRegionEnd;
  UInt64 fPassStart;     // the current pass's sector 0
  bool fUnpartitioned;
  bool fSkippedDrivers;
  std::vector<IORange> fFileRanges;  // the snapshot file on the base store

  JMRepairTarget* fVolumeTarget;
  JMRepairTarget* fDeviceTarget;
  bool fChecking;
};
