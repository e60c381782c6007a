// A byte store over a block device object (a drive, an attached image or a
// partition driver). Whole blocks move straight between the caller's buffer
// and the device in one call; the bytes of a partial head or tail block go
// through a scratch block (read, patch, write back).
//
// One subclass per device kind names the bus; CreateForDevice picks it.
#pragma once

#include "devices/ZBlockedDevice.h"
#include "storage/io/ZIO.h"

class ZBlockDeviceIO : public ZIO {
 public:
  // The device (may be null) is retained.
  explicit ZBlockDeviceIO(ZBlockedDevice* device);
  ~ZBlockDeviceIO() override;

  // A new store of the class for the device's kind; 27001 for another kind
  // (the out pointer is left as it was).
  static OSErr CreateForDevice(ZBlockedDevice* device, ZBlockDeviceIO** outIO);

  UInt64 GetLength() override { return fByteLength; }
  OSErr SetLength(UInt64 length) override;
  OSErr GetInfo(OSType selector, IOInfo* answer) override;
  bool IsOpen() override { return false; }
  // Closes the device's descriptors; the next transfer opens them again.
  OSErr Close() override;
  // Writes go to the device at once; this makes the medium hold them.
  OSErr Flush() override;
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;
  // Passed to the device for the blocks holding the range.
  void WillRead(UInt64 position, UInt64 length) override;

  virtual UInt64 GetBlockCount() { return fBlockCount; }
  virtual UInt64 GetBlockSize() { return fBlockSizeBytes; }
  // Whole blocks at a block boundary. Past the end: 23897; running past it:
  // what fits, then eofErr (read) or dskFulErr (write).
  virtual OSErr ReadWriteBlocks(void* buffer, UInt64 byteOffset, UInt32 blockCount, bool write, UInt32* outBytes);

  ZBlockedDevice* GetDevice() const { return fDevice; }
  // Holds another device (retained; the old one released) and takes its geometry.
  void SetDevice(ZBlockedDevice* device);

 protected:
  // Geometry and writability from the device, or none without one.
  void UpdateGeometry();

  UInt32 fBlockSizeBytes;
  UInt64 fBlockCount;
  UInt64 fByteLength;
  ZBlockedDevice* fDevice;
};
