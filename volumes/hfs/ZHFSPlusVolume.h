// An HFS Plus volume, plain or inside an HFS wrapper. Its volume header is
// found and scored even on damaged disks (through the wrapper, the
// alternate copies, a search near the expected place and backward from the
// end); the geometry and the five special forks are taken from it under
// plausibility rules. The special files are read through the private file
// system while the volume is mounted and otherwise through range views of
// the raw store built from the header's extents and the extents tree.
//
// Case-sensitive volumes ('HX', whose catalog sorts in binary order) are
// refused: the trees here compare names case-insensitively.
#pragma once

#include <vector>

#include "formats/HFSFormat.h"
#include "storage/io/ZMultiRangeIO.h"
#include "volumes/hfs/ZMacFsVolume.h"

class ZHFSVolume;

class ZHFSPlusVolume : public ZMacFsVolume {
 public:
  // A case-sensitive volume was found where an 'H+' one was expected.
  static constexpr OSErr kErrCaseSensitiveVolume = wrgVolTypErr;
  // No volume header was found.
  static constexpr OSErr kErrNoVolumeHeader = 25432;

  // The special forks in the order the volume keeps them.
  enum Fork : UInt8 { kAllocationFork, kExtentsFork, kCatalogFork, kAttributesFork, kStartupFork, kForkCount };

  ZHFSPlusVolume();
  ~ZHFSPlusVolume() override;

  // Factories: a new open volume, or null with the error.
  static OSErr CreateOnDiskDriver(ZHFSPlusVolume** outVolume, UInt32 volumeID, io_object_t object);
  static OSErr CreateOnDevice(ZHFSPlusVolume** outVolume, ZBlockedDevice* device);
  static OSErr CreateForVRefNum(ZHFSPlusVolume** outVolume, SInt16 vRefNum);
  static OSErr CreateOnIO(ZHFSPlusVolume** outVolume, ZIO* store);
  // The HFS Plus volume inside an open HFS wrapper (same store and device);
  // null unless the wrapper embeds one.
  static OSErr CreateFromWrapper(ZHFSPlusVolume** outVolume, ZHFSVolume* wrapper);

  UInt64 GetSectorCount() override;
  bool IsHFSPlus() override { return true; }
  bool IsMounted() override;
  OSErr Mount(bool reservedFlag, bool keepSpecialFiles, MountWaitCallback callback) override;
  OSErr Unmount(bool reservedFlagA, bool reservedFlagB, MountWaitCallback callback, bool registerRemount) override;
  void SetIO(ZIO* store) override;
  OSErr GetName(Str255 name) override;
  OSErr GetUnicodeName(HFSUniStr255* name) override;
  // firstSector: the sector of the store at which the volume begins.
  OSErr GetGeometry(UInt32* blockSize, UInt64* firstSector, UInt32* totalBlocks, UInt32* freeBlocks) override;

  OSErr OpenOnVolumeID(UInt32 volumeID, io_object_t object) override;
  OSErr OpenOnDevice(ZBlockedDevice* device) override;
  OSErr OpenOnIO(ZIO* store, ZBlockedDevice* device) override;
  OSErr GetAllocationBlockIO(ZIO** outStore, bool create) override;
  OSErr GetFreeBlockCount(UInt32* count) override;
  UInt32 GetBitmapSectorCount() override { return fBitmapSectorCount; }
  OSErr LoadAllocationBitmap() override;
  OSErr DisposeAllocationBitmap(bool writeFirst) override;
  OSErr ReadAllocationBitmap() override;
  OSErr WriteAllocationBitmap(bool leaveMounted) override;
  void CloseTrees() override;
  OSErr GetExtentsTree(ZIOBTree** outTree, ZIO* store) override;
  OSErr GetCatalogTree(ZIOBTree** outTree, ZIO* store) override;
  OSErr OpenExtentsFile(ZIO** outStore, bool writable, bool walkOverflow = false) override;
  OSErr OpenCatalogFile(ZIO** outStore, bool writable) override;
  UInt64 GetHeaderSector(bool primary) override { return primary ? fPrimarySector : fAlternateSector; }

  // New stores over the special files (the caller releases them). The
  // allocation file's store is also kept by the volume.
  virtual OSErr OpenAllocationFile(ZIO** outStore, bool writable);
  virtual OSErr OpenStartupFile(ZIO** outStore, bool writable);
  virtual OSErr GetAttributesTree(ZIOBTree** outTree, ZIO* store);
  virtual OSErr OpenAttributesFile(ZIO** outStore, bool writable);
  // volOffLinErr for a geometry no volume can have.
  virtual OSErr CheckGeometry(UInt32* blockSize, UInt64* volumeStart, UInt32* totalBlocks);

  // The primary or the alternate header (512 bytes), found when its place
  // is not known yet; kErrNoVolumeHeader when there is none.
  OSErr ReadVolumeHeader(UInt8* header, bool alternate);
  // The primary is written at volume start + 2 and adopted; the alternate
  // is located first when its place is not known.
  OSErr WriteVolumeHeader(const UInt8* header, bool alternate);
  void AdoptVolumeHeader(const UInt8* header);
  OSErr LoadVolumeHeader();
  OSErr LocateAlternateHeader();
  // 0 to 20: how much a sector looks like a volume header.
  static UInt32 ScoreVolumeHeader(const UInt8* header);
  // A store over a special file with the given extent record (eight
  // descriptors, on-disk form) and its overflow records.
  static OSErr OpenSpecialFile(ZIO** outStore, ZHFSPlusVolume* volume, UInt32 fileID, bool writable,
                               UInt64 volumeStart, UInt32 blockSize, const UInt8* extentRecord);
  // Byte ranges of an HFS Plus extent list; paramErr for more runs than a
  // range view holds.
  static OSErr ExtentListToByteRanges(Handle list, UInt64 volumeStart, UInt32 blockSize, std::vector<IORange>* ranges);
  OSErr GetWrapperName(Str255 name);
  OSErr GetCatalogRootName(HFSUniStr255* name);
  // Takes ownership; the old tree is deleted when it differs.
  void SetAttributesTree(ZIOBTree* tree);

  // Journaled volumes (attribute bit 0x2000): whether a later journal
  // replay could undo what is written to the volume now. `clean` is true
  // for a volume without a journal or with an empty one, false for a
  // journal with transactions, one on another device or one that cannot be
  // read as a journal. Writers refuse a volume that is not clean.
  OSErr GetJournalState(bool* journaled, bool* clean);

  UInt64 GetVolumeStart() const { return fVolumeStart; }
  UInt32 GetBlockSize() const { return fBlockSize; }
  UInt32 GetTotalBlocks() const { return fTotalBlocks; }
  const HFSPlusForkData& GetSpecialFork(Fork fork) const { return fForks[fork]; }

 protected:
  // The primary header every read of the volume works from: the disk's
  // here; a volume that holds its header in memory answers that.
  virtual OSErr ReadHeaderInForce(UInt8* header);
  OSErr ReadHeaderFields(HeaderFields* fields) override;
  // Reads one sector into the buffer.
  OSErr ReadSector(UInt8* buffer, UInt64 sector) { return ReadSectors(buffer, sector, 1); }
  // Scores above 12 and is not a case-sensitive header (which is noted).
  bool Accepts(const UInt8* header);
  OSErr FindPrimaryHeader(UInt8* header);
  OSErr FindAlternateHeader(UInt8* header);
  // The geometry of the volume's own header, for a volume without a device.
  OSErr TakeGeometryFromHeader();
  OSErr FinishOpen(OSErr geometryError);
  // Makes sure a header was adopted.
  OSErr EnsureHeader(bool forCatalog);
  OSErr OpenSpecialFork(ZIO** outStore, UInt32 fileID, Fork fork, bool writable);
  // The extents file's own overflow records, read from its leaf nodes.
  OSErr WalkExtentsOverflow(ZIO* store, Handle list);

  UInt32 fBitmapSectorCount;
  UInt64 fVolumeStart;
  UInt32 fTotalBlocks;
  UInt32 fFreeBlocks;
  UInt32 fBlockSize;
  HFSPlusForkData fForks[kForkCount];
  ZIO* fAllocationFile;
  ZIOBTree* fAttributesTree;
  bool fSearchMark;
  UInt64 fPrimarySector;
  // The primary is lost and reads answer the alternate in its place.
  bool fPrimaryFromAlternate;
  UInt64 fAlternateSector;
  bool fSawCaseSensitive;
};

class ZHFSPlusVolumeRef : public TSharedRef<ZHFSPlusVolume> {
 public:
  // Takes a factory's new volume without a further retain.
  explicit ZHFSPlusVolumeRef(ZHFSPlusVolume* volume = nullptr) : TSharedRef<ZHFSPlusVolume>(volume, false) {}
};
