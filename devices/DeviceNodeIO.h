// A byte store over one open device node, for programs that are handed a
// node path (a formatter given /dev/rdiskNsM). Its bytes move through the
// node's ReadAt/WriteAt, so a raw node's whole-block rule holds for any
// range. A node reports no size of its own; the length comes from whoever
// opened it (the disk layer's window, or the host device's end).
//
// Copies share the node; it is closed when the last of them lets go.
#pragma once

#include <memory>

#include "devices/DeviceNode.h"
#include "storage/io/ZIO.h"

class DeviceNodeIO : public ZIO {
 public:
  // Takes the node over; writable when it was opened for writing.
  DeviceNodeIO(DeviceNode&& node, UInt64 length);
  // The last owner of a node written through makes the medium hold it.
  ~DeviceNodeIO() override;

  OSErr GetInfo(OSType selector, IOInfo* answer) override;
  bool IsWritable() override;
  bool IsOpen() override;
  OSErr Close() override;
  UInt64 GetLength() override;
  // A device does not change its length.
  OSErr SetLength(UInt64 length) override;
  // Past the end: eofErr. Running past it: what fits, then eofErr (read) or
  // dskFulErr (write).
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr ReadAt(void* buffer, UInt64 position, UInt32 count, UInt32* outCount) override;
  OSErr WriteAt(const void* buffer, UInt64 position, UInt32 count, UInt32* outCount) override;
  // Writes go to the node at once; this makes the medium hold them.
  OSErr Flush() override;

 protected:
  ZIO* NewCopy() override;

 private:
  OSErr Transfer(void* buffer, UInt64 position, UInt32 count, bool write, UInt32* outCount);

  std::shared_ptr<DeviceNode> fNode;
  UInt64 fLength;
};
