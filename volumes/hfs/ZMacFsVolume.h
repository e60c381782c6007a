// What HFS and HFS Plus volumes share: the allocation bitmap (one bit per
// allocation block, most significant bit first), the catalog and extents
// trees, the allocation-block view and sector I/O. The trees and the
// special-file stores are views stacked on the volume's store, so a new
// store (SetIO) is linked under every one of them.
//
// The format choosers at the end read a signature and build the right
// class.
#pragma once

#include "platform/files/FilesParamBlocks.h"
#include "volumes/hfs/ZVolume.h"

class ZIOBTree;

class ZMacFsVolume : public ZVolume {
 public:
  ZMacFsVolume();
  // Closes the trees and drops the bitmap without writing it.
  ~ZMacFsVolume() override;

  // Flushes each tree and closes its store when open, mounts, and points
  // the trees at fresh special-file stores unless asked to keep them.
  OSErr Mount(bool reservedFlag, bool keepSpecialFiles, MountWaitCallback callback) override;
  // 0 when not mounted. The trees get fresh stores when the unmount
  // answers 0, fBsyErr or -3215.
  OSErr Unmount(bool reservedFlagA, bool reservedFlagB, MountWaitCallback callback, bool registerRemount) override;
  OSErr Flush() override;
  // Without a device: the volume mounted from where the store lies; only
  // when that is not known, the mounted volume with this one's creation date.
  SInt16 GetVRefNum() override;
  void SetIO(ZIO* store) override;

  // A query slot kept where the operations' order has it, before the
  // openers; both formats answer 0 and nothing in the suite asks it.
  virtual UInt32 ReservedQueryA() { return 0; }
  virtual OSErr OpenOnVolumeID(UInt32 volumeID, io_object_t object) = 0;
  virtual OSErr OpenOnDevice(ZBlockedDevice* device) = 0;
  virtual OSErr OpenOnIO(ZIO* store, ZBlockedDevice* device) = 0;
  // Not retained; made when absent and asked to.
  virtual OSErr GetAllocationBlockIO(ZIO** outStore, bool create) = 0;
  // The second kept slot, before the free-block count: 0 for both formats,
  // asked by nothing; a subclass may answer what it needs there.
  virtual UInt32 ReservedQueryB() { return 0; }
  virtual OSErr GetFreeBlockCount(UInt32* count) = 0;
  // 512-byte sectors of the bitmap; 0 when the geometry is unknown.
  virtual UInt32 GetBitmapSectorCount();
  virtual OSErr LoadAllocationBitmap();
  // With writeFirst the bitmap is written (without leaving the volume
  // mounted); the handle goes whatever the write answered.
  virtual OSErr DisposeAllocationBitmap(bool writeFirst);
  virtual OSErr ReadAllocationBitmap() = 0;
  // Without leaveMounted a mounted volume is unmounted around the write;
  // when it cannot be unmounted nothing is written.
  virtual OSErr WriteAllocationBitmap(bool leaveMounted) = 0;
  virtual OSErr MarkBlocksUsed(UInt32 firstBlock, UInt32 count);
  virtual OSErr MarkBlocksFree(UInt32 firstBlock, UInt32 count);
  virtual void CloseTrees();
  // Opened once, over the given store or a fresh special-file store. The
  // tree stays the volume's.
  virtual OSErr GetExtentsTree(ZIOBTree** outTree, ZIO* store) = 0;
  virtual OSErr GetCatalogTree(ZIOBTree** outTree, ZIO* store) = 0;
  // A new store (the caller releases it). walkOverflow: read the extents
  // file's own overflow records even when its first record has room left.
  virtual OSErr OpenExtentsFile(ZIO** outStore, bool writable, bool walkOverflow = false) = 0;
  virtual OSErr OpenCatalogFile(ZIO** outStore, bool writable) = 0;
  // The third kept slot, before the header sectors: 0 for both formats,
  // asked by nothing.
  virtual UInt32 ReservedQueryC() { return 0; }
  // The sector of the primary or the alternate header.
  virtual UInt64 GetHeaderSector(bool primary) = 0;
  virtual OSErr ReadSectors(void* buffer, UInt64 firstSector, UInt32 count);
  virtual OSErr WriteSectors(const void* buffer, UInt64 firstSector, UInt32 count);

  // The bitmap (still the volume's), loaded first when absent and asked to.
  OSErr GetAllocationBitmap(Handle* outBitmap, bool load);
  // Takes the handle; the old one is disposed when it differs.
  void SetAllocationBitmap(Handle bitmap);
  // False when the bitmap cannot be loaded.
  bool IsBlockUsed(UInt32 block);
  void SetAllocationBlockIO(ZIO* store);
  // Take ownership; the old tree is deleted when it differs.
  void SetExtentsTree(ZIOBTree* tree);
  void SetCatalogTree(ZIOBTree* tree);

  // Format choosers: a new volume or null.
  // Sector 2 of the device, then its last-but-one sector. With `embedded`
  // an HFS wrapper opens as the HFS Plus volume inside it.
  static ZMacFsVolume* CreateForDevice(ZBlockedDevice* device, bool embedded);
  // The 512 bytes at byte 1024 of the store.
  static ZMacFsVolume* CreateForIO(ZIO* store, bool embedded);
  static ZMacFsVolume* CreateForVolumeParam(const HVolumeParam* param);
  static ZMacFsVolume* CreateForVRefNum(SInt16 vRefNum);

  // Lets the device layer open volume objects on the mounted volumes it
  // finds on partitions (ZBasicPartition::FindMountedVolume).
  static void InstallPartitionVolumeFactory();

 protected:
  // Flushes each present tree (catalog, then extents) and closes its store
  // when open; which were closed.
  OSErr CloseTreeStores(bool* catalogClosed, bool* extentsClosed);
  // Points the tree at a fresh special-file store (when asked) and reloads it.
  OSErr RefreshTree(ZIOBTree* tree, bool newStore, bool catalog);
  // Points every view layer of the chain that sits on the current store at
  // the new one, after flushing the view.
  void Relink(ZIO* view, ZIO* newStore);
  void DisposeBitmapHandle();

  ZIOBTree* fCatalogTree;
  ZIOBTree* fExtentsTree;
  ZIO* fAllocationBlockIO;
  UInt8 fSpare;
  Handle fBitmap;
};

// The embedded-signature test of an HFS wrapper's master directory block:
// 'H+' embedded, a non-empty extent inside the wrapper's blocks.
bool PassesEmbeddedTest(const UInt8* mdb);
