// Base of everything that can be read and written in whole blocks: a drive
// or attached image (ZBasicDevice and its bus classes) or one partition or
// mounted volume (ZPartitionDriver). The block device stores read both
// through the four block operations.
#pragma once

#include "devices/DeviceAddress.h"
#include "foundation/ZSharedObject.h"

// Device kind codes.
enum : SInt32 {
  kBlockedDeviceKindPartition = 1,
  kBlockedDeviceKindSCSI = 2,
  kBlockedDeviceKindATA = 3,
  kBlockedDeviceKindFireWire = 4,
  kBlockedDeviceKindUSB = 5,
  kBlockedDeviceKindDiskImage = 6,
};

// Errors of the device layer.
enum : OSErr {
  kDeviceErrNoAppleMap = 27000,     // only inside map reading
  kDeviceErrUnsupported = 27001,    // device type or bus
  kDeviceErrNotSupportedByBus = 27002,
  kDeviceErrNoDevice = 27003,       // nothing answers at the address
};

class ZBlockedDevice : public ZSharedObject {
 public:
  ZBlockedDevice();
  // The copy holds its own retain on the registry entry.
  ZBlockedDevice(const ZBlockedDevice& source);
  ZBlockedDevice& operator=(const ZBlockedDevice&) = delete;
  ~ZBlockedDevice() override;

  // A new, independent device object of the same class for the same address.
  virtual OSErr Clone(ZBlockedDevice** outDevice) = 0;
  // One 512-byte sector whatever the block size.
  virtual OSErr ReadSector512(void* buffer, UInt64 sector) = 0;
  // Whole blocks; `outDone` (may be null) gets the blocks moved, also after an error.
  virtual OSErr ReadBlocks(void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone) = 0;
  virtual OSErr WriteBlocks(const void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone) = 0;
  // Makes the medium hold what was written (the stores' Flush); 0 by default.
  virtual OSErr Synchronize();
  // A hint that these blocks will be read soon (see ZIO::WillRead); none
  // taken by default.
  virtual void WillReadBlocks(UInt64 firstBlock, UInt64 count);

  UInt32 GetIDWord() const { return fIDWord; }
  io_object_t GetIOObject() const { return fIOObject; }
  DeviceAddress GetAddress() const { return DeviceAddress{fIDWord, fIOObject}; }
  UInt64 GetBlockCount() const { return fBlockCount; }
  SInt32 GetBlockSize() const { return fBlockSize; }
  bool IsLocked() const { return fLocked; }
  SInt32 GetDeviceKind() const { return fDeviceKind; }

 protected:
  // Replaces the registry entry: the new one retained, the old one released.
  void SetIOObject(io_object_t object);

  UInt32 fIDWord;
  io_object_t fIOObject;
  UInt64 fBlockCount;
  SInt32 fBlockSize;
  bool fLocked;
  SInt32 fDeviceKind;
};
