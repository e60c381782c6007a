// A whole drive or attached disk image: raw node access (with the
// privileged helper standing in when this user may not open the node),
// identity strings and display name, readiness, the partition records read
// from its Apple partition map, and whole-device eject and unmount.
//
// The bus classes (ATA, SCSI, FireWire, USB, disk image) complete it.
#pragma once

#include <vector>

#include "devices/DeviceInfo.h"
#include "devices/DeviceNode.h"
#include "devices/ZBlockedDevice.h"
#include "foundation/ZObjectArray.h"
#include "foundation/ZSharedObjectArray.h"

class ZBasicDeviceList;
class ZBasicPartition;
class ZPartitionDriver;
class ZPartitionVolume;

// Called once per device found by a discovery (ZBusyCursor::Spin fits).
typedef void (*DiscoveryCallback)();

class ZBasicDevice : public ZBlockedDevice {
 public:
  ZBasicDevice();
  // Copies the state but not the partition records; its own descriptor
  // (a duplicate) when the source has one open.
  ZBasicDevice(const ZBasicDevice& source);
  ~ZBasicDevice() override;

  OSErr ReadSector512(void* buffer, UInt64 sector) override;
  OSErr ReadBlocks(void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone) override;
  OSErr WriteBlocks(const void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone) override;
  OSErr Synchronize() override;
  // Passed to the node a read would go through.
  void WillReadBlocks(UInt64 firstBlock, UInt64 count) override;

  // Deletes the records and clears the geometry; the partition count stays,
  // so the map is not read again until ResetPartitionCount.
  virtual void ForgetPartitions();
  // Through the first partition record that has a volume: unmounts and
  // ejects the whole disk. 0 when no record has a volume.
  virtual OSErr Eject();
  // Unmounts every mounted volume of the records; the first error stops.
  virtual OSErr UnmountAll();
  // Whether the medium is present and ready; `refreshState` asks the bus to
  // look at the device again first (CheckReady).
  virtual bool IsReady(bool refreshState);
  virtual void GetLocationString(Str255 location) = 0;
  virtual UInt32 BusQuery() = 0;
  virtual OSErr BusOperation() = 0;
  // Builds the partition records once; `findMounted` asks each record to
  // look for its mounted volume.
  virtual OSErr ReadPartitionMap(bool findMounted);
  // 0 when the map holds the bus's driver partition, else -26.
  virtual OSErr HasDriverPartition();
  // The map entry whose partition holds the volume: its first 1536 bytes
  // equal the volume's but for the unmounted bit and small differences of
  // modification date and write count. *outMapIndex is 0 when none does;
  // `outEntry` (512 bytes, may be null) gets the entry: for a disk that is
  // one volume without a map, the one it presents (WholeDiskVolume.h).
  virtual OSErr FindPartitionOfVolume(ZPartitionVolume* volume, SInt16* outMapIndex, UInt8* outEntry);
  virtual bool IsStripeSetMember();
  virtual bool IsAppleRAIDMember();
  virtual bool GetDeviceAddress(DeviceAddress* address) = 0;
  virtual OSErr Prepare() = 0;
  // The bus's readiness check, which may set the ready field: 0 when ready,
  // 1 when not. `refreshState` as for IsReady; the buses of this platform
  // answer from what they know either way.
  virtual SInt32 CheckReady(bool refreshState) = 0;
  virtual bool IsIDBefore(UInt32 idWord, io_object_t object);

  // `mode` 0 read-only, 2 read-write.
  OSErr OpenRawNode(int mode, int* fd, bool* blockNodeUsed);
  // Whole blocks in as few calls as the node takes (its whole-block rule kept).
  OSErr TransferBlocks(void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone, bool write);
  void SetKeepOpen(bool keepOpen) { fKeepOpen = keepOpen; }
  // A store reading the device keeps its node open from one transfer to the
  // next while it holds the device, so a long run of reads opens it once.
  void AddNodeHolder() { ++fNodeHolders; }
  void RemoveNodeHolder();
  bool KeepsNodeOpen() const { return fKeepOpen || fNodeHolders > 0; }
  void CloseAllFiles();
  void ResetPartitionCount() { fPartitionCount = 0; }
  // Whether a partition record is marked as a member of a striped or RAID
  // set: such a disk's map and blocks belong to the set, not to one volume.
  bool AnyPartitionMarked() const;
  // Reads the partition map again (its records looking for their mounted
  // volumes), keeping the geometry: after a write changed the map.
  virtual OSErr Refresh();
  // Set while the disk is being written behind the volumes' backs (a
  // restore); the program leaves a busy disk alone.
  void SetBusy(bool busy) { fBusy = busy; }
  bool IsBusy() const { return fBusy; }

  // Same kind and ID word.
  bool IsSameDevice(ZBasicDevice* other);
  // By kind code, then by the bus's ID order.
  bool IsBefore(ZBasicDevice* other);
  bool IsBeforeOrSame(ZBasicDevice* other);

  bool GetReady() const { return fReady; }
  bool IsEjectable() const { return fEjectable; }
  SInt16 GetMapEntryCount() const { return fMapEntryCount; }
  SInt16 GetPartitionCount() const { return fPartitionCount; }
  SInt16 GetInterleave() const { return fInterleave; }
  bool IsCD() const { return fIsCD; }
  bool HasNoAppleMap() const { return fNoAppleMap; }
  ConstStringPtr GetVendor() const { return fVendor; }
  ConstStringPtr GetProduct() const { return fProduct; }
  ConstStringPtr GetRevision() const { return fRevision; }
  ConstStringPtr GetDisplayName() const { return fDisplayName; }
  // Null until the map was read with a record to keep.
  ZObjectArray<ZBasicPartition>* GetPartitions() const { return fPartitions; }
  const char* GetBSDName() const { return fBSDName; }
  SInt32 GetTransferBlocks() const { return fTransferBlocks; }
  bool IsMapPresent() const { return fMapPresent; }
  SInt32 GetMapBlockSize() const { return fMapBlockSize; }
  int GetDescriptor() const { return fNode.GetDescriptor(); }

 protected:
  // A new empty string with room for `room` characters, or null.
  static StringPtr NewString(UInt8 room);
  static void DisposeString(StringPtr* s);
  // Replaces the display name; false when it cannot be allocated.
  bool SetDisplayName(ConstStr255Param name);
  OSErr AllocateBlockBuffer();
  // Reads 100 blocks from block 0 into a new buffer: 0, the read's error, or
  // memFullErr when no buffer could be had (nothing read).
  OSErr TryHundredBlockRead(bool* allocated);

  bool fReady;
  bool fEjectable;
  SInt16 fMapEntryCount;
  SInt16 fPartitionCount;
  SInt16 fInterleave;
  bool fIsCD;
  bool fNoAppleMap;
  StringPtr fVendor;
  StringPtr fProduct;
  StringPtr fRevision;
  StringPtr fDisplayName;
  ZObjectArray<ZBasicPartition>* fPartitions;
  char fBSDName[kDeviceBSDNameSize];
  UInt8* fBlockBuffer;
  SInt32 fTransferBlocks;
  bool fMapPresent;
  SInt32 fMapBlockSize;
  bool fKeepOpen;
  int fOpenMode;
  DeviceNode fNode;
  bool fBlockNodeUsed;
  UInt32 fNodeHolders;
  bool fBusy;

 private:
  OSErr RecordPartition(const UInt8* entry, SInt16 mapIndex, UInt32 start, UInt32 size, bool setMember,
                        bool findMounted);
};

// The volumes opened on a device's partitions (reading the map, looking
// for mounted volumes, when it has no records yet), each driver re-bound to
// the device; a new array holding its own references, null when no record
// has a volume.
ZSharedObjectArray<ZPartitionVolume>* GetMountedVolumes(ZBasicDevice* device);

// The device of the list whose map holds the driver's volume: the driver
// is re-bound to that map entry and, with `attach`, the volume is set on its
// partition record. A retained device, or null. A disk that is one volume
// without a map answers the entry it presents (WholeDiskVolume.h).
ZBasicDevice* LocatePartitionOnDevices(ZPartitionDriver* driver, ZBasicDeviceList* list, ZPartitionVolume* volume,
                                       SInt16* outMapIndex, bool attach);
// The address a partition driver opens for the device's map entry.
DeviceAddress PartitionAddress(ZBasicDevice* device, SInt16 mapIndex);
// The map indexes (1 to 255) of the device's partitions that hold no
// volume: none opened or mounted on them, no set member. The map is read
// first when the device has no records yet.
std::vector<SInt16> UnmountedPartitionIndexes(ZBasicDevice* device);

// The device holding the volume: through its partition driver (or the one
// under its store) on the list, else the device under a block device store.
// A retained device, or null.
ZBasicDevice* FindDeviceOfVolume(ZPartitionVolume* volume, ZBasicDeviceList* list);

// Map helpers of the device layer.
// Whether the registry subtree of the device holds the BSD device number
// (major in the top 8 bits, minor in the low 16).
bool ContainsBSDDevice(ZBasicDevice* device, SInt32 bsdDevice);
// Clears the unmounted bit and hands out and zeroes the modification date
// and write count of a volume's first 1536 bytes (header at 1024).
void NormalizeVolumeHeaderForCompare(UInt8* buffer, UInt32* modifyDate, UInt32* writeCount);
// Clears the 8 bytes and answers 25432, as it always has.
OSErr LookUpPartitionRecord(ZBasicDevice* device, SInt16 mapIndex, UInt8 out[8]);
