// The catalog rebuild of HFS Plus volumes: HFS Plus catalog and extents
// records made from the scan's entries, and the volume written around the
// new trees (allocation, extents and catalog files placed, both volume
// headers reconciled, the allocation bitmap), on the disk or into the
// preview store.
#pragma once

#include <vector>

#include "formats/HFSFormat.h"
#include "platform/files/FilesTypes.h"
#include "recovery/engine/JmCatalogRebuild.h"
#include "recovery/engine/ScanRecords.h"

class JMHFSPlusVolume;

class JmHfsPlusCatalogRebuild : public JmCatalogRebuild {
 public:
  enum : UInt32 {
    kDefaultCatalogNodeSize = 8192,
    kDefaultExtentsNodeSize = 4096,
    kFoundItemNameLimit = 63,  // units of a found-item name
    kOverflowRecordSize = kHFSPlusExtentKeySize + kHFSPlusExtentRecordSize,  // 76
  };
  static constexpr UInt32 kDefaultMountedVersion = '8.10';

  // The volume is not retained; see JmCatalogRebuild.
  JmHfsPlusCatalogRebuild(ZMacFsVolume* volume, const JmScanResults& scan);
  ~JmHfsPlusCatalogRebuild() override;

  UInt64 EstimateTreeBytes() override;
  OSErr GetTreeParameters(JmTreeParameters* parameters) override;
  OSErr GetRootName(HFSUniStr255* name, TextEncoding* encoding) override;
  OSErr AddFolder(const ScanCatalogEntry& entry, const HFSUniStr255& name) override;
  OSErr AddFile(const ScanCatalogEntry& entry, const HFSUniStr255& name, UInt32 newID) override;
  OSErr ReplaceDuplicateFolder(const ScanCatalogEntry& entry, const HFSUniStr255& name) override;
  bool FolderIsEmpty(UInt32 folderID) override;
  OSErr MakeFoundItemsFolder() override;
  OSErr MakeFoundItemName(HFSUniStr255* name, TextEncoding* encoding) override;
  OSErr FixFolderValences() override;
  OSErr WriteVolume(bool preview) override;
  OSErr RenameRootForPreview() override;

  // The file's two forks into the file record's fork data, extents
  // beyond eight into overflow records of the new extents tree keyed by
  // fileID. A fork takes its extents from file block 0 on while they follow
  // each other; a gap or an overlap ends it there, and its size is cut to
  // the blocks placed, so the record never claims blocks it does not name.
  // With `overflow`, the overflow records go there instead of into the tree.
  OSErr FillFileExtents(HFSPlusCatalogFile* file, const ScanCatalogEntry& entry, UInt32 fileID,
                        std::vector<std::vector<UInt8>>* overflow = nullptr);
  // A thread (record type 3 folder, 4 file) keyed by the item's ID.
  OSErr InsertThread(UInt8 recordType, UInt32 itemID, UInt32 parentID, const HFSUniStr255& name);

  // --- Volume ----------------------------------------------------------------
  // The default clump of a tree file with nodes of nodeSize bytes: at least
  // one node, and a multiple of both the block size and the node size.
  static UInt32 DefaultClumpSize(UInt32 nodeSize, UInt32 blockSize, UInt32 totalBlocks);
  // Valid: not 0 and a multiple of the block size and of the node size.
  static UInt32 ChooseClumpSize(UInt32 primary, UInt32 alternate, UInt32 defaultSize, UInt32 nodeSize,
                                UInt32 blockSize);
  static bool IsKnownMountedVersion(UInt32 value);
  // Sets the volume's first and last reserved blocks in the bitmap and, when
  // its fork data are plausible, the startup file's extents between them.
  static void ReserveFixedBlocks(UInt8* bitmap, UInt32 totalBlocks, UInt32 blockSize, const HFSPlusForkData& startup);
  // Sets the extents of a special file that stays as it is: those lying
  // between the reserved first and last blocks. Nothing outside the bitmap
  // is ever set.
  static void ReserveKeptExtents(UInt8* bitmap, UInt32 totalBlocks, UInt32 blockSize,
                                 const HFSPlusExtentDescriptor* extents, UInt32 count);
  // Both headers after the rebuild: geometry, free blocks from the bitmap,
  // last-mounted version, dates and clump sizes.
  static void ReconcileVolumeHeaders(HFSPlusVolumeHeader* primary, HFSPlusVolumeHeader* alternate,
                                     UInt32 blockSize, UInt32 totalBlocks, const UInt8* bitmap, UInt32 now);
  // Places the fork's total blocks with FindFreeRun: eight runs in the fork
  // data, the rest in overflow records (data fork of fileID). In preview
  // mode the runs of the extents and catalog files are mapped in the store.
  OSErr AllocateForkExtents(HFSPlusForkData* fork, UInt32 fileID, bool preview);

  OSErr ReserveKeptBlocks() override;
  OSErr CarryBadBlockExtents() override;
  OSErr CommitVolume() override;

  UInt32 GetCatalogNodeSize() const { return fFormatWord1; }
  UInt32 GetExtentsNodeSize() const { return fFormatWord2; }

 private:
  // key + 88-byte folder record; answers the record's length.
  static UInt32 BuildFolderRecord(const ScanCatalogEntry& entry, const HFSUniStr255& name, UInt8* record);
  // The found-items folder under the root, made with the given name.
  OSErr InsertFoundItemsFolder(const HFSUniStr255& name, TextEncoding encoding);
  OSErr InsertOverflowRecord(UInt8 forkType, UInt32 fileID, UInt32 startBlock,
                             const HFSPlusExtentDescriptor extents[kHFSPlusExtentRecordCount]);
  // Blocks of the special files' overflow records the scan found (file ID
  // 7 or 8, data fork) set in the bitmap.
  void ReserveScannedOverflow(UInt32 fileID);
  // The fixed blocks, the startup and attributes files either header names
  // with their scanned overflow extents, and the bad-block file's blocks.
  void ReserveHeaderBlocks(const HFSPlusVolumeHeader& primary, const HFSPlusVolumeHeader& alternate);
  void ReserveBadBlocks();
  // Sets in the old map what the old volume uses: the runs the scan met,
  // the special files either header names and the primary's allocation map.
  void MarkOldVolume(const HFSPlusVolumeHeader& primary, const HFSPlusVolumeHeader& alternate);
  // The sizes of the three special files, settled before anything is
  // written; 23001 when a tree image would pass the writer's limit.
  OSErr SizeSpecialFiles(HFSPlusVolumeHeader* primary, const HFSPlusVolumeHeader& alternate);

  // Runs FindFreeRun until the blocks are placed: how many runs that takes
  // (0xFFFFFFFF when the volume is full). The bitmap is changed.
  UInt32 CountRuns(UInt32 blocks);
  // Both headers as the disk holds them (faux mode off for the reads, then
  // set to the preview flag); one stands in for the other that cannot be read.
  OSErr ReadHeaders(UInt8* primary, UInt8* alternate, bool preview);
  JMHFSPlusVolume* FauxVolume() const;

  bool fOverflowAdded;  // the new extents tree must be packed again
  std::vector<HFSPlusExtentDescriptor> fAllocationRuns;  // every run of the allocation file
  std::vector<JmForkRun> fExtentsRuns, fCatalogRuns;     // of the new extents and catalog files
  // A disk rebuild's writes, settled by WriteVolume for CommitVolume.
  UInt8 fPendingPrimary[kHFSHeaderSize] = {};
  UInt8 fPendingAlternate[kHFSHeaderSize] = {};
  std::vector<UInt8> fPendingBitmap;
};
