// The catalog rebuild of HFS volumes: 512-byte nodes, the 70-byte folder,
// 102-byte file and 46-byte thread records, 20-byte extents overflow
// records, and the two master directory blocks and the volume bitmap
// written on the disk or into the preview store.
//
// The scan keeps names as 16-bit units; on HFS each unit holds one byte of
// the Mac Roman name, so names are narrowed and widened byte by byte, and
// every name is cut to the 31 bytes a catalog name holds.
#pragma once

#include <vector>

#include "formats/HFSFormat.h"
#include "recovery/engine/JmCatalogRebuild.h"

class JMHFSVolume;

class JmHfsCatalogRebuild : public JmCatalogRebuild {
 public:
  JmHfsCatalogRebuild(ZMacFsVolume* volume, const JmScanResults& scan);
  ~JmHfsCatalogRebuild() override;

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
  OSErr ReserveKeptBlocks() override;
  OSErr CarryBadBlockExtents() override;
  OSErr CommitVolume() override;
  OSErr WriteVolume(bool preview) override;
  OSErr RenameRootForPreview() override;

  // --- Names -------------------------------------------------------------------
  // The low byte of each unit, cut to `maximum` bytes.
  static void UnitsToBytes(const HFSUniStr255& units, UInt8 maximum, StringPtr bytes);
  // Each byte widened to a unit.
  static void BytesToUnits(ConstStr255Param bytes, HFSUniStr255* units);

  // --- Sizes --------------------------------------------------------------------
  // Estimated bytes of both trees from the scan's leaf record counts and
  // the name list's bytes.
  static UInt64 EstimateBytes(UInt32 catalogRecords, UInt32 extentsRecords, UInt64 nameBytes);
  // Four times the volume's sectors as a multiple of the block size: one
  // block less on a 1600-sector volume, one more on any other; at most
  // 1 MB (at least one block).
  static UInt32 DefaultClumpSize(UInt32 blockSize, UInt32 blockCount);
  // A valid value is a non-zero multiple of the block size.
  static UInt32 ChooseClumpSize(UInt32 primary, UInt32 alternate, UInt32 defaultClump, UInt32 blockSize);
  // The rule shared by the volume clump size (at 24): the values agreed on,
  // or the default D = 4 x block size.
  static void ReconcileClumpSizes(UInt32* primary, UInt32* alternate, UInt32 blockSize);

  // --- Records (exposed for the tests) -----------------------------------------
  // Key and record of a folder or file; answers the record's length.
  static UInt32 BuildFolderRecord(const ScanCatalogEntry& entry, ConstStr31Param name, UInt8* record);
  // The forks' sizes and extents are filled by FillFileExtents.
  static UInt32 BuildFileRecord(const ScanCatalogEntry& entry, ConstStr31Param name, UInt32 fileID, UInt8* record);
  static UInt32 BuildThreadRecord(UInt8 type, UInt32 itemID, UInt32 parentID, ConstStr31Param name, UInt8* record);

  // The two master directory blocks made to agree: signature, geometry, free
  // blocks from the bitmap, dates, the volume clump size; the bitmap's and
  // block 0's sectors as checked against the volume.
  void ReconcileMasterDirectoryBlocks(HFSMasterDirectoryBlock* primary, HFSMasterDirectoryBlock* alternate);

  // Extents overflow records inserted since the sizes were worked out.
  UInt32 GetOverflowRecordCount() const { return UInt32(fOverflowKeys.size()); }

 protected:
  // Cuts and narrows a scan name for a catalog key. An empty name (a
  // damaged record) becomes the item's ID in decimal: the format has no
  // nameless folders or files.
  static void CatalogName(const HFSUniStr255& name, UInt32 itemID, Str31 out);
  // The fork sizes and extent records of a file record, overflow records
  // for the rest, from the scan's extents of the entry.
  OSErr FillFileExtents(const ScanCatalogEntry& entry, UInt32 fileID, HFSCatalogFile* file);
  OSErr InsertThread(UInt8 type, UInt32 itemID, UInt32 parentID, ConstStr31Param name);
  OSErr InsertOverflowRecord(UInt8 fork, UInt32 fileID, UInt16 startBlock, const HFSExtentDescriptor* extents);

  // --- WriteVolume's steps ------------------------------------------------------
  // The geometry the rebuild works with, checked against the device; the
  // bitmap's first sector from P, else A, else 3.
  OSErr CheckGeometry(const HFSMasterDirectoryBlock& primary, const HFSMasterDirectoryBlock& alternate);
  // Blocks that hold the last two sectors of the device (the alternate
  // master directory block) when the allocation area reaches them.
  void ReserveFixedBlocks();
  // An image of the tree fits `size` bytes with the map nodes that size
  // needs; 23001 beyond 65,535 nodes.
  OSErr ImageFits(ZBTree* tree, UInt64 size, bool* fits);
  // The smallest multiple of the clump from `bytes` up that holds the
  // tree's image.
  OSErr SizeTreeFile(ZBTree* tree, UInt64 bytes, UInt32 clump, UInt64* size);
  // Free runs for `blocks` blocks: three into the record, the rest into
  // overflow records of the file. Nothing is mapped yet.
  OSErr AllocateForkExtents(UInt32 blocks, UInt32 fileID, HFSExtentDescriptor extents[kHFSExtentRecordCount],
                            std::vector<HFSExtentDescriptor>* runs);
  // Both special files placed; the extents file grows by its clump until
  // its image holds the overflow records the placing added.
  OSErr PlaceSpecialFiles(HFSMasterDirectoryBlock* primary, UInt32 extentsClump);
  // Takes back what PlaceSpecialFiles did.
  void UndoPlacement(const std::vector<UInt8>& bitmap);
  OSErr MapRuns(JMVirtualRebuild* store, UInt32 fileID, const std::vector<HFSExtentDescriptor>& runs);
  OSErr WriteBitmap(JMHFSVolume* volume, bool preview);
  // Sets in the old map what the old volume uses: the runs the scan met,
  // the special files either block names and the bitmap on the disk.
  void MarkOldVolume(const HFSMasterDirectoryBlock& primary, const HFSMasterDirectoryBlock& alternate);
  // The volume bitmap's sectors at the checked bitmap start, read straight
  // from the volume's store.
  OSErr ReadBitmapSectors(std::vector<UInt8>* bytes);
  // A disk rebuild's writes, settled by WriteVolume for CommitVolume.
  UInt8 fPendingPrimary[kHFSSectorSize] = {};
  UInt8 fPendingAlternate[kHFSSectorSize] = {};

  UInt16 fBitmapStart;  // the bitmap's first sector, checked
  std::vector<HFSExtentDescriptor> fExtentsRuns;
  std::vector<HFSExtentDescriptor> fCatalogRuns;
  // Keys (8 bytes) of the overflow records the placing inserted.
  std::vector<std::vector<UInt8>> fOverflowKeys;
  bool fTrackOverflow;
};
