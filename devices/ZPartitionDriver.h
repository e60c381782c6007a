// Block access, in 512-byte blocks, to one partition of a device or one
// mounted volume, and the volume actions mount, unmount and eject.
//
// The volume ID's kind is the driver's state: 0xEE (unmounted: transfers go
// to the partition's raw node) -> Mount -> 0xEB (waiting) -> 0xED (mounted:
// transfers go to the volume's whole file in the private file system), and
// back to 0xEE by Unmount or Eject (restored when they fail).
#pragma once

#include <string>

#include "devices/DeviceInfo.h"
#include "devices/DeviceNode.h"
#include "devices/ZBlockedDevice.h"

class ZBasicDevice;
class ZProgress;

// Called between the tests of a wait; none means the default wait.
typedef void (*MountWaitCallback)();

class ZPartitionDriver : public ZBlockedDevice {
 public:
  // The longest wait for a mount, unmount or eject to show: 60 s.
  static constexpr UInt32 kWaitTicks = 3600;

  ZPartitionDriver();
  ZPartitionDriver(DeviceAddress address, SInt16 mapIndex);
  // Its own descriptor (a duplicate) when the source has one open.
  ZPartitionDriver(const ZPartitionDriver& source);
  ~ZPartitionDriver() override;

  OSErr Clone(ZBlockedDevice** outDevice) override;
  OSErr ReadSector512(void* buffer, UInt64 sector) override;
  OSErr ReadBlocks(void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone) override;
  OSErr WriteBlocks(const void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone) override;
  OSErr Synchronize() override;

  // Binds the driver to a volume: data path, BSD name, lock state and size.
  void SetVolumeID(DeviceAddress address);
  // Opens the data path; 0 or an errno value.
  SInt32 Open(int flags);
  void Close();
  OSErr DoReadBlocks(void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone);
  OSErr DoWriteBlocks(const void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone);
  OSErr GetByteCount(UInt64* bytes);
  void ProbeDeviceBlockSize();

  // readOnly: mounted for reading only, through the disk layer or helper
  // request 11. A writable remount registered at unmount is then left to
  // the helper, which runs it at its exit and finds the volume mounted.
  OSErr Mount(MountWaitCallback callback, bool readOnly = false);
  OSErr Unmount(MountWaitCallback callback, bool registerRemount);
  OSErr Eject(MountWaitCallback callback);
  bool IsMounted();
  bool IsOnDevice(DeviceAddress device) const;
  bool IsEjectable();
  OSErr GetVRefNum(SInt16* vRefNum) const;
  OSErr GetFileSystemID(UInt16* fsID);
  bool IsHardwareLocked();
  // Its volume is mounted read-only because the mount found it damaged, not
  // because anything locks it: a repair may unmount it and write.
  bool IsReadOnlyForDamage();
  OSErr GetDriveStatus(UInt8 status[4]);
  OSErr GetDeviceProductName(Str255 product);
  OSErr GetDriverName(Str255 name);
  // Start of the partition in bytes (its map entry's start in the map's blocks).
  OSErr GetPartitionLocation(UInt32* idWord, UInt64* startBytes, SInt16* mapIndex, SInt16* vRefNum);
  bool IsUnpartitioned();
  // The mount point (90 bytes) and file-system ID of the mounted volume.
  OSErr GetMountInfo(char mountPoint[90], UInt64* fsID);
  void RefreshBSDName();
  // Re-binds the driver to the map entry of a device: kind 0xED, the map
  // index, the reference number kept, the device's registry entry.
  void AttachToDevice(SInt16 mapIndex, ZBasicDevice* device);

  void SetProgress(ZProgress* progress) { fProgress = progress; }
  const char* GetBSDName() const { return fBSDName; }
  const std::string& GetPath() const { return fPath; }
  SInt16 GetMapIndex() const { return fMapIndex; }
  SInt32 GetDeviceBlockSize() const { return fDeviceBlockSize; }
  SInt32 GetRemountToken() const { return fRemountToken; }

  // The run-loop interval of the default wait, shared by all drivers (seconds).
  static double WaitInterval();
  static void DefaultWaitCallback();

 private:
  void Init();
  OSErr Transfer(void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone, bool write);
  UInt64 ProbeNodeSize(const std::string& node);
  OSErr UnmountOrEject(MountWaitCallback callback, bool registerRemount, bool eject);
  void SetKindAndRefNum(UInt8 kind, SInt16 vRefNum);
  bool StillPresent(bool* mountPointStands, bool* volumeStands, bool* nodeStands, const std::string& mountPoint,
                    UInt64 fsID, SInt16 oldRefNum, bool eject);

  SInt32 fDeviceBlockSize;
  ZProgress* fProgress;
  char fBSDName[kDeviceBSDNameSize];
  std::string fPath;
  DeviceNode fNode;
  int fOpenFlags;
  SInt16 fMapIndex;
  bool fProbed;
  SInt32 fRemountToken;
};

// Queries the volume model asks of a driver.
bool VolumeQueryTrue(ZPartitionDriver* driver);
bool VolumeQueryFalse();
bool VolumeIDQueryFalse(DeviceAddress address);
