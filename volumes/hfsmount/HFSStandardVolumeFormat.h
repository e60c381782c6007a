// HFS (standard): the master directory block, extent overflow records of
// three runs with 16-bit block numbers, local dates. The catalog's records
// are HFSCatalogLayout's (CatalogFormat.h).
#pragma once

#include "formats/HFSFormat.h"
#include "volumes/hfsmount/CatalogFormat.h"

// Keeps the master directory block in memory and serves the engine from it; the setters reach the
// medium only through WriteHeader. Many fields are 16 bits wide behind a 32-bit interface, so
// setters narrow their values, and a volume of this format has at most 65535 allocation blocks.
class HFSStandardVolumeFormat : public CatalogFormat<HFSCatalogLayout> {
 public:
  bool IsPlus() const override { return false; }

  OSErr ReadHeader(ZIO* volume) override;
  OSErr WriteHeader(ZIO* volume, bool alternate) override;
  UInt32 BlockSize() const override { return fMDB.drAlBlkSiz; }
  UInt32 TotalBlocks() const override { return fMDB.drNmAlBlks; }
  UInt32 FreeBlocks() const override { return fMDB.drFreeBks; }
  // The engine works with 32-bit counts; a free count never exceeding the volume's 16-bit block
  // total survives the narrowing.
  void SetFreeBlocks(UInt32 count) override { fMDB.drFreeBks = UInt16(count); }
  UInt32 NextAllocation() const override { return fMDB.drAllocPtr; }
  void SetNextAllocation(UInt32 block) override { fMDB.drAllocPtr = UInt16(block); }
  UInt32 NextCatalogID() const override { return fMDB.drNxtCNID; }
  void SetNextCatalogID(UInt32 id) override { fMDB.drNxtCNID = id; }
  UInt32 Attributes() const override { return fMDB.drAtrb; }
  void SetAttributes(UInt32 attributes) override { fMDB.drAtrb = UInt16(attributes); }
  void NoteChange() override;
  // The stored start is in 512-byte sectors, not in allocation blocks: a start of 16 means byte
  // 8192 even when blocks are 4096 bytes.
  UInt64 FirstBlockOffset() const override { return UInt64(fMDB.drAlBlSt) * 512; }
  bool GetSpecialFork(UInt32 fileID, HFSForkInfo* fork) const override;
  void SetSpecialFork(UInt32 fileID, const HFSForkInfo& fork) override;
  // In 512-byte sectors too. The bitmap lies outside the allocation blocks, so the engine reaches
  // it through the volume and not through a special file.
  UInt64 BitmapOffset() const override { return UInt64(fMDB.drVBMSt) * 512; }
  void CountItem(bool folder, UInt32 parentID, int delta) override;
  void SetItemCounts(UInt32 files, UInt32 folders, UInt32 rootFiles, UInt32 rootFolders) override {
    fMDB.drFilCnt = files;
    fMDB.drDirCnt = folders;
    // Root counts have 16 bits and are capped at 65535, while the totals above have 32.
    fMDB.drNmFls = UInt16(rootFiles > 0xFFFF ? 0xFFFF : rootFiles);
    fMDB.drNmRtDirs = UInt16(rootFolders > 0xFFFF ? 0xFFFF : rootFolders);
  }
  void FillVolumeInfo(FSVolumeInfo* info) const override;
  UInt32 ClumpSize(bool) const override { return fMDB.drClpSiz; }
  void SetVolumeName(ConstStr31Param name) override;

  OSErr CollectOverflow(ZBTree* extentsTree, UInt32 fileID, UInt8 forkType,
                        std::vector<HFSExtent>* extents) const override;
  OSErr ReplaceOverflow(ZBTree* extentsTree, UInt32 fileID, UInt8 forkType,
                        const std::vector<HFSExtent>& all) const override;

  UInt32 Now() const override { return LocalNow1904(); }
  UTCDateTime ToUTC(UInt32 date) const override;
  UInt32 FromUTC(const UTCDateTime& date) const override;

  const HFSMasterDirectoryBlock& MDB() const { return fMDB; }

 private:
  // Filled by ReadHeader and changed by the setters, NoteChange, CountItem and SetVolumeName;
  // WriteHeader encodes it.
  HFSMasterDirectoryBlock fMDB;
  UInt8 fSector[kHFSHeaderSize] = {};  // the MDB's sector: bytes past the block kept as they were
};
