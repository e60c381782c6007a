/*
 * Gives a device node the byte-store interface of ZIO, bounded by a length the caller supplies.
 * Read, Write, ReadAt and WriteAt end in Transfer, which checks the state, clips the request to
 * fLength, moves the bytes and sets fPosition. Because positioned calls set fPosition too, a Read
 * after a ReadAt continues where that one stopped. Copies hold the same node through a shared_ptr,
 * so closing one leaves the others open.
 */
#include "devices/DeviceNodeIO.h"

#include <fcntl.h>

#include <cerrno>

#include "foundation/ErrnoToOSErr.h"

DeviceNodeIO::DeviceNodeIO(DeviceNode&& node, UInt64 length)
    : fNode(std::make_shared<DeviceNode>(std::move(node))), fLength(length) {
  fWritable = fNode->IsOpen() && (fNode->GetFlags() & O_ACCMODE) != O_RDONLY;
}

DeviceNodeIO::~DeviceNodeIO() {
  // After Close, fNode is empty and there is nothing to flush. An error from this Flush is lost,
  // so a caller that needs it must call Close.
  if (fNode && fNode.use_count() == 1) Flush();
}

ZIO* DeviceNodeIO::NewCopy() { return new DeviceNodeIO(*this); }

OSErr DeviceNodeIO::GetInfo(OSType selector, IOInfo* answer) {
  switch (selector) {
    case kIOInfoLengthSettable:
      *answer = 0;
      return noErr;
    case kIOInfoRefNum:
      *answer = fNode ? fNode->GetDescriptor() : -1;
      return noErr;
    default:
      return ZIO::GetInfo(selector, answer);
  }
}

bool DeviceNodeIO::IsWritable() { return fWritable && IsOpen() && (fNode->GetFlags() & O_ACCMODE) != O_RDONLY; }

bool DeviceNodeIO::IsOpen() { return fNode && fNode->IsOpen(); }

OSErr DeviceNodeIO::Close() {
  if (!IsOpen()) return fnOpnErr;
  // Flush needs fNode, so it comes before the reset; the node is let go even when Flush fails.
  OSErr err = Flush();
  fNode.reset();
  return err;
}

UInt64 DeviceNodeIO::GetLength() { return IsOpen() ? fLength : 0; }

OSErr DeviceNodeIO::SetLength(UInt64) { return kIOErrFixedLength; }

OSErr DeviceNodeIO::Transfer(void* buffer, UInt64 position, UInt32 count, bool write, UInt32* outCount) {
  Report(outCount, 0);
  if (!IsOpen()) return fnOpnErr;
  if (write && !IsWritable()) return wPrErr;
  if (position > fLength) return eofErr;
  // The check above keeps this from wrapping. With fLength 1000, a read of 200 at 900 has room
  // 100, moves 100 and returns eofErr; at 1000 room is 0 and just a zero count succeeds.
  const UInt64 room = fLength - position;
  const UInt32 asked = count > room ? UInt32(room) : count;
  const OSErr beyond = write ? OSErr(dskFulErr) : OSErr(eofErr);
  if (asked == 0) return count == 0 ? OSErr(noErr) : beyond;
  ssize_t moved = write ? fNode->WriteAt(position, buffer, asked) : fNode->ReadAt(position, buffer, asked);
  if (moved < 0) return ErrnoToOSErr(errno);
  fPosition = position + UInt64(moved);
  Report(outCount, UInt32(moved));
  // A node that ends before the length it was given.
  if (UInt32(moved) < asked) return write ? OSErr(ioErr) : OSErr(eofErr);
  return asked < count ? beyond : OSErr(noErr);
}

OSErr DeviceNodeIO::Read(void* buffer, UInt32 count, UInt32* outCount) {
  return Transfer(buffer, fPosition, count, false, outCount);
}

OSErr DeviceNodeIO::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  return Transfer(const_cast<void*>(buffer), fPosition, count, true, outCount);
}

OSErr DeviceNodeIO::ReadAt(void* buffer, UInt64 position, UInt32 count, UInt32* outCount) {
  return Transfer(buffer, position, count, false, outCount);
}

OSErr DeviceNodeIO::WriteAt(const void* buffer, UInt64 position, UInt32 count, UInt32* outCount) {
  return Transfer(const_cast<void*>(buffer), position, count, true, outCount);
}

OSErr DeviceNodeIO::Flush() {
  if (!IsWritable()) return noErr;
  if (fNode->Synchronize() != 0) return ErrnoToOSErr(errno);
  return noErr;
}
