// An HFS volume, also the HFS wrapper around an HFS Plus volume: its master
// directory block read, adopted and written, stores over its extents and
// catalog files, and the volume bitmap read and written as plain sectors.
// Names, dates and counts come from the master directory block when the
// device layer cannot answer.
#pragma once

#include <vector>

#include "formats/HFSFormat.h"
#include "storage/io/ZMultiRangeIO.h"
#include "volumes/hfs/ZMacFsVolume.h"

class ZHFSPlusVolume;

class ZHFSVolume : public ZMacFsVolume {
 public:
  ZHFSVolume();

  // Factories: a new open volume, or null with the error.
  static OSErr CreateOnDiskDriver(ZHFSVolume** outVolume, UInt32 volumeID, io_object_t object);
  static OSErr CreateOnDevice(ZHFSVolume** outVolume, ZBlockedDevice* device);
  static OSErr CreateForVRefNum(ZHFSVolume** outVolume, SInt16 vRefNum);
  static OSErr CreateOnIO(ZHFSVolume** outVolume, ZIO* store);
  // The wrapper of an open HFS Plus volume that lies inside one (same
  // store and device); paramErr for a volume at offset 0.
  static OSErr CreateWrapperOf(ZHFSVolume** outVolume, ZHFSPlusVolume* embedded);

  bool IsHFSPlus() override { return false; }
  // Mounted as HFS (a wrapper whose HFS Plus volume is mounted is not).
  bool IsMounted() override;
  OSErr Mount(bool reservedFlag, bool keepSpecialFiles, MountWaitCallback callback) override;
  OSErr GetName(Str255 name) override;
  OSErr GetUnicodeName(HFSUniStr255* name) override;
  OSErr CopyNameString(CFStringRef* name) override;
  OSErr GetGeometry(UInt32* blockSize, UInt64* firstSector, UInt32* totalBlocks, UInt32* freeBlocks) override;

  OSErr OpenOnVolumeID(UInt32 volumeID, io_object_t object) override;
  OSErr OpenOnDevice(ZBlockedDevice* device) override;
  OSErr OpenOnIO(ZIO* store, ZBlockedDevice* device) override;
  OSErr GetAllocationBlockIO(ZIO** outStore, bool create) override;
  OSErr GetFreeBlockCount(UInt32* count) override;
  // Read from the master directory block when not known yet.
  UInt32 GetBitmapSectorCount() override;
  OSErr ReadAllocationBitmap() override;
  OSErr WriteAllocationBitmap(bool leaveMounted) override;
  OSErr GetExtentsTree(ZIOBTree** outTree, ZIO* store) override;
  OSErr GetCatalogTree(ZIOBTree** outTree, ZIO* store) override;
  OSErr OpenExtentsFile(ZIO** outStore, bool writable, bool walkOverflow = false) override;
  OSErr OpenCatalogFile(ZIO** outStore, bool writable) override;
  UInt64 GetHeaderSector(bool primary) override;

  // volOffLinErr for a geometry no HFS volume can have.
  virtual OSErr CheckGeometry(UInt32* blockSize, UInt64* firstSector, UInt32* totalBlocks);

  // 512 bytes: the alternate (not adopted) or the primary (adopted; the
  // alternate stands in for a primary without the HFS signature).
  OSErr ReadMasterDirectoryBlock(UInt8* block, bool alternate);
  // The primary is adopted once written.
  OSErr WriteMasterDirectoryBlock(const UInt8* block, bool alternate);
  // Takes the fields the volume keeps, unchecked.
  void AdoptMasterDirectoryBlock(const UInt8* block);
  // Byte ranges of an HFS extent list.
  static void SmallExtentListToByteRanges(Handle list, UInt32 blockSize, UInt64 firstSector,
                                          std::vector<IORange>* ranges);
  OSErr ReadFirstSector(UInt8* sector) { return ReadSectors(sector, 0, 1); }
  OSErr WriteFirstSector(const UInt8* sector) { return WriteSectors(sector, 0, 1); }

  // 'H+' when the volume wraps an HFS Plus volume.
  UInt16 GetEmbeddedSignature();

 protected:
  // The primary block every read of the volume works from, adopted: the
  // disk's here; a volume that holds its header in memory answers that.
  virtual OSErr ReadHeaderInForce(UInt8* block);
  OSErr ReadHeaderFields(HeaderFields* fields) override;
  OSErr FinishOpen();
  OSErr WalkExtentsOverflow(ZIO* store, Handle list);

  UInt16 fBitmapStart;
  UInt16 fBitmapSectorCount;
  UInt16 fFirstAllocationSector;
  UInt16 fTotalBlocks;
  UInt32 fBlockSize;
  UInt32 fExtentsFileSize;
  UInt32 fCatalogFileSize;
  HFSExtentDescriptor fExtentsExtents[kHFSExtentRecordCount];
  HFSExtentDescriptor fCatalogExtents[kHFSExtentRecordCount];
  UInt16 fEmbeddedSignature;
  UInt16 fFreeBlocks;
  bool fHaveMDB;
};

class ZHFSVolumeRef : public TSharedRef<ZHFSVolume> {
 public:
  // Takes a factory's new volume without a further retain.
  explicit ZHFSVolumeRef(ZHFSVolume* volume = nullptr) : TSharedRef<ZHFSVolume>(volume, false) {}
};
