// HFS Plus: the volume header, extent overflow records of eight runs, UTC
// dates (the header's creation date excepted). The catalog's records are
// HFSPlusCatalogLayout's (CatalogFormat.h).
#pragma once

#include "formats/HFSFormat.h"
#include "volumes/hfsmount/CatalogFormat.h"

// Keeps the volume header decoded in memory and answers the engine's questions from it. The
// setters below change only that copy; the medium sees a change when WriteHeader is called, so a
// caller that sets a count, an ID or a special fork must still get the header written.
class HFSPlusVolumeFormat : public CatalogFormat<HFSPlusCatalogLayout> {
 public:
  bool IsPlus() const override { return true; }

  OSErr ReadHeader(ZIO* volume) override;
  OSErr WriteHeader(ZIO* volume, bool alternate) override;
  UInt32 BlockSize() const override { return fHeader.blockSize; }
  UInt32 TotalBlocks() const override { return fHeader.totalBlocks; }
  UInt32 FreeBlocks() const override { return fHeader.freeBlocks; }
  void SetFreeBlocks(UInt32 count) override { fHeader.freeBlocks = count; }
  UInt32 NextAllocation() const override { return fHeader.nextAllocation; }
  void SetNextAllocation(UInt32 block) override { fHeader.nextAllocation = block; }
  UInt32 NextCatalogID() const override { return fHeader.nextCatalogID; }
  void SetNextCatalogID(UInt32 id) override { fHeader.nextCatalogID = id; }
  UInt32 Attributes() const override { return fHeader.attributes; }
  void SetAttributes(UInt32 attributes) override { fHeader.attributes = attributes; }
  void NoteChange() override;
  // Block numbers count from the volume's own first byte, so block b lies at b x BlockSize() with
  // nothing added, unlike HFS, whose blocks begin after the bitmap.
  UInt64 FirstBlockOffset() const override { return 0; }
  bool GetSpecialFork(UInt32 fileID, HFSForkInfo* fork) const override;
  void SetSpecialFork(UInt32 fileID, const HFSForkInfo& fork) override;
  // No fixed place: the bitmap is the allocation file here, and the engine reads and writes it
  // through that file whenever IsPlus() is true, without asking for this offset.
  UInt64 BitmapOffset() const override { return 0; }
  void CountItem(bool folder, UInt32 parentID, int delta) override;
  // The last two counts, of the items directly in the root folder, are dropped: this header keeps
  // totals for the whole volume only.
  void SetItemCounts(UInt32 files, UInt32 folders, UInt32, UInt32) override {
    fHeader.fileCount = files;
    fHeader.folderCount = folders;
  }
  void FillVolumeInfo(FSVolumeInfo* info) const override;
  // Each kind of fork has its own clump size here, where HFS answers one size for both.
  UInt32 ClumpSize(bool resourceFork) const override {
    return resourceFork ? fHeader.rsrcClumpSize : fHeader.dataClumpSize;
  }

  OSErr CollectOverflow(ZBTree* extentsTree, UInt32 fileID, UInt8 forkType,
                        std::vector<HFSExtent>* extents) const override;
  OSErr ReplaceOverflow(ZBTree* extentsTree, UInt32 fileID, UInt8 forkType,
                        const std::vector<HFSExtent>& all) const override;

  UInt32 Now() const override { return UTCNow1904(); }
  UTCDateTime ToUTC(UInt32 date) const override;
  UInt32 FromUTC(const UTCDateTime& date) const override;

  const HFSPlusVolumeHeader& Header() const { return fHeader; }

 private:
  HFSPlusVolumeHeader fHeader;
};
