// The library's view of one HFS or HFS Plus volume, whatever its format:
// the byte store that holds it (sector n at byte n x 512), the device the
// store reads through (a partition driver, or none), mounting and
// unmounting, and the volume's name, dates, counts and geometry as the
// device layer answers them. ZMacFsVolume adds what the two formats share.
#pragma once

#include "devices/ZPartitionDriver.h"
#include "devices/ZPartitionVolume.h"
#include "platform/files/Files.h"
#include "platform/text/CFString.h"

class ZIO;

class ZVolume : public ZPartitionVolume {
 public:
  ZVolume();
  ~ZVolume() override;
  ZVolume(const ZVolume&) = delete;
  ZVolume& operator=(const ZVolume&) = delete;

  // 512-byte sectors: the device's byte count, else the store's length.
  virtual UInt64 GetSectorCount();
  // Always 512, whatever the device's block size.
  virtual UInt32 GetSectorSize();
  virtual bool IsHFSPlus() = 0;
  virtual bool IsMounted();
  // nsDrvErr without a device. The keep flag matters to ZMacFsVolume only.
  // No layer uses the reserved flags (the partition driver takes none); they
  // keep the callers' argument lists.
  virtual OSErr Mount(bool reservedFlag, bool keepSpecialFiles, MountWaitCallback callback);
  virtual OSErr Unmount(bool reservedFlagA, bool reservedFlagB, MountWaitCallback callback, bool registerRemount);
  virtual OSErr Flush();
  // The mounted volume's reference number, 0 when none.
  virtual SInt16 GetVRefNum();
  // Not retained.
  ZIO* GetIO() override;
  // Takes the new store (retained) and the partition driver under it.
  virtual void SetIO(ZIO* store);
  virtual OSErr GetBlessedFolder(UInt32* folderID);
  // The device layer's name: nsDrvErr without a device, volOffLinErr once
  // the volume is gone (the formats read no header for it then).
  OSErr GetName(Str255 name) override;
  virtual OSErr GetUnicodeName(HFSUniStr255* name);
  // A new string the caller releases.
  virtual OSErr CopyNameString(CFStringRef* name);
  // Low 32 bits of the seconds.
  virtual OSErr GetDates(UInt32* created, UInt32* modified);
  virtual OSErr GetFileCount(UInt32* count);
  virtual OSErr GetFolderCount(UInt32* count);
  // Block size, first allocation-block sector (0 for HFS Plus), total and
  // free blocks; any output may be null.
  virtual OSErr GetGeometry(UInt32* blockSize, UInt64* firstSector, UInt32* totalBlocks, UInt32* freeBlocks);

  ZPartitionDriver* GetPartitionDriver() override;
  // Closes the driver's descriptor and the innermost block device store's.
  void CloseDevice() override;

  ZBlockedDevice* GetDevice() const { return fDevice; }
  // Holds another device (retained, the old one released); never null.
  void SetDevice(ZBlockedDevice* device);
  // nsvErr without a reference number.
  OSErr GetVolumeAttributes(UInt16* attributes);
  // nsDrvErr without a reference number.
  OSErr GetMountPath(char path[256]);

 protected:
  // The device layer's volume information (nsDrvErr without a device).
  OSErr GetDeviceVolumeInfo(FSVolumeInfoBitmap which, FSVolumeInfo* info, HFSUniStr255* name);
  // Takes the store (retained) and, with no device given, the partition
  // driver of a disk-driver store under it.
  void TakeStore(ZIO* store, ZBlockedDevice* device);

  ZIO* fIO;
  ZBlockedDevice* fDevice;
  UInt16 fStateWord;
};

// Holds a volume; takes a factory's new volume without a further retain.
class ZVolumeRef : public TSharedRef<ZVolume> {
 public:
  explicit ZVolumeRef(ZVolume* volume = nullptr) : TSharedRef<ZVolume>(volume, false) {}
};
